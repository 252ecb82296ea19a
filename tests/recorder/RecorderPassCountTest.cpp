#include "DiskFaults.h"
#include "RadioSimProcess.h"
#include "Recorder.h"
#include "RecorderLog.h"
#include "SoakChecks.h"
#include "WaitUntil.h"

#include "engine/ScanEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A tenth of the recorder's time: its pass count every six seconds.
constexpr double TimeScale = 0.1;
constexpr int CountLines = 3;
// Three whole passes fit; the fourth of every scan does not.
constexpr qint64 FileSizeLimit = 3 * ScanRecord::Size + 200;

qint64 recordsIn(const QString &data)
{
    qint64 records = 0;
    for (const QFileInfo &file : QDir(data).entryInfoList({QStringLiteral("*.dat")}, QDir::Files))
        records += file.size() / ScanRecord::Size;
    return records;
}

}  // namespace

// The recorder in the test's process, its files ending at three passes: the
// pass count it logs says the passes on disk, and those the disk did not
// take.
class RecorderPassCountTest : public QObject {
    Q_OBJECT

private slots:
    void passCountSaysThePassesOnDisk()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("radio"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkdir(data));
        RadioSimProcess radio;
        QVERIFY(radio.start(Soak::LevelOptions
                            + QStringList{QStringLiteral("--line-rate"), QStringLiteral("auto"),
                                          QStringLiteral("--link"), link}));
        // The log goes into a pipe, which no file size limit stops.
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        QCOMPARE(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
        QByteArray logged;
        const auto readLog = [&] {
            char chunk[4096];
            for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
                logged.append(chunk, got);
            return QString::fromUtf8(logged);
        };

        FileSizeLimitScope limit(FileSizeLimit);
        QVERIFY(limit.isSet());
        {
            RecorderLog log(ends[1], RecorderLog::Style::Plain, false);
            RecorderArguments arguments;
            arguments.devicePath = link;
            Recorder recorder(arguments, std::nullopt, data, log, TimeScale);
            qint64 completed = 0;
            connect(&recorder.engine(), &ScanEngine::passCompleted, this, [&] { ++completed; });
            // What is on disk as each count is logged (once passes have come
            // since the last), found in the same turn of the event loop.
            QList<std::pair<qint64, qint64>> atEachCount;
            qint64 counted = 0;
            auto *countTimer = recorder.findChild<QTimer *>(QStringLiteral("passCountLog"));
            QVERIFY(countTimer);
            connect(countTimer, &QTimer::timeout, this, [&] {
                if (std::exchange(counted, completed) != completed)
                    atEachCount.append({recordsIn(data), completed - recordsIn(data)});
            });
            QCOMPARE(recorder.start(), std::nullopt);

            static const QRegularExpression count(
                QStringLiteral(R"((\d+) pass(?:es)? recorded, \d+ in this scan(?:, (\d+) lost)?)"));
            QVERIFY2(waitUntil([&] { return readLog().count(count) >= CountLines; }, 120000),
                     qPrintable(readLog()));
            recorder.terminate(QStringLiteral("the test is over"));
            QVERIFY(log.flush(5000));
            const QString text = readLog();
            QList<std::pair<qint64, qint64>> said;
            for (const QRegularExpressionMatch &match : count.globalMatch(text))
                said.append({match.captured(1).toLongLong(), match.captured(2).toLongLong()});
            QCOMPARE(said.mid(0, CountLines), atEachCount.mid(0, CountLines));
            QVERIFY2(said.last().second > 0, qPrintable(text));
        }
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

QTEST_GUILESS_MAIN(RecorderPassCountTest)
#include "RecorderPassCountTest.moc"
