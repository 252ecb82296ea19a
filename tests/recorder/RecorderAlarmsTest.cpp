/*
 * Tests the recorder's alarms with a carrier at 910.0 MHz that a simulated radio lifts above a
 * flat mask at -90 dBm. Most tests run the recorder as a process and judge it by its log, exit
 * code, saved files, web view and hook. The last one builds Recorder and RecorderAlarms inside the
 * test, so that it can shorten the hook's time limit and count passes. AlarmSurvey gives each test
 * its own directory, and its start() must come before a recorder that is to find a radio; the bad
 * mask test leaves it out on purpose.
 */
#include "RecorderAlarms.h"
#include "AlarmOptions.h"
#include "RawHttpClient.h"
#include "Recorder.h"
#include "RecorderLog.h"
#include "RecorderRig.h"
#include "ToolRun.h"

#include "engine/ScanEngine.h"
#include "recordings/EventsFile.h"
#include "recordings/SidecarFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using RecorderRig::contents;
using RecorderRig::writeFile;

namespace {

// Steps count from 0 at 895.8 MHz, 0.2 MHz apart: 895.8 + 71 * 0.2 = 910.0.
constexpr int CarrierStep = 71;  // 910.0 MHz, in Grp 3
// The two Lo groups come before the Grp ones and places count from 0: Lo 1 is 0, Lo 2 is 1, Grp 1
// is 2, Grp 2 is 3, Grp 3 is 4.
constexpr int Grp3 = 4;
// For a carrier present in passes 5 to 7. The alarm begins with the second pass above the mask, so
// this line spans passes 5-6 and the one for its end 5-7. The 30 dB are -60 less -90.
const QString Begins = QStringLiteral(
    "warning: alarm in Grp 3 begins: 910.0 MHz at -60 dBm, 30 dB above the mask's -90 dBm (passes 5-6)");
const QString Ends =
    QStringLiteral(": strongest 910.0 MHz at -60 dBm, 30 dB above the mask's -90 dBm (passes 5-7)");

// A radio whose band is quiet at -110 dBm but for the carriers given (--signal MHZ:DBM@FROM-TOp),
// unpaced, so that a pass takes a few milliseconds; a flat mask at -90 dBm beside it.
struct AlarmSurvey {
    // Must stay the first member: the paths below are built from it as they are initialised. It is
    // also destroyed last, so the radio is gone before its directory is removed.
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("radio"));
    QString data = dir.filePath(QStringLiteral("data"));
    QString mask = dir.filePath(QStringLiteral("flat.mask"));
    QString hookLog = dir.filePath(QStringLiteral("hook.log"));
    RadioSimProcess radio;

