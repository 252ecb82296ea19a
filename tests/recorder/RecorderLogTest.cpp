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
            RecorderLog log(file.handle(), static_cast<RecorderLog::Style>(style), quiet);
            log.info(QStringLiteral("connected"));
            log.warning(QStringLiteral("alarm in Grp 3\nbegins"));
            log.error(QStringLiteral("the disk is full"));
            QVERIFY(log.flush(10000));
        }
        QVERIFY(file.seek(0));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(QRegularExpression(QLatin1Char('^') + lines + QLatin1Char('$')).match(written).hasMatch(),
                 qPrintable(written));
    }
};

QTEST_GUILESS_MAIN(RecorderLogTest)
#include "RecorderLogTest.moc"
