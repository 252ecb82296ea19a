/*
 * Makes one recording through the scanning window and one through the recorder program, and holds
 * both to the same check of the files left beside it. Each test hands its recording to
 * checkEvidenceOf, which reads the account and the events file and then runs the verify tool as a
 * process of its own, once before and once after a byte is changed. The change stays in the file,
 * so whatever else a test wants from the recording must be read before that call.
 */
#include "ScanningWindow.h"
#include "ToolRun.h"
#include "WaitUntil.h"

#include "recordings/EventsFile.h"
#include "recordings/RecordingMeta.h"
#include "recordings/SidecarFiles.h"

#include <QTest>

namespace {

const QString SiteName = QStringLiteral("Hill Farm north mast");

// The exit code of `spectrumscope-report verify` on the recording; -1 when it did not end.
int verifyExitCode(const QString &recording)
{
    QProcess tool;
    tool.start(QStringLiteral(REPORT_TOOL_PATH), {QStringLiteral("verify"), recording});
    // A tool that could not start, hung or crashed gives -1, so none of these can pass for the
    // verdicts 0 and 1.
    if (!tool.waitForFinished(ToolRunMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

// One byte of the recording changed where it lies.
bool changeOneByte(const QString &recording)
{
    QFile file(recording);
    // The byte lies 100 bytes into the second record, so the recording needs two passes; with one,
    // getChar finds the end of the file and the answer is false.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(ScanRecord::Size + 100))
        return false;
    char byte = 0;
    // Reading moved the position on by one, so it is set back before the write.
    if (!file.getChar(&byte) || !file.seek(ScanRecord::Size + 100))
        return false;
    // Flipping the lowest bit changes the byte whatever it was (0x41 becomes 0x40) and keeps the
    // file's length. The file is flushed when it closes on return, before the tool reads it.
    return file.putChar(char(byte ^ 1));
}

// The recording, its account naming the site and the checksum, and its events file beside it;
// `verify` says 0 on it and 1 once a byte of it has changed.
void checkEvidenceOf(const QString &recording)
{
    const SidecarPaths beside = sidecarPaths(recording);
    const MetaReading account = readRecordingMeta(beside.meta);
    QCOMPARE(account.status, MetaReading::Status::Read);
    QCOMPARE(account.meta->site.name, SiteName);
    QCOMPARE(account.meta->passes, QFileInfo(recording).size() / ScanRecord::Size);
    QVERIFY(account.meta->firstPassUtc && account.meta->lastPassUtc);
    // A SHA-256 of 32 bytes takes 64 hexadecimal digits.
    QCOMPARE(account.meta->sha256.size(), 64);
    QVERIFY(QFileInfo(beside.events).isFile());
    QCOMPARE(readRecordingEvents(beside.events).damagedCount, 0);
    QCOMPARE(verifyExitCode(recording), 0);
    QVERIFY(changeOneByte(recording));
    QCOMPARE(verifyExitCode(recording), 1);
}

}  // namespace

class EvidenceFilesTest : public QObject {
    Q_OBJECT
private slots:
    void windowsScanLeavesItsAccountAndEvents()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n[Site]\nName=" + SiteName.toUtf8() + '\n');
        QVERIFY(s.t);
        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 3; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        QCOMPARE(s.saved().size(), 1);
        const QString recording = s.data().filePath(s.saved().first());
        // The whole listing is compared, so a working file left behind fails here too.
        QCOMPARE(s.data().entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{s.saved().first(), sidecarPaths(s.saved().first()).events,
                              sidecarPaths(s.saved().first()).meta}));
        checkEvidenceOf(recording);
        QVERIFY(s.window().close());
    }

    void recordersSurveyLeavesItsAccountAndEvents()
    {
        QTemporaryDir dir;
        const QString recording = recordedSurvey(QStringLiteral(RECORDER_PATH), dir.path(), Carriers, 3,
                                                 {QStringLiteral("--site-name"), SiteName});
        QVERIFY(!recording.isEmpty());
        checkEvidenceOf(recording);
    }
};

QTEST_MAIN(EvidenceFilesTest)
#include "EvidenceFilesTest.moc"
