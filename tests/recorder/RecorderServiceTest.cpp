/*
 * Checks three decisions by calling their functions directly, with no child process and no radio.
 * Each test walks a table of rows that pair inputs with the exact result or with words the message
 * must hold. The status text is built from a filled-in SurveyStatus, and the web view settings
 * pass through parseRecorderArguments first and webViewOptions second, with a real profile file
 * where a row has one. The disk warning alone depends on earlier calls, so the order of the values
 * within its rows matters.
 */
#include "DiskRunway.h"
#include "ServiceNotifier.h"
#include "WebViewOptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the recorder decides for its service without running: the web view its settings ask
// for, when the disk's free space is worth a warning, and the status line systemd shows.
class RecorderServiceTest : public QObject {
    Q_OBJECT

private slots:
    // A day of recording at two passes a second is 104 MB.
    void runwayIsWarnedOfOnceBelowADay_data()
    {
        // The first and the last list run side by side: the warning at an index is the one
        // expected for the free space at that index.
        QTest::addColumn<QList<qint64>>("freeBytes");
        QTest::addColumn<double>("passesPerSecond");
        QTest::addColumn<QList<bool>>("warnings");
        // Two passes a second at 604 bytes each, over 86400 seconds, make 104371200 bytes.
        const qint64 day = 2 * 604 * 86400;
        QTest::newRow("plenty") << QList<qint64>{100 * day, 50 * day} << 2.0 << QList<bool>{false, false};
        // One byte short of a day is enough to warn. The lower values after it stay silent, even
        // an empty disk, because the warning has been given.
        QTest::newRow("less than a day, said once")
            << QList<qint64>{2 * day, day - 1, day / 2, 0} << 2.0 << QList<bool>{false, true, false, false};
        // Two days of space in between make the warning due again, so the third check repeats what
        // the first one said.
        QTest::newRow("said again after it recovered")
            << QList<qint64>{day / 2, 2 * day, day / 3} << 2.0 << QList<bool>{true, false, true};
        // Without a rate there is no time to work out, so even a full disk gives no warning.
        QTest::newRow("no passes, no rate") << QList<qint64>{0, 0} << 0.0 << QList<bool>{false, false};
    }

    void runwayIsWarnedOfOnceBelowADay()
    {
        QFETCH(QList<qint64>, freeBytes);
        QFETCH(double, passesPerSecond);
        QFETCH(QList<bool>, warnings);
        // One object serves the whole row because it remembers having warned. A new one for each
        // value would warn three times in the second row.
        DiskRunway runway;
        for (qsizetype i = 0; i < freeBytes.size(); ++i) {
            const std::optional<QString> warning = runway.check(freeBytes[i], passesPerSecond);
            QCOMPARE(warning.has_value(), warnings[i]);
            if (warning)
                QVERIFY2(warning->contains(QStringLiteral("less than a day")), qPrintable(*warning));
        }
        // At 1208 bytes a second, 1208 bytes last one second. Negative free space counts as none
        // left, and a rate of zero gives no answer instead of a division by zero.
        QCOMPARE(DiskRunway::secondsLeft(1208, 2.0), 1);
        QCOMPARE(DiskRunway::secondsLeft(-5, 2.0), 0);
        QCOMPARE(DiskRunway::secondsLeft(1208, 0.0), std::nullopt);
    }

    void statusLineSaysLinkScanPassesAndRecording_data()
    {
        // The two conditions travel through the table as int and are cast back to their enums in
        // the test.
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("scan");
        QTest::addColumn<qint64>("passes");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("line");
        QTest::newRow("starting") << int(LinkCondition::Connecting) << int(ScanCondition::Stopped)
                                  << qint64(0) << QString() << "connecting, not scanning, 0 passes";
        // A count of one takes the singular, "1 pass", while zero and larger counts take "passes".
        QTest::newRow("scanning")
            << int(LinkCondition::Up) << int(ScanCondition::Scanning) << qint64(1) << "lastScan.dat"
            << "link up, scanning, 1 pass, recording lastScan.dat since 2024-05-01T12:00:00.000+02:00";
        // A lost link does not hide the recording: its name and start stay in the line.
        QTest::newRow("gone")
            << int(LinkCondition::Down) << int(ScanCondition::Stopped) << qint64(1234)
            << "2024-05-01_12-00-00.dat"
            << "link down, not scanning, 1234 passes, recording 2024-05-01_12-00-00.dat since "
               "2024-05-01T12:00:00.000+02:00";
    }

