#include "RawHttpClient.h"
#include "Recorder.h"
#include "RecorderLog.h"
#include "RecorderRig.h"
#include "SurveyAdapter.h"
#include "server/WebServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

const QByteArray Token = "survey-token-0123456789";
constexpr double ServerTimeScale = 0.05;
constexpr int Crowd = 1000;

QByteArray requestFor(quint16 port, QByteArrayView target, const QList<QByteArray> &headers = {})
{
    QByteArray request =
        "GET " + target.toByteArray() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const QByteArray &header : headers)
        request += header + "\r\n";
    return request + "\r\n";
}

const QList<QByteArray> Bearer{"Authorization: Bearer " + Token};

// What a page would get: the pass ids of a stream read as they come, until told to stop.
QList<qint64> readStream(quint16 port, const std::atomic<bool> &stop)
{
    RawHttpClient client(port);
    client.send(requestFor(port, "/api/stream", Bearer));
    while (!stop.load() && !client.closed())
        client.readUntil([&](const QByteArray &) { return stop.load(); }, 50);
    QList<qint64> ids;
    for (const QByteArray &line : client.received().split('\n'))
        if (line.startsWith("id: "))
            ids.append(line.sliced(4).toLongLong());
    return ids;
}

// Every hostile client of the list, one after the other; what went otherwise than it should.
QStringList visitWithHostileClients(quint16 port)
{
    QStringList problems;
    const auto expectAnswer = [&](const QByteArray &request, int status, const char *what) {
        RawHttpClient client(port);
        client.send(request);
        if (!client.readUntilClosed())
            problems << QStringLiteral("%1: never closed").arg(QLatin1String(what));
        const HttpAnswer answer = parseAnswer(client.received());
        if (answer.status != status || client.received().contains("lastScan"))
            problems << QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                     QString::fromLatin1(client.received().left(80)));
    };
    RawHttpClient stalled(port, false, 4096);
    stalled.send(requestFor(port, "/api/stream", Bearer));

    expectAnswer("GARBAGE\r\n\r\n", 0, "malformed line");
    expectAnswer("GET /\r\n\r\n", 400, "request line without a version");
    expectAnswer(requestFor(port, "/api/state").replace("GET", "BREW"), 405, "unknown method");
    expectAnswer(requestFor(port, "/../../etc/passwd", Bearer), 400, "dot dot");
    expectAnswer(requestFor(port, "/api/state"), 401, "no token");
    expectAnswer(requestFor(port, "/metrics", {"Authorization: Bearer survey-token-0123456788"}), 401,
                 "wrong token");
    expectAnswer(requestFor(port, "/", {"X-Filler: " + QByteArray(1 << 20, 'x')}), 431,
                 "a megabyte of headers");

    RawHttpClient trickling(port);
    const QByteArray request = requestFor(port, "/api/state", Bearer);
    qsizetype sent = 0;
    // One byte each second, scaled as the server's time-outs are.
    while (sent < request.size() && trickling.send(request.sliced(sent, 1)) && !trickling.closedWithin(50))
        ++sent;
    if (!trickling.closed() || sent == request.size())
        problems << QStringLiteral("a request sent a byte a second was not cut off");

    std::vector<std::unique_ptr<RawHttpClient>> crowd;
    for (int i = 0; i < Crowd; ++i)
        crowd.push_back(std::make_unique<RawHttpClient>(port));
    const auto refused = [&] {
        int count = 0;
        for (const auto &client : crowd)
            count += client->closedWithin(0) ? 1 : 0;
        return count;
    };
    const QDeadlineTimer deadline(GenerousWaitMs);
    while (refused() < Crowd - WebServer::MostConnections && !deadline.hasExpired())
        crowd.front()->closedWithin(10);
    if (refused() < Crowd - WebServer::MostConnections)
        problems << QStringLiteral("of a thousand connections only %1 were refused").arg(refused());
    return problems;
}

}  // namespace