    // Does not make the data directory. The recorder process makes it, and the bad mask test
    // relies on its absence.
    bool start(const QStringList &carriers)
    {
        return dir.isValid() && writeFile(mask, "910 -90\n")
               && radio.start(carriers + QStringList{QStringLiteral("--link"), link});
    }
    // The caller's options go last because --on-alarm takes every word after it for the hook;
    // --device and --data would be lost behind it.
    QStringList arguments(const QStringList &more) const
    {
        return QStringList{QStringLiteral("--device"), link, QStringLiteral("--data"), data} + more;
    }
    // The recorder runs the file itself as a program, so it needs the interpreter line and the
    // owner's execute bit, which a newly written file does not have.
    QString script(const QString &name, const QByteArray &body) const
    {
        const QString path = dir.filePath(name);
        writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Each run of the hook as it wrote its SPECTRUMSCOPE_ variables, less those the tests' own
    // environment handed down (the build's job count, the gate's switches).
    QStringList hookRuns() const
    {
        // The hook writes an empty line after its variables, so a double line feed parts the runs:
        // "A=1\nB=2\n\nA=3\n\n" gives "A=1\nB=2" and "A=3".
        QStringList runs;
        for (const QString &run :
             QString::fromUtf8(contents(hookLog)).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            QStringList lines = run.split(u'\n');
            // The name is what stands before the first '=', so a value with '=' in it does no
            // harm. A variable that the test process has itself was inherited and says nothing
            // about the event.
            lines.removeIf([](const QString &line) {
                return qEnvironmentVariableIsSet(qPrintable(line.section(u'=', 0, 0)));
            });
            runs.append(lines.join(u'\n'));
        }
        return runs;
    }
    QString working() const { return QDir(data).filePath(QStringLiteral("lastScan.dat")); }
    // Gives bare names, which callers join to the data directory. The leading 2 in the pattern
    // keeps lastScan.dat out.
    QStringList saved() const { return QDir(data).entryList({QStringLiteral("2*.dat")}, QDir::Files); }
};

// The variables stand in alphabetical order because the hook sorts them; the comparison is of
// whole text, so a new variable must go in at its sorted place. The event must have a time. Levels
// and frequency are fixed, as the one carrier sets them.
QString hookRunOf(const AlarmEvent &event, const QString &recording)
{
    return QStringLiteral("SPECTRUMSCOPE_DBM=-60\nSPECTRUMSCOPE_EVENT=%1\nSPECTRUMSCOPE_GROUP=Grp3\n"
                          "SPECTRUMSCOPE_MASK_DBM=-90\nSPECTRUMSCOPE_MHZ=910.0\nSPECTRUMSCOPE_RECORDING=%2\n"
                          "SPECTRUMSCOPE_TIME=%3")
        .arg(QString::fromLatin1(alarmKindName(event.kind)), recording, sidecarUtcText(*event.time));
}

// The alarm rows of a recording's events as the report tool prints them.
QStringList alarmRows(const QByteArray &csv)
{
    // The rows end in CR LF. Filtering drops the heading and any rows of other kinds.
    return QString::fromUtf8(csv).split(QStringLiteral("\r\n")).filter(QStringLiteral("alarm-"));
}

}  // namespace

