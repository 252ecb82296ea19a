#include "RadioSimProcess.h"
#include "RecorderRig.h"
#include "ToolsAtHand.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <unistd.h>

namespace {

// scripts/headless-browser.py: chromium on one page, one command a line.
class HeadlessBrowser {
public:
    ~HeadlessBrowser()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
    }

    bool open(const QString &url, const QString &work)
    {
        m_process.start(QStringLiteral("python3"), {QStringLiteral(BROWSER_SCRIPT), QStringLiteral("--url"),
                                                    url, QStringLiteral("--work"), work});
        return answer().value(QStringLiteral("ready")).toBool();
    }
    QJsonValue evaluate(const QString &expression)
    {
        m_process.write("evaluate " + expression.toUtf8() + '\n');
        return answer().value(QStringLiteral("value"));
    }
    QString text(const char *id)
    {
        return evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // Ends the script as its callers do, closing its input or with a signal: its exit code once
    // it has ended, -1 if it never did.
    int end(int signalNumber)
    {
        if (signalNumber == 0)
            m_process.closeWriteChannel();
        else
            ::kill(pid_t(m_process.processId()), signalNumber);
        if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    QJsonObject answer()
    {
        waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                  60000);
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QProcess m_process;
};

// The processes still running whose command line or environment names the directory: every
// process of a browser started with its profile there does, its helpers too.
QStringList processesNaming(const QString &directory)
{
    const QByteArray name = directory.toUtf8();
    QStringList found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        const QByteArray command =
            commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
        const QByteArray variables =
            environment.open(QIODevice::ReadOnly) ? environment.readAll() : QByteArray();
        if (command.contains(name) || variables.contains(name))
            found.append(entry + u' ' + QString::fromUtf8(command.left(80)).replace(QChar(0), QChar(u' ')));
    }
    return found;
}

QString linkTarget(const QString &path)
{
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size() - 1);
    return length > 0 ? QFile::decodeName(QByteArray(target.data(), length)) : QString();
}

// The centre of the strongest run of steps between the default limits, as the page names it.
QString strongestCarrierMhz()
{
    const QList<int> levels = RadioSimProcess::stepLevels(RecorderRig::LevelOptions);
    int best = 32;
    for (int step = 32; step < 160; ++step)
        if (levels[step] > levels[best])
            best = step;
    int end = best;
    while (end + 1 < 160 && levels[end + 1] == levels[best])
        ++end;
    return QString::number(895.8 + 0.2 * ((best + end) / 2), 'f', 1);
}

}  // namespace

