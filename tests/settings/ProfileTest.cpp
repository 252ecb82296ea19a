/*
 * Checks how Profile reads and writes an INI file, and what it does when the file or its directory
 * cannot be used. Table slots supply rows of input and expected results to the test slot of the
 * same name, which puts the bytes on a real disk, calls Profile and compares what lies there
 * afterwards. The helpers above the test class set up conditions a plain file cannot give: a
 * watched FIFO, a full file system, and a process without root's rights. They undo their work in
 * destructors, so the order in which a test declares them decides the order of clean-up.
 */
#include "settings/Profile.h"
#include "DiskFaults.h"
#include "StandardErrorCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// These name a setting that several test files really hold, so a NotSet answer comes from the
// state of the file and not from a key that was never there.
const QString Section = QStringLiteral("DefaultSettings");
const QString Key = QStringLiteral("LUL");
const QString Value = QStringLiteral("-60");

// Notices when anything opens a FIFO for reading: a reader blocked in open()
// lets a non-blocking writer in, which then lets the reader go with nothing.
class FifoOpenWatch {
public:
    explicit FifoOpenWatch(const QString &path) : m_path(QFile::encodeName(path))
    {
        // The thread uses the path and both flags through this, so it starts in the constructor
        // body, once those members exist. The object must also stay at one address while the
        // thread runs.
        m_thread = std::thread([this] {
            while (!m_stop) {
                // A non-blocking open for writing fails while the FIFO has no reader, so a valid
                // descriptor proves that somebody has it open for reading.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    // Stays true once set, so a test may ask after the reader has gone.
                    m_opened = true;
                    ::close(fd);
                }
                // The short pause also bounds how long a reader stuck in open() waits, so a
                // Profile that opens the FIFO makes the test fail rather than hang.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FifoOpenWatch()
    {
        // The flag has to be set before the join, since the loop has no other way to end and the
        // join would wait forever.
        m_stop = true;
        m_thread.join();
    }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    // Both flags are shared between the test's thread and the polling thread without a lock, hence
    // atomics.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// Root writes into read-only directories; a test run as root makes its
// writes as nobody, as the program's users make them.
class OrdinaryUser {
public:
    // Serves as user id and as group id.
    static constexpr uid_t Nobody = 65534;

    // Hands a file or directory to Nobody, so that its owner permissions apply to an OrdinaryUser.
    // Without root there is nothing to hand over, because the test already runs as the owner, and
    // the answer is true. Call it while still root, as chown needs that.
    static bool give(const QString &path)
    {
        return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
    }

    OrdinaryUser()
    {
        // A run without root is already ordinary: nothing changes here, and m_dropped stays false
        // so the destructor changes nothing either.
        if (::geteuid() != 0)
            return;
        m_group = ::getegid();
        // The group goes first, because after seteuid the process no longer has the right to
        // change it. Only the effective ids change; the real user id stays root, which is what
        // allows the way back.
        m_dropped = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
    }
    ~OrdinaryUser()
    {
        // The reverse order: the user id must be root again before the group can be restored.
        if (m_dropped && ::seteuid(0) == 0)
            ::setegid(m_group);
    }
    // Asks the system instead of m_dropped, so it is true both for a test started without root and
    // for one that has dropped it.
    bool isOrdinary() const { return ::geteuid() != 0; }

private:
    gid_t m_group = 0;
    bool m_dropped = false;
};

// A small file system of this process's own over a directory; only root may
// make one.
class ScratchDisk {
public:
    explicit ScratchDisk(const QString &path) : m_path(QFile::encodeName(path))
    {
        // Being static, this runs once per process and later disks reuse the answer. Making the
        // mounts private, down the whole tree, keeps a scratch disk from spreading to the rest of
        // the system.
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        // The size is four blocks of 4096 bytes, small enough to fill at once. The mount hides
        // whatever the directory held, so files belong on it only after this point.
        m_mounted =
            ownNamespace && ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=16k,mode=0755") == 0;
    }
    ~ScratchDisk()
    {
        // A detached unmount succeeds even if a file on the disk is still open.
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

    // Takes every free block.
    bool fill()
    {
        // The filler file stays behind on purpose, as it is what holds the space. It therefore
        // shows up in a directory listing taken after this call.
        QFile filler(QFile::decodeName(m_path) + QStringLiteral("/filler"));
        // Unbuffered, so that the result of write() comes from the disk; a buffer would accept
        // bytes that have no room.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        // Whole blocks go first for speed, until one is refused or written in part. Single bytes
        // then use up what is left in the last block.
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
        return true;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Hidden and system entries are included so that a temporary file left behind by a write cannot go
// unnoticed.
QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Gives 0 when the path cannot be examined. Equal numbers before and after a write show that the
// file was changed and not replaced by a new one.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with expected contents that are not empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Follows symbolic links, so a link to a FIFO counts as a FIFO; 0 means that the path could not be
// examined.
mode_t fileType(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

}  // namespace

// Qt Test runs the private slots and calls init() before each test function and each data row. The
// helpers stand outside the slots section so that they are not taken for tests.
class ProfileTest : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run and only m_path is cleared between rows, so tests that
    // create other files in it give them names of their own.
    QTemporaryDir m_dir;
    QString m_path;

    // Replaces the profile at m_path with exactly these bytes. The file is not opened in text
    // mode, so CR LF and bytes outside ASCII arrive unchanged.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray fileBytes() const { return bytesOf(m_path); }

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        // Rows that expect a missing file, such as the one where the first write creates it,
        // depend on this removal.
        QFile::remove(m_path);
    }

    // The rows spell out the NOT SET marker instead of using Profile::NotSet, so a change to the
    // constant's text shows up here.
    void readsValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // Mode has spaces around its name and its value, and LUL stands in one section only; rows
        // below rely on both.
        const QByteArray basic = "[DefaultSettings]\nLUL=-45\nMode = 1 \n[Program]\nPort=3\n";
        QTest::newRow("plain") << basic << "DefaultSettings"
                               << "LUL"
                               << "-45";
        QTest::newRow("section and key in any case") << basic << "defaultsettings"
                                                     << "lul"
                                                     << "-45";
        QTest::newRow("spaces around key and value") << basic << "DefaultSettings"
                                                     << "MODE"
                                                     << "1";
        QTest::newRow("key of another section") << basic << "Program"
                                                << "LUL"
                                                << "NOT SET";
        QTest::newRow("missing section") << basic << "DisplayColors"
                                         << "BBack"
                                         << "NOT SET";
        // A key with no value reads the same as a missing key, and so does one holding only spaces
        // in the next row.
        QTest::newRow("empty value") << QByteArray("[A]\nK=\n") << "A"
                                     << "K"
                                     << "NOT SET";
        QTest::newRow("only spaces") << QByteArray("[A]\nK=    \n") << "A"
                                     << "K"
                                     << "NOT SET";
        QTest::newRow("CR LF line ends") << QByteArray("[A]\r\nK=v1\r\nL=v2\r\n") << "A"
                                         << "L"
                                         << "v2";
        // The last header differs from the first only in case, so it names the same section; its
        // value must not override the first, and neither must the K of section B.
        QTest::newRow("first of duplicate sections")
            << QByteArray("[A]\nK=first\n[B]\nK=b\n[a]\nK=second\n") << "A"
            << "K"
            << "first";
        QTest::newRow("comment is not a key") << QByteArray("[A]\n;K=commented\nK=real\n") << "A"
                                              << "K"
                                              << "real";
        // Control characters, a header without its closing bracket and a line without a key must
        // not stop the search. The stray brackets lie inside the section, and K after them still
        // belongs to A.
        QTest::newRow("garbage lines skipped")
            << QByteArray("\x01\x02junk\n[A\nnonsense\n=nokey\n[A]\n]]]\nK=ok\n") << "A"
            << "K"
            << "ok";
        // The line splits at its first equals sign; later ones belong to the value.
        QTest::newRow("value holding an equals sign") << QByteArray("[A]\nK=a=b\n") << "A"
                                                      << "K"
                                                      << "a=b";
        // Each byte is read as one Latin-1 character, so bytes that would be invalid UTF-8
        // survive: 0xff becomes U+00FF.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("[A]\nK=\xff\xfe\xe9\n") << "A"
                                                  << "K" << QString::fromLatin1("\xff\xfe\xe9");

        QTest::newRow("names with spaces around them") << basic << " DefaultSettings "
                                                       << " lul "
                                                       << "-45";
        // A lossy conversion to Latin-1 puts a question mark for the euro sign, and the name would
        // then wrongly match the section A? in the file.
        QTest::newRow("name outside Latin-1") << QByteArray("[A?]\nK=1\n") << "A\u20ac"
                                              << "K"
                                              << "NOT SET";
        // The mark's three bytes stand before the bracket, so unless they are skipped the first
        // line is no header and its whole section is lost.
        QTest::newRow("byte-order mark before the first section")
            << QByteArray("\xef\xbb\xbf[DefaultSettings]\nLUL=-60\n") << "DefaultSettings"
            << "LUL"
            << "-60";
        QTest::newRow("byte-order mark, CR LF line ends")
            << QByteArray("\xef\xbb\xbf[DefaultSettings]\r\nMode=1\r\n") << "DefaultSettings"
            << "Mode"
            << "1";
        QTest::newRow("byte-order mark before a first key") << QByteArray("\xef\xbb\xbf[A]\nK=1\n") << "A"
                                                            << "K"
                                                            << "1";

        // Shows the order of the two steps. Cutting at 99 leaves 98 letters and one space, and
        // trimming then gives 98 letters; trimming first would leave that space at the end.
        const QByteArray cutThenTrim = "[A]\nK=" + QByteArray(98, 'x') + "  tail\n";
        QTest::newRow("cut at 99 then trimmed") << cutThenTrim << "A"
                                                << "K" << QString(98, QLatin1Char('x'));
        const QByteArray huge = "[A]\nK=" + QByteArray(10000, 'y') + "\n";
        QTest::newRow("ten thousand characters") << huge << "A"
                                                 << "K" << QString(99, QLatin1Char('y'));
    }

    void readsValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile(file);
        QCOMPARE(Profile(m_path).readProfileValue(section, key), expected);
    }

    // Compares the two reads: readWholeProfileValue gives the full text, readProfileValue stops at
    // Profile::ValueLimit.
    void wholeReadKeepsLongValues_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("whole");
        // At 116 characters the path is 17 longer than the 99 that the short read returns, so a
        // device name read that way would point nowhere.
        const QByteArray byId = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_"
                                "0123456789abcdef0123456789abcdef-if00-port0";
        QTest::newRow("116-character device path") << byId << QString::fromLatin1(byId);
        QTest::newRow("spaces around stripped") << QByteArray(" /dev/ttyUSB0  ") << "/dev/ttyUSB0";
        QTest::newRow("ten thousand characters")
            << QByteArray(10000, 'p') << QString(10000, QLatin1Char('p'));
        // The marker is shorter than the limit, so both reads return it whole.
        QTest::newRow("empty") << QByteArray() << Profile::NotSet;
    }

    void wholeReadKeepsLongValues()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, whole);
        writeFile("[SerialDevices]\nCom1=" + stored + "\n");
        const Profile profile(m_path);
        QCOMPARE(profile.readWholeProfileValue(QStringLiteral("SerialDevices"), QStringLiteral("Com1")),
                 whole);
        QCOMPARE(profile.readProfileValue(QStringLiteral("SerialDevices"), QStringLiteral("Com1")),
                 whole.left(Profile::ValueLimit));
    }

