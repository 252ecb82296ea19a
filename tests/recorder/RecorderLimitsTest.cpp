#include "DiskFaults.h"
#include "RecorderRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace RecorderRig;

namespace {

// Two pages of a tmpfs: thirteen whole records, then a write cut short.
constexpr int TinyDiskKb = 8;

// The recorder's last line when a pass was not saved: "stopped after 7
// passes, 2 of them not saved: ...".
struct Unsaved {
    bool said = false;
    qint64 passes = 0;
    qint64 notSaved = 0;
    QString what;
};

Unsaved unsavedAtTheEnd(const Recorder &recorder)
{
    static const QRegularExpression line(
        QStringLiteral(R"(error: stopped after (\d+) pass(?:es)?, (\d+) of them not saved: (.+)$)"));
    const QRegularExpressionMatch match =
        line.match(recorder.logLines().value(recorder.logLines().size() - 1));
    if (!match.hasMatch())
        return {};
    return {true, match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3)};
}

qint64 recordsInDated(const Survey &survey)
{
    qint64 records = 0;
    for (const QString &name : survey.dated())
        records += survey.recordsIn(name);
    return records;
}

}  // namespace

// The recorder's own ends and the limits it meets: --passes, --duration, a disk that takes no more, a log
// nobody reads.
class RecorderLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // A log nobody reads holds up neither the scans nor the end after a
    // signal.
    void blockedLogHoldsNothingUp()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.blockStandardError());
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 10));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
    }

    // A recording that takes no more passes (here a file size limit of
    // three) ends its scan with those it holds; a new one tries again later,
    // on the same login.
    void recordingThatTakesNoMoreIsSavedAndTriedAgain()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        recorder.limitFileSize(3 * ScanRecord::Size);
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY2(recorder.waitForLines(QStringLiteral("saved "), 2, 2 * ReconnectedMs),
                 qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        // The fourth pass of each scan was lost.
        QCOMPARE(recorder.exitCode(), 1);

        QVERIFY(s.dated().size() >= 2);
        for (const QString &name : s.dated())
            QCOMPARE(s.recordsIn(name), 3);
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(s.radio.receivedBytes().count("PASS "), 1);
        // Said once, not for every scan that meets it, and at the end.
        QCOMPARE(recorder.linesWith(QStringLiteral("error:")), 2);
        QVERIFY(recorder.linesWith(QStringLiteral("the recording cannot be written")) >= 2);
        const Unsaved unsaved = unsavedAtTheEnd(recorder);
        QVERIFY2(unsaved.said, qPrintable(recorder.log()));
        QCOMPARE(unsaved.passes - unsaved.notSaved, recordsInDated(s));
        QVERIFY2(unsaved.what.contains(QStringLiteral("lost: Cannot write a pass to")),
                 qPrintable(unsaved.what));
    }

    // The data directory refuses passes in other ways: every pass it did
    // not take makes the exit code 1, and the last line counts them and
    // says where they are.
    void passesTheDataDirectoryDidNotTakeAreCounted_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("read-only from the start") << "read-only"
                                                  << "lost: Cannot create the recording";
        QTest::newRow("removed while recording") << "removed"
                                                 << "was deleted while the scan wrote it";
        QTest::newRow("renamed while recording") << "renamed"
                                                 << "was moved to";
        QTest::newRow("full") << "full"
                              << "lost: Cannot write a pass to";
    }

    void passesTheDataDirectoryDidNotTakeAreCounted()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const bool root = ::geteuid() == 0;
        if ((fault == QLatin1String("full") || (fault == QLatin1String("read-only") && root))
            && !mountsPossible())
            QSKIP("a file system of the test's own needs root");
        Survey s;
        QVERIFY(s.start());
        QVERIFY(QDir().mkdir(s.data));
        ScratchMount mount;
        if (fault == QLatin1String("read-only")) {
            // The lock file is there from an earlier run: only the recordings cannot be made.
            QVERIFY(writeFile(QDir(s.data).filePath(QStringLiteral(".lock")), {}));
            QVERIFY(root ? mount.makeReadOnly(s.data)
                         : QFile::setPermissions(s.data, QFile::ReadOwner | QFile::ExeOwner));
        } else if (fault == QLatin1String("full")) {
            QVERIFY(mount.mountTmpfs(s.data, TinyDiskKb));
        }
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(s.data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));
        if (fault == QLatin1String("removed") || fault == QLatin1String("renamed")) {
            QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() >= ScanRecord::Size; }));
            // The recorder may be putting a file beside the recording (its account) as the
            // directory goes: a second sweep takes that too.
            if (fault == QLatin1String("removed"))
                QVERIFY(waitUntil([&] { return QDir(s.data).removeRecursively(); }));
            else
                QVERIFY(QDir().rename(s.data, s.data + QStringLiteral(".old")));
        }
        QVERIFY2(recorder.waitForLines(QStringLiteral("scan ended"), 2, 2 * ReconnectedMs),
                 qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 1);

        const Unsaved unsaved = unsavedAtTheEnd(recorder);
        QVERIFY2(unsaved.said, qPrintable(recorder.log()));
        QVERIFY(unsaved.notSaved > 0);
        QCOMPARE(unsaved.passes - unsaved.notSaved, recordsInDated(s));
        QVERIFY2(recorder.log().contains(said), qPrintable(recorder.log()));
        if (fault == QLatin1String("renamed")) {
            // The passes written before are where the directory went, whole.
            const QString moved = s.data + QStringLiteral(".old/lastScan.dat");
            QVERIFY(QFileInfo(moved).size() >= ScanRecord::Size);
            QCOMPARE(QFileInfo(moved).size() % ScanRecord::Size, 0);
        }
    }

    // --passes counts across reconnections, and the recorder ends by itself
    // at the end of the last.
    void passesAreCountedAcrossReconnections()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--closed-after"), QString::number(2 * StepsPerPass)}));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--passes"), QStringLiteral("3")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        const QStringList dated = s.dated();
        QCOMPARE(dated.size(), 2);
        QCOMPARE(s.recordsIn(dated[0]), 2);
        QCOMPARE(s.recordsIn(dated[1]), 1);
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(!QFileInfo::exists(s.working()));
    }

    // --duration ends the recorder at the end of a pass, whichever it is.
    void durationEndsAtTheEndOfAPass()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--duration"), QStringLiteral("4s")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(s.working()));
        qint64 records = 0;
        for (const QString &name : s.dated())
            records += s.recordsIn(name);
        // Nothing was asked after the last step of the last pass, and every
        // pass that reached it is recorded.
        const QByteArray received = s.radio.receivedBytes();
        QVERIFY(received.endsWith("RX 927.6\rRSSI!\r"));
        QCOMPARE(records, received.count("RX 927.6\rRSSI!\r"));
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(recorder.linesWith(QStringLiteral("the duration is over")) >= 1);
    }
};

QTEST_GUILESS_MAIN(RecorderLimitsTest)
#include "RecorderLimitsTest.moc"
