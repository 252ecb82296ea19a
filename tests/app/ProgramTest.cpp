#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// The built program, copied with its libraries into an empty directory and
// run there as a user would run it.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void terminationSignalShutsDownInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void terminationSignalShutsDownInOrder()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QFileInfo built(QStringLiteral(SPECTRUMSCOPE_PATH));
        const QString program = dir.filePath(built.fileName());
        QVERIFY(QFile::copy(built.filePath(), program));
        for (const QFileInfo &library : QDir(built.path()).entryInfoList({QStringLiteral("lib*.so*")}))
            QVERIFY(QFile::copy(library.filePath(), dir.filePath(library.fileName())));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, {});
        QVERIFY(process.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("Data"))).isDir(), 20000);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))));
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        const Profile profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
        const QList<std::pair<const char *, const char *>> defaults{
            {"LUL", "-40"},   {"LLL", "-120"},       {"FUL", "1"},     {"FLL", "3"},
            {"Mode", "0"},    {"Peak", "1"},         {"Average", "1"}, {"Spectrum", "1"},
            {"Channel", "0"}, {"AutoSaveScan", "0"}, {"Legend", "0"},
        };
        for (const auto &[key, value] : defaults)
            QCOMPARE(profile.readProfileValue(QStringLiteral("DefaultSettings"), QLatin1String(key)),
                     QLatin1String(value));
        QCOMPARE(profile.readProfileValue(QStringLiteral("Program"), QStringLiteral("Port")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