    // init() has removed the file, so the first read has a path with nothing there, and the second
    // uses a Profile built without a path.
    void missingFileReadsNotSet()
    {
        QCOMPARE(Profile(m_path).readProfileValue(QStringLiteral("A"), QStringLiteral("K")), Profile::NotSet);
        QCOMPARE(Profile().readProfileValue(QStringLiteral("A"), QStringLiteral("K")), Profile::NotSet);
    }

    // Each row gives the whole file before and after the write, so a change to a line that should
    // have been left alone fails as well.
    void writesInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // An empty before means no file at all; the test slot then skips writing one.
        QTest::newRow("first write creates file and section")
            << QByteArray() << "DefaultSettings"
            << "LUL"
            << "-40" << QByteArray("[DefaultSettings]\nLUL=-40\n");
        // Names match in any case, but the file keeps its own spelling: key stays key although KEY
        // was asked for. The spaces around the equals sign go, since the line is written anew.
        QTest::newRow("value replaced where it stands, key spelling kept")
            << QByteArray("; mine\n[A]\nkey = old\nother=1\n") << "a"
            << "KEY"
            << "new" << QByteArray("; mine\n[A]\nkey=new\nother=1\n");
        // The blank line keeps its place as the gap between sections, so z lands directly after x.
        QTest::newRow("new key ends its own section, before blank lines")
            << QByteArray("[A]\nx=1\n\n[B]\ny=2\n") << "A"
            << "z"
            << "3" << QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n");
        // The last line needs its line end first; otherwise the new header would be joined to it
        // as x=1[B].
        QTest::newRow("new section appended to a file without final line end")
            << QByteArray("[A]\nx=1") << "B"
            << "y"
            << "2" << QByteArray("[A]\nx=1\n[B]\ny=2\n");
        // The replaced line takes the file's CR LF. Bytes outside ASCII and the junk line must
        // pass through without being decoded or dropped.
        QTest::newRow("CR LF kept, lines it did not touch kept byte for byte")
            << QByteArray("[A]\r\nx=\xe9\xff\r\njunk line\r\ny=1\r\n") << "A"
            << "y"
            << "2" << QByteArray("[A]\r\nx=\xe9\xff\r\njunk line\r\ny=2\r\n");
        // Reading uses the first of duplicate sections, so a write to the second would never be
        // read back.
        QTest::newRow("only the first of duplicate sections changes")
            << QByteArray("[A]\nk=1\n[A]\nk=1\n") << "A"
            << "k"
            << "2" << QByteArray("[A]\nk=2\n[A]\nk=1\n");
        // The limit on values returned by a read must not shorten other lines when the file is
        // rewritten.
        const QByteArray longLine = "[A]\nlong=" + QByteArray(10000, 'z') + "\nk=1\n";
        QTest::newRow("ten-thousand-character line survives")
            << longLine << "A"
            << "k"
            << "2" << QByteArray("[A]\nlong=" + QByteArray(10000, 'z') + "\nk=2\n");
        QTest::newRow("names with spaces around them find their section and key")
            << QByteArray("[DefaultSettings]\nLUL=-40\n") << " DefaultSettings "
            << " LUL"
            << "-60" << QByteArray("[DefaultSettings]\nLUL=-60\n");
        // Tabs count as space too. Reading trims the names asked for, so the trimmed form is the
        // one to store.
        QTest::newRow("new key and section written without the spaces around their names")
            << QByteArray("[A]\nx=1\n") << "\tB "
            << "  k "
            << "2" << QByteArray("[A]\nx=1\n[B]\nk=2\n");
        // The accented letter is stored as the single byte 0xe9, matching how the reading side
        // decodes it; UTF-8 would take two bytes and read back as two characters.
        QTest::newRow("Latin-1 value stored one byte a character")
            << QByteArray() << "A"
            << "k" << QStringLiteral("caf\u00e9") << QByteArray("[A]\nk=caf\xe9\n");
        const QByteArray mark = "\xef\xbb\xbf";
        QTest::newRow("byte-order mark kept, value replaced in the first section")
            << mark + "[DefaultSettings]\nLUL=-40\n"
            << "DefaultSettings"
            << "LUL"
            << "-60" << mark + "[DefaultSettings]\nLUL=-60\n";
        // The mark must not hide the first section, or a second DefaultSettings would be appended
        // at the end. The added line also takes the CR LF of its neighbours.
        QTest::newRow("byte-order mark kept, key added to the first section")
            << mark + "[DefaultSettings]\r\nLUL=-40\r\n[Program]\r\nPort=1\r\n"
            << "DefaultSettings"
            << "Mode"
            << "1" << mark + "[DefaultSettings]\r\nLUL=-40\r\nMode=1\r\n[Program]\r\nPort=1\r\n";
        QTest::newRow("byte-order mark alone") << mark << "A"
                                               << "k"
                                               << "1" << mark + "[A]\nk=1\n";
        QTest::newRow("negative system colour stored as typed")
            << QByteArray() << "DisplayColors"
            << "BBack"
            << "-2147483631" << QByteArray("[DisplayColors]\nBBack=-2147483631\n");
    }

    void writesInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // Leaves the file absent instead of creating an empty one, so these rows also test
        // creation.
        if (!before.isEmpty())
            writeFile(before);
        QVERIFY(Profile(m_path).writeProfileValue(section, key, value));
        QCOMPARE(fileBytes(), after);
    }

    // A write narrows the permissions of an existing file: others could read it before, and
    // afterwards only the owner has access.
    void fileIsOwnerOnly()
    {
        writeFile("[A]\nk=1\n");
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY(
            Profile(m_path).writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        // Qt reports the current user's rights apart from the owner's, so those flags are masked
        // out; what remains covers owner, group and others.
        QCOMPARE(QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // Each row carries a line break that, written as it stands, would add a line of its own. The
    // first would store a Program section with Port=9, and the key row would leave a bare k
    // followed by Port=9.
    void lineBreaksCannotAddLines_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("value") << "A"
                               << "k"
                               << "x\r\n[Program]\r\nPort=9";
        QTest::newRow("key") << "A"
                             << "k\nPort"
                             << "9";
        QTest::newRow("section") << "A]\n[Program"
                                 << "Port"
                                 << "9";
        QTest::newRow("equals in key") << "A"
                                       << "Port=9\nk"
                                       << "1";
    }

    void lineBreaksCannotAddLines()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[A]\nk=1\n";
        writeFile(before);
        // The write has to be refused as a whole; storing a cleaned-up form would change the file
        // and fail the comparison below.
        QVERIFY(!Profile(m_path).writeProfileValue(section, key, value));
        QCOMPARE(fileBytes(), before);
    }

    // These rows have no line breaks, but the stored line would not give the same section, key and
    // value back. For example, the key "; k" would make a comment line.
    void writesThatWouldReadBackOtherwiseAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("section outside Latin-1") << "Seria\u20ac"
                                                 << "k"
                                                 << "1";
        QTest::newRow("key outside Latin-1") << "A"
                                             << "k\u0100"
                                             << "1";
        QTest::newRow("value outside Latin-1") << "A"
                                               << "k"
                                               << "5 \u20ac";
        QTest::newRow("key that is a comment") << "A"
                                               << "; k"
                                               << "1";
        // Joined by the equals sign, the parts become [new=x], which starts and ends like a
        // section header.
        QTest::newRow("new key line taken for a section header") << "A"
                                                                 << "[new"
                                                                 << "x]";
        // Here the key already exists, as the test file holds the line [k=1. Replacing its value
        // would turn that line into [k=], so the check has to cover replaced lines as well as new
        // ones.
        QTest::newRow("replaced key line taken for a section header") << "A"
                                                                      << "[k"
                                                                      << "]";
        // Trimming leaves an empty name, and a line that begins with the equals sign has no key to
        // find.
        QTest::newRow("key of spaces") << "A"
                                       << "   "
                                       << "1";
    }

    void writesThatWouldReadBackOtherwiseAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[A]\nk=1\n[k=1\n";
        writeFile(before);
        QVERIFY(!Profile(m_path).writeProfileValue(section, key, value));
        QCOMPARE(fileBytes(), before);
    }

    void failedWritesStoreNothing()
    {
        // A regular file stands where the profile's directory should be, so the profile can be
        // neither created nor read there.
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-directory")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Profile underFile(blocker.fileName() + QStringLiteral("/ArdenoRevoRe.ini"));
        QVERIFY(!underFile.writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
        QCOMPARE(underFile.readProfileValue(QStringLiteral("A"), QStringLiteral("k")), Profile::NotSet);

        // The proc file system takes no new files, even from root, so this fails whoever runs the
        // test.
        const Profile inProc(QStringLiteral("/proc/ArdenoRevoRe.ini"));
        QVERIFY(!inProc.writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
    }

    // A write that fails half way, also where the directory takes no new file
    // and the profile has to change where it lies.
    void failedWriteLeavesTheProfileAsItWas_data()
    {
        QTest::addColumn<bool>("fullDisk");  // else a file size limit
        QTest::addColumn<bool>("readOnlyDirectory");
        QTest::newRow("file size limit, read-only directory") << false << true;
        QTest::newRow("file size limit, writable directory") << false << false;
        QTest::newRow("full disk, read-only directory") << true << true;
        QTest::newRow("full disk, writable directory") << true << false;
    }

    void failedWriteLeavesTheProfileAsItWas()
    {
        QFETCH(bool, fullDisk);
        QFETCH(bool, readOnlyDirectory);
        // A directory separate from m_dir, opened to others below, because a temporary directory
        // admits only its owner and Nobody could not reach the profile inside it.
        QTemporaryDir scratch;
        QVERIFY(QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        const QString program = scratch.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkdir(program));
        // Declared after scratch and so destroyed before it: the disk is unmounted before the
        // directory beneath it is removed.
        std::optional<ScratchDisk> disk;
        if (fullDisk) {
            // Mounted before the profile is written, since the mount would hide a file already
            // there.
            disk.emplace(program);
            if (!disk->isMounted())
                QSKIP("a small file system of its own needs root; the file size limit rows run instead");
        }
        const QString path = QDir(program).filePath(QStringLiteral("ArdenoRevoRe.ini"));
        // The user's own lines and a last section, which a write cut short
        // loses first; the file fills most of one block.
        QByteArray before = "; kept by hand\r\n[DefaultSettings]\r\nLUL=-40\r\nMode=1\r\n";
        // Each section adds 275 bytes, the tenth 276. With the 52 bytes before them and the 19 of
        // Program, the profile comes to 2822 bytes, inside one block of 4096.
        for (int i = 1; i <= 10; ++i)
            before += "[SavedSettings" + QByteArray::number(i) + "]\r\nName=" + QByteArray(250, char('a' + i))
                      + "\r\n";
        before += "[Program]\r\nPort=3\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        // Ownership changes while the test is still root and before write permission is taken
        // away, so the owner bits set below are the ones that bind Nobody.
        QVERIFY(OrdinaryUser::give(path));
        QVERIFY(OrdinaryUser::give(program));
        if (readOnlyDirectory)
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                       | QFile::ExeOther));
        // Filling comes after the profile is in place, which would otherwise find no room. It runs
        // before the rights are dropped, since the directory may already be read-only.
        if (fullDisk)
            QVERIFY(disk->fill());
        // Taken after the disk is filled, so the filler file belongs to the expected listing.
        const QStringList entries = entriesOf(program);
        // Two blocks' worth: more than the disk or the limit leaves room for.
        const QString longValue(2 * 4096, u'v');
        // Lies outside the scratch disk, so a full disk cannot swallow the message under test.
        const QString errors = m_dir.filePath(QStringLiteral("failed-write-stderr.txt"));
        {
            // The order of declarations matters: on leaving the block the user's rights come back
            // first, then the size limit goes, and the capture ends last.
            const StandardErrorCapture capture(errors);
            std::optional<FileSizeLimitScope> limit;
            if (!fullDisk) {
                // With 2822 bytes in the profile the limit is 2922: the old contents fit, while
                // the 8192 characters of the new value do not.
                limit.emplace(before.size() + 100);
                QVERIFY(limit->isSet());
            }
            const OrdinaryUser user;
            QVERIFY(user.isOrdinary());
            const Profile profile(path);
            // Tries the single write and then the one taking several values; both have to report
            // failure and leave the file whole.
            QVERIFY(!profile.writeProfileValue(Section, QStringLiteral("Average"), longValue));
            QVERIFY(!profile.writeProfileValues(Section, {{QStringLiteral("Peak"), longValue}}));
        }
        // Gives back write permission, without which an ordinary user could not delete the
        // directory's contents when scratch is cleaned up.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(bytesOf(path), before);
        // An equal listing shows that no temporary file was left behind by either attempt.
        QCOMPARE(entriesOf(program), entries);
        QFile file(errors);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // One line and the empty piece after its line end: two failed writes to the same path give
        // a single message.
        QCOMPARE(lines.size(), 2);
        // The start and the end of the message are fixed. The cause in the brackets is left open,
        // since it differs between the rows.
        QVERIFY2(lines.at(0).startsWith("spectrumscope: the profile " + QFile::encodeName(path)
                                        + " could not be written ("),
                 lines.at(0).constData());
        QVERIFY2(lines.at(0).endsWith("); the setting was not stored"), lines.at(0).constData());
    }

    // A directory that takes no new file: the profile changes where it lies.
    void readOnlyDirectoryChangesTheProfileWhereItLies_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QByteArray rest = "Mode=1\n[Program]\nPort=3\n";
        // The stored value is -40, so the rows make the file one byte longer, one byte shorter and
        // equally long. The shorter one fails if the file is not cut to its new length, as an old
        // byte would remain at the end.
        QTest::newRow("longer") << "-100"
                                << "[DefaultSettings]\nLUL=-100\n" + rest;
        QTest::newRow("shorter") << "-5"
                                 << "[DefaultSettings]\nLUL=-5\n" + rest;
        QTest::newRow("as long") << "-45"
                                 << "[DefaultSettings]\nLUL=-45\n" + rest;
    }

    void readOnlyDirectoryChangesTheProfileWhereItLies()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir scratch;
        QVERIFY(QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        const QString program = scratch.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkdir(program));
        const QString path = QDir(program).filePath(QStringLiteral("ArdenoRevoRe.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[DefaultSettings]\nLUL=-40\nMode=1\n[Program]\nPort=3\n");
        }
        QVERIFY(OrdinaryUser::give(path));
        QVERIFY(OrdinaryUser::give(program));
        // Without write permission on the directory, no file can be created beside the profile or
        // renamed over it; the file itself stays writable for its owner.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther));
        // Remembered so that the last check can tell a rewritten file from a new one under the
        // same name.
        const ino_t inode = inodeOf(path);
        {
            const OrdinaryUser user;
            QVERIFY(Profile(path).writeProfileValue(Section, Key, value));
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(bytesOf(path), after);
        QCOMPARE(entriesOf(program), QStringList{QStringLiteral("ArdenoRevoRe.ini")});
        // The narrowing to owner-only access holds on this path too, where no new file is created
        // to carry fresh permissions.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(inodeOf(path), inode);
    }

    void nonRegularProfileIsNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("symbolic link to a FIFO") << "fifo" << true;
        QTest::newRow("symbolic link to a directory") << "directory" << true;
    }

    void nonRegularProfileIsNeverOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        // The flag becomes 0 or 1, giving names such as fifo-0 and fifo-1, so rows do not collide
        // in the shared directory. For a link row, fifo-1.ini points to fifo-1.
        const QString target = m_dir.filePath(QStringLiteral("%1-%2").arg(kind).arg(throughLink));
        const QString path = throughLink ? target + QStringLiteral(".ini") : target;
        const bool fifo = kind == QLatin1String("fifo");
        // The directory gets an entry of its own, so the listing at the end can show that nothing
        // was added or removed.
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        if (throughLink)
            QVERIFY(QFile::link(target, path));
        const mode_t type = fileType(target);

        const Profile profile(path);
        // Optional because a directory needs no watching. It watches the target, so an open
        // through the link is noticed as well.
        std::optional<FifoOpenWatch> watch;
        if (fifo)
            watch.emplace(target);
        QCOMPARE(profile.readProfileValue(Section, Key), Profile::NotSet);
        QCOMPARE(profile.readWholeProfileValue(Section, Key), Profile::NotSet);
        QVERIFY(!profile.writeProfileValue(Section, Key, Value));
        // Asked before the reset below, which stops the thread and discards its answer.
        QVERIFY(!watch || !watch->opened());
        watch.reset();
        // A write that replaced the file by renaming would leave a regular file here, or in place
        // of the link checked next.
        QCOMPARE(fileType(target), type);
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        if (!fifo)
            QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("inside")});
    }

    void unusableProfileIsReportedOncePerPath()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("reported-fifo"));
        const QString directory = m_dir.filePath(QStringLiteral("reported-directory"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QDir().mkdir(directory));
        const QString errors = m_dir.filePath(QStringLiteral("stderr.txt"));
        {
            // Keeps the test from hanging should Profile open the FIFO after all.
            const FifoOpenWatch watch(fifo);
            const StandardErrorCapture capture(errors);
            // Every call uses a new Profile, so the memory of what was reported has to outlive the
            // object. The FIFO is both read and written, and still earns one line.
            for (int i = 0; i < 3; ++i) {
                Profile(fifo).readProfileValue(Section, Key);
                Profile(fifo).writeProfileValue(Section, Key, Value);
                Profile(directory).readProfileValue(Section, Key);
            }
            // A usable profile must add nothing to the captured output.
            writeFile("[DefaultSettings]\nLUL=-60\n");
            Profile(m_path).readProfileValue(Section, Key);
            Profile(m_path).writeProfileValue(Section, Key, Value);
        }
        QFile file(errors);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two messages, one for each path, and the empty piece after the last line end.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(2).isEmpty());
        const QByteArray tail = " is not a regular file; running with the default settings and storing none";
        QCOMPARE(lines.at(0), "spectrumscope: the profile " + QFile::encodeName(fifo) + tail);
        QCOMPARE(lines.at(1), "spectrumscope: the profile " + QFile::encodeName(directory) + tail);
    }

    void profileLargerThanTheLimitIsLeftAlone()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[DefaultSettings]\nLUL=-60\n");
            // One byte over the limit. The file still begins with a valid section and key, so
            // NotSet below can only come from its size.
            QVERIFY(file.resize(Profile::SizeLimit + 1));
        }
        const QString errors = m_dir.filePath(QStringLiteral("huge-stderr.txt"));
        {
            const StandardErrorCapture capture(errors);
            const Profile profile(path);
            QCOMPARE(profile.readProfileValue(Section, Key), Profile::NotSet);
            // Rewriting would mean storing a file Profile did not read, so the write is refused
            // and the size stays as it was.
            QVERIFY(!profile.writeProfileValue(Section, QStringLiteral("Mode"), QStringLiteral("1")));
        }
        QCOMPARE(QFileInfo(path).size(), Profile::SizeLimit + 1);
        QFile file(errors);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the whole output also proves that the read and the write together gave one
        // message.
        QCOMPARE(file.readAll(), "spectrumscope: the profile " + QFile::encodeName(path)
                                     + " is larger than 16 MiB; running with the default settings and "
                                       "storing none\n");
    }

    void symbolicLinkToARegularFileKeepsWorking()
    {
        writeFile("[DefaultSettings]\nLUL=-40\n");
        const QString link = m_dir.filePath(QStringLiteral("linked.ini"));
        QFile::remove(link);
        QVERIFY(QFile::link(m_path, link));
        const Profile profile(link);
        QCOMPARE(profile.readProfileValue(Section, Key), QStringLiteral("-40"));
        // The write has to reach the file behind the link; renaming a new file over the link would
        // leave the old value in the target.
        QVERIFY(profile.writeProfileValue(Section, Key, Value));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(), QByteArray("[DefaultSettings]\nLUL=-60\n"));
    }

    // The number is read from the start of the text up to the first character that does not fit,
    // and 0 stands for text with no number, the NOT SET marker included.
    void numericValueIsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("marker") << "NOT SET" << 0.0 << 0;
        QTest::newRow("negative") << "-40" << -40.0 << -40;
        QTest::newRow("trailing letters") << "3abc" << 3.0 << 3;
        QTest::newRow("leading spaces") << "  7" << 7.0 << 7;
        QTest::newRow("plus sign") << "+5" << 5.0 << 5;
        QTest::newRow("fraction") << "1.5" << 1.5 << 2;
        // Halves go to the even neighbour: 2.5 gives 2 while 1.5 gives 2 as well, and .5 gives 0.
        QTest::newRow("half to even down") << "2.5" << 2.5 << 2;
        QTest::newRow("negative half to even") << "-2.5" << -2.5 << -2;
        QTest::newRow("second point ends it") << "1.2.3" << 1.2 << 1;
        QTest::newRow("leading point") << ".5" << 0.5 << 0;
        QTest::newRow("sign alone") << "-" << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        QTest::newRow("letters") << "abc" << 0.0 << 0;
        // The double keeps the full number, while the integer stops at the largest 32-bit value
        // instead of wrapping round.
        QTest::newRow("beyond 32 bits") << "99999999999" << 99999999999.0 << 2147483647;
    }

    void numericValueIsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(numericValue(text), value);
        QCOMPARE(numericInt(text), rounded);
    }
};

// Runs the tests without a graphical application, so no display is needed. The moc file is
// included after the class because its Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ProfileTest)
#include "ProfileTest.moc"
