/*
 * Runs AlarmHook with real shell scripts in temporary directories, and checks both the files the
 * scripts leave behind and the texts of the hook's reported and problem signals. A test writes its
 * script, connects the signal spies, hands over events with run, and then waits with waitUntil for
 * the hook to be idle or for a signal. The spies have to be connected before the first run, since
 * a problem can be signalled while run is still being called. Processes and memory are looked up
 * in /proc, so the tests need Linux.
 */
#include "alarms/AlarmHook.h"

#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Every wait of the hook at a fiftieth: its time limit is 600 ms, its grace 100 ms.
constexpr double TimeScale = 0.02;

// The number goes into the level with its sign turned, so event 3 carries SPECTRUMSCOPE_DBM=-3.
// Scripts write that value to a log, which shows which events ran and in what order.
EventFields eventNumbered(int number)
{
    return {{"SPECTRUMSCOPE_EVENT", "alarm-begin"},
            {"SPECTRUMSCOPE_GROUP", "Grp3"},
            {"SPECTRUMSCOPE_MHZ", "910.0"},
            {"SPECTRUMSCOPE_DBM", QByteArray::number(-number)},
            {"SPECTRUMSCOPE_MASK_DBM", "-90"},
            {"SPECTRUMSCOPE_TIME", "2024-05-01T10:00:05Z"},
            {"SPECTRUMSCOPE_RECORDING", "/data/2024-05-01_12-00-00.dat"}};
}

constexpr auto Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString writeScript(const QTemporaryDir &directory, const QString &name, const QByteArray &body,
                    QFile::Permissions permissions = Executable, const QByteArray &interpreter = "/bin/sh")
{
    const QString path = directory.filePath(name);
    QFile file(path);
    // qFatal ends the whole test program, so callers get a path without having to check for
    // failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write("#!" + interpreter + '\n' + body) < 0)
        qFatal("cannot write %s", qPrintable(path));
    // Closing writes out the buffered text, and Linux can refuse to execute a file that is still
    // open for writing.
    file.close();
    file.setPermissions(permissions);
    return path;
}

QByteArray contentsOf(const QString &path)
{
    // A file that cannot be opened reads as empty, so a test can poll for one that its script has
    // yet to write.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ended: gone, or a zombie that only waits for whoever reaps the orphans.
bool processGone(const QString &pidFile)
{
    const QByteArray process = contentsOf(pidFile).trimmed();
    // No process id yet means that the script has not got that far, which must not pass for a
    // process that has ended.
    if (process.isEmpty())
        return false;
    const QByteArray status = contentsOf(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(process)));
    // The line reads like "1234 (sleep) S 1 ...", with the state two characters after the closing
    // parenthesis. The command's name may itself hold a parenthesis, so the last one is searched
    // for. The file of a process that is gone cannot be read and comes back empty.
    return status.isEmpty() || status.mid(status.lastIndexOf(')') + 2, 1) == "Z";
}

