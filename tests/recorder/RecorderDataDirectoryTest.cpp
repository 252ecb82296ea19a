#include "Recorder.h"
#include "RecorderLog.h"
#include "WaitUntil.h"

#include "scans/DataDirectoryLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Every wait of the recorder at a tenth: its five seconds for a held data
// directory are half a second.
constexpr double TimeScale = 0.1;

}  // namespace

// The recorder in the test's process, taking a data directory that another
// program holds: for a moment, as a window does at its start-up, or for good.
class RecorderDataDirectoryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::optional<QFile> m_logFile;
    std::optional<RecorderLog> m_log;

    QString logText()
    {
        m_log->flush(5000);
        QFile written(m_logFile->fileName());
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_logFile.emplace(m_dir.filePath(QStringLiteral("log")));
        QVERIFY(m_logFile->open(QIODevice::WriteOnly | QIODevice::Truncate));
        m_log.emplace(m_logFile->handle(), RecorderLog::Style::Plain, false);
    }

    void cleanup()
    {
        m_log.reset();
        m_logFile.reset();
    }

    // Another program holds the data directory when the recorder starts.
    // A hold that ends within the wait keeps nobody out: the recorder takes
    // the directory and goes on, and says nothing of the moment it waited.
    // One that outlasts the wait ends the recorder with the lock's message,
    // having touched nothing.
    void heldDataDirectoryIsWaitedForAFewSeconds_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("for a moment, as a window starting up") << true;
        QTest::newRow("for good, as another recorder") << false;
    }

    void heldDataDirectoryIsWaitedForAFewSeconds()
    {
        QFETCH(bool, released);
        QTemporaryDir data;
        DataDirectoryLock other(data.path());
        QCOMPARE(other.acquire(), DataDirectoryLock::Status::Held);
        RecorderArguments arguments;
        arguments.devicePath = data.filePath(QStringLiteral("absent"));
        Recorder recorder(arguments, std::nullopt, data.path(), *m_log, TimeScale);
        QSignalSpy finished(&recorder, &Recorder::finished);
        QCOMPARE(recorder.start(), std::nullopt);

        if (released) {
            other.release();
            QVERIFY(waitUntil([&] { return logText().contains(QStringLiteral("recording into")); }));
            QVERIFY(finished.isEmpty());
            QCOMPARE(DataDirectoryLock(data.path()).acquire(), DataDirectoryLock::Status::HeldElsewhere);
            QVERIFY2(!logText().contains(QStringLiteral("Another program")), qPrintable(logText()));
            recorder.terminate(QStringLiteral("the test is over"));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), RecorderExit::Done);
            return;
        }
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toInt(), RecorderExit::DataDirectoryHeld);
        const QStringList lines = logText().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines.first().contains(QStringLiteral("Another program (process %1) is recording into the data "
                                                  "directory %2 (still after 5 s)")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(data.path())),
            qPrintable(lines.first()));
        QCOMPARE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{DataDirectoryLock::FileName});
    }
};

QTEST_GUILESS_MAIN(RecorderDataDirectoryTest)
#include "RecorderDataDirectoryTest.moc"