// The recorder with its web view against the simulated radio: what it serves, what systemd
// hears of it, and a scan that hostile clients never disturb.
class RecorderWebTest : public QObject {
    Q_OBJECT

private slots:
    // Every hostile client of the list comes while the recorder scans; the scan goes on, a
    // page reading the stream gets every pass, and the recording is what the radio served.
    void hostileClientsLeaveTheScanAlone()
    {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        ::setrlimit(RLIMIT_NOFILE, &files);

        RecorderRig::Survey s;
        QVERIFY(s.start());
        QVERIFY(QDir().mkdir(s.data));
        QFile logFile(s.dir.filePath(QStringLiteral("log")));
        QVERIFY(logFile.open(QIODevice::WriteOnly));
        RecorderArguments arguments;
        arguments.devicePath = s.link;
        std::optional<RecorderLog> log(std::in_place, logFile.handle(), RecorderLog::Style::Plain, false);
        Recorder recorder(arguments, std::nullopt, s.data, *log);
        SurveyAdapter survey(recorder, *log);
        WebServer web;
        QString error;
        QVERIFY2(web.start({ListenAddress{{QStringLiteral("0.0.0.0")}, 0}, Token, ServerTimeScale}, &error),
                 qPrintable(error));
        connect(&survey, &SurveyAdapter::statusChanged, this,
                [&web](const SurveyStatus &status) { web.publishStatus(status); });
        connect(&survey, &SurveyAdapter::passRecorded, this,
                [&web](const SurveyPass &pass) { web.publishPass(pass); });
        const quint16 port = quint16(web.endpoints().constFirst().section(u':', -1).toUInt());
        QCOMPARE(recorder.start(), std::nullopt);
        QVERIFY(waitUntil([&] { return recorder.passesCompleted() >= 1; }));

        std::atomic<bool> stop{false};
        std::future<QList<qint64>> page = std::async(std::launch::async, readStream, port, std::cref(stop));
        // A check that fails must not leave the page's thread reading for ever.
        const auto stopReading = qScopeGuard([&stop] { stop = true; });
        const qint64 passesBefore = recorder.passesCompleted();
        std::future<QStringList> hostile = std::async(std::launch::async, visitWithHostileClients, port);
        QVERIFY(
            waitUntil([&] { return hostile.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                      4 * GenerousWaitMs));
        const QStringList problems = hostile.get();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        const qint64 passesAfter = recorder.passesCompleted() + 2;
        QVERIFY(waitUntil([&] { return recorder.passesCompleted() >= passesAfter; }));
        stop = true;
        QVERIFY(
            waitUntil([&] { return page.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        recorder.terminate(QStringLiteral("asked to end"));
        web.stop();
        log.reset();

        QVERIFY(recorder.passesCompleted() > passesBefore);
        const QList<qint64> ids = page.get();
        QVERIFY2(ids.size() >= 3, qPrintable(QString::number(ids.size())));
        for (qsizetype i = 1; i < ids.size(); ++i)
            QCOMPARE(ids[i], ids[i - 1] + 1);
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.recordsIn(s.dated().constFirst()), recorder.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
        const QString logged = QString::fromUtf8(RecorderRig::contents(logFile.fileName()));
        QVERIFY2(!logged.contains(QStringLiteral("error")), qPrintable(logged));
    }

    // The built program says where it serves; the page, the state and the metrics come from
    // both loopback addresses.
    void programServesOnBothLoopbackAddresses()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        RecorderRig::Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--listen"), QStringLiteral("0")}));
        QVERIFY2(recorder.waitForLines(QStringLiteral("serving the web view at http://127.0.0.1:")),
                 qPrintable(recorder.log()));
        static const QRegularExpression where(
            QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/ and http://\\[::1\\]:(\\d+)/"));
        const QRegularExpressionMatch match = where.match(recorder.log());
        QVERIFY2(match.hasMatch(), qPrintable(recorder.log()));
        QCOMPARE(match.captured(1), match.captured(2));
        const quint16 port = quint16(match.captured(1).toUInt());
        QVERIFY(waitUntil([&] {
            return fetch(port, "GET", "/metrics", {}, {}, true)
                .body.contains("spectrumscope_link_up{device=\"" + QFile::encodeName(s.link) + "\"} 1");
        }));
        QVERIFY(waitUntil([&] {
            const QJsonObject state = QJsonDocument::fromJson(fetch(port, "GET", "/api/state").body).object();
            return state.value(QStringLiteral("passes")).toInteger() >= 2;
        }));
        QCOMPARE(fetch(port, "GET", "/").status, 200);
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
    }

    // Other machines are let in only with the token; the program says why it will not serve.
    void programListensElsewhereOnlyWithItsToken()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        const QString tokenFile = s.dir.filePath(QStringLiteral("token"));
        QVERIFY(RecorderRig::writeFile(tokenFile, Token + "\n"));
        QVERIFY(QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QStringList everywhere{QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")};

        RecorderRig::Recorder withoutToken;
        QCOMPARE(withoutToken.run(s.recorderArguments() + everywhere), 2);
        QVERIFY2(withoutToken.log().contains(QStringLiteral("--token-file")), qPrintable(withoutToken.log()));
        RecorderRig::Recorder readableToken;
        QCOMPARE(readableToken.run(s.recorderArguments() + everywhere
                                   + QStringList{QStringLiteral("--token-file"), tokenFile}),
                 2);
        QVERIFY2(readableToken.log().contains(QStringLiteral("other users")),
                 qPrintable(readableToken.log()));
        QVERIFY(!readableToken.log().contains(QString::fromLatin1(Token)));
        QVERIFY(!QFileInfo::exists(s.data));

        QVERIFY(QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner));
        RecorderRig::Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments() + everywhere
                               + QStringList{QStringLiteral("--token-file"), tokenFile}));
        QVERIFY2(recorder.waitForWebView(), qPrintable(recorder.log()));
        const quint16 port = recorder.webViewPort(QStringLiteral("0.0.0.0"));
        QVERIFY(port != 0);
        QCOMPARE(fetch(port, "GET", "/metrics").status, 401);
        QCOMPARE(fetch(port, "GET", "/metrics", Bearer).status, 200);
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QVERIFY(!recorder.log().contains(QString::fromLatin1(Token)));
    }

    // Under systemd: READY once it records and serves, a status line, and watchdog pings from
    // the event loop; STOPPING at the end. Here the notification socket is the test's.
    void systemdHearsReadyStatusAndWatchdog()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        const QString socketPath = s.dir.filePath(QStringLiteral("notify"));
        const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QStringList heard;
        const auto listen = [&] {
            char datagram[4096];
            ssize_t got = 0;
            while ((got = ::recv(listener, datagram, sizeof datagram, 0)) > 0)
                heard.append(QString::fromUtf8(datagram, qsizetype(got)));
        };

        RecorderRig::Recorder recorder;
        QProcessEnvironment environment = recorder.processEnvironment();
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), socketPath);
        // Pings every 100 ms.
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
        recorder.setEnvironment(environment);
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--listen"), QStringLiteral("0")}));
        QVERIFY2(waitUntil([&] {
                     listen();
                     return heard.filter(QStringLiteral("WATCHDOG=1")).size() >= 3
                            && !heard
                                    .filter(QRegularExpression(
                                        QStringLiteral("^STATUS=link up, scanning, [1-9]\\d* pass")))
                                    .isEmpty();
                 }),
                 qPrintable(heard.join(u'|')));
        QVERIFY2(!heard.filter(QStringLiteral("READY=1")).isEmpty(), qPrintable(heard.join(u'|')));
        // By then the recorder held its data directory and listened.
        QVERIFY(QFileInfo::exists(QDir(s.data).filePath(QStringLiteral(".lock"))));
        QVERIFY(recorder.log().contains(QStringLiteral("serving the web view")));
        QVERIFY(!heard.filter(QStringLiteral("STATUS="))
                     .filter(QStringLiteral("recording lastScan.dat since "))
                     .isEmpty());
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        listen();
        QVERIFY2(heard.constLast() == QStringLiteral("STOPPING=1"), qPrintable(heard.join(u'|')));
        ::close(listener);
    }
};

QTEST_GUILESS_MAIN(RecorderWebTest)
#include "RecorderWebTest.moc"
