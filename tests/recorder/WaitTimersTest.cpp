#include "Recorder.h"
#include "RecorderLog.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

// Every wait of the link and the scan is a timer that never fires before
// its time: a reply at 1.95 s keeps the scan, and a retry waits its whole
// five seconds. How close they come is bench/link-timing-bench's to show.
class WaitTimersTest : public QObject {
    Q_OBJECT
private slots:
    void everyWaitOfTheLinkAndTheScanIsPrecise_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::newRow("reply watchdog") << "tmrRSSI";
        QTest::newRow("connection watchdog") << "tmrConnect";
        QTest::newRow("the login's waits") << "loginStep";
        QTest::newRow("retry after a failed login") << "connectRetry";
        QTest::newRow("the second after a missing reply or CLOSED") << "scanEndWait";
        QTest::newRow("the wait before reconnecting") << "reconnectWait";
        QTest::newRow("a write that does not drain") << "writeTimeout";
        QTest::newRow("the recorder's retry after a failed save") << "recordingRetry";
    }
    void everyWaitOfTheLinkAndTheScanIsPrecise()
    {
        QFETCH(QString, timer);
        QTemporaryDir dir;
        const int logFile = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        QVERIFY(logFile >= 0);
        {
            RecorderLog log(logFile, RecorderLog::Style::Plain, true);
            RecorderArguments arguments;
            arguments.devicePath = dir.filePath(QStringLiteral("radio"));
            Recorder recorder(arguments, std::nullopt, dir.path(), log);
            const QList<QTimer *> found = recorder.findChildren<QTimer *>(timer);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->timerType(), Qt::PreciseTimer);
        }
        ::close(logFile);
    }
};

QTEST_GUILESS_MAIN(WaitTimersTest)
#include "WaitTimersTest.moc"
