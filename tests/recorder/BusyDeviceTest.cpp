/*
 * Starts a recorder on a simulated radio, then lets a second program ask for the same device
 * through another link, and checks that the refusal names the recorder's process while its scan
 * goes on. HeldRadio sets up radio, link and holder, so both tests start it first. They then look
 * for heldBy() in the other program's output, ask stillScanning(), and end the holder with
 * SIGTERM. Both skip themselves unless they run as root.
 */
#include "ProgramCopy.h"
#include "RecorderRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecorderRig;

namespace {

// Serves as both user and group id when the window gives up root.
constexpr uid_t Nobody = 65534;

// A radio a recorder scans through the sim's own link, and a second name
// for its device as udev gives one, below serial/by-id.
struct HeldRadio {
    Survey s;
    Recorder holder;
    QString byId;

    // The radio comes first, since the link needs its device path. The wait for two requests at
    // the radio lets the holder get hold of the device before a test sends anyone else to it.
    bool start()
    {
        if (!s.start())
            return false;
        const QDir links(s.dir.filePath(QStringLiteral("serial/by-id")));
        byId = links.filePath(QStringLiteral("usb-Carrylink_SS_A1B2C3-if00-port0"));
        // QDir::mkpath(".") makes the links directory itself. The link's target is relative, so it
        // is resolved from that directory.
        return links.mkpath(QStringLiteral("."))
               && QFile::link(links.relativeFilePath(s.radio.devicePath()), byId)
               && holder.start(s.recorderArguments()) && s.waitForRequests(2);
    }

    QString heldBy() const
    {
        return QStringLiteral("Device or resource busy. Another program holds the device: "
                              "spectrumscope-record, process %1;")
            .arg(holder.processId());
    }

    // The holder scans on, undisturbed.
    bool stillScanning()
    {
        // Counting from now means that a whole further pass must reach the radio after the other
        // program's attempt; requests made earlier prove nothing.
        const qint64 requests = s.requests();
        return s.waitForRequests(requests + StepsPerPass)
               && !holder.log().contains(QStringLiteral("went away"));
    }
};

}  // namespace

// A device that one program holds is named busy with its holder to anyone
// else who asks for it, by whatever link, as any user; and nobody else
// drives the radio meanwhile.
class BusyDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void windowNamesTheRecorderThatHoldsTheDevice_data()
    {
        // An empty user leaves the window as root; a value makes the child process drop to that id
        // before it runs the program.
        QTest::addColumn<std::optional<uid_t>>("user");
        QTest::newRow("as root, who passes the exclusive open") << std::optional<uid_t>();
        QTest::newRow("as another user") << std::optional<uid_t>(Nobody);
    }
    void windowNamesTheRecorderThatHoldsTheDevice()
    {
        QFETCH(std::optional<uid_t>, user);
        if (::geteuid() != 0)
            QSKIP("running as root and as another user needs root");
        HeldRadio radio;
        QVERIFY2(radio.start(), qPrintable(radio.holder.log()));
        // The other user may reach the device and its link.
        QVERIFY(::chmod(QFile::encodeName(radio.s.radio.devicePath()).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(radio.s.dir.path()).constData(), 0755) == 0);

        QTemporaryDir dir;
        const QString program = copyBuiltWindow(dir.path());
        QVERIFY(!program.isEmpty());
        // QTemporaryDir opens its directory to the owner alone, but the window's user must enter
        // it to run the copy and read the profile.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        QByteArray profile =
            "[Program]\nPort=1\n[SerialDevices]\nCom1=" + QFile::encodeName(radio.byId) + '\n';
        // Ports 2 to 10 lead to a file that does not exist, so port 1 alone leads to a device.
        for (int port = 2; port <= 10; ++port)
            profile +=
                "Com" + QByteArray::number(port) + '=' + QFile::encodeName(dir.filePath("absent")) + '\n';
        const QString profilePath = dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        QVERIFY(writeFile(profilePath, profile));
        QVERIFY(::chmod(QFile::encodeName(profilePath).constData(), 0666) == 0);

        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(environment);
        window.setWorkingDirectory(dir.path());
        if (user) {
            const uid_t id = *user;
            window.setChildProcessModifier([id] {
                // Runs in the child before the program is loaded. Groups and group id go first,
                // because after setuid() the process may no longer change them. _exit() leaves
                // without running the exit handlers copied from the test.
                if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
                    ::_exit(125);
            });
        }
        window.start(program, {});
        QVERIFY(window.waitForStarted());
        const QString expected =
            QStringLiteral("spectrumscope: port 1 is not offered: %1: %2").arg(radio.byId, radio.heldBy());
        QString errors;
        // The message may arrive in pieces, so the output is gathered. The wait also ends when the
        // window does, which is why the text is looked for once more below.
        const bool said = waitUntil([&] {
            errors += QString::fromLocal8Bit(window.readAllStandardError());
            return errors.contains(expected) || window.state() == QProcess::NotRunning;
        });
        ::kill(pid_t(window.processId()), SIGTERM);
        QVERIFY(window.waitForFinished(ExitMs));
        QVERIFY2(said && errors.contains(expected), qPrintable(errors));
        QVERIFY(radio.stillScanning());
        radio.holder.signal(SIGTERM);
        QVERIFY(radio.holder.waitForExit());
    }

    // Root passes the device's exclusive open: only the lock, which one
    // device has whichever link names it, keeps a second recorder off.
    void secondRecorderThroughAnotherLinkIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("passing the exclusive open needs root");
        HeldRadio radio;
        QVERIFY2(radio.start(), qPrintable(radio.holder.log()));
        Recorder second;
        // The second recorder gets a data directory of its own, so the device is all the two
        // contend for.
        QVERIFY(second.start({QStringLiteral("--device"), radio.byId, QStringLiteral("--data"),
                              radio.s.dir.filePath(QStringLiteral("second"))}));
        QVERIFY2(second.waitForLines(radio.heldBy()), qPrintable(second.log()));
        QVERIFY2(radio.stillScanning(), qPrintable(radio.holder.log()));
        // Asked after the holder's further pass, which gave the second recorder time to reach the
        // radio if nothing held it back.
        QVERIFY(!second.log().contains(QStringLiteral("logged in")));
        second.signal(SIGTERM);
        QVERIFY(second.waitForExit());
        radio.holder.signal(SIGTERM);
        QVERIFY(radio.holder.waitForExit());
    }
};

QTEST_GUILESS_MAIN(BusyDeviceTest)
#include "BusyDeviceTest.moc"