// The recorder's alarms against the simulated radio: what it says, keeps and runs for a carrier
// that comes and goes, and how it meets a bad mask and a bad hook.
class RecorderAlarmsTest : public QObject {
    Q_OBJECT

private slots:
    void carrierInGrp3BeginsAndEndsOneAlarm()
    {
        AlarmSurvey s;
        // Three passes, 5 to 7, are above the mask; the quiet passes after them let the alarm end.
        QVERIFY(s.start({QStringLiteral("--signal"), QStringLiteral("910.0:-60@5-7p")}));
        // "$1" is the hook log, handed over as the word after the hook's own name on the command
        // line. The script appends, so a second run leaves the first one's text in place.
        const QString hook =
            s.script(QStringLiteral("hook"), "env | grep '^SPECTRUMSCOPE_' | sort >> \"$1\"\n"
                                             "echo >> \"$1\"\n");
        RecorderRig::Recorder recorder;
        // Port 0 lets the system pick a free one, which webViewPort() tells afterwards.
        QVERIFY(recorder.start(
            s.arguments({QStringLiteral("--listen"), QStringLiteral("0"), QStringLiteral("--mask"), s.mask,
                         QStringLiteral("--on-alarm"), hook, s.hookLog})));
        // The questions to the web view must wait for the end event: before it the list would hold
        // one event and the gauge would stand at 1.
        QVERIFY2(recorder.waitForLines(QStringLiteral("(alarm-end Grp3)")), qPrintable(recorder.log()));

        // The web view lists both and counts the alarm, over now.
        const quint16 port = recorder.webViewPort();
        const QJsonArray listed = QJsonDocument::fromJson(fetch(port, "GET", "/api/events").body)
                                      .object()
                                      .value(u"events")
                                      .toArray();
        // Two events, in the order they happened, the beginning first.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].toObject().value(u"kind").toString(), QStringLiteral("alarm-begin"));
        QCOMPARE(listed[1].toObject().value(u"group").toString(), QStringLiteral("Grp3"));
        const QByteArray metrics = fetch(port, "GET", "/metrics").body;
        const QByteArray labels = "{device=\"" + QFile::encodeName(s.link) + "\",group=\"Grp3\"} ";
        // The total counts alarms, not events: a beginning and its end make 1.
        QVERIFY2(metrics.contains("spectrumscope_alarms_total" + labels + "1\n"), metrics.constData());
        QVERIFY(metrics.contains("spectrumscope_alarm_active" + labels + "0\n"));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        // Counted after the exit, when no further line can come. The two lines are the beginning
        // and the end, and the checks below look at each one's text.
        QCOMPARE(recorder.linesWith(QStringLiteral("alarm in")), 2);
        QVERIFY2(recorder.linesWith(Begins) == 1, qPrintable(recorder.log()));
        // Both filters must match the same line: one takes the wording of an end, the other the
        // strongest reading and the span of passes.
        QCOMPARE(recorder.logLines()
                     .filter(QStringLiteral("warning: alarm in Grp 3 ends after"))
                     .filter(Ends)
                     .size(),
                 1);

        // Kept beside the saved recording.
        QCOMPARE(s.saved().size(), 1);
        const QString recording = QDir(s.data).filePath(s.saved().front());
        const EventsReading events = readRecordingEvents(sidecarPaths(recording).events);
        QCOMPARE(events.alarms.size(), size_t(2));
        // The events must not stay behind under the working file's name once the recording is
        // saved under its own.
        QVERIFY(!QFileInfo::exists(sidecarPaths(s.working()).events));
        const AlarmEvent &begin = events.alarms[0], &end = events.alarms[1];
        QCOMPARE(begin.kind, AlarmEvent::Kind::Begin);
        QCOMPARE(end.kind, AlarmEvent::Kind::End);
        // The end repeats what the beginning said: the same group, the same strongest reading and
        // 5 as the first pass.
        for (const AlarmEvent &event : events.alarms) {
            QCOMPARE(event.group, Grp3);
            QCOMPARE(event.strongest, (MaskReading{CarrierStep, -60, -90.0}));
            QCOMPARE(event.firstPass, 5);
        }

        // The hook ran for each with the event in its environment, while the recording was the
        // scan's working file.
        QCOMPARE(s.hookRuns(), (QStringList{hookRunOf(begin, s.working()), hookRunOf(end, s.working())}));
        QCOMPARE(recorder.linesWith(QStringLiteral("ended with exit code 0")), 2);

        // The report tool works the same events out of the recording and the mask.
        const QByteArray kept =
            toolOutput(QStringLiteral(REPORT_TOOL_PATH), {QStringLiteral("events"), recording});
        // With --mask the tool works the alarms out of the recorded passes; the call above,
        // without it, shows those the recorder kept.
        const QByteArray workedOut =
            toolOutput(QStringLiteral(REPORT_TOOL_PATH),
                       {QStringLiteral("events"), recording, QStringLiteral("--mask"), s.mask});
        // The count is checked first, since two empty lists would compare equal as well.
        QCOMPARE(alarmRows(kept).size(), 2);
        QCOMPARE(alarmRows(workedOut), alarmRows(kept));
    }

    // One pass above the mask is not enough to begin an alarm. The recorder is given 10 passes, so
    // five quiet ones follow the spike before it saves and ends by itself.
    void singlePassSpikeRaisesNoAlarm()
    {
        AlarmSurvey s;
        QVERIFY(s.start({QStringLiteral("--signal"), QStringLiteral("910.0:-60@5-5p")}));
        const QString hook = s.script(QStringLiteral("hook"), "echo ran >> \"$1\"\n");
        RecorderRig::Recorder recorder;
        QCOMPARE(recorder.run(
                     s.arguments({QStringLiteral("--passes"), QStringLiteral("10"), QStringLiteral("--mask"),
                                  s.mask, QStringLiteral("--on-alarm"), hook, s.hookLog})),
                 0);
        QCOMPARE(recorder.linesWith(QStringLiteral("alarm in")), 0);
        QCOMPARE(s.saved().size(), 1);
        QVERIFY(readRecordingEvents(sidecarPaths(QDir(s.data).filePath(s.saved().front())).events)
                    .alarms.empty());
        // The hook would have made this file on its first run, so its absence shows that it never
        // ran.
        QVERIFY(!QFile::exists(s.hookLog));
    }

