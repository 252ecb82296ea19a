/*
 * Checks the rules for names of saved scans and the functions that find, list and delete them. The
 * name tests pass typed text straight to SaveNames and touch no files. The others build a DataDir
 * with recordings, folders and links and compare what the functions report with what is on the
 * disk. Two tables pin the length limit from both sides, so a change of the limit or of the way it
 * is counted has to be made in both.
 */
#include "scans/SaveNames.h"
#include "scans/SavedScans.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using SaveNames::Check;

namespace {

// A write that falls short counts as a failure. The content is mere filler, since these tests tell
// entries apart by name and kind.
bool writeFile(const QString &path, const QByteArray &bytes = QByteArray(604, 'x'))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A data directory beside a directory outside it, both temporary.
struct DataDir {
    // The root has to be declared first, because the two paths below are initialised from it. When
    // it is destroyed, the directory goes with everything in it.
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString outside = root.filePath(QStringLiteral("outside"));

    DataDir()
    {
        QDir().mkdir(data);
        QDir().mkdir(outside);
    }
    QString path(const QString &name) const { return QDir(data).filePath(name); }
    bool add(const QString &name) const { return writeFile(path(name)); }
};

}  // namespace

// Lets Check be a column type of a test table and be read with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(SaveNames::Check)

class SaveNamesTest : public QObject {
    Q_OBJECT

private slots:
    void extensionAppendedUnlessPresent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("plain") << "scan1"
                               << "scan1.dat";
        QTest::newRow("mixed case kept") << "scan1.Dat"
                                         << "scan1.Dat";
        QTest::newRow("upper case kept") << "SCAN1.DAT"
                                         << "SCAN1.DAT";
        // Just .dat counts as the extension, in any letter case. Another ending is kept as part of
        // the name, so "scan1.txt" becomes "scan1.txt.dat".
        QTest::newRow("other extension") << "scan1.txt"
                                         << "scan1.txt.dat";
        QTest::newRow("dat without dot") << "scandat"
                                         << "scandat.dat";
        QTest::newRow("dated name") << "2009-10-30_16-48-49_-10dB.dat"
                                    << "2009-10-30_16-48-49_-10dB.dat";
    }
    void extensionAppendedUnlessPresent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QCOMPARE(SaveNames::withExtension(typed), fileName);
        QCOMPARE(SaveNames::checkSaveName(typed), Check::Valid);
    }

    void namesThatLeaveTheDataDirectoryOrMisleadAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Check>("check");

        QTest::newRow("empty saves nothing") << "" << Check::Empty;
        // Where several rules apply, the rows fix which one is reported. "../x" has a separator, a
        // leading dot and two dots in a row, and the separator wins; for ".." the leading dot
        // comes before the parent directory.
        QTest::newRow("../x") << "../x" << Check::PathSeparator;
        QTest::newRow("/tmp/x") << "/tmp/x" << Check::PathSeparator;
        QTest::newRow("a/b") << "a/b" << Check::PathSeparator;
        QTest::newRow("backslash") << "a\\b" << Check::PathSeparator;
        QTest::newRow("..") << ".." << Check::LeadingDot;
        QTest::newRow(".hidden") << ".hidden" << Check::LeadingDot;
        QTest::newRow(".dat alone") << ".dat" << Check::LeadingDot;
        QTest::newRow("dots inside") << "scan..1" << Check::ParentDirectory;
        QTest::newRow("line break") << "scan\n1" << Check::ControlCharacter;
        QTest::newRow("tab") << "scan\t1" << Check::ControlCharacter;
        // The NUL is built from a QChar because a plain string literal would end at it.
        QTest::newRow("nul") << QString(QChar(0)) + "x" << Check::ControlCharacter;
        QTest::newRow("delete character") << "scan\x7f" << Check::ControlCharacter;
        QTest::newRow("C1 control") << QString("scan") + QChar(0x85) << Check::ControlCharacter;
        // Half of a surrogate pair is no character and has no valid UTF-8 form. The complete pair
        // of the emoji in the table of valid names is accepted.
        QTest::newRow("lone surrogate") << QString("scan") + QChar(0xD800) << Check::NotText;
        QTest::newRow("LASTSCAN.DAT") << "LASTSCAN.DAT" << Check::WorkingFile;
        // The extension is added before the comparison, so the bare name is caught as well, and
        // letter case makes no difference.
        QTest::newRow("lastScan") << "lastScan" << Check::WorkingFile;
        QTest::newRow("lastscan.dat") << "lastscan.dat" << Check::WorkingFile;
        QTest::newRow("201 bytes") << QString(201, 'a') << Check::TooLong;
        // The limit of 200 bytes includes the extension that will be added: 197 + 4 = 201.
        QTest::newRow("197 bytes and the extension") << QString(197, 'a') << Check::TooLong;
        // The length is counted in bytes, not characters. The letters take 100 * 2 + 1 = 201 bytes
        // and the extension brings them to 205, although the name has just 105 characters.
        QTest::newRow("201 bytes of two-byte letters")
            << QString(100, QChar(0xE9)) + QStringLiteral("a") + ".dat" << Check::TooLong;
    }
    void namesThatLeaveTheDataDirectoryOrMisleadAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(Check, check);
        QCOMPARE(SaveNames::checkSaveName(typed), check);
        // An empty name is a choice not to save and not a mistake, so it is the one result in this
        // table without a message.
        QCOMPARE(SaveNames::refusal(check).isEmpty(), check == Check::Empty);
    }

    void namesAtTheLimitsAreValid_data()
    {
        QTest::addColumn<QString>("typed");

        // Exactly at the limit: 196 + 4 = 200 bytes here, and 98 * 2 + 4 = 200 for the two-byte
        // letters below.
        QTest::newRow("200 bytes with the extension") << QString(196, 'a') + ".dat";
        QTest::newRow("196 bytes typed") << QString(196, 'a');
        QTest::newRow("two-byte letters, 200 bytes") << QString(98, QChar(0xE9)) + ".dat";
        QTest::newRow("spaces and signs") << "scan 1 (-10dB) #2";
        QTest::newRow("dot inside") << "scan.1";
        QTest::newRow("emoji") << QStringLiteral("scan \U0001F4E1");
        QTest::newRow("working file as a prefix") << "lastScan2";
    }
    void namesAtTheLimitsAreValid()
    {
        QFETCH(QString, typed);
        QCOMPARE(SaveNames::checkSaveName(typed), Check::Valid);
    }

    void everyRefusalSaysWhy()
    {
        for (const Check check :
             {Check::PathSeparator, Check::ParentDirectory, Check::LeadingDot, Check::ControlCharacter,
              Check::NotText, Check::TooLong, Check::WorkingFile})
            QVERIFY(!SaveNames::refusal(check).isEmpty());
        QVERIFY(SaveNames::refusal(Check::Valid).isEmpty());
        QVERIFY(SaveNames::refusal(Check::WorkingFile).contains("lastScan.dat"));
    }

    void existingEntryFoundInAnyLetterCase()
    {
        DataDir dir;
        QVERIFY(dir.add("Scan1.dat"));
        QVERIFY(QDir().mkdir(dir.path("folder.dat")));
        // The target of this link is never created. A link that leads nowhere still occupies the
        // name, so it has to be found and not taken for a free one.
        QVERIFY(QFile::link(dir.root.filePath("outside/x.dat"), dir.path("link.dat")));

        using SaveNames::Existing;
        const auto found = SaveNames::findExisting(dir.data, "scan1.dat");
        QCOMPARE(found.kind, Existing::Recording);
        // The name comes back as it is spelled on the disk, not as it was asked for.
        QCOMPARE(found.fileName, QStringLiteral("Scan1.dat"));
        QCOMPARE(SaveNames::findExisting(dir.data, "scan2.dat").kind, Existing::None);
        QCOMPARE(SaveNames::findExisting(dir.data, "FOLDER.DAT").kind, Existing::NotARecording);
        QCOMPARE(SaveNames::findExisting(dir.data, "link.dat").kind, Existing::NotARecording);
        // Read as a wildcard pattern, this name would match "Scan1.dat". It has to be taken
        // literally.
        QCOMPARE(SaveNames::findExisting(dir.data, "Scan[1].dat").kind, Existing::None);

        // Needs a file system that tells letter case apart. With both spellings present, the exact
        // one has precedence.
        QVERIFY(dir.add("SCAN1.dat"));
        QCOMPARE(SaveNames::findExisting(dir.data, "SCAN1.dat").fileName, QStringLiteral("SCAN1.dat"));
    }

    void listHoldsSavedRecordingsSortedByName()
    {
        DataDir dir;
        for (const char *name : {"b.dat", "A.DAT", "c.Dat", "notes.txt", "lastScan.dat", "LASTSCAN.DAT",
                                 "lastscan.Dat", ".hidden.dat", "dat"})
            QVERIFY(dir.add(QLatin1String(name)));
        QVERIFY(QDir().mkdir(dir.path("folder.dat")));
        QVERIFY(writeFile(dir.root.filePath("outside/secret.dat")));
        QVERIFY(QFile::link(dir.root.filePath("outside/secret.dat"), dir.path("escape.dat")));
        // A link is judged by where it leads: this one stays inside the data directory and is
        // listed, while the one leading outside and the broken one are left out.
        QVERIFY(QFile::link(dir.path("b.dat"), dir.path("inside.dat")));
        QVERIFY(QFile::link(dir.path("missing.dat"), dir.path("broken.dat")));
        QVERIFY(QDir().mkdir(dir.path("sub")));
        QVERIFY(writeFile(dir.path("sub/deeper.dat")));

        QCOMPARE(fillScanList(dir.data), (QStringList{"A.DAT", "b.dat", "c.Dat", "inside.dat"}));
    }

    void listOfAMissingDirectoryIsEmpty()
    {
        DataDir dir;
        QCOMPARE(fillScanList(dir.path("nowhere")), QStringList());
        // An empty path needs its own check because QDir takes it for the current directory.
        QCOMPARE(fillScanList(QString()), QStringList());
    }

    void deletingTellsWhatHappened()
    {
        DataDir dir;
        QVERIFY(dir.add("old.dat"));
        QVERIFY(dir.add("open.dat"));

        // The last argument is the path of the open recording. It names another file here, so it
        // does not stand in the way of the deletion.
        QCOMPARE(deleteSavedScan(dir.data, "old.dat", dir.path("open.dat")).outcome, DeleteOutcome::Deleted);
        QVERIFY(!QFile::exists(dir.path("old.dat")));
        QCOMPARE(deleteSavedScan(dir.data, "old.dat", QString()).outcome, DeleteOutcome::Vanished);
        QCOMPARE(deleteSavedScan(dir.data, "open.dat", dir.path("open.dat")).outcome,
                 DeleteOutcome::OpenRecording);
        // The same file reached by another spelling of its path.
        QCOMPARE(deleteSavedScan(dir.data, "open.dat", dir.data + "/../Data/./open.dat").outcome,
                 DeleteOutcome::OpenRecording);
        QVERIFY(QFile::exists(dir.path("open.dat")));
    }

    void deletionTheSystemRefusesSaysWhy_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("read-only data directory") << "read-only";
        QTest::newRow("a folder of that name") << "folder";
    }
    void deletionTheSystemRefusesSaysWhy()
    {
        QFETCH(QString, how);
        DataDir dir;
        if (how == QLatin1String("folder")) {
            // The folder holds another folder, so it could not be removed as an empty directory
            // either.
            QVERIFY(QDir().mkpath(dir.path("kept.dat/inside")));
        } else {
            QVERIFY(dir.add("kept.dat"));
            // On Unix systems, removing a file needs write permission for its directory, not for
            // the file itself.
            QVERIFY(QFile::setPermissions(dir.data, QFile::ReadOwner | QFile::ExeOwner));
        }
        const DeleteResult result = deleteSavedScan(dir.data, "kept.dat", QString());
        // Given back before the first check that can leave the test, so that the temporary
        // directory can be cleared away.
        QFile::setPermissions(dir.data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (result.outcome == DeleteOutcome::Deleted)
            QSKIP("running with rights that ignore directory permissions");
        QCOMPARE(result.outcome, DeleteOutcome::Refused);
        QVERIFY(!result.reason.isEmpty());
        QVERIFY(QFileInfo::exists(dir.path("kept.dat")));
    }
};

// Nothing here needs widgets or an event loop, so the test runs without an application object.
QTEST_APPLESS_MAIN(SaveNamesTest)
#include "SaveNamesTest.moc"
