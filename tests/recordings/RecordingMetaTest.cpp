/*
 * Tests the JSON account kept beside a recording: how it is written, read back, completed and held
 * against the recording. Data goes from a RecordingMeta through recordingMetaJson into a file and
 * comes back through parseRecordingMeta or readRecordingMeta. RecordingMetaWriter is driven in the
 * order of a scan: start, notePass for each pass, then complete once the recording is on disk.
 * verifyRecording and metaMismatch then judge the recording by what the account says. Tests with a
 * _data partner run once per row, and those that write into the shared temporary directory use
 * file names of their own.
 */
#include "RecordingFixture.h"

#include "recordings/RecordingChecksum.h"
#include "recordings/RecordingMeta.h"
#include "recordings/RecordingVerify.h"
#include "recordings/SidecarFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

using namespace RecordingFixture;

namespace {

// Text a user may type into a profile or a note, each piece of it trouble somewhere.
const QString HostileText =
    QStringLiteral("<script>alert(\"x\")</script> it's \"quoted\",\nnext line\t=cmd() 📡");

// A complete account with the fields set to values that agree with each other, so a test can spoil
// one of them and know that the problem reported comes from that one. Several tests depend on its
// figures: 2721 passes and a first pass at 12:00:00 local time are what metaMismatch is tested
// against.
RecordingMeta sampleMeta()
{
    RecordingMeta meta;
    meta.recording = QStringLiteral("2026-03-28_12-00-00.dat");
    meta.programVersion = QStringLiteral("1.0.0");
    meta.site = {HostileText, QStringLiteral("Yagi"), QStringLiteral("SS 4471"), HostileText, -33.86785,
                 151.20732};
    meta.device = QStringLiteral("/dev/ttyUSB0");
    meta.lineSpeed = 115200;
    // Frequency limits are whole tenths of a MHz: 8990 is 899.0 MHz and 9308 is 930.8 MHz. Both
    // must fall on the 0.2 MHz grid that starts at 895.8 MHz, here on steps 16 and 175, because
    // the reader refuses a limit between steps.
    meta.lowTenths = 8990;
    meta.highTenths = 9308;
    meta.groups[1] = meta.groups[4] = true;
    meta.attenuationDb = 10;
    const QDateTime first(QDate(2026, 3, 28), QTime(11, 0), Qt::UTC);
    // Each zone entry holds from the pass it names until the next entry. The first begins at 11:00
    // UTC, which with 3600 s is the 12:00 of firstPassLocal. The second begins 50400 s, or 14
    // hours, later at 01:00 UTC on 29 March, the moment Berlin goes over to summer time.
    meta.zones = {
        {1, first, QStringLiteral("Europe/Berlin"), QStringLiteral("CET"), 3600},
        {1642, first.addSecs(50400), QStringLiteral("Europe/Berlin"), QStringLiteral("CEST"), 7200}};
    meta.firstPassUtc = first;
    meta.firstPassLocal = QStringLiteral("2026-03-28T12:00:00");
    // The last pass lies 23 hours after the first and the saving 25 hours after it, so the times
    // keep the order first pass, last pass, saved.
    meta.lastPassUtc = first.addSecs(82800);
    meta.passes = 2721;
    meta.savedUtc = first.addSecs(90000);
    // A SHA-256 in hexadecimal has 64 digits, and 'a' is one of them, so the reader takes this as
    // well formed although it belongs to no real recording.
    meta.sha256 = QByteArray(64, 'a');
    return meta;
}

// The sample account with one key's value replaced by the given JSON.
QByteArray withKey(const QString &key, const QByteArray &value)
{
    // Starts from valid JSON, so that the other keys stay right and a row's problem can only come
    // from the key it replaces.
    QJsonObject object = QJsonDocument::fromJson(recordingMetaJson(sampleMeta())).object();
    // The value is wrapped in a list because a JSON document in Qt holds an array or an object at
    // its top, not a bare number or string; first() takes it out again. insert replaces the whole
    // value: for "site" the row's object takes the place of all the site's fields.
    object.insert(key, QJsonDocument::fromJson("[" + value + "]").array().first());
    return QJsonDocument(object).toJson();
}

}  // namespace

class RecordingMetaTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files made in one test stay there for the next. The
    // directory and what is in it are removed at the end.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this once before the other tests, and a failure here keeps them from running.
    // It lays out one path for each state readRecordingMeta must tell apart; "missing.meta.json"
    // is left out on purpose, as its row needs it absent.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(path("sound.meta.json"), recordingMetaJson(sampleMeta())));
        // The link points to a sound account, so if the reader followed it, the row would come
        // back as read and fail.
        QVERIFY(QFile::link(path("sound.meta.json"), path("link.meta.json")));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.meta.json")));
        // An ordinary open of a FIFO for reading waits until somebody opens it for writing. Nobody
        // does here, so a reader that opened it that way would hang the test instead of failing
        // it.
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.meta.json")).constData(), 0600), 0);
        // The filling alone has the size of the cap, and the key and quotes around it push the
        // file over. It is well-formed JSON, so its size is the only reason to refuse it.
        QVERIFY(writeFile(path("huge.meta.json"),
                          "{\"notes\": \"" + QByteArray(MetaReading::SizeCap, 'x') + "\"}"));
        // Cut after 100 bytes, in the middle of the object, as a write that stopped halfway would
        // leave it.
        QVERIFY(writeFile(path("damaged.meta.json"), recordingMetaJson(sampleMeta()).left(100)));
    }

    void sidecarsAreNamedAfterTheRecording_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("events");
        QTest::newRow("saved") << "Data/2026-03-28_12-00-00.dat"
                               << "Data/2026-03-28_12-00-00.meta.json"
                               << "Data/2026-03-28_12-00-00.events.jsonl";
        QTest::newRow("working file") << "Data/lastScan.DAT"
                                      << "Data/lastScan.meta.json"
                                      << "Data/lastScan.events.jsonl";
        QTest::newRow("another suffix") << "survey.bin"
                                        << "survey.bin.meta.json"
                                        << "survey.bin.events.jsonl";
        QTest::newRow("no suffix") << "copy"
                                   << "copy.meta.json"
                                   << "copy.events.jsonl";
    }

    // A ".dat" ending is taken off before the sidecar suffix is added, in capitals too, as
    // "lastScan.DAT" shows. Another suffix stays, so "survey.bin" gives "survey.bin.meta.json" and
    // does not share its sidecars with a "survey.dat" beside it.
    void sidecarsAreNamedAfterTheRecording()
    {
        QFETCH(QString, recording);
        QFETCH(QString, meta);
        QFETCH(QString, events);
        const SidecarPaths paths = sidecarPaths(recording);
        QCOMPARE(paths.meta, meta);
        QCOMPARE(paths.events, events);
    }

    void accountReadsBackAsWritten()
    {
        // sampleMeta puts the hostile text into two fields of the site, so the round trip covers
        // quotes, a line end, a tab, markup and a character outside ASCII at once.
        const RecordingMeta meta = sampleMeta();
        const QByteArray json = recordingMetaJson(meta);
        // JSON escapes what would end a string or a line; the text itself comes back whole.
        QVERIFY(json.contains(R"(<script>alert(\"x\")</script> it's \"quoted\",\nnext line\t=cmd())"));
        const MetaParse parse = parseRecordingMeta(json);
        QVERIFY2(parse.problems.isEmpty(), qPrintable(parse.problems.join('\n')));
        // Checked on its own first: QVERIFY leaves the function when it fails, so the next line
        // does not dereference an empty optional.
        QVERIFY(parse.meta);
        QVERIFY(*parse.meta == meta);
    }

    // The "usable" column separates two kinds of damage. Text that is no JSON object gives no
    // account at all, while one bad key is dropped with a problem and the rest is still returned.
    // A newer format number counts as the second kind.
    void damagedKeysAreLeftOutAndSaid_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no JSON") << QByteArray("{\"format\": 1,") << "no JSON" << false;
        QTest::newRow("a list") << QByteArray("[1, 2]") << "no JSON object" << false;
        QTest::newRow("latitude off the globe") << withKey("site", R"({"name": "x", "latitude": 200})")
                                                << "site.latitude lies outside -90 to 90" << true;
        QTest::newRow("checksum that is no SHA-256")
            << withKey("sha256", "\"abc\"") << "sha256 is no SHA-256" << true;
        // Steps lie 0.2 MHz apart from 895.8 MHz, so 902.2 and 902.4 are steps and 902.3 falls
        // halfway between them.
        QTest::newRow("limit between steps") << withKey("low_mhz", "902.3") << "low_mhz is no step" << true;
        QTest::newRow("unknown group")
            << withKey("groups", R"(["Grp 9"])") << "\"Grp 9\" is no channel group" << true;
        QTest::newRow("pass count as text") << withKey("passes", "\"many\"") << "passes is no number" << true;
        QTest::newRow("time without a zone") << withKey("first_pass_utc", "\"2026-03-28T11:00:00\"")
                                             << "first_pass_utc is no time with its zone" << true;
        // Both entries have the same keys and the second has the later time, but it starts at pass
        // 2 after an entry that starts at pass 5. The pass numbers must rise by themselves, so it
        // is entry 2 that is named.
        QTest::newRow("zones out of order") << withKey(
            "time_zones", R"([{"from_pass": 5, "from_utc": "2026-03-28T11:00:00Z", "utc_offset": "+01:00"},
                                         {"from_pass": 2, "from_utc": "2026-03-28T12:00:00Z", "utc_offset": "+02:00"}])")
                                            << "time_zones entry 2 is incomplete or out of order" << true;
        QTest::newRow("offset past 18 hours") << withKey(
            "time_zones", R"([{"from_pass": 1, "from_utc": "2026-03-28T11:00:00Z", "utc_offset": "+19:00"}])")
                                              << "utc_offset is no offset" << true;
        QTest::newRow("newer format") << withKey("format", "2") << "format 2 is newer" << true;
    }

    void damagedKeysAreLeftOutAndSaid()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, problem);
        QFETCH(bool, usable);
        const MetaParse parse = parseRecordingMeta(json);
        // The expected text is a fragment looked for in all the problems joined, so a row does not
        // fail when the parser reports something else as well.
        QVERIFY2(parse.problems.join('\n').contains(problem), qPrintable(parse.problems.join('\n')));
        QCOMPARE(parse.meta.has_value(), usable);
    }

    void readerSaysWhatItFound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("summary");
        using S = MetaReading::Status;
        QTest::newRow("sound") << "sound.meta.json" << int(S::Read) << "";
        QTest::newRow("missing") << "missing.meta.json" << int(S::Missing) << "missing.meta.json is missing";
        QTest::newRow("link to a sound account")
            << "link.meta.json" << int(S::SymbolicLink) << "link.meta.json is a symbolic link (not followed)";
        QTest::newRow("directory") << "folder.meta.json" << int(S::NotRegularFile)
                                   << "folder.meta.json is not a regular file";
        QTest::newRow("FIFO, which never blocks")
            << "fifo.meta.json" << int(S::NotRegularFile) << "fifo.meta.json is not a regular file";
        QTest::newRow("huge") << "huge.meta.json" << int(S::TooLarge)
                              << "huge.meta.json is larger than 1024 kB: no account of this program";
        QTest::newRow("damaged") << "damaged.meta.json" << int(S::Damaged)
                                 << "damaged.meta.json is damaged: no JSON";
    }

    void readerSaysWhatItFound()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, summary);
        const MetaReading reading = readRecordingMeta(path(name));
        QCOMPARE(int(reading.status), status);
        // An account comes back with the status Read alone. Even a damaged file that was opened
        // gives none, so callers can test either of the two.
        QCOMPARE(reading.meta.has_value(), status == int(MetaReading::Status::Read));
        const QString actual = reading.summary(path(name));
        // Every string starts with the empty one, so startsWith would pass for a sound account
        // whatever its summary said. An empty expectation therefore asks for an empty summary.
        QVERIFY2(summary.isEmpty() ? actual.isEmpty() : actual.startsWith(summary), qPrintable(actual));
    }

    // Plays a scan of six passes, one a minute, over the change from CET to CEST, and reads the
    // account at three points: after start, during the scan and after complete. The writer's
    // methods return an error text, so an empty string means success.
    void writerFollowsTheScanAcrossTheNightTheClocksChange()
    {
        const QString recording = path("berlin.dat");
        const QString metaPath = sidecarPaths(recording).meta;
        RecordingMeta start;
        start.device = QStringLiteral("/dev/ttyUSB0");
        // The zone the scan expects as it starts, which its first pass says again.
        start.zones = {{1, QDateTime(QDate(2026, 3, 29), QTime(0, 57, 0), Qt::UTC),
                        QStringLiteral("Europe/Berlin"), QStringLiteral("CET"), 3600}};
        RecordingMetaWriter writer(metaPath, start);
        QCOMPARE(writer.start(), QString());
        QCOMPARE(readRecordingMeta(metaPath).meta->zones, start.zones);

        const QTimeZone berlin("Europe/Berlin");
        // addSecs counts elapsed seconds, so the local time jumps: passes 1 and 2 fall at 01:58
        // and 01:59 CET, pass 3 at 03:00 CEST and pass 6 at 03:03. Adding minutes to the wall
        // clock instead would give times between 02:00 and 03:00, which that night does not have.
        const QDateTime first(QDate(2026, 3, 29), QTime(1, 58, 0), berlin);
        QList<ScanRecord> records;
        for (int n = 1; n <= 6; ++n) {
            const QDateTime at = first.addSecs(60 * (n - 1));
            QCOMPARE(writer.notePass(n, at), QString());
            records << pass(n, formatPassTime(at));
        }
        QVERIFY(writeFile(recording, encode(records)));
        const MetaReading during = readRecordingMeta(metaPath);
        // Two entries, not three: the first pass has the same offset as the zone given at the
        // start and must not add an entry of its own.
        QCOMPARE(during.meta->zones.size(), size_t(2));
        QCOMPARE(during.meta->zones[0].offsetSeconds, 3600);
        QCOMPARE(during.meta->zones[0].zone, QStringLiteral("Europe/Berlin"));
        // 02:00 CET is 03:00 CEST: the third pass is the first of the summer offset.
        QCOMPARE(during.meta->zones[1].fromPass, 3);
        QCOMPARE(during.meta->zones[1].offsetSeconds, 7200);
        QCOMPARE(during.meta->zones[1].abbreviation, QStringLiteral("CEST"));
        QCOMPARE(during.meta->firstPassLocal, QStringLiteral("2026-03-29T01:58:00"));
        // The checksum covers the finished recording, so it stays empty while the scan runs.
        // verifyRecording takes an account without one as nothing to compare with.
        QVERIFY(during.meta->sha256.isEmpty());

        // The recording must be on disk before this call, since the pass count, the file name and
        // the checksum are taken from it. The last pass moves to 300 s after the first, or 01:03
        // UTC.
        QCOMPARE(writer.complete(recording), QString());
        const MetaReading saved = readRecordingMeta(metaPath);
        QCOMPARE(saved.meta->passes, 6);
        QCOMPARE(saved.meta->recording, QStringLiteral("berlin.dat"));
        QCOMPARE(saved.meta->sha256, fileSha256(recording).sha256);
        QCOMPARE(saved.meta->lastPassUtc, first.addSecs(300).toUTC());
        QCOMPARE(metaMismatch(*saved.meta, records.front().PassTime, records.size()), QString());
        QCOMPARE(int(verifyRecording(recording).outcome), int(Verification::Outcome::AsSaved));
    }

    // A scan never saved (a crash, a quit) wrote its account last at a change of offset; as its
    // passes are kept, the account is completed from the recording.
    void keptRecordingsAccountIsCompleted()
    {
        const QString recording = path("kept.dat");
        const QString metaPath = sidecarPaths(recording).meta;
        // Begins without any zone, so the entries of this account come from the passes noted.
        RecordingMetaWriter writer(metaPath, {});
        QCOMPARE(writer.start(), QString());
        const QTimeZone berlin("Europe/Berlin");
        const QDateTime first(QDate(2026, 3, 29), QTime(1, 58, 0), berlin);
        QList<ScanRecord> records;
        for (int n = 1; n <= 6; ++n) {
            const QDateTime at = first.addSecs(60 * (n - 1));
            QCOMPARE(writer.notePass(n, at), QString());
            records << pass(n, formatPassTime(at));
        }
        QVERIFY(writeFile(recording, encode(records)));
        // The account on disk still ends at pass 3, 120 s after the first, where the offset
        // changed. Passes 4 to 6 were noted but left no trace in the file, and this is the gap the
        // completion has to close.
        QCOMPARE(readRecordingMeta(metaPath).meta->lastPassUtc, first.addSecs(120).toUTC());

        QCOMPARE(completeKeptRecordingMeta(recording), QString());
        const RecordingMeta kept = *readRecordingMeta(metaPath).meta;
        QCOMPARE(kept.passes, 6);
        QCOMPARE(kept.recording, QStringLiteral("kept.dat"));
        QCOMPARE(kept.lastPassUtc, first.addSecs(300).toUTC());
        QCOMPARE(int(verifyRecording(recording).outcome), int(Verification::Outcome::AsSaved));
    }

    void keptRecordingLeavesAnAccountNotToComplete_data()
    {
        QTest::addColumn<QByteArray>("account");
        RecordingMeta saved = sampleMeta();
        // The time the fixture counts from: a pass at timeAfter(60) is printed as 16:49:49 by the
        // report tests. With the first pass agreeing, the checksum already present is the reason
        // to leave this account alone.
        saved.firstPassLocal = QStringLiteral("2009-10-30T16:48:49");
        QTest::newRow("already saved") << recordingMetaJson(saved);
        RecordingMeta another = saved;
        // Without a checksum the account looks unfinished, so only its different first pass says
        // that it belongs to another recording.
        another.sha256.clear();
        another.firstPassLocal = QStringLiteral("2011-01-01T00:00:00");
        QTest::newRow("of another recording") << recordingMetaJson(another);
        QTest::newRow("damaged") << QByteArray("{\"format\":");
    }
    // Leaving an account alone is no error, so the returned text is empty, and the file must keep
    // its very bytes. Even the damaged one stays as it is instead of being replaced by a new
    // account.
    void keptRecordingLeavesAnAccountNotToComplete()
    {
        QFETCH(QByteArray, account);
        const QString recording = path("left.dat");
        QVERIFY(writeFile(recording, encode({pass(1), pass(2)})));
        QVERIFY(writeFile(sidecarPaths(recording).meta, account));
        QCOMPARE(completeKeptRecordingMeta(recording), QString());
        QCOMPARE(readFile(sidecarPaths(recording).meta), account);
    }

    // The account's path is a link to a file the program does not own. start must refuse it with a
    // message, neither writing through the link into the target nor putting a new file in the
    // link's place, so both the target and the link are checked.
    void writerReplacesNothingButAPlainFile()
    {
        const QString target = path("precious.txt");
        QVERIFY(writeFile(target, "keep me"));
        const QString metaPath = path("linked.meta.json");
        QVERIFY(QFile::link(target, metaPath));
        RecordingMetaWriter writer(metaPath, sampleMeta());
        QVERIFY(writer.start().contains(QStringLiteral("not a regular file")));
        QCOMPARE(readFile(target), QByteArray("keep me"));
        QVERIFY(QFileInfo(metaPath).isSymLink());
    }

    void accountOfAnotherRecordingIsTold_data()
    {
        QTest::addColumn<QByteArray>("firstPassTime");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("its own") << QByteArray("03-28-2026  12:00:00") << qint64(2721) << "";
        QTest::newRow("grown since, being recorded")
            << QByteArray("03-28-2026  12:00:00") << qint64(3000) << "";
        QTest::newRow("another first pass")
            << QByteArray("03-28-2026  12:00:30") << qint64(2721)
            << "its first pass began at 2026-03-28T12:00:00, the recording's at "
               "2026-03-28T12:00:30";
        QTest::newRow("no date") << QByteArray("garbage") << qint64(2721)
                                 << "its first pass began at 2026-03-28T12:00:00, the recording's at no time";
        QTest::newRow("no passes yet") << QByteArray() << qint64(0) << "";
    }

    // The recording's first pass time is its own text, month first with two spaces before the
    // time. More records than the account's 2721 are no mismatch, as the recording may have grown,
    // and with no records there is no first pass to compare.
    void accountOfAnotherRecordingIsTold()
    {
        QFETCH(QByteArray, firstPassTime);
        QFETCH(qint64, records);
        QFETCH(QString, mismatch);
        QCOMPARE(metaMismatch(sampleMeta(), firstPassTime, records), mismatch);
    }

    void checksumIsSha256OfTheWholeFile()
    {
        QVERIFY(writeFile(path("abc"), "abc"));
        // The well-known test vector of SHA-256 for the three bytes "abc".
        QCOMPARE(fileSha256(path("abc")).sha256,
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // A file that cannot be read gives an error text and an empty checksum, so a failure
        // cannot pass for the checksum of an empty file, which is a real value.
        QVERIFY(!fileSha256(path("none")).error.isEmpty());
        QVERIFY(fileSha256(path("none")).sha256.isEmpty());
    }

    // The "change" column names what is done to the recording or its account after saving, and an
    // empty one does nothing. Differs is kept for a recording whose bytes changed; trouble with
    // the account itself gives NothingToCompare, as it proves nothing about the recording.
    void verifySaysWhetherTheRecordingIsAsSaved_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("sentence");
        using O = Verification::Outcome;
        QTest::newRow("as saved") << "" << int(O::AsSaved) << "v.dat is as it was saved (saved ";
        QTest::newRow("one byte changed")
            << "byte" << int(O::Differs) << "v.dat differs from the recording that was saved";
        QTest::newRow("a pass added") << "append" << int(O::Differs) << "differs";
        QTest::newRow("no account") << "remove" << int(O::NothingToCompare)
                                    << "nothing to compare v.dat with: v.meta.json is missing";
        QTest::newRow("no checksum yet") << "unsaved" << int(O::NothingToCompare) << "holds no checksum";
        QTest::newRow("damaged account") << "damage" << int(O::NothingToCompare) << "v.meta.json is damaged";
        QTest::newRow("damaged checksum") << "checksum" << int(O::NothingToCompare)
                                          << "v.meta.json: left out: sha256 is no SHA-256 checksum";
        QTest::newRow("account as a link")
            << "link" << int(O::NothingToCompare) << "symbolic link (not followed)";
        QTest::newRow("account of another recording")
            << "other" << int(O::NothingToCompare)
            << "v.meta.json belongs to another recording (its first pass";
    }

    // Each row works in a directory of its own, since it spoils the files it made. complete is
    // called without start here, which is enough to write an account for a recording that already
    // exists.
    void verifySaysWhetherTheRecordingIsAsSaved()
    {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        const QString recording = dir.filePath(QStringLiteral("v.dat"));
        const QString metaPath = sidecarPaths(recording).meta;
        QByteArray bytes = encode({pass(1), pass(2, timeAfter(30))});
        QVERIFY(writeFile(recording, bytes));
        RecordingMetaWriter writer(metaPath, {});
        QCOMPARE(writer.complete(recording), QString());
        // Flipping one bit with XOR changes the byte whatever its value was and keeps the length,
        // so only the checksum can tell. Position 700 must lie inside the two encoded passes.
        if (change == QLatin1String("byte"))
            bytes[700] = char(bytes[700] ^ 1);
        if (change == QLatin1String("append"))
            bytes += encodeScanRecord(pass(3, timeAfter(60)));
        if (change == QLatin1String("byte") || change == QLatin1String("append"))
            QVERIFY(writeFile(recording, bytes));
        // The link needs the account gone first, because QFile::link does not replace an existing
        // file.
        if (change == QLatin1String("remove") || change == QLatin1String("link"))
            QVERIFY(QFile::remove(metaPath));
        // The target does not exist, so the refusal must come from the link itself and not from
        // anything read behind it.
        if (change == QLatin1String("link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.json")), metaPath));
        // A new start replaces the completed account with one that has no checksum yet, the state
        // in which a running scan leaves it.
        if (change == QLatin1String("unsaved"))
            QCOMPARE(RecordingMetaWriter(metaPath, {}).start(), QString());
        // The recording and the checksum still agree here; only the first pass differs. The row
        // shows that an account of another recording is turned away even then.
        if (change == QLatin1String("other")) {
            RecordingMeta other = *readRecordingMeta(metaPath).meta;
            other.firstPassLocal = QStringLiteral("2026-01-01T00:00:00");
            QVERIFY(writeFile(metaPath, recordingMetaJson(other)));
        }
        // An "x" before the digits makes them 65 characters, one of them no hexadecimal digit. The
        // JSON stays whole, so the key alone is left out and the sentence must say why.
        if (change == QLatin1String("checksum")) {
            QByteArray json = readFile(metaPath);
            json.replace("\"sha256\": \"", "\"sha256\": \"x");
            QVERIFY(writeFile(metaPath, json));
        }
        if (change == QLatin1String("damage"))
            QVERIFY(writeFile(metaPath, "{\"sha256\": "));
        const Verification verification = verifyRecording(recording);
        QCOMPARE(int(verification.outcome), outcome);
        QVERIFY2(verification.sentence.contains(sentence), qPrintable(verification.sentence));
    }

    void sidecarTimesSayTheirZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");  // empty when refused
        QTest::newRow("Z") << "2026-03-29T01:00:00Z"
                           << "2026-03-29T01:00:00Z";
        QTest::newRow("offset") << "2026-03-29T03:00:00+02:00"
                                << "2026-03-29T01:00:00Z";
        QTest::newRow("milliseconds") << "2026-03-29T01:00:00.250Z"
                                      << "2026-03-29T01:00:00Z";
        QTest::newRow("no zone") << "2026-03-29T01:00:00"
                                 << "";
        QTest::newRow("no time") << "2026-03-29"
                                 << "";
        QTest::newRow("no such day") << "2026-02-30T01:00:00Z"
                                     << "";
    }

    // A time counts only with its zone, because without one its UTC is not known. Accepted times
    // are compared as UTC text: 03:00 at +02:00 becomes 01:00Z, and the text drops the 250
    // milliseconds.
    void sidecarTimesSayTheirZone()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto time = parseSidecarUtc(text);
        QCOMPARE(time ? sidecarUtcText(*time) : QString(), utc);
    }

    void utcOffsetsReadBackAsWritten_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << 0 << "+00:00";
        QTest::newRow("CEST") << 7200 << "+02:00";
        QTest::newRow("Newfoundland") << -12600 << "-03:30";
        QTest::newRow("Chatham") << 45900 << "+12:45";
    }

    // The sign applies to hours and minutes together: -12600 s is three and a half hours west,
    // written "-03:30" and not "-04:30". 45900 s is 12 hours and 45 minutes, so the minutes are
    // not limited to half hours.
    void utcOffsetsReadBackAsWritten()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(utcOffsetText(seconds), text);
        QCOMPARE(parseUtcOffset(text), seconds);
    }
};

// Builds a main with a QCoreApplication, so no display is needed. The .moc file is included after
// it because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(RecordingMetaTest)
#include "RecordingMetaTest.moc"