    void badMaskEndsTheRecorderWithItsLine_data()
    {
        QTest::addColumn<QByteArray>("mask");  // empty: no file at all
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");  // %1 the mask's path
        QTest::newRow("not a line of a mask")
            << QByteArray("910 -90 dBm\n") << QStringList{}
            << "%1:1: \"910 -90 dBm\" is no point (MHZ DBM), no group level (group NAME DBM) and no key of "
               "the rule (K, M, C or H and its value)";
        QTest::newRow("a frequency outside the band")
            << QByteArray("# flat\n910 -90\n999 -90\n") << QStringList{}
            << "%1:3: the frequency 999 MHz lies outside the band, 895.8 to 934.0 MHz";
        QTest::newRow("points out of order")
            << QByteArray("915 -90\n910 -90\n") << QStringList{}
            << "%1:2: the point at 910 MHz does not lie above the point before it, at 915 MHz on line 1: "
               "points go in rising frequency";
        // The mask gives K alone, so its 4 is held against the M of 3 that applies when none is
        // given.
        QTest::newRow("K above M") << QByteArray("K 4\n910 -90\n") << QStringList{}
                                   << "%1:1: K (4) is more than M (3): no alarm could begin";
        QTest::newRow("a negative C") << QByteArray("910 -90\nC -1\n") << QStringList{}
                                      << "%1:2: C must be a whole number from 1 to 1000000";
        // The mask is sound by itself and only the option makes K too large, so the message names
        // no line of the file.
        QTest::newRow("K above M from the command line")
            << QByteArray("910 -90\n") << QStringList{"--mask-k", "4"}
            << "%1 with the --mask options given: K (4) is more than M (3): no alarm could begin";
        QTest::newRow("no file") << QByteArray() << QStringList{} << "%1: is missing";
    }

    // Before it touches the radio or the data directory.
    void badMaskEndsTheRecorderWithItsLine()
    {
        QFETCH(QByteArray, mask);
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        AlarmSurvey s;
        if (!mask.isEmpty())
            QVERIFY(writeFile(s.mask, mask));
        RecorderRig::Recorder recorder;
        // No radio was started, so the link leads nowhere; a recorder that turned to the device
        // first would say something else. A bad mask gives exit code 2.
        QCOMPARE(recorder.run(s.arguments(QStringList{QStringLiteral("--mask"), s.mask} + options)), 2);
        // Compares the whole log, so the recorder may say nothing but this one line.
        QCOMPARE(recorder.log(), QStringLiteral("spectrumscope-record: ") + error.arg(s.mask) + u'\n');
        QVERIFY(!QFileInfo::exists(s.data));
    }

