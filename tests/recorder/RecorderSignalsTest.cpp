#include "RecorderRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecorderRig;

// The recorder against the simulated radio: what ends a scan, and what it keeps of it.
class RecorderSignalsTest : public QObject {
    Q_OBJECT

private slots:
    // The radio says CLOSED after two passes: the scan is saved under its
    // dated name with exactly those two, and the recorder logs in again and
    // scans on.
    void closedAfterTwoPassesKeepsThemAndScansAgain()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--closed-after"), QString::number(2 * StepsPerPass)}));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));

        QVERIFY2(recorder.waitForLines(QStringLiteral("scan started"), 2, ReconnectedMs),
                 qPrintable(recorder.log()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 1 + 10));
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(QFileInfo(QDir(s.data).filePath(s.dated().first())).size(), 2 * ScanRecord::Size);
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36\r"), 2);
        QVERIFY(QFileInfo::exists(s.working()));

        const QStringList log = recorder.logLines();
        for (const char *event :
             {"connected to", "logged in", "scan started at", "CLOSED", "reconnecting in 5 s"})
            QVERIFY2(!log.filter(QLatin1String(event)).isEmpty(), event);
        QCOMPARE(log.filter(QStringLiteral("saved ")).value(0).section(u' ', 3, 3), s.dated().first() + u',');
        // Each recording's start says the local time's offset from UTC.
        QVERIFY(QRegularExpression(QStringLiteral(R"(scan started at \S+ \S+ \(UTC[+-]\d\d:\d\d\))"))
                    .match(recorder.log())
                    .hasMatch());
        // No progress line where no terminal is.
        QVERIFY(!recorder.log().contains(u'\r'));

        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
    }

    // A termination signal in the middle of a pass ends the scan at once:
    // every pass completed before it is saved under the scan's dated name.
    void terminationMidPassSavesEveryCompletedPass_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationMidPassSavesEveryCompletedPass()
    {
        QFETCH(int, signal);
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 10));
        recorder.signal(signal);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(s.working()));
        QCOMPARE(s.dated().size(), 1);
        QVERIFY(s.passesCompleted() >= 2);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(recorder.linesWith(QStringLiteral("saved ") + s.dated().first()), 1);
        QCOMPARE(recorder.linesWith(QStringLiteral("asked to end by %1: ").arg(QTest::currentDataTag())), 1);
    }

    // SIGHUP: the running pass ends, the scan is saved, and a new recording
    // starts at once on the same login.
    void hangUpStartsANewRecordingOnTheSameLogin()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(StepsPerPass + 10));
        recorder.signal(SIGHUP);
        QVERIFY2(recorder.waitForLines(QStringLiteral("scan started"), 2), qPrintable(recorder.log()));
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() >= ScanRecord::Size; }));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QCOMPARE(s.radio.receivedBytes().count("PASS "), 1);
        const QStringList dated = s.dated();
        QCOMPARE(dated.size(), 2);
        QVERIFY(s.recordsIn(dated[0]) >= 2);
        QVERIFY(s.recordsIn(dated[1]) >= 1);
        QCOMPARE(s.recordsIn(dated[0]) + s.recordsIn(dated[1]), s.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
    }

    // A second recorder on the same data directory says who holds it and
    // ends, having made, renamed, written or deleted nothing there and
    // never opened the radio's device.
    void secondRecorderTouchesNothingOfTheFirsts()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder first;
        QVERIFY(first.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(StepsPerPass + 10));
        const auto listing = [&] {
            QStringList entries;
            for (const QFileInfo &entry : QDir(s.data).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                                     | QDir::System | QDir::NoDotAndDotDot)) {
                struct stat info {};
                ::lstat(QFile::encodeName(entry.filePath()).constData(), &info);
                entries.append(QStringLiteral("%1 %2").arg(entry.fileName()).arg(info.st_ino));
            }
            return entries;
        };
        const QStringList before = listing();
        const QByteArray workingBefore = contents(s.working());
        const qint64 loginsBefore = s.radio.receivedBytes().count("\x1b");

        Recorder second;
        QCOMPARE(second.run(s.recorderArguments()), 3);
        QCOMPARE(second.logLines().size(), 1);
        QVERIFY2(second.log().contains(QStringLiteral("process %1").arg(first.processId())),
                 qPrintable(second.log()));
        QCOMPARE(listing(), before);
        QVERIFY(contents(s.working()).startsWith(workingBefore));
        QCOMPARE(s.radio.receivedBytes().count("\x1b"), loginsBefore);

        // The first records on as if nothing had happened.
        const qint64 records = QFileInfo(s.working()).size() / ScanRecord::Size;
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() / ScanRecord::Size > records; }));
        first.signal(SIGTERM);
        QVERIFY(first.waitForExit());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(s.unsoundRecording(), QString());
    }

    // The data directory's lock file deleted under a recording recorder:
    // it says so and makes the file again, a second recorder keeps out of
    // its working file, and every pass is saved.
    void deletedLockFileIsSaidAndMadeAgain()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder first;
        QVERIFY(first.start(s.recorderArguments()));
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() >= ScanRecord::Size; }));
        const QString lockFile = QDir(s.data).filePath(QStringLiteral(".lock"));
        QVERIFY(QFile::remove(lockFile));
        Recorder second;
        QVERIFY(second.start(s.recorderArguments()));
        QVERIFY2(
            first.waitForLines(QStringLiteral("error: the data directory's lock file %1 was deleted while "
                                              "this recorder held the directory; made it again")
                                   .arg(lockFile)),
            qPrintable(first.log()));
        QVERIFY(QFileInfo(lockFile).isFile());
        QVERIFY(second.waitForExit());
        QCOMPARE(second.exitCode(), 3);
        QVERIFY2(second.log().contains(QStringLiteral("process %1").arg(first.processId())),
                 qPrintable(second.log()));
        QCOMPARE(s.dated(), QStringList());

        first.signal(SIGTERM);
        QVERIFY(first.waitForExit());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
    }

    // Six recorders started at the same moment on a data directory that is
    // not there yet, on several such directories at once: whichever made a
    // directory, one recorder takes it and records, and the others are
    // refused by its lock, as a second recorder always is.
    void recordersStartedTogetherOnANewDataDirectory()
    {
        constexpr int Directories = 4;
        constexpr int RecordersEach = 6;
        Survey s;
        QVERIFY(s.start());
        const QString gate = s.dir.filePath(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        // The first directory's recorders have the radio; the others' find
        // no device, and hold their directory all the same.
        std::array<std::array<Recorder, RecordersEach>, Directories> recorders;
        for (int directory = 0; directory < Directories; ++directory) {
            const QString data =
                directory == 0 ? s.data : s.dir.filePath(QStringLiteral("data%1").arg(directory));
            const QString device = directory == 0 ? s.link : s.dir.filePath(QStringLiteral("absent"));
            for (Recorder &recorder : recorders[size_t(directory)])
                QVERIFY(recorder.startAtGate(
                    gate, {QStringLiteral("--device"), device, QStringLiteral("--data"), data}));
        }
        // Opens once the first recorder waits at the gate; each takes a line,
        // and the gate stays open until all have.
        const int gateEnd = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(gateEnd >= 0);
        const QByteArray lines(Directories * RecordersEach, '\n');
        const bool opened =
            ::write(gateEnd, lines.constData(), size_t(lines.size())) == lines.size() && waitUntil([&] {
                int left = -1;
                return ::ioctl(gateEnd, FIONREAD, &left) == 0 && left == 0;
            });
        ::close(gateEnd);
        QVERIFY(opened);

        for (auto &each : recorders) {
            const auto running = [&] {
                return std::count_if(each.begin(), each.end(),
                                     [](const Recorder &recorder) { return recorder.running(); });
            };
            QVERIFY(waitUntil([&] { return running() == 1; }));
        }
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() >= ScanRecord::Size; }));
        for (auto &each : recorders) {
            for (Recorder &recorder : each) {
                if (recorder.running()) {
                    recorder.signal(SIGTERM);
                    QVERIFY(recorder.waitForExit());
                    QCOMPARE(recorder.exitCode(), 0);
                    continue;
                }
                QVERIFY2(recorder.exitCode() == 3, qPrintable(recorder.log()));
                QCOMPARE(recorder.logLines().size(), 1);
                QVERIFY2(recorder.log().contains(QStringLiteral("is recording into the data directory")),
                         qPrintable(recorder.log()));
            }
        }
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.unsoundRecording(), QString());
    }
};

QTEST_GUILESS_MAIN(RecorderSignalsTest)
#include "RecorderSignalsTest.moc"
