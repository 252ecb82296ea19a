/*
 * Checks what a log writes to a file descriptor in each style, and when a warning goes to a
 * journal callback instead. Both tests are table-driven: a row picks the style and the expected
 * text as a pattern. The test logs to a temporary file, flushes, then reads the file back and
 * matches it from start to end.
 */
#include "RecorderLog.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

class RecorderLogTest : public QObject {
    Q_OBJECT

private slots:
    void linesCarryTheirPriority_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("lines");  // a pattern
        const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
        QTest::newRow("journal")
            << int(RecorderLog::Style::Journal) << false
            << "<6>connected\n<4>warning: alarm in Grp 3 begins\n<3>error: the disk is full\n";
        QTest::newRow("plain") << int(RecorderLog::Style::Plain) << false
                               << stamp + "connected\n" + stamp + "warning: alarm in Grp 3 begins\n" + stamp
                                      + "error: the disk is full\n";
        // Quiet drops the info line alone: of the three messages logged, those at <4> and <3>
        // remain.
        QTest::newRow("quiet: warnings and errors")
            << int(RecorderLog::Style::Journal) << true
            << "<4>warning: alarm in Grp 3 begins\n<3>error: the disk is full\n";
    }

    void linesCarryTheirPriority()
    {
        QFETCH(int, style);
        QFETCH(bool, quiet);
        QFETCH(QString, lines);
        QTemporaryFile file;
        QVERIFY(file.open());
        {
            // The log writes to a descriptor that the file owns, so the inner block ends the log
            // while the file is still open.
            RecorderLog log(file.handle(), static_cast<RecorderLog::Style>(style), quiet);
            log.info(QStringLiteral("connected"));
            // The line break inside the message must come out as a space, as the patterns expect;
            // otherwise "begins" would stand on a line of its own with no priority.
            log.warning(QStringLiteral("alarm in Grp 3\nbegins"));
            log.error(QStringLiteral("the disk is full"));
            QVERIFY(log.flush(10000));
        }
        // Writing through the shared descriptor left its offset after the last line, so reading
        // has to start again from the beginning.
        QVERIFY(file.seek(0));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(QRegularExpression(QLatin1Char('^') + lines + QLatin1Char('$')).match(written).hasMatch(),
                 qPrintable(written));
    }

    // A warning with journal fields is said once: as the journal's own entry where standard error
    // is the journal and it takes the entry, else as its line.
    void journalEntryOrItsLine_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("journalTakes");
        QTest::addColumn<QString>("lines");  // a pattern
        QTest::addColumn<bool>("sent");
        const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
        QTest::newRow("journal") << int(RecorderLog::Style::Journal) << true << "<6>connected\n" << true;
        // The callback is called and answers false, so the entry counts as sent and the warning is
        // written as a line too.
        QTest::newRow("journal refuses") << int(RecorderLog::Style::Journal) << false
                                         << "<6>connected\n<4>warning: alarm in Grp 3 begins\n"
                                         << true;
        // The callback would take the entry here, which shows that the plain style never offers it
        // one.
        QTest::newRow("plain") << int(RecorderLog::Style::Plain) << true
                               << stamp + "connected\n" + stamp + "warning: alarm in Grp 3 begins\n"
                               << false;
    }

    void journalEntryOrItsLine()
    {
        QFETCH(int, style);
        QFETCH(bool, journalTakes);
        QFETCH(QString, lines);
        QFETCH(bool, sent);
        QTemporaryFile file;
        QVERIFY(file.open());
        // Declared before the log because the callback appends to it by reference.
        QList<QList<QByteArray>> entries;
        {
            RecorderLog log(file.handle(), static_cast<RecorderLog::Style>(style), false,
                            [&](const QList<QByteArray> &fields) {
                                entries.append(fields);
                                return journalTakes;
                            });
            log.info(QStringLiteral("connected"));
            log.warning(QStringLiteral("alarm in Grp 3 begins"), {"SPECTRUMSCOPE_GROUP=Grp3"});
            QVERIFY(log.flush(10000));
        }
        QVERIFY(file.seek(0));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(QRegularExpression(QLatin1Char('^') + lines + QLatin1Char('$')).match(written).hasMatch(),
                 qPrintable(written));
        // The text keeps its "warning: " but not the "<4>", which becomes the PRIORITY field; the
        // caller's own fields follow, and the comparison depends on this order.
        const QList<QByteArray> entry{"MESSAGE=warning: alarm in Grp 3 begins", "PRIORITY=4",
                                      "SPECTRUMSCOPE_GROUP=Grp3"};
        QCOMPARE(entries, sent ? QList<QList<QByteArray>>{entry} : QList<QList<QByteArray>>());
    }
};

QTEST_GUILESS_MAIN(RecorderLogTest)
#include "RecorderLogTest.moc"