qint64 peakResidentKb()
{
    // VmHWM is the highest resident size so far, so memory used for a moment and given back still
    // shows. A line "VmHWM:   12345 kB" gives 12345.
    for (const QByteArray &line : contentsOf(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

QStringList said(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << arguments.front().toString();
    return texts;
}

}  // namespace

class AlarmHookTest : public QObject {
    Q_OBJECT

private slots:
    void theEventIsInTheEnvironmentAndTheArgumentsGoAsGiven()
    {
        QTemporaryDir directory;
        const QString out = directory.filePath(QStringLiteral("out"));
        // The first argument is where to write and is shifted away, so "$@" holds just the
        // arguments under test. The sort makes the result independent of the order of the
        // environment.
        const QString hook = writeScript(
            directory, QStringLiteral("hook"),
            "out=$1; shift\n"
            "printf '%s\\n' \"$@\" > \"$out.arguments\"\n"
            "env | grep -E '^SPECTRUMSCOPE_(EVENT|GROUP|MHZ|DBM|MASK_DBM|TIME|RECORDING)=' | sort "
            "> \"$out.environment\"\n");
        // A shell that parsed these would create a file, run a second command, list the directory
        // or split the words. They have to arrive letter for letter.
        const QStringList arguments{QStringLiteral("$(touch pwned)"), QStringLiteral("; rm -rf ."),
                                    QStringLiteral("*"), QStringLiteral("two words")};
        AlarmHook alarmHook(QStringList{hook, out} + arguments, ProgramTime(TimeScale));
        QSignalSpy reported(&alarmHook, &AlarmHook::reported);
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        // Where a shell that took the arguments would leave its file.
        const QString workingDirectory = QDir::currentPath();
        QDir::setCurrent(directory.path());
        alarmHook.run(eventNumbered(70));
        const bool ended = waitUntil([&] { return !alarmHook.busy(); });
        // Put back before the check, because a failing QVERIFY returns at once and would leave
        // later tests in a directory that has been removed.
        QDir::setCurrent(workingDirectory);
        QVERIFY(ended);

        QCOMPARE(
            said(reported),
            QStringList{
                QStringLiteral("the alarm hook %1 ended with exit code 0 (alarm-begin Grp3)").arg(hook)});
        QCOMPARE(said(problems), QStringList{});
        // printf ends each argument with a line break, so the last one has one too.
        QCOMPARE(contentsOf(out + QStringLiteral(".arguments")),
                 arguments.join(QLatin1Char('\n')).toUtf8() + '\n');
        QCOMPARE(
            contentsOf(out + QStringLiteral(".environment")),
            QByteArray("SPECTRUMSCOPE_DBM=-70\nSPECTRUMSCOPE_EVENT=alarm-begin\nSPECTRUMSCOPE_GROUP=Grp3\n"
                       "SPECTRUMSCOPE_MASK_DBM=-90\nSPECTRUMSCOPE_MHZ=910.0\n"
                       "SPECTRUMSCOPE_RECORDING=/data/2024-05-01_12-00-00.dat\n"
                       "SPECTRUMSCOPE_TIME=2024-05-01T10:00:05Z\n"));
        QVERIFY(!QFile::exists(directory.filePath(QStringLiteral("pwned"))));
    }

    void oneHookRunsAtATimeInTheEventsOrder()
    {
        QTemporaryDir directory;
        const QString log = directory.filePath(QStringLiteral("log"));
        // The pause between the two lines gives a second hook time to start. Hooks running side by
        // side would log "start -2" before "end -1".
        const QString hook = writeScript(directory, QStringLiteral("hook"),
                                         "echo \"start $SPECTRUMSCOPE_DBM\" >> \"$1\"\n"
                                         "sleep 0.05\n"
                                         "echo \"end $SPECTRUMSCOPE_DBM\" >> \"$1\"\n");
        AlarmHook alarmHook({hook, log}, ProgramTime(TimeScale));
        for (int event = 1; event <= 4; ++event)
            alarmHook.run(eventNumbered(event));
        // The hook counts as busy as soon as run returns, so waiting for it to be idle cannot
        // succeed before it has begun.
        QVERIFY(alarmHook.busy());
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        QCOMPARE(contentsOf(log),
                 QByteArray("start -1\nend -1\nstart -2\nend -2\nstart -3\nend -3\nstart -4\nend -4\n"));
    }

    void aHookThatHangsIsEndedWithAllItStarted_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each writes the process id of what it started, then hangs.
        QTest::newRow("waits for its child") << QByteArray("sleep 1000 & echo $! > \"$1\"\nwait\n");
        // An ignored signal stays ignored in the programs a shell starts, so neither the script
        // nor its sleep ends on SIGTERM, and both have to be killed.
        QTest::newRow("takes no SIGTERM") << QByteArray("trap '' TERM\nsleep 1000 & echo $! > \"$1\"\n"
                                                        "while :; do wait; done\n");
    }

    void aHookThatHangsIsEndedWithAllItStarted()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir directory;
        const QString pidFile = directory.filePath(QStringLiteral("pid"));
        const QString hook = writeScript(directory, QStringLiteral("hook"), body);
        AlarmHook alarmHook({hook, pidFile}, ProgramTime(TimeScale));
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        alarmHook.run(eventNumbered(1));
        // The second event shows that the queue goes on after a hook had to be ended: it gets a
        // hook of its own, which hangs as well and brings the second problem.
        alarmHook.run(eventNumbered(2));
        QVERIFY(waitUntil([&] { return problems.size() == 2; }));
        // The text gives the unscaled limit: 600 ms at a fiftieth is 30 s.
        QCOMPARE(said(problems).front(),
                 QStringLiteral("the alarm hook %1 still ran after 30 s and was ended (alarm-begin Grp3)")
                     .arg(hook));
        // Both hooks write the same file, so it now names the child of the second.
        QVERIFY(waitUntil([&] { return processGone(pidFile); }));
        QVERIFY(!alarmHook.busy());
    }

    void aFloodOfEventsKeepsAHundredWaitingAndCountsTheRest()
    {
        QTemporaryDir directory;
        const QString log = directory.filePath(QStringLiteral("log"));
        const QString go = directory.filePath(QStringLiteral("go"));
        // The hook is held until the file "go" exists, so no event leaves the queue while the
        // flood comes in.
        const QString hook = writeScript(directory, QStringLiteral("hook"),
                                         "while [ ! -e \"$2\" ]; do sleep 0.01; done\n"
                                         "echo \"$SPECTRUMSCOPE_DBM\" >> \"$1\"\n");
        AlarmHook alarmHook({hook, log, go}, ProgramTime(TimeScale));
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        constexpr int Events = 5000;
        for (int event = 1; event <= Events; ++event)
            alarmHook.run(eventNumbered(event));
        // The first event is running and the next 100 wait, so event 102 is the first to be turned
        // away. That is said once, not for each event that follows.
        QCOMPARE(said(problems),
                 QStringList{QStringLiteral("100 alarm events wait for the hook already; later ones "
                                            "are not handed to it until it catches up")});
        // Opening the file for writing creates it, and its existence is all that the script waits
        // for.
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));

        // Of 5000 events one ran and 100 waited, which leaves 4899. The count is said only after
        // the queue has moved again.
        QCOMPARE(said(problems).last(),
                 QStringLiteral("4899 alarm events were not handed to the hook: more than "
                                "100 waited for it"));
        // Those handed over are the first 101 in their order, -1 to -101: a full queue turns away
        // new events and does not push out old ones.
        QByteArray expected;
        for (int event = 1; event <= 101; ++event)
            expected += QByteArray::number(-event) + '\n';
        QCOMPARE(contentsOf(log), expected);
    }

    void megabytesOfOutputGrowNoMemory()
    {
        QTemporaryDir directory;
        // Each stream gets 200 MB of zero bytes. The bare echo ends that endless line, so that the
        // curl message stands on a line of its own as the last one.
        const QString hook = writeScript(directory, QStringLiteral("hook"),
                                         "head -c 200000000 /dev/zero\n"
                                         "head -c 200000000 /dev/zero >&2\n"
                                         "echo >&2\n"
                                         "echo 'curl: (7) Failed to connect' >&2\n"
                                         "exit 7\n");
        // At full scale the script has 30 s for its output, not 600 ms.
        AlarmHook alarmHook({hook}, ProgramTime(1.0));
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        const qint64 peakBefore = peakResidentKb();
        alarmHook.run(eventNumbered(1));
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        // The exit code is followed by the last line of the error output, not by all of it.
        QCOMPARE(said(problems),
                 QStringList{QStringLiteral("the alarm hook %1 ended with exit code 7 (alarm-begin "
                                            "Grp3): curl: (7) Failed to connect")
                                 .arg(hook)});
        // Keeping either stream whole would take about 195,000 kB, far above the 50,000 allowed.
        // The peak never falls by itself, so the growth is measured from the value taken before
        // the run.
        if (CHECK_PEAK_MEMORY)
            QVERIFY2(peakResidentKb() - peakBefore < 50'000,
                     qPrintable(QStringLiteral("peak resident memory %1 kB, %2 kB before")
                                    .arg(peakResidentKb())
                                    .arg(peakBefore)));
    }

    void aMissingHookIsSaidOnceAnOutage()
    {
        QTemporaryDir directory;
        const QString hook = directory.filePath(QStringLiteral("hook"));
        AlarmHook alarmHook({hook}, ProgramTime(TimeScale));
        QSignalSpy reported(&alarmHook, &AlarmHook::reported);
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        for (int event = 1; event <= 3; ++event)
            alarmHook.run(eventNumbered(event));
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        // Three events failed for the same reason, and only the first of them is said.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(said(problems).front().startsWith(
                     QStringLiteral("the alarm hook %1 cannot be run (alarm-begin Grp3): ").arg(hook)),
                 qPrintable(said(problems).front()));

        // The hook now exists under the same path. One run that succeeds ends the outage, so the
        // next failure counts as new.
        writeScript(directory, QStringLiteral("hook"), "exit 0\n");
        alarmHook.run(eventNumbered(4));
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(problems.size(), 1);

        QVERIFY(QFile::remove(hook));
        alarmHook.run(eventNumbered(5));
        alarmHook.run(eventNumbered(6));
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        // Events 5 and 6 both fail after the file was removed, and together they add one problem.
        QCOMPARE(problems.size(), 2);
    }

    void aHookThatCannotBeRunIsSaidAndTheEventsGoOn_data()
    {
        QTest::addColumn<QString>("name");  // empty: the directory itself
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QByteArray>("interpreter");
        // The three rows fail in different ways: the file may not be executed, the program in its
        // first line does not exist, or the path is no file at all. In the last row no script is
        // written, so its other two columns have no effect.
        QTest::newRow("not executable") << "hook" << false << QByteArray("/bin/sh");
        QTest::newRow("an interpreter that is not there") << "hook" << true << QByteArray("/nonexistent/sh");
        QTest::newRow("a directory") << "" << true << QByteArray();
    }

    void aHookThatCannotBeRunIsSaidAndTheEventsGoOn()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(QByteArray, interpreter);
        QTemporaryDir directory;
        const QString hook =
            name.isEmpty()
                ? directory.path()
                : writeScript(directory, name, "exit 0\n",
                              executable ? Executable : QFile::ReadOwner | QFile::WriteOwner, interpreter);
        AlarmHook alarmHook({hook}, ProgramTime(TimeScale));
        QSignalSpy problems(&alarmHook, &AlarmHook::problem);
        alarmHook.run(eventNumbered(1));
        alarmHook.run(eventNumbered(2));
        // Being idle again shows that the second event was taken from the queue although the first
        // could not be run.
        QVERIFY(waitUntil([&] { return !alarmHook.busy(); }));
        QCOMPARE(problems.size(), 1);
        QVERIFY2(
            said(problems).front().startsWith(QStringLiteral("the alarm hook %1 cannot be run").arg(hook)),
            qPrintable(said(problems).front()));
    }

    // As the program ends, the events waiting still get their hook for a while; one that hangs
    // then is ended, and the events left are said.
    void theProgramsEndWaitsForTheHooksAWhile_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("each runs to its end")
            << QByteArray("echo \"$SPECTRUMSCOPE_DBM\" >> \"$1\"\n") << QStringList{};
        // exec puts sleep in the place of the shell, so the hook itself is what hangs. The 3
        // counts the event whose hook was cut off and the two still waiting.
        QTest::newRow("one that hangs")
            << QByteArray("echo \"$SPECTRUMSCOPE_DBM\" >> \"$1\"\nexec sleep 1000\n")
            << QStringList{
                   QStringLiteral("3 alarm events were not run to their end by the hook: the program ends")};
    }

    void theProgramsEndWaitsForTheHooksAWhile()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, problems);
        QTemporaryDir directory;
        const QString log = directory.filePath(QStringLiteral("log"));
        const QString hook = writeScript(directory, QStringLiteral("hook"), body);
        AlarmHook alarmHook({hook, log}, ProgramTime(TimeScale));
        // This name hides the helper function said, which is why it is called as ::said below.
        QSignalSpy said(&alarmHook, &AlarmHook::problem);
        for (int event = 1; event <= 3; ++event)
            alarmHook.run(eventNumbered(event));
        bool done = false;
        alarmHook.finish(AlarmHook::TermGraceMs, [&] { done = true; });
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(!alarmHook.busy());
        QCOMPARE(::said(said), problems);
        // The hanging hook wrote its line before it hung, and no hook was started for the two
        // events behind it.
        QCOMPARE(contentsOf(log), problems.isEmpty() ? QByteArray("-1\n-2\n-3\n") : QByteArray("-1\n"));
        // With nothing running or waiting, finish calls the function before it returns, so no wait
        // stands between the call and the check.
        bool doneAtOnce = false;
        alarmHook.finish(AlarmHook::TermGraceMs, [&] { doneAtOnce = true; });
        QVERIFY(doneAtOnce);
    }

    void aHookStillRunningWhenTheProgramEndsGoesWithIt()
    {
        QTemporaryDir directory;
        const QString pidFile = directory.filePath(QStringLiteral("pid"));
        const QString hook =
            writeScript(directory, QStringLiteral("hook"), "sleep 1000 & echo $! > \"$1\"\nwait\n");
        // At full scale the hook's own limit is 30 s, which keeps it apart from what is tested
        // here: the destructor ending the hook.
        auto alarmHook = std::make_unique<AlarmHook>(QStringList{hook, pidFile}, ProgramTime(1.0));
        alarmHook->run(eventNumbered(1));
        // The child must be running before the hook is destroyed. Otherwise the file could stay
        // empty, and processGone would then never be true.
        QVERIFY(waitUntil([&] { return !contentsOf(pidFile).isEmpty(); }));
        alarmHook.reset();
        QVERIFY(waitUntil([&] { return processGone(pidFile); }));
    }
};

// A QCoreApplication is enough here, and its event loop is what delivers the hook's process and
// timer events.
QTEST_GUILESS_MAIN(AlarmHookTest)
#include "AlarmHookTest.moc"