    void hookThatCannotRunIsSaidOnceAndTheScanGoesOn_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("not executable") << true;
    }

    void hookThatCannotRunIsSaidOnceAndTheScanGoesOn()
    {
        QFETCH(bool, exists);
        AlarmSurvey s;
        // Three separate carriers, each two passes long, with quiet passes 5 to 9 and 12 to 16
        // between them for the alarm to end before the next begins.
        QVERIFY(s.start({QStringLiteral("--signal"), QStringLiteral("910.0:-60@3-4p"),
                         QStringLiteral("--signal"), QStringLiteral("910.0:-60@10-11p"),
                         QStringLiteral("--signal"), QStringLiteral("910.0:-60@17-18p")}));
        const QString hook = s.dir.filePath(QStringLiteral("hook"));
        // Written without the execute bit, unlike what script() makes. In the other row the path
        // stays empty, and the recorder must treat both alike.
        if (exists)
            QVERIFY(writeFile(hook, "#!/bin/sh\necho ran\n"));
        RecorderRig::Recorder recorder;
        QCOMPARE(
            recorder.run(s.arguments({QStringLiteral("--passes"), QStringLiteral("24"),
                                      QStringLiteral("--mask"), s.mask, QStringLiteral("--on-alarm"), hook})),
            0);
        // Three alarms with a beginning and an end each make 6 lines, although the hook's failure
        // is said once.
        QCOMPARE(recorder.linesWith(QStringLiteral("warning: alarm in Grp 3")), 6);
        QVERIFY2(recorder.linesWith(QStringLiteral("error: the alarm hook %1 cannot be run").arg(hook)) == 1,
                 qPrintable(recorder.log()));
        QCOMPARE(s.saved().size(), 1);
        // One record for each of the 24 passes: the failing hook cost the recording none.
        QCOMPARE(QFileInfo(QDir(s.data).filePath(s.saved().front())).size(), 24 * ScanRecord::Size);
    }

    // A hook that hangs, and takes no SIGTERM, holds up nothing: the scan's passes go on coming
    // and the next event waits its turn until the hook is ended.
    void hangingHookLeavesTheScanAlone()
    {
        // A tenth of the program's time: the hook is ended after 3 s.
        constexpr double TimeScale = 0.1;
        AlarmSurvey s;
        QVERIFY(s.start({QStringLiteral("--signal"), QStringLiteral("910.0:-60@3-4p")}));
        // The Recorder built in this test is given the data directory ready made.
        QVERIFY(QDir().mkdir(s.data));
        // An ignored signal stays ignored across exec, so the sleep that takes the shell's place
        // does not react to SIGTERM either. With exec there is one process to end, not a shell and
        // its child.
        const QString hook = s.script(QStringLiteral("hook"), "trap '' TERM\nexec sleep 1000\n");
        // Declared before the log, the recorder and the alarms, so it outlives them. logged()
        // reads it back by name while the log writes to its handle.
        QTemporaryFile logFile;
        QVERIFY(logFile.open());
        const auto logged = [&] { return QString::fromUtf8(contents(logFile.fileName())); };
        RecorderLog log(logFile.handle(), RecorderLog::Style::Plain, false);
        const ParsedRecorderArguments parsed = parseRecorderArguments(
            s.arguments({QStringLiteral("--mask"), s.mask, QStringLiteral("--on-alarm"), hook}));
        QVERIFY(parsed.arguments);
        QString problem;
        const std::optional<AlarmOptions> options = alarmOptions(*parsed.arguments, &problem);
        QVERIFY2(options, qPrintable(problem));
        Recorder recorder(*parsed.arguments, std::nullopt, s.data, log, TimeScale);
        // The alarms are set up and the counter is connected before start(), so no pass goes by
        // unseen.
        RecorderAlarms alarms(recorder, log, *options);
        qint64 passes = 0;
        connect(&recorder.engine(), &ScanEngine::passCompleted, this, [&] { ++passes; });
        QCOMPARE(recorder.start(), std::nullopt);

        QVERIFY(waitUntil([&] { return logged().contains(QStringLiteral("alarm in Grp 3 begins")); }));
        // The hook is due with the beginning's line, so passes counted from here on ran beside it.
        const qint64 passesAtTheHook = passes;
        // The message speaks in the program's own time: its 30 s are 30 * 0.1 = 3 s here.
        QVERIFY2(waitUntil(
                     [&] { return logged().contains(QStringLiteral("still ran after 30 s and was ended")); }),
                 qPrintable(logged()));
        const qint64 passesWhileItHung = passes - passesAtTheHook;
        // The end of the alarm is logged while the first hook still hangs; only the hook's run for
        // that event has to wait.
        QVERIFY(logged().indexOf(QStringLiteral("alarm in Grp 3 ends"))
                < logged().indexOf(QStringLiteral("still ran after 30 s")));
        // At a few milliseconds a pass, 3 s hold hundreds. The bound of 20 lets a slow machine
        // through, yet fails a scan that stood still for the hook.
        QVERIFY2(passesWhileItHung >= 20, qPrintable(QString::number(passesWhileItHung)));
        recorder.terminate(QStringLiteral("the test is over"));
        QVERIFY(log.flush(5000));
    }
};

QTEST_GUILESS_MAIN(RecorderAlarmsTest)
#include "RecorderAlarmsTest.moc"
