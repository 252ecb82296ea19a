/*
 * Runs the built recorder as a child process and judges it from outside: by its exit code, what it
 * writes to standard error, the bytes a simulated radio received and the files left behind. Slots
 * ending in _data fill a table, and Qt Test calls the slot of the same name once for each row.
 * Runs that would go on are awaited through a log line, a radio request or a file, then stopped
 * with SIGTERM; settings refused at once go through run(). The temporary directory or Survey is
 * declared before its Recorder, so that the child is gone before the directory and the radio are.
 */
#include "RecorderRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

using namespace RecorderRig;

// The recorder's command line, its settings and its log.
class RecorderProgramTest : public QObject {
    Q_OBJECT

private slots:
    // The password comes from its file and reaches the radio, and neither
    // the log nor the command line ever shows it.
    void passwordIsSentButNeverShown()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--password"), QStringLiteral("Secret-42")}));
        const QString passwordFile = s.dir.filePath(QStringLiteral("password"));
        // The newline belongs to the file and not to the password: the radio must get PASS
        // Secret-42 followed directly by a carriage return, as checked below.
        QVERIFY(writeFile(passwordFile, "Secret-42\n"));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--password-file"), passwordFile}));
        // A pass has 128 steps, so the 129th request belongs to the second pass: the first has
        // been asked for in full, which leaves something to keep when the recorder stops.
        QVERIFY(s.waitForRequests(StepsPerPass + 1));
        // This has to come while the recorder runs. Once it is gone its /proc entry cannot be
        // opened, contents() gives an empty array, and the check would pass without having looked
        // at anything.
        QVERIFY(
            !contents(QStringLiteral("/proc/%1/cmdline").arg(recorder.processId())).contains("Secret-42"));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QVERIFY(s.radio.receivedBytes().contains("PASS Secret-42\r"));
        QVERIFY(!recorder.log().contains(QStringLiteral("Secret-42")));
        // Only names that are a date and time count here, so lastScan.dat is left out: one stopped
        // scan leaves one dated recording.
        QCOMPARE(s.dated().size(), 1);
    }

    // A radio that answers the login and not a byte more points at the
    // password, in a line of its own and in the scan's end; a scan ended
    // without a pass by replies cut short does not.
    void scansWithoutPassesPointAtThePasswordOnlyAfterSilence_data()
    {
        // The first column goes to the simulated radio, not to the recorder, which gets Secret-42
        // from its password file in both rows.
        QTest::addColumn<QStringList>("radioOptions");
        QTest::addColumn<bool>("pointsAtThePassword");
        QTest::newRow("a radio with another password") << QStringList{"--password", "Other-7"} << true;
        // The password is right here and every single reply is cut short, so no pass completes
        // although the radio keeps answering. It is the counterexample that keeps "0 passes" alone
        // from blaming the password.
        QTest::newRow("every reply cut short")
            << QStringList{"--password", "Secret-42", "--garble-every", "1", "--garble-kind", "truncate"}
            << false;
    }
    void scansWithoutPassesPointAtThePasswordOnlyAfterSilence()
    {
        QFETCH(QStringList, radioOptions);
        QFETCH(bool, pointsAtThePassword);
        Survey s;
        QVERIFY(s.start(radioOptions));
        const QString passwordFile = s.dir.filePath(QStringLiteral("password"));
        QVERIFY(writeFile(passwordFile, "Secret-42\n"));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--password-file"), passwordFile}));
        // Both rows end their scan with this text, so the wait suits either. It also makes sure
        // that the filtered list below has a first line to take.
        QVERIFY2(recorder.waitForLines(QStringLiteral("no reply within 2 s, 0 passes")),
                 qPrintable(recorder.log()));
        // Comparing with the column checks both ways: the hint must be in the scan's end for the
        // wrong password and must be missing for the cut replies.
        QCOMPARE(recorder.logLines()
                     .filter(QStringLiteral("0 passes"))
                     .first()
                     .contains(
                         QStringLiteral("did not take the password answers no reading: see --password-file")),
                 pointsAtThePassword);
        // Exactly one such line is wanted, not at least one, so a hint repeated within the run
        // fails the row as well.
        QCOMPARE(recorder.linesWith(QStringLiteral(
                     "the radio answered the login but not the first reading: check RadioPassword")),
                 pointsAtThePassword ? 1 : 0);
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        // A scan that ends without a pass must leave no dated recording behind, even though the
        // recorder itself ends with exit code 0.
        QVERIFY(s.dated().isEmpty());
        QVERIFY(!recorder.log().contains(QStringLiteral("Secret-42")));
    }

    // A profile's password that would talk to the radio in its own words
    // ends the recorder before a byte goes out, and RJ36 does not stand in.
    void profilePasswordThatTalksToTheRadioIsNeverSent()
    {
        Survey s;
        QVERIFY(s.start());
        const QString profile = s.dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        // Port and device are valid and lead to the running radio, which leaves the password as
        // the one reason to refuse. The hex escape ends at the S of SETUP because S is no hex
        // digit; a letter from A to F there would become part of the escape.
        QVERIFY(
            writeFile(profile, "[Program]\nPort=1\nRadioPassword=RJ36\x1bSETUP\rXYZ\n[SerialDevices]\nCom1="
                                   + QFile::encodeName(s.link) + '\n'));
        Recorder recorder;
        // run() gives -1 when the recorder does not start, does not end in time or crashes, so 2
        // can only be its own exit code.
        QCOMPARE(recorder.run({QStringLiteral("--profile"), profile, QStringLiteral("--data"), s.data}), 2);
        QCOMPARE(recorder.logLines().size(), 1);
        // The line has to name the key at fault, while the next check keeps the start of its value
        // out of the log.
        QVERIFY2(recorder.log().contains(QStringLiteral("RadioPassword")), qPrintable(recorder.log()));
        QVERIFY(!recorder.log().contains(QStringLiteral("RJ36")));
        // The radio is up and listening at the link the profile names, so an empty record means
        // that nothing was sent at all, not even a probe of the port.
        QCOMPARE(s.radio.receivedBytes(), QByteArray());
    }

    // Everything from a profile: the port it names and that port's device,
    // the speed, the password and the frequency limits. The profile is
    // never written.
    void profileGivesEverySetting()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--password"), QStringLiteral("Secret-42")}));
        const QString profile = s.dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        // Each setting leaves a trace that is checked below: Port=2 selects Com2, Speed=3 shows as
        // 57600 in the radio's trace, and FLL=2 brings a request at 899.0, below the 902.2 at
        // which a pass starts in the other tests.
        const QByteArray profileText = "[Program]\nPort=2\nSpeed=3\nRadioPassword=Secret-42\n"
                                       "[SerialDevices]\nCom2="
                                       + QFile::encodeName(s.link)
                                       + "\n[DefaultSettings]\nFLL=2\nForever=1\nLegend=1\n";
        QVERIFY(writeFile(profile, profileText));
        // The mode is set outright because the umask of whoever runs the test could otherwise have
        // taken away the read permission for others that is checked at the end.
        QVERIFY(::chmod(QFile::encodeName(profile).constData(), 0644) == 0);
        // Taken after the last change the test itself makes, so any later time means that the
        // recorder wrote the file.
        const QDateTime written = QFileInfo(profile).lastModified();
        Recorder recorder;
        QVERIFY(recorder.start({QStringLiteral("--profile"), profile, QStringLiteral("--data"), s.data}));
        QVERIFY2(s.radio.waitForReceived("RX 899.0\rRSSI!\r", GenerousWaitMs), qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(s.radio.receivedBytes().contains("PASS Secret-42\r"));
        // The port probe may come at any speed; the login and the scan at the profile's.
        const QStringList scanned =
            s.radio.traceLines().filter(QRegularExpression(QStringLiteral("PASS|RX ")));
        // With an empty list the loop below would check nothing and pass.
        QVERIFY(!scanned.isEmpty());
        for (const QString &line : scanned)
            QVERIFY2(line.startsWith(QStringLiteral("57600 ")), qPrintable(line));
        // Three checks, as each alone can miss something: rewriting the same bytes shows only in
        // the time, and a replacement under stricter permissions shows in the mode.
        QCOMPARE(contents(profile), profileText);
        QCOMPARE(QFileInfo(profile).lastModified(), written);
        QCOMPARE(QFileInfo(profile).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }

    // Each bad argument ends the recorder with exit code 2 and one line
    // that says what is wrong, before anything is made.
    void badArgumentsEndWithOneLine_data()
    {
        // The second column is a part of the expected line, mostly the option or value at fault,
        // so the rest of the wording may change without breaking a row.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "--colour";
        QTest::newRow("speed") << QStringList{"--device", "/dev/ttyUSB0", "--speed", "9600"} << "9600";
        // The groups and the upper limit are refused for what they leave together, so the line
        // describes the outcome instead of naming one option.
        QTest::newRow("nothing to measure")
            << QStringList{"--device", "/dev/ttyUSB0", "--groups", "Hi1,Hi2", "--to", "927.6"}
            << "nothing would be measured";
        QTest::newRow("no device") << QStringList{} << "--device";
        QTest::newRow("missing password file")
            << QStringList{"--device", "/dev/ttyUSB0", "--password-file", "/nonexistent/password"}
            << "/nonexistent/password";
        QTest::newRow("missing profile")
            << QStringList{"--profile", "/nonexistent/ArdenoRevoRe.ini"} << "/nonexistent/ArdenoRevoRe.ini";
    }

    void badArgumentsEndWithOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        Recorder recorder;
        // Every row gets a data directory of its own, even the one without arguments, so that the
        // last check can tell whether the recorder made it before refusing.
        QCOMPARE(recorder.run(arguments + QStringList{QStringLiteral("--data"), data}), 2);
        QCOMPARE(recorder.logLines().size(), 1);
        QVERIFY2(recorder.log().startsWith(QStringLiteral("spectrumscope-record: ")),
                 qPrintable(recorder.log()));
        QVERIFY2(recorder.log().contains(said), qPrintable(recorder.log()));
        QVERIFY(!QFileInfo::exists(data));
    }

    // A file given that is none of what it should be is said in the
    // recorder's own words, naming what it is instead.
    void givenFileThatIsNoneIsSaidSo_data()
    {
        // The kind selects what the test puts at the given path. A %1 in the last column becomes
        // the path of the link's target; rows without a link have none.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("--data a dangling link") << "--data"
                                                << "dangling link"
                                                << "is a symbolic link to %1, which does not exist";
        QTest::newRow("--data a link to a file") << "--data"
                                                 << "link to a file"
                                                 << "is a symbolic link to %1, which is no directory";
        QTest::newRow("--data a file") << "--data"
                                       << "file"
                                       << "is no directory";
        QTest::newRow("--profile over 16 MiB") << "--profile"
                                               << "large file"
                                               << "is larger than 16 MiB, which no profile is";
    }

    void givenFileThatIsNoneIsSaidSo()
    {
        QFETCH(QString, option);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString given = dir.filePath(QStringLiteral("given"));
        const QString target = dir.filePath(QStringLiteral("target"));
        // The target is never made, so the link leads nowhere.
        if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(target, given));
        } else if (kind == QLatin1String("link to a file")) {
            QVERIFY(writeFile(target, "x"));
            QVERIFY(QFile::link(target, given));
        } else {
            QVERIFY(writeFile(given, "[Program]\n"));
            // One byte over the limit, 16777217 bytes, is the smallest size that is larger than 16
            // MiB. The file still begins like a profile, so its size is what sets it apart.
            if (kind == QLatin1String("large file"))
                QVERIFY(QFile::resize(given, 16 * 1024 * 1024 + 1));
        }
        // In the --data rows the odd file takes the place of the data directory; in the --profile
        // row the data directory is an ordinary path that does not exist yet.
        const QString data = option == QLatin1String("--data") ? given : dir.filePath(QStringLiteral("data"));
        QStringList arguments{QStringLiteral("--device"), QStringLiteral("/dev/ttyUSB0"),
                              QStringLiteral("--data"), data};
        if (option == QLatin1String("--profile"))
            arguments << option << given;
        Recorder recorder;
        QCOMPARE(recorder.run(arguments), 2);
        // The whole log is compared, so a second line or a system error text added to this one
        // fails. For rows without %1, arg() returns the text unchanged and Qt merely prints a
        // warning.
        QCOMPARE(recorder.logLines(),
                 QStringList{
                     QStringLiteral("spectrumscope-record: %1 %2 %3").arg(option, given, said.arg(target))});
        // A dangling link must not be followed to make a directory at its target, and a file at
        // the target must still be a file.
        QVERIFY(!QFileInfo::exists(target) || QFileInfo(target).isFile());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
    }

    // A device that is not there is said with where it was named: the
    // profile's SerialDevices section for a port number, --device for a
    // path.
    void missingDeviceIsSaidWhereItWasNamed_data()
    {
        // Both rows lead to the same absent path, once directly and once through Com3 of the
        // profile. Only the advice differs, so each row also names the words that belong to the
        // other.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("notSaid");
        QTest::newRow("a path") << "absent"
                                << "or --device names another device."
                                << "SerialDevices";
        QTest::newRow("a port of the profile") << "3"
                                               << "(section SerialDevices)."
                                               << "--device";
    }

    void missingDeviceIsSaidWhereItWasNamed()
    {
        QFETCH(QString, device);
        QFETCH(QString, elsewhere);
        QFETCH(QString, notSaid);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        QVERIFY(
            writeFile(profile, "[SerialDevices]\nCom3=" + QFile::encodeName(dir.filePath("absent")) + "\n"));
        Recorder recorder;
        // The port number is passed as it stands, while the other value is turned into a path
        // inside the temporary directory.
        QVERIFY(recorder.start({QStringLiteral("--profile"), profile, QStringLiteral("--device"),
                                device == QLatin1String("3") ? device : dir.filePath(device),
                                QStringLiteral("--data"), dir.filePath(QStringLiteral("data"))}));
        // A missing device does not end the recorder, which is why this test waits for the line
        // and sends a signal instead of using run().
        QVERIFY(recorder.waitForLines(QStringLiteral("error:")));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        const QString error = recorder.logLines().filter(QStringLiteral("error:")).first();
        QVERIFY2(error.contains(dir.filePath(QStringLiteral("absent")) + QStringLiteral(": No such file")),
                 qPrintable(error));
        QVERIFY2(error.contains(elsewhere), qPrintable(error));
        QVERIFY2(!error.contains(notSaid), qPrintable(error));
    }

    // Without --data the window's own directory below the data home; with
    // none to be had the recorder refuses.
    void dataDirectoryIsTheWindowsOrNone()
    {
        QTemporaryDir home;
        Recorder recorder;
        // Setting an environment replaces the whole of it, so this starts from the one the rig
        // prepared, in which the display variables are already removed.
        QProcessEnvironment environment = recorder.processEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        recorder.setEnvironment(environment);
        QVERIFY(recorder.start({QStringLiteral("--device"), home.filePath(QStringLiteral("absent"))}));
        const QString data = home.filePath(QStringLiteral("share/SpectrumScope/Data"));
        // The device is absent, so the lock file shows that the directory is chosen and made
        // without any radio.
        QVERIFY(waitUntil([&] { return QFileInfo::exists(QDir(data).filePath(QStringLiteral(".lock"))); }));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        Recorder homeless;
        // Both ways to a data home are closed: XDG_DATA_HOME is unset and HOME names a directory
        // that does not exist.
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("gone")));
        homeless.setEnvironment(environment);
        QCOMPARE(homeless.run({QStringLiteral("--device"), QStringLiteral("/dev/ttyUSB0")}), 2);
        QCOMPARE(homeless.logLines().size(), 1);
        QVERIFY2(homeless.log().contains(QStringLiteral("--data")), qPrintable(homeless.log()));
    }

    // --quiet: only errors, such as a device that is not there (said once,
    // however often it is tried).
    void quietLogsOnlyErrors()
    {
        QTemporaryDir dir;
        Recorder recorder;
        QVERIFY(recorder.start({QStringLiteral("--device"), dir.filePath(QStringLiteral("absent")),
                                QStringLiteral("--data"), dir.path(), QStringLiteral("--quiet")}));
        QVERIFY(recorder.waitForLines(QStringLiteral("error:")));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        // One line in total means that the messages of an ordinary start and stop were held back
        // too, not just repeats of the error.
        QCOMPARE(recorder.logLines().size(), 1);
        QVERIFY2(recorder.log().contains(QStringLiteral("absent")), qPrintable(recorder.log()));
    }

    // Both answers go to standard output with exit code 0, where a refused argument is reported on
    // standard error with 2. Only the start of the version line is compared, so a new version
    // number does not break the test.
    void helpAndVersion()
    {
        Recorder help;
        QCOMPARE(help.run({QStringLiteral("--help")}), 0);
        QVERIFY(help.output().contains(QStringLiteral("--password-file")));
        QVERIFY(help.output().contains(QStringLiteral("never checks")));
        QVERIFY(help.log().isEmpty());
        Recorder version;
        QCOMPARE(version.run({QStringLiteral("--version")}), 0);
        QVERIFY(version.output().startsWith(QStringLiteral("spectrumscope-record ")));
    }
};

// The main function made here has an event loop but needs no display. The include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RecorderProgramTest)
#include "RecorderProgramTest.moc"
