/*
 * Checks the number of seconds between two caption times written month first, such as "10-30-2009
 * 16:48:49". One table gives pairs with their expected difference, and the other gives texts that
 * must produce no result at all. The time zone is set before either runs, so that a dependence on
 * local time would change the results.
 */
#include "scans/ElapsedTime.h"

#include <QTest>
#include <ctime>

class ElapsedTimeTest : public QObject {
    Q_OBJECT

private slots:
    // A zone with daylight saving, so that reading the times as local ones
    // would show.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again. Berlin skipped from 02:00 to 03:00 on 29 March 2020,
        // so local times would make the spring row 3600 seconds instead of 7200.
        tzset();
    }

    void secondsBetweenCaptionTimes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("seconds");

        // Row values must match the column types exactly: Qt turns the literals into QString, but
        // a plain 0 would be an int, hence qint64{0}.
        QTest::newRow("same time") << "10-30-2009  16:48:49"
                                   << "10-30-2009  16:48:49" << qint64{0};
        QTest::newRow("one pass later") << "10-30-2009  16:48:49"
                                        << "10-30-2009  16:49:02" << qint64{13};
        QTest::newRow("over midnight") << "12-31-2009  23:59:59"
                                       << "01-01-2010  00:00:01" << qint64{2};
        // 2012 has a February 29, so this is two days, 2 * 86400 seconds.
        QTest::newRow("leap day") << "02-28-2012  12:00:00"
                                  << "03-01-2012  12:00:00" << qint64{172800};
        // The order of the arguments counts: an earlier second time gives a negative result, not
        // zero or nothing.
        QTest::newRow("earlier") << "10-30-2009  16:48:49"
                                 << "10-30-2009  16:48:40" << qint64{-9};
        QTest::newRow("spaces around, as a status caption cut leaves them")
            << " 10-30-2009  16:48:49"
            << "10-30-2009  17:48:49   " << qint64{3600};
        // Wall-clock readings: no hour goes missing at a daylight-saving change.
        QTest::newRow("across a spring change") << "03-29-2020  01:30:00"
                                                << "03-29-2020  03:30:00" << qint64{7200};
    }
    void secondsBetweenCaptionTimes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, seconds);
        QCOMPARE(elapsedSeconds(from, to), std::optional<qint64>(seconds));
    }

    void nothingWhenEitherIsNoDate_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "                    ";
        QTest::newRow("day first") << "30-10-2009  16:48:49";
        QTest::newRow("one space") << "10-30-2009 16:48:49";
        QTest::newRow("one-digit month") << "1-30-2009  16:48:49";
        QTest::newRow("no seconds") << "10-30-2009  16:48";
        QTest::newRow("twelve-hour") << "10-30-2009  04:48:49 PM";
        QTest::newRow("ISO") << "2009-10-30T16:48:49";
        QTest::newRow("February 30") << "02-30-2009  16:48:49";
        QTest::newRow("hour 24") << "10-30-2009  24:00:00";
        QTest::newRow("locale words") << "Fri Oct 30 16:48:49 2009";
        // These are Arabic-Indic digits, which Unicode also classes as digits. Only 0 to 9 are
        // accepted.
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0660-30-2009  16:48:49");
        QTest::newRow("Started: left in") << "Started: 10-30-2009  16:48:49";
        QTest::newRow("damaged bytes") << QString::fromLatin1("\xff\xfe-30-2009  16:48:49");
    }
    void nothingWhenEitherIsNoDate()
    {
        QFETCH(QString, text);
        const QString good = QStringLiteral("10-30-2009  16:48:49");
        // The bad text is tried in each position beside a good one, so a check of only one
        // argument would fail here.
        QCOMPARE(elapsedSeconds(text, good), std::nullopt);
        QCOMPARE(elapsedSeconds(good, text), std::nullopt);
    }
};

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(ElapsedTimeTest)
#include "ElapsedTimeTest.moc"
