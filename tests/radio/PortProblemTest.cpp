/*
 * Checks the sentences portOpenProblem gives for a serial device that cannot be used: missing,
 * refused by its mode, held by a program, not a device, or not chosen. Where a device is needed, a
 * test makes a pseudo-terminal, sets its mode and its exclusive flag, and then asks, mainly
 * without root's rights, because root passes both barriers. When the tests run as root, a forked
 * child gives up those rights, asks, and sends the text back through a pipe. The group test and
 * the rows asked by root take part only in a run as root.
 */
#include "radio/PortProblem.h"
#include "radio/PortHolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSerialPort>

#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Serves as both the user id and the group id when root's rights are given up.
constexpr uid_t NobodyId = 65534;

// What the reason says to a user without root's rights: the test's own
// user, or nobody when the test runs as root, which no device refuses.
QString problemAsAnOrdinaryUser(const QString &device)
{
    if (::geteuid() != 0)
        return portOpenProblem(device);
    int channel[2];
    // An empty text stands for a question that could not be asked; the callers look for particular
    // words in it, so they fail.
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Clearing the extra groups keeps a membership of root's, such as dialout, from
        // opening the device to the child.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            ::_exit(1);
        const QByteArray text = portOpenProblem(device).toUtf8();
        const ssize_t written = ::write(channel[1], text.constData(), static_cast<size_t>(text.size()));
        ::_exit(written == text.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray text;
    char chunk[512];
    // Reading ends when the last write end is closed, which happens as the child exits. The parent
    // closed its own copy above; with that still open, read would wait forever.
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, n);
    ::close(channel[0]);
    // Collects the ended child so that it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

// A serial device the test controls: the far end of a pseudo-terminal.
struct Terminal {
    // Both ends stay open as long as the object lives. Tests set the exclusive flag through the
    // slave, and the path names that same end.
    int master = -1;
    int slave = -1;
    QString path;

    Terminal()
    {
        char name[256] = {};
        // The path stays empty when no terminal could be made, so tests check it before they use
        // the device.
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~Terminal()
    {
        ::close(slave);
        ::close(master);
    }
};

}  // namespace

class PortProblemTest : public QObject {
    Q_OBJECT
private slots:
    // The hint points where the user named the device.
    void missingDeviceSaysTheAdapterIsNotPluggedIn_data()
    {
        QTest::addColumn<DeviceNamedIn>("namedIn");
        QTest::addColumn<QString>("elsewhere");
        // Words that belong to the other place's hint and must not turn up in this one.
        QTest::addColumn<QString>("notSaid");
        QTest::newRow("in the profile") << DeviceNamedIn::Profile << "section SerialDevices"
                                        << "--device";
        QTest::newRow("on the command line")
            << DeviceNamedIn::CommandLine << "or --device names another device."
            << "SerialDevices";
    }

    void missingDeviceSaysTheAdapterIsNotPluggedIn()
    {
        QFETCH(DeviceNamedIn, namedIn);
        QFETCH(QString, elsewhere);
        QFETCH(QString, notSaid);
        const QString reason = portOpenProblem(QStringLiteral("/nonexistent/ttyUSB9"), namedIn);
        QVERIFY2(reason.startsWith(QStringLiteral("/nonexistent/ttyUSB9: No such file or directory.")),
                 qPrintable(reason));
        QVERIFY(reason.contains(QStringLiteral("not plugged in")));
        QVERIFY2(reason.contains(elsewhere), qPrintable(reason));
        QVERIFY2(!reason.contains(notSaid), qPrintable(reason));
    }

    // Root's own device, mode 0600: the reason is the system's, and the way
    // in is the group serial adapters belong to.
    void deviceOnlyItsOwnerMayUseNamesTheSerialGroup()
    {
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        // As root the terminal is root's, and 0600 shuts out nobody. Otherwise the test's user
        // owns it and 0600 would let that user in, so the mode is 0, which refuses even the owner.
        QVERIFY(::chmod(QFile::encodeName(terminal.path).constData(), ::geteuid() == 0 ? 0600 : 0) == 0);
        const QString reason = problemAsAnOrdinaryUser(terminal.path);
        QVERIFY2(reason.startsWith(terminal.path + QStringLiteral(": Permission denied.")),
                 qPrintable(reason));
        QVERIFY(reason.contains(QStringLiteral("\"dialout\"")));
        QVERIFY(reason.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
        QVERIFY(reason.contains(QStringLiteral("log out and in again")));
    }

    void deviceOfAGroupNamesThatGroup()
    {
        // An ordinary user may not give a file to root or to a group they are not in.
        if (::geteuid() != 0)
            QSKIP("giving a device to a group needs root");
        const group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("this system has no group dialout");
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        const QByteArray path = QFile::encodeName(terminal.path);
        QVERIFY(::chown(path.constData(), 0, dialout->gr_gid) == 0);
        // Owner and group may use the device, others may not. The child is neither root nor in
        // dialout, so it is refused.
        QVERIFY(::chmod(path.constData(), 0660) == 0);
        const QString reason = problemAsAnOrdinaryUser(terminal.path);
        QVERIFY2(
            reason.contains(QStringLiteral("Permission denied. The device belongs to the group \"dialout\"")),
            qPrintable(reason));
        QVERIFY(reason.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
    }

    void deviceHeldByAnotherProgramSaysSo()
    {
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        // Open to everyone, so that the exclusive flag alone refuses the open and the answer is
        // "busy", not "Permission denied".
        QVERIFY(::chmod(QFile::encodeName(terminal.path).constData(), 0666) == 0);
        // As a serial program holds its port: for its own use alone.
        QVERIFY(::ioctl(terminal.slave, TIOCEXCL) == 0);
        const QString reason = problemAsAnOrdinaryUser(terminal.path);
        QVERIFY2(reason.startsWith(terminal.path + QStringLiteral(": Device or resource busy.")),
                 qPrintable(reason));
        QVERIFY(reason.contains(QStringLiteral("Another program holds the device")));
        QVERIFY(reason.contains(QStringLiteral("ModemManager")));
    }

    // Qt's serial port keeps a lock file named after the path it opened; the
    // reason finds it by the link the user gave, whether the holder opened
    // that link or the device, and names the holder, also to root, whom the
    // device's exclusive open does not keep out.
    void deviceHeldByAQtProgramNamesIt_data()
    {
        QTest::addColumn<bool>("openedByLink");
        QTest::addColumn<bool>("askedAsRoot");
        // Gives two rows to an ordinary user and four to root, as a test without root's rights
        // cannot ask as root.
        for (const bool byLink : {true, false}) {
            const char *opened = byLink ? "opened by the link" : "opened by the device";
            QTest::addRow("%s, asked by an ordinary user", opened) << byLink << false;
            if (::geteuid() == 0)
                QTest::addRow("%s, asked by root", opened) << byLink << true;
        }
    }
    void deviceHeldByAQtProgramNamesIt()
    {
        QFETCH(bool, openedByLink);
        QFETCH(bool, askedAsRoot);
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        QVERIFY(::chmod(QFile::encodeName(terminal.path).constData(), 0666) == 0);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("radio"));
        QVERIFY(QFile::link(terminal.path, link));
        // QTemporaryDir makes its directory for the owner alone; nobody has to pass through it to
        // follow the link.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QSerialPort port(openedByLink ? link : terminal.path);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

        // Checked on its own first, so that a holder not found shows up apart from a wrong
        // sentence.
        const std::optional<PortHolder> holder = lockFileHolder(link);
        QVERIFY(holder);
        // The test itself holds the port, so the holder has to be this very process under this
        // program's name.
        QCOMPARE(holder->processId, qint64(::getpid()));
        QCOMPARE(holder->program, QCoreApplication::applicationName());
        const QString reason = askedAsRoot ? portOpenProblem(link) : problemAsAnOrdinaryUser(link);
        // The values are filled into the second literal only, so a percent sign in the link's path
        // is left alone.
        QVERIFY2(reason.startsWith(link
                                   + QStringLiteral(": Device or resource busy. Another program holds the "
                                                    "device: %1, process %2;")
                                         .arg(QCoreApplication::applicationName())
                                         .arg(::getpid())),
                 qPrintable(reason));
    }

    // Anyone may leave a file in a lock directory: a FIFO under the
    // device's lock name holds nothing up.
    void fifoUnderTheLockNameHoldsNothingUp()
    {
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        QVERIFY(::chmod(QFile::encodeName(terminal.path).constData(), 0666) == 0);
        QVERIFY(::ioctl(terminal.slave, TIOCEXCL) == 0);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("radio"));
        QVERIFY(QFile::link(terminal.path, link));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // The name comes from the link, the path the question is asked with: as "/tmp/radio" gives
        // "LCK.._tmp_radio", each slash turns into an underscore.
        const QString fifo = QDir(QDir::tempPath()).filePath(serialLockFileName(link));
        // Nobody writes to this FIFO, so a plain blocking open for reading would wait without end,
        // and the test with it.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0);
        const QString reason = problemAsAnOrdinaryUser(link);
        // Removed before the check, since a failing QVERIFY leaves the function at once and the
        // FIFO would stay in the temporary directory.
        QFile::remove(fifo);
        QVERIFY2(reason.startsWith(link + QStringLiteral(": Device or resource busy.")), qPrintable(reason));
    }

    // A program that keeps no lock file is found among the processes that
    // have the device open, where this user may look.
    void deviceHeldWithoutALockFileNamesTheProcess()
    {
        Terminal terminal;
        QVERIFY(!terminal.path.isEmpty());
        QVERIFY(::chmod(QFile::encodeName(terminal.path).constData(), 0666) == 0);
        QProcess holder;
        // The terminal as standard input is enough to make sleep a process that has the device
        // open, without any lock file.
        holder.setStandardInputFile(terminal.path);
        // Under root the holder also becomes nobody, because the asking child may look only into
        // processes of its own user. The modifier runs in the new process before sleep starts.
        if (::geteuid() == 0)
            holder.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
                    ::_exit(125);
            });
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        // Set only once sleep has the terminal, as the flag refuses later opens by ordinary users.
        // The test's process has the terminal open too, yet the sentence is expected to name
        // sleep.
        QVERIFY(::ioctl(terminal.slave, TIOCEXCL) == 0);
        const QString reason = problemAsAnOrdinaryUser(terminal.path);
        // Read while sleep still runs: QProcess gives 0 as the id of a process that has finished.
        const qint64 holderId = holder.processId();
        holder.kill();
        holder.waitForFinished();
        QVERIFY2(reason.startsWith(terminal.path
                                   + QStringLiteral(": Device or resource busy. Another program holds the "
                                                    "device: sleep, process %1;")
                                         .arg(holderId)),
                 qPrintable(reason));
    }

    void fileThatIsNoDeviceSaysSo()
    {
        QTemporaryDir dir;
        // An ordinary file with an adapter's usual name: what the path leads to decides, not how
        // it is called.
        QFile file(dir.filePath(QStringLiteral("ttyUSB0")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(portOpenProblem(file.fileName()),
                 file.fileName() + QStringLiteral(" is not a serial device."));
    }

    void noPortChosenSaysWhereToChooseOne()
    {
        QVERIFY(portOpenProblem(QString()).startsWith(QStringLiteral("No serial port is chosen")));
    }
};

// Creates a QCoreApplication, so no display is needed, and its application name is what the lock
// file test expects as the holder.
QTEST_GUILESS_MAIN(PortProblemTest)
#include "PortProblemTest.moc"