    void statusLineSaysLinkScanPassesAndRecording()
    {
        QFETCH(int, link);
        QFETCH(int, scan);
        QFETCH(qint64, passes);
        QFETCH(QString, recording);
        QFETCH(QString, line);
        SurveyStatus status;
        status.link = LinkCondition(link);
        status.scan = ScanCondition(scan);
        status.passes = passes;
        status.recordingName = recording;
        // A fixed offset of 7200 seconds gives the +02:00 of the expected text whatever the time
        // zone of the machine.
        if (!recording.isEmpty())
            status.recordingStartedAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
        QCOMPARE(serviceStatusText(status), line);
    }

    // The options win over the profile's [Recorder] keys; an address other machines reach
    // needs a token file from one or the other.
    void webViewComesFromOptionsOrProfile_data()
    {
        // Empty addresses mean that no web view is expected, and an empty last column means no
        // error. The first row has both: being off is not a failure.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<QString>("tokenFile");
        QTest::addColumn<QString>("said");
        QTest::newRow("off") << QStringList{} << QByteArray() << ""
                             << ""
                             << "";
        // A port alone stays on this machine, on its IPv4 and its IPv6 loopback address, and so
        // needs no token file.
        QTest::newRow("bare port") << QStringList{"--listen", "8080"} << QByteArray() << "127.0.0.1 ::1 8080"
                                   << ""
                                   << "";
        QTest::newRow("from the profile")
            << QStringList{} << QByteArray("[Recorder]\nListen=0.0.0.0:9100\nTokenFile=/etc/t\n")
            << "0.0.0.0 9100"
            << "/etc/t"
            << "";
        // Both profile keys are overridden at once. The brackets only set the IPv6 address apart
        // from the port and are gone from the result.
        QTest::newRow("options win") << QStringList{"--listen", "[::]:80", "--token-file", "/run/t"}
                                     << QByteArray("[Recorder]\nListen=1234\nTokenFile=/etc/t\n") << ":: 80"
                                     << "/run/t"
                                     << "";
        // The address comes from the options and the token file from the profile, so each is
        // looked up by itself. The lower-case section and key must be found too.
        QTest::newRow("token from the profile")
            << QStringList{"--listen", "0.0.0.0:80"} << QByteArray("[recorder]\ntokenfile=/etc/t\n")
            << "0.0.0.0 80"
            << "/etc/t"
            << "";
        QTest::newRow("no token") << QStringList{"--listen", "0.0.0.0:80"} << QByteArray() << ""
                                  << ""
                                  << "--token-file";
        QTest::newRow("bad profile address")
            << QStringList{} << QByteArray("[Recorder]\nListen=everywhere\n") << ""
            << ""
            << "Listen of [Recorder]";
    }

    void webViewComesFromOptionsOrProfile()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, profile);
        QFETCH(QString, addresses);
        QFETCH(QString, tokenFile);
        QFETCH(QString, said);
        QTemporaryDir dir;
        if (!profile.isEmpty()) {
            // The file lives only in this block, so it is flushed and closed before the profile is
            // read.
            QFile file(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(profile);
            options += {QStringLiteral("--profile"), file.fileName()};
        }
        const ParsedRecorderArguments parsed = parseRecorderArguments(options);
        // Parsing has to succeed in every row, including those that expect an error: that error
        // must come from webViewOptions.
        QVERIFY2(parsed.arguments, qPrintable(parsed.error));
        QString error;
        const std::optional<WebViewOptions> webView = webViewOptions(*parsed.arguments, &error);
        // Any text contains an empty one, so this check says nothing for rows without an expected
        // error; the next line catches an error there.
        QVERIFY2(error.contains(said), qPrintable(error));
        QCOMPARE(error.isEmpty(), said.isEmpty());
        QCOMPARE(webView.has_value(), !addresses.isEmpty());
        if (webView) {
            QCOMPARE(webView->address.addresses.join(u' ') + u' ' + QString::number(webView->address.port),
                     addresses);
            QCOMPARE(webView->tokenFile.value_or(QString()), tokenFile);
        }
    }
};

QTEST_GUILESS_MAIN(RecorderServiceTest)
#include "RecorderServiceTest.moc"