// Debian's chromium, headless, on the page of a recorder that scans the simulated radio: what
// the page shows as it loads and as the passes come over its live stream.
class WebBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void pageShowsTheSurveyAndFollowsItLive()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        RecorderRig::Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--listen"), QStringLiteral("0")}));
        QVERIFY2(recorder.waitForWebView(), qPrintable(recorder.log()));
        const quint16 port = recorder.webViewPort();
        const QString origin = QStringLiteral("http://127.0.0.1:%1/").arg(port);

        HeadlessBrowser browser;
        QVERIFY2(browser.open(origin, s.dir.filePath(QStringLiteral("browser"))),
                 qPrintable(browser.errors()));
        const QString strongest = strongestCarrierMhz() + QStringLiteral(" MHz");
        QVERIFY2(waitUntil([&] {
                     return browser.text("passes").toInt() >= 1
                            && browser.text("strongest").startsWith(strongest);
                 }),
                 qPrintable(browser.text("passes") + u' ' + browser.text("strongest") + u' ' + strongest));
        const int passes = browser.text("passes").toInt();
        // A later pass reaches the same page, not a page loaded again.
        browser.evaluate(QStringLiteral("window.loadedOnce = true"));
        QVERIFY(waitUntil([&] { return browser.text("passes").toInt() > passes; }));
        QCOMPARE(browser.evaluate(QStringLiteral("window.loadedOnce === true")).toBool(), true);
        QCOMPARE(browser.text("live"), QStringLiteral("live"));
        QCOMPARE(browser.text("link"), QStringLiteral("Link up"));
        QCOMPARE(browser.text("recording"), QStringLiteral("lastScan.dat"));
        // Everything the page fetched came from the recorder.
        const QJsonArray fetched =
            browser.evaluate(QStringLiteral("performance.getEntriesByType('resource').map(e => e.name)"))
                .toArray();
        QVERIFY(fetched.size() >= 4);
        for (const QJsonValue &name : fetched)
            QVERIFY2(name.toString().startsWith(origin), qPrintable(name.toString()));
        QVERIFY(browser.evaluate(QStringLiteral("document.querySelectorAll('#occupancy tbody tr').length"))
                    .toInt()
                == 8);
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
    }

    // However the browser's script is ended, it ends the browser and waits for every process of
    // it: nothing runs on to write below the work directory its caller removes next, and nothing
    // is left elsewhere (chromium's singleton directory, which a killed browser leaves in /tmp).
    void browserLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("its input ends") << 0 << 0;
        QTest::newRow("terminated") << int(SIGTERM) << 128 + SIGTERM;
        QTest::newRow("hung up") << int(SIGHUP) << 128 + SIGHUP;
    }

    void browserLeavesNothingBehind()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("browser"));
        HeadlessBrowser browser;
        QVERIFY2(browser.open(QStringLiteral("about:blank"), work), qPrintable(browser.errors()));
        QCOMPARE(browser.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
        const QString singletonSocket = linkTarget(work + QStringLiteral("/profile/SingletonSocket"));
        const QString singletonDirectory = QFileInfo(singletonSocket).path();
        QVERIFY2(!singletonSocket.isEmpty() && QFileInfo(singletonDirectory).isDir(),
                 qPrintable(singletonSocket));
        QVERIFY(!processesNaming(work).isEmpty());

        QCOMPARE(browser.end(signalNumber), exitCode);
        QCOMPARE(processesNaming(work), QStringList());
        QVERIFY2(!QFileInfo::exists(singletonDirectory), qPrintable(singletonDirectory));
        QCOMPARE(QDir(work + QStringLiteral("/profile"))
                     .entryList({QStringLiteral("Singleton*")}, QDir::AllEntries | QDir::System),
                 QStringList());
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/tmp")));
        QVERIFY(dir.remove());
    }

    // With a token the page asks for it once, is given a cookie its scripts cannot read, and
    // its live stream carries it.
    void pageAsksForTheTokenAndThenFollowsLive()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        const QString tokenFile = s.dir.filePath(QStringLiteral("token"));
        QVERIFY(RecorderRig::writeFile(tokenFile, "browser-token-0123456789\n"));
        QVERIFY(QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner));
        RecorderRig::Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--listen"), QStringLiteral("0"),
                                             QStringLiteral("--token-file"), tokenFile}));
        QVERIFY2(recorder.waitForWebView(), qPrintable(recorder.log()));

        HeadlessBrowser browser;
        QVERIFY(browser.open(QStringLiteral("http://127.0.0.1:%1/").arg(recorder.webViewPort()),
                             s.dir.filePath(QStringLiteral("browser"))));
        QVERIFY(waitUntil([&] {
            return browser.evaluate(QStringLiteral("!document.getElementById('login').hidden")).toBool();
        }));
        browser.evaluate(QStringLiteral("document.getElementById('token').value = 'not-the-token-0123456789';"
                                        "document.getElementById('login-form').requestSubmit()"));
        QVERIFY(waitUntil([&] { return !browser.text("login-problem").isEmpty(); }));
        browser.evaluate(QStringLiteral("document.getElementById('token').value = 'browser-token-0123456789';"
                                        "document.getElementById('login-form').requestSubmit()"));
        QVERIFY(waitUntil([&] {
            return browser.text("passes").toInt() >= 1 && browser.text("live") == QStringLiteral("live");
        }));
        const int passes = browser.text("passes").toInt();
        QVERIFY(waitUntil([&] { return browser.text("passes").toInt() > passes; }));
        QCOMPARE(browser.evaluate(QStringLiteral("document.cookie")).toString(), QString());
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WebBrowserTest test;
    return execWhereInstalled(test, argc, argv, {QStringLiteral("chromium"), QStringLiteral("python3")},
                              "the chromium and python3 packages");
}

#include "WebBrowserTest.moc"
