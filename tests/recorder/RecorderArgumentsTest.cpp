/*
 * Checks how the recorder's command line is read: which field each option fills, what is said when
 * one is refused, and how device paths and password files are treated. The larger tests are
 * tables, where a slot ending in _data lists rows that Qt Test feeds one at a time to the slot of
 * the same name. parseRecorderArguments either fills its arguments member or leaves it empty and
 * sets an error, so a test checks that member before reading through it. The password file tests
 * make their files in temporary directories.
 */
#include "RecorderArguments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using Groups = std::array<bool, 12>;

namespace {

// "Lo 1", "Lo 2", "Grp 1" ... "Grp 8", "Hi 1", "Hi 2" by their places.
Groups groupsAt(std::initializer_list<int> places)
{
    // All twelve start out false. Places must lie in 0 to 11, as they are used as indexes
    // unchecked: {0, 2, 11} turns on Lo 1, Grp 1 and Hi 2.
    Groups groups{};
    for (const int place : places)
        groups[size_t(place)] = true;
    return groups;
}

// Runs of spaces yield no empty words, so a row can hold neither a value with a space in it nor an
// empty word. An empty value is written with '=', as in "--site-notes=".
QStringList words(const QString &line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

// Keeps the order and the repeats of the values as they were given: K 3, M 5, then K 2 gives "K3
// M5 K2". No values at all give an invalid QVariant, like any other option left out.
QVariant ruleText(const RuleValues &values)
{
    QStringList keys;
    for (const auto &[key, value] : values)
        keys << QLatin1Char(ruleKeyLetter(key)) + QString::number(value);
    return keys.isEmpty() ? QVariant() : QVariant(keys.join(u' '));
}

}  // namespace

// Lets a test column hold Groups. The alias is needed here: the comma in std::array<bool, 12>
// would split the macro's one argument in two. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Groups)

class RecorderArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    // The field column names a key of the table in soundArgumentsAreTaken(). A misspelt key finds
    // an invalid QVariant there and fails the row, since each row expects a valid one.
    void soundArgumentsAreTaken_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("device path") << words("--device /dev/serial/by-id/usb-x-if00") << "devicePath"
                                     << QVariant(QStringLiteral("/dev/serial/by-id/usb-x-if00"));
        // A name without a slash is taken to lie in /dev.
        QTest::newRow("bare device name below /dev")
            << words("--device ttyACM0") << "devicePath" << QVariant(QStringLiteral("/dev/ttyACM0"));
        // A bare number is one of the numbered ports and fills port, not devicePath.
        QTest::newRow("port number") << words("--device 3") << "port" << QVariant(3);
        QTest::newRow("value after =") << words("--device=10") << "port" << QVariant(10);
        // A later --device replaces an earlier one, even where one is a port number and the other
        // a path.
        QTest::newRow("the last of two") << words("--device 2 --device /dev/ttyS0") << "devicePath"
                                         << QVariant(QStringLiteral("/dev/ttyS0"));
        // The field holds the place of the speed among those offered, counted from 1: 19200 is 1
        // and 38400 is 2.
        QTest::newRow("speed") << words("--speed 38400") << "speed" << QVariant(2);
        QTest::newRow("slowest speed") << words("--speed 19200") << "speed" << QVariant(1);
        // Limits too are kept as places from 1: 895.8, 899.0 and 902.2 are 1, 2 and 3. The number
        // counts, not its spelling, so 899 means 899.0.
        QTest::newRow("lower limit in whole MHz") << words("--from 899") << "from" << QVariant(2);
        QTest::newRow("lowest limit") << words("--from 895.8") << "from" << QVariant(1);
        // The upper limits are 927.6, 930.8 and 934.0, so 930.80 is the second.
        QTest::newRow("upper limit") << words("--to 930.80") << "to" << QVariant(2);
        QTest::newRow("highest limit") << words("--to 934.0") << "to" << QVariant(3);
        QTest::newRow("attenuation") << words("--attenuation 100") << "attenuation" << QVariant(100);
        // Durations are kept in seconds: 90 * 60 = 5400.
        QTest::newRow("minutes") << words("--duration 90m") << "duration" << QVariant(qint64(5400));
        // 2 * 86400 = 172800.
        QTest::newRow("days") << words("--duration 2d") << "duration" << QVariant(qint64(172800));
        // Units may be strung together and are added up: 3600 + 1800 = 5400, the same as 90m.
        QTest::newRow("hours and minutes")
            << words("--duration 1h30m") << "duration" << QVariant(qint64(5400));
        QTest::newRow("passes") << words("--passes 170000") << "passes" << QVariant(qint64(170000));
        QTest::newRow("quiet") << words("--quiet") << "quiet" << QVariant(true);
        // A port without an address listens on the loopback addresses of IPv4 and IPv6 alone, out
        // of reach of other machines.
        QTest::newRow("listen on a bare port")
            << words("--listen 8080") << "listen" << QVariant("127.0.0.1 ::1 8080");
        // The brackets keep the colons of an IPv6 address apart from the one before the port.
        QTest::newRow("listen everywhere") << words("--listen=[::]:9100") << "listen" << QVariant(":: 9100");
        QTest::newRow("site name") << words("--site-name Mast-7") << "siteName" << QVariant("Mast-7");
        QTest::newRow("site's antenna") << words("--site-antenna=Yagi") << "siteAntenna" << QVariant("Yagi");
        QTest::newRow("site's radio") << words("--site-radio SS4471") << "siteRadio" << QVariant("SS4471");
        // An option given with nothing after '=' counts as given: the field holds an empty string,
        // which differs from the invalid QVariant of an option left out.
        QTest::newRow("site's notes emptied") << words("--site-notes=") << "siteNotes" << QVariant("");
        // A value may begin with a dash and is still read as the value, not as the next option.
        QTest::newRow("latitude south")
            << words("--site-latitude -33.86785") << "siteLatitude" << QVariant(-33.86785);
        QTest::newRow("longitude") << words("--site-longitude=151.2") << "siteLongitude" << QVariant(151.2);
        QTest::newRow("token file") << words("--token-file /etc/token") << "tokenFile"
                                    << QVariant("/etc/token");
        QTest::newRow("mask") << words("--mask north.mask") << "mask" << QVariant("north.mask");
        // The parser keeps both values for K in the order typed and settles nothing between them.
        QTest::newRow("the rule's keys in order")
            << words("--mask-k 3 --mask-m=5 --mask-c 10 --mask-h 1.5 --mask-k 2") << "rule"
            << QVariant("K3 M5 C10 H1.5 K2");
        // From --on-alarm on, each word belongs to the hook, even --to and --quiet, which the
        // recorder knows as its own options. The bars show where one word ends and the next
        // begins.
        QTest::newRow("the hook takes the rest")
            << words("--mask m --on-alarm /usr/local/bin/mail-it --to survey@example.org --quiet") << "hook"
            << QVariant("/usr/local/bin/mail-it|--to|survey@example.org|--quiet");
        QTest::newRow("the hook after =") << words("--on-alarm=notify") << "hook" << QVariant("notify");
        // Here --quiet goes to the hook, so the recorder's own switch stays off.
        QTest::newRow("what follows the hook is not the recorder's")
            << words("--on-alarm notify --quiet") << "quiet" << QVariant(false);
    }

    void soundArgumentsAreTaken()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const ParsedRecorderArguments parsed = parseRecorderArguments(arguments);
        QVERIFY2(parsed.arguments, qPrintable(parsed.error));
        const RecorderArguments &a = *parsed.arguments;
        // Brings fields of differing types into one form, so that a row can pick its own by name.
        // An option not given becomes an invalid QVariant, which no empty string, 0 or false
        // equals.
        const QHash<QString, QVariant> values{
            {"devicePath", a.devicePath ? QVariant(*a.devicePath) : QVariant()},
            {"port", a.port ? QVariant(*a.port) : QVariant()},
            {"speed", a.speedChoice ? QVariant(*a.speedChoice) : QVariant()},
            {"from", a.lowerFrequencyChoice ? QVariant(*a.lowerFrequencyChoice) : QVariant()},
            {"to", a.upperFrequencyChoice ? QVariant(*a.upperFrequencyChoice) : QVariant()},
            {"attenuation", a.attenuation ? QVariant(*a.attenuation) : QVariant()},
            {"duration", a.durationSeconds ? QVariant(*a.durationSeconds) : QVariant()},
            {"passes", a.passes ? QVariant(*a.passes) : QVariant()},
            {"quiet", QVariant(a.quiet)},
            {"listen", a.listen
                           ? QVariant(a.listen->addresses.join(u' ') + u' ' + QString::number(a.listen->port))
                           : QVariant()},
            {"tokenFile", a.tokenFile ? QVariant(*a.tokenFile) : QVariant()},
            {"siteName", a.site.name ? QVariant(*a.site.name) : QVariant()},
            {"siteAntenna", a.site.antenna ? QVariant(*a.site.antenna) : QVariant()},
            {"siteRadio", a.site.radio ? QVariant(*a.site.radio) : QVariant()},
            {"siteNotes", a.site.notes ? QVariant(*a.site.notes) : QVariant()},
            {"siteLatitude", a.site.latitude ? QVariant(*a.site.latitude) : QVariant()},
            {"siteLongitude", a.site.longitude ? QVariant(*a.site.longitude) : QVariant()},
            {"mask", a.maskPath ? QVariant(*a.maskPath) : QVariant()},
            {"rule", ruleText(a.ruleValues)},
            {"hook", a.alarmHook ? QVariant(a.alarmHook->join(u'|')) : QVariant()},
        };
        QCOMPARE(values.value(field), expected);
    }

    void groupsGoByTheirCaptions_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<Groups>("expected");
        // Lo1, Grp1 and Hi2 are places 0, 2 and 11; the groups not listed must come out false.
        QTest::newRow("as written") << "Lo1,Grp1,Hi2" << groupsAt({0, 2, 11});
        // Spaces inside and around a name and its case make no difference: "lo 2" is place 1, "GRP
        // 8 " is 9 and "hi1" is 10.
        QTest::newRow("with the captions' spaces, any case") << "lo 2, GRP 8 ,hi1" << groupsAt({1, 9, 10});
        QTest::newRow("every one") << "Lo1,Lo2,Grp1,Grp2,Grp3,Grp4,Grp5,Grp6,Grp7,Grp8,Hi1,Hi2"
                                   << groupsAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    }

    void groupsGoByTheirCaptions()
    {
        QFETCH(QString, list);
        QFETCH(Groups, expected);
        // The list is passed as one word and not through words(), which would break it at its
        // spaces.
        const ParsedRecorderArguments parsed = parseRecorderArguments({QStringLiteral("--groups"), list});
        // The && keeps groups from being read when there are no arguments to read it from.
        QVERIFY2(parsed.arguments && parsed.arguments->groups, qPrintable(parsed.error));
        QCOMPARE(*parsed.arguments->groups, expected);
    }

    // The text in said is a piece of the message, chosen to show that it names the culprit or the
    // values allowed.
    void badArgumentsSayWhy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");

        QTest::newRow("unknown option") << words("--port 1") << "--port";
        QTest::newRow("no dashes") << words("/dev/ttyUSB0") << "/dev/ttyUSB0";
        QTest::newRow("short option") << words("-q") << "-q";
        QTest::newRow("value missing") << words("--data") << "--data needs";
        // A switch takes no value, not even one that would agree with it.
        QTest::newRow("value given to a switch") << words("--quiet=yes") << "--quiet";
        // The ports run from 1 to 10; this row and the next lie just outside either end.
        QTest::newRow("port 0") << words("--device 0") << "1 to 10";
        QTest::newRow("port 11") << words("--device 11") << "1 to 10";
        QTest::newRow("a speed the radio has not") << words("--speed 9600") << "19200, 38400";
        QTest::newRow("a lower limit between") << words("--from 900") << "895.8, 899.0 or 902.2";
        // 927.6 is a sound limit, but only for --to; each option has its own list.
        QTest::newRow("an upper limit as lower") << words("--from 927.6") << "895.8, 899.0 or 902.2";
        QTest::newRow("an upper limit beyond") << words("--to 935") << "927.6, 930.8 or 934.0";
        // Equal to 927.6 as a number, yet refused: the power notation is not accepted.
        QTest::newRow("a limit written as power") << words("--to 9.276e2") << "927.6, 930.8 or 934.0";
        QTest::newRow("no such group") << words("--groups Grp1,Grp9") << "\"Grp9\"";
        // Nothing between two commas is an error and is not skipped; the message lists the names
        // there are.
        QTest::newRow("an empty group") << words("--groups Grp1,,Grp2") << "Lo1, Lo2";
        QTest::newRow("attenuation past 100") << words("--attenuation 101") << "0 to 100";
        // The -5 is read as the value of --attenuation and refused for its range, not taken for an
        // option.
        QTest::newRow("negative attenuation") << words("--attenuation -5") << "0 to 100";
        QTest::newRow("attenuation with a fraction") << words("--attenuation 2.5") << "whole number";
        QTest::newRow("duration without a unit") << words("--duration 90") << "a unit";
        // Has its unit, but a length of zero is refused with the same message as a missing one.
        QTest::newRow("duration of nothing") << words("--duration 0m") << "a unit";
        QTest::newRow("duration with another unit") << words("--duration 2w") << "a unit";
        // 99999 days are some 273 years, well past the limit of ten.
        QTest::newRow("duration of centuries") << words("--duration 99999d") << "ten years";
        QTest::newRow("no passes") << words("--passes 0") << "1 or more";
        QTest::newRow("passes as words") << words("--passes many") << "1 or more";
        // Port numbers end at 65535.
        QTest::newRow("listen on no port") << words("--listen 70000") << "the port is a number";
        // Only IP addresses are accepted, so a name is refused and not looked up.
        QTest::newRow("listen on a host name") << words("--listen survey.example:80") << "no IP address";
        QTest::newRow("token file of no name") << words("--token-file=") << "--token-file needs a file";
        QTest::newRow("latitude past the pole") << words("--site-latitude 90.5") << "from -90 to 90";
        QTest::newRow("longitude in words") << words("--site-longitude east") << "from -180 to 180";
        QTest::newRow("mask of no name") << words("--mask=") << "--mask needs a file";
        // The message quotes the option with its value as typed, then gives the rule.
        QTest::newRow("K of nothing") << words("--mask-k 0") << "--mask-k \"0\": K must be a whole number";
        QTest::newRow("a negative C") << words("--mask-c -1") << "C must be a whole number from 1 to 1000000";
        QTest::newRow("H in words") << words("--mask-h loud") << "H must be from 0 to 200 dB";
        QTest::newRow("a hook of no program") << words("--on-alarm") << "--on-alarm needs a program";
        // An empty program name is refused just like a missing one.
        QTest::newRow("a hook of an empty name") << words("--on-alarm=") << "--on-alarm needs a program";
    }

    void badArgumentsSayWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const ParsedRecorderArguments parsed = parseRecorderArguments(arguments);
        QVERIFY(!parsed.arguments);
        QVERIFY2(parsed.error.contains(said), qPrintable(parsed.error));
        // The message must fit on one line of the log.
        QVERIFY(!parsed.error.contains(u'\n'));
    }

    // Whatever was typed after it, the password is not repeated.
    void passwordOnTheCommandLineIsRefusedWithoutShowingIt()
    {
        // In the second form the password is part of the option's own word, so a message that
        // quoted the unknown word as typed would give it away. The third puts a sound option
        // before it.
        for (const QStringList &arguments : {words("--password Secret-42"), words("--password=Secret-42"),
                                             words("--device 1 --password Secret-42")}) {
            const ParsedRecorderArguments parsed = parseRecorderArguments(arguments);
            QVERIFY(!parsed.arguments);
            // The message must point to the way a password can be given.
            QVERIFY2(parsed.error.contains(QStringLiteral("--password-file")), qPrintable(parsed.error));
            QVERIFY(!parsed.error.contains(QStringLiteral("Secret-42")));
        }
    }

    void helpAndVersionAreRequests()
    {
        // Help is found behind other options too, not just as the first word.
        QCOMPARE(parseRecorderArguments(words("--device 1 --help")).request,
                 ParsedRecorderArguments::Request::Help);
        QCOMPARE(parseRecorderArguments(words("--version")).request,
                 ParsedRecorderArguments::Request::Version);
        // No options at all is a sound command line: the parser asks for a recording and fills
        // arguments, with no complaint that a device is missing.
        QCOMPARE(parseRecorderArguments({}).request, ParsedRecorderArguments::Request::Record);
        QVERIFY(parseRecorderArguments({}).arguments);
    }

    void helpNamesEveryOption()
    {
        const QString help = recorderHelp();
        // Besides options the list holds two signals and a phrase the help must contain. Each
        // entry doubles as the failure message, so a failing run shows which text was not found.
        for (const char *option :
             {"--device",        "--speed",          "--password-file", "--from",       "--to",
              "--groups",        "--attenuation",    "--data",          "--profile",    "--duration",
              "--passes",        "--quiet",          "--help",          "--version",    "--listen",
              "--token-file",    "--site-name",      "--site-antenna",  "--site-radio", "--site-notes",
              "--site-latitude", "--site-longitude", "--mask",          "--mask-k",     "--on-alarm",
              "SIGTERM",         "SIGHUP",           "never checks"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    void devicesAndDirectoriesAreMadeAbsolute()
    {
        // A relative path is taken from the directory given as the second argument.
        QCOMPARE(devicePathOf(QStringLiteral("links/radio"), QStringLiteral("/home/survey")),
                 QStringLiteral("/home/survey/links/radio"));
        // An absolute path ignores that directory, and its "./" is cleaned away.
        QCOMPARE(devicePathOf(QStringLiteral("/dev/./ttyUSB0"), QStringLiteral("/tmp")),
                 QStringLiteral("/dev/ttyUSB0"));
        const ParsedRecorderArguments parsed =
            parseRecorderArguments(words("--data recordings --profile a.ini"));
        QVERIFY(parsed.arguments);
        // Relative paths on the command line are resolved against the directory the process runs
        // in, so they keep their meaning if it changes later.
        QCOMPARE(*parsed.arguments->dataDirectory,
                 QDir::current().absoluteFilePath(QStringLiteral("recordings")));
        QCOMPARE(*parsed.arguments->profilePath, QDir::current().absoluteFilePath(QStringLiteral("a.ini")));
    }

    void passwordIsTheFilesFirstLine_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("line ending") << QByteArray("Secret-42\n") << QByteArray("Secret-42");
        // CR and LF both go, the space within the password stays, and later lines are ignored.
        QTest::newRow("DOS line ending, more lines")
            << QByteArray("Secret 42\r\nnotes\n") << QByteArray("Secret 42");
        QTest::newRow("no line ending") << QByteArray("RJ36") << QByteArray("RJ36");
        // The password is kept as raw bytes. These two are not valid UTF-8, so reading the file as
        // UTF-8 text would change them.
        QTest::newRow("bytes beyond ASCII") << QByteArray("Gr\xfc\xdf") << QByteArray("Gr\xfc\xdf");
        // The limit counts the password without its line ending: this file has 4098 bytes and is
        // still accepted.
        QTest::newRow("4096 bytes, the longest") << QByteArray(4096, 'p') + "\r\n" << QByteArray(4096, 'p');
    }

    void passwordIsTheFilesFirstLine()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, password);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("password")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        // Writes the buffered bytes out before the file is read by name.
        file.close();
        QString error;
        // Comparing with a filled optional makes a refusal fail here too, not only a wrong
        // password.
        QCOMPARE(readPasswordFile(file.fileName(), &error), std::optional(password));
    }

    // The kind column says what the test puts at the path; "missing" matches none of its branches,
    // so nothing is made there.
    void passwordFileWithoutAPasswordIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "missing"
                                 << "No such file";
        QTest::newRow("empty") << "empty"
                               << "empty";
        // A password on the second line does not help: only the first one counts.
        QTest::newRow("empty first line") << "blank first line"
                                          << "empty";
        QTest::newRow("a control character") << "tab"
                                             << "control character";
        // One byte past the limit: the 6 letters of "Secret" and 4091 digits make 4097.
        QTest::newRow("a first line of 4097 bytes") << "long"
                                                    << "longer than 4096 bytes";
        // 6 + 4994 = 5000 bytes with no line ending, so the limit must hold even where no end of
        // the line is found.
        QTest::newRow("a first line of 5000 bytes without a line ending") << "longer"
                                                                          << "longer than 4096 bytes";
        QTest::newRow("a directory") << "directory"
                                     << "not a plain file";
        // Opening a FIFO to read normally blocks until something opens it to write, and here
        // nothing does; a reader that waited would hang the test.
        QTest::newRow("a FIFO, which must not hold the recorder up") << "fifo"
                                                                     << "not a plain file";
    }

    void passwordFileWithoutAPasswordIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("password"));
        // Each content with text in it holds the word "Secret", so a message that quoted the file
        // would be caught by the last check.
        const QHash<QString, QByteArray> contents{{"empty", ""},
                                                  {"blank first line", "\nSecret-42\n"},
                                                  {"tab", "Secret\t42\n"},
                                                  {"long", "Secret" + QByteArray(4091, '2') + "\n"},
                                                  {"longer", "Secret" + QByteArray(4994, '2')}};
        if (contents.contains(kind)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents.value(kind));
        } else if (kind == QStringLiteral("directory")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        QString error;
        QVERIFY(!readPasswordFile(path, &error));
        QVERIFY2(error.contains(said), qPrintable(error));
        // The error may say what is wrong with the file but must not show what is in it.
        QVERIFY(!error.contains(QStringLiteral("Secret")));
    }
};

QTEST_GUILESS_MAIN(RecorderArgumentsTest)
#include "RecorderArgumentsTest.moc"
