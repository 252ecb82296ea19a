#include "server/WebServer.h"
#include "RawHttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

const QByteArray Token = "test-token-0123456789";

SurveyStatus surveyStatus(qint64 passes)
{
    SurveyStatus status;
    status.device = QStringLiteral("/dev/ttyUSB0");
    status.link = LinkCondition::Up;
    status.scan = ScanCondition::Scanning;
    status.passes = passes;
    status.recordingName = QStringLiteral("lastScan.dat");
    status.lastPassAt = QDateTime::currentDateTime();
    for (size_t group = 2; group < 10; ++group)
        status.groupsMeasured[group] = true;
    return status;
}

SurveyPass surveyPass(qint64 id)
{
    SurveyPass pass;
    pass.id = id;
    pass.scan = 1;
    pass.recording = QStringLiteral("lastScan.dat");
    pass.endedAt = QDateTime::currentDateTimeUtc();
    pass.record.PassNumber = int32_t(id);
    pass.record.PassTime = "05-01-2024  12:00:00";
    for (size_t step = 0; step < size_t(Band::StepCount); ++step) {
        const uint8_t level = step >= 32 && step < 160 ? uint8_t(100 + step % 10) : OutsideLimitsMarker;
        pass.record.LastLevels[step] = pass.record.PeakLevels[step] = pass.record.AverageLevels[step] = level;
    }
    pass.record.LastLevels[70] = 45;
    return pass;
}

// A server on a free loopback port, as the recorder starts it.
struct Served {
    WebServer server;
    quint16 port = 0;
    qint64 passes = 0;

    explicit Served(std::optional<QByteArray> token = std::nullopt, double timeScale = 1.0)
    {
        QString error;
        ListenAddress address = *parseListenAddress(QStringLiteral("0"), &error);
        if (!server.start({address, token, timeScale}, &error))
            qFatal("%s", qPrintable(error));
        port = quint16(server.endpoints().constFirst().section(u':', -1).toUInt());
    }
    void publishPasses(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++passes;
            server.publishPass(surveyPass(passes));
            server.publishStatus(surveyStatus(passes));
        }
    }
    QJsonObject json(QByteArrayView target, const QList<QByteArray> &headers = {})
    {
        return QJsonDocument::fromJson(fetch(port, "GET", target, headers).body).object();
    }
    // Until the server's thread has taken what was published.
    bool waitForPasses(qint64 count)
    {
        return waitUntil(
            [&] { return json("/api/state").value(QStringLiteral("passes")).toInteger() >= count; });
    }
};

QByteArray streamRequest(quint16 port, const QList<QByteArray> &headers = {})
{
    QByteArray request = "GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const QByteArray &header : headers)
        request += header + "\r\n";
    return request + "\r\n";
}

int passEventsIn(const QByteArray &stream)
{
    return int(stream.count("event: pass\n"));
}

}  // namespace

// The web view's server on real sockets: what it serves, its live stream, its token, and every
// kind of bad or hostile client, each answered with its 4xx or cut off, nothing else.
class WebServerTest : public QObject {
    Q_OBJECT

private slots:
    // Everything the page needs comes from here: no address elsewhere, and a policy that
    // lets the browser fetch nothing from anywhere else.
    void pageAndItsResourcesComeFromHereAlone()
    {
        Served served;
        const HttpAnswer page = fetch(served.port, "GET", "/");
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
        QVERIFY(page.header("Content-Security-Policy").contains("default-src 'none'"));
        QVERIFY(page.header("Content-Security-Policy").contains("connect-src 'self'"));
        static const QRegularExpression elsewhere(QStringLiteral("(https?:|wss?:|ftp:)?//[A-Za-z0-9]"));
        for (const char *path : {"/", "/app.js", "/app.css"}) {
            const HttpAnswer answer = fetch(served.port, "GET", path);
            QCOMPARE(answer.status, 200);
            QVERIFY(answer.body.size() > 500);
            const QRegularExpressionMatch match = elsewhere.match(QString::fromUtf8(answer.body));
            QVERIFY2(!match.hasMatch(), qPrintable(QStringLiteral("%1: %2").arg(path, match.captured())));
        }
        QVERIFY(page.body.contains("src=\"app.js\""));
        QVERIFY(page.body.contains("href=\"app.css\""));
        QCOMPARE(fetch(served.port, "GET", "/app.js").header("Content-Type"),
                 "text/javascript; charset=utf-8");
        QCOMPARE(fetch(served.port, "GET", "/", {}, {}, true).status, 200);
    }

    void apiSaysWhatWasPublished()
    {
        Served served;
        served.server.publishEvent(QJsonObject{{QStringLiteral("kind"), QStringLiteral("alarm-begin")},
                                               {QStringLiteral("group"), QStringLiteral("Grp 3")}});
        served.publishPasses(3);
        QVERIFY(served.waitForPasses(3));

        const QJsonObject state = served.json("/api/state");
        QCOMPARE(state.value(QStringLiteral("link")).toString(), QStringLiteral("up"));
        QCOMPARE(state.value(QStringLiteral("lastPassId")).toInteger(), 3);
        QCOMPARE(
            state.value(QStringLiteral("alarms")).toObject().value(QStringLiteral("active")).toArray().size(),
            1);
        const QJsonObject spectrum = served.json("/api/spectrum");
        QCOMPARE(spectrum.value(QStringLiteral("last")).toArray()[70].toInt(), -45);
        QCOMPARE(spectrum.value(QStringLiteral("id")).toInteger(), 3);
        QCOMPARE(served.json("/api/events").value(QStringLiteral("events")).toArray().size(), 1);

        const HttpAnswer metrics = fetch(served.port, "GET", "/metrics");
        QCOMPARE(metrics.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        QVERIFY(metrics.body.contains("spectrumscope_passes_total{device=\"/dev/ttyUSB0\"} 3\n"));
        QVERIFY(
            metrics.body.contains("spectrumscope_alarm_active{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 1\n"));

        const HttpAnswer head = fetch(served.port, "HEAD", "/api/state");
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        QCOMPARE(head.header("Cache-Control"), "no-store");
    }

    // Recent passes in pages of at most 500, each as recorded, saying whether more follow.
    void passesComeInPages()
    {
        Served served;
        served.publishPasses(int(WebServer::MostPassesPerAnswer) + 20);
        QVERIFY(served.waitForPasses(served.passes));
        const QJsonObject first = served.json("/api/passes?since=0");
        const QJsonArray passes = first.value(QStringLiteral("passes")).toArray();
        QCOMPARE(passes.size(), qsizetype(WebServer::MostPassesPerAnswer));
        QCOMPARE(passes[0].toObject().value(QStringLiteral("id")).toInteger(), 1);
        QCOMPARE(passes[0].toObject().value(QStringLiteral("last")).toArray()[70].toInt(), -45);
        QVERIFY(first.value(QStringLiteral("more")).toBool());
        QVERIFY(!first.value(QStringLiteral("lost")).toBool());
        const qint64 next = first.value(QStringLiteral("next")).toInteger();
        QCOMPARE(next, qint64(WebServer::MostPassesPerAnswer));
        const QJsonObject second = served.json("/api/passes?since=" + QByteArray::number(next));
        QCOMPARE(second.value(QStringLiteral("passes")).toArray().size(), 20);
        QVERIFY(!second.value(QStringLiteral("more")).toBool());
        const QJsonObject none = served.json("/api/passes?since=99999");
        QCOMPARE(none.value(QStringLiteral("passes")).toArray().size(), 0);
        QCOMPARE(served.json("/api/passes?since=nonsense").value(QStringLiteral("passes")).toArray().size(),
                 qsizetype(WebServer::MostPassesPerAnswer));
    }

    // Each pass reaches an open stream as it is published; a stream opened again after a few
    // missed passes gets them first, one that missed more is told to catch up.
    void streamDeliversPassesAndCatchesUp()
    {
        Served served;
        served.publishPasses(2);
        QVERIFY(served.waitForPasses(2));
        RawHttpClient live(served.port);
        QVERIFY(live.send(streamRequest(served.port)));
        QVERIFY(live.readUntilContains("event: state\n"));
        QVERIFY(live.received().startsWith("HTTP/1.1 200"));
        QCOMPARE(parseAnswer(live.received()).header("Content-Type"), "text/event-stream");
        served.publishPasses(1);
        QVERIFY(live.readUntilContains("event: pass\nid: 3\n"));

        served.publishPasses(3);
        RawHttpClient back(served.port);
        QVERIFY(back.send(streamRequest(served.port, {"Last-Event-ID: 4"})));
        QVERIFY(back.readUntilContains("event: state\n"));
        QVERIFY(back.received().contains("event: pass\nid: 5\n"));
        QVERIFY(back.received().contains("event: pass\nid: 6\n"));
        QVERIFY(!back.received().contains("id: 4\n"));

        RawHttpClient behind(served.port);
        QVERIFY(behind.send(streamRequest(served.port, {"Last-Event-ID: 0"})));
        QVERIFY(behind.readUntilContains("event: state\n"));
        QVERIFY(behind.received().contains("event: catch-up\ndata: {\"since\":0}\n"));
        QCOMPARE(passEventsIn(behind.received()), 0);
        QVERIFY(live.readUntilContains("event: pass\nid: 6\n"));
    }

    // A client that stops reading holds no more than a few passes: it is dropped, told to
    // catch up, and the others go on getting every pass.
    void streamThatIsNotReadIsDropped()
    {
        Served served;
        RawHttpClient stalled(served.port, false, 4096);
        QVERIFY(stalled.send(streamRequest(served.port)));
        RawHttpClient reading(served.port);
        QVERIFY(reading.send(streamRequest(served.port)));
        QVERIFY(reading.readUntilContains("event: state\n"));
        constexpr int Published = 200;
        for (int i = 0; i < Published; ++i) {
            served.publishPasses(1);
            QVERIFY(reading.readUntilContains("id: " + QByteArray::number(served.passes) + "\n"));
        }
        QCOMPARE(passEventsIn(reading.received()), Published);
        QVERIFY(stalled.readUntilClosed());
        QVERIFY(stalled.received().contains("event: catch-up\ndata: {\"reason\":\"slow\"}\n"));
        QVERIFY2(passEventsIn(stalled.received()) < Published / 2,
                 qPrintable(QString::number(passEventsIn(stalled.received()))));
    }

    void tokenLetsInAndNothingElseDoes()
    {
        Served served(Token);
        served.publishPasses(1);
        const QList<QByteArray> bearer{"Authorization: Bearer " + Token};
        QVERIFY(waitUntil(
            [&] { return served.json("/api/state", bearer).value(QStringLiteral("passes")) == 1; }));

        for (const char *path : {"/api/state", "/api/spectrum", "/api/passes?since=0", "/api/events",
                                 "/metrics", "/api/stream"}) {
            for (const QList<QByteArray> &headers :
                 {QList<QByteArray>{}, QList<QByteArray>{"Authorization: Bearer wrong-token-0123456789"},
                  QList<QByteArray>{"Authorization: Basic " + Token.toBase64()},
                  QList<QByteArray>{"Cookie: spectrumscope_session=0123"}}) {
                const HttpAnswer refused = fetch(served.port, "GET", path, headers);
                QCOMPARE(refused.status, 401);
                QVERIFY(refused.body.isEmpty());
                QCOMPARE(refused.header("WWW-Authenticate"), "Bearer realm=\"spectrumscope\"");
            }
        }
        QCOMPARE(fetch(served.port, "GET", "/metrics", bearer).status, 200);
        QCOMPARE(fetch(served.port, "GET", "/").status, 200);
        QCOMPARE(fetch(served.port, "GET", "/app.js").status, 200);

        // The page posts the token and is given a session cookie for everything else.
        const HttpAnswer wrong = fetch(served.port, "POST", "/api/session", {}, "wrong-token-0123456789");
        QCOMPARE(wrong.status, 401);
        QVERIFY(wrong.header("Set-Cookie").isEmpty());
        const QByteArray origin = "Origin: http://127.0.0.1:" + QByteArray::number(served.port);
        const HttpAnswer session = fetch(served.port, "POST", "/api/session", {origin}, Token + "\n");
        QCOMPARE(session.status, 204);
        const QByteArray cookie = session.header("Set-Cookie");
        QVERIFY2(cookie.startsWith("spectrumscope_session=") && cookie.contains("; HttpOnly")
                     && cookie.contains("; SameSite=Strict"),
                 cookie.constData());
        const QList<QByteArray> withCookie{"Cookie: " + cookie.first(cookie.indexOf(';'))};
        QCOMPARE(fetch(served.port, "GET", "/api/state", withCookie).status, 200);

        RawHttpClient stream(served.port);
        QVERIFY(stream.send(streamRequest(served.port, withCookie + QList<QByteArray>{origin})));
        QVERIFY(stream.readUntilContains("event: state\n"));
        QCOMPARE(fetch(served.port, "GET", "/api/stream",
                       withCookie + QList<QByteArray>{"Origin: http://evil.example"})
                     .status,
                 403);
        QCOMPARE(fetch(served.port, "POST", "/api/session", {"Origin: http://evil.example"}, Token).status,
                 403);
    }

    // Without the token a request must be addressed to the loopback server by its own name: a
    // page of another site rebound to 127.0.0.1 sends that site's name and gets 421 alone, on
    // every path. With the token the Host is free, as behind a reverse proxy that passes it on.
    void hostOfAnotherSiteIsMisdirected_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        const QByteArray rebound = "Host: survey.evil.example:9180\r\n";
        const QByteArray bearer = "Authorization: Bearer " + Token + "\r\n";
        QTest::newRow("rebound state") << false << "GET /api/state HTTP/1.1\r\n" + rebound << 421;
        QTest::newRow("rebound stream") << false << "GET /api/stream HTTP/1.1\r\n" + rebound << 421;
        QTest::newRow("rebound metrics, head") << false << "HEAD /metrics HTTP/1.1\r\n" + rebound << 421;
        QTest::newRow("rebound page") << false << "GET / HTTP/1.1\r\n" + rebound << 421;
        QTest::newRow("rebound, unknown path") << false << "GET /nowhere HTTP/1.1\r\n" + rebound << 421;
        QTest::newRow("localhost, trailing dot")
            << false << QByteArray("GET /api/state HTTP/1.1\r\nHost: localhost.:9180\r\n") << 421;
        QTest::newRow("http/1.0 without a host") << false << QByteArray("GET /api/state HTTP/1.0\r\n") << 421;
        QTest::newRow("localhost") << false
                                   << QByteArray("GET /api/state HTTP/1.1\r\nHost: LOCALHOST:8000\r\n")
                                   << 200;
        QTest::newRow("ipv6 loopback")
            << false << QByteArray("GET /api/state HTTP/1.1\r\nHost: [::1]\r\n") << 200;
        QTest::newRow("token, proxy's host")
            << true << "GET /api/state HTTP/1.1\r\nHost: survey.example.org\r\n" + bearer << 200;
        QTest::newRow("token, http/1.0 without a host")
            << true << "GET /api/state HTTP/1.0\r\n" + bearer << 200;
        QTest::newRow("token, proxy's host, no token")
            << true << "GET /api/state HTTP/1.1\r\n" + rebound << 401;
    }

    void hostOfAnotherSiteIsMisdirected()
    {
        QFETCH(bool, withToken);
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        Served served(withToken ? std::optional<QByteArray>(Token) : std::nullopt);
        served.publishPasses(1);
        QVERIFY(waitUntil([&] {
            return served.json("/api/state", {"Authorization: Bearer " + Token})
                       .value(QStringLiteral("passes"))
                   == 1;
        }));
        RawHttpClient client(served.port);
        QVERIFY(client.send(head + "Connection: close\r\n\r\n"));
        QVERIFY(client.readUntilClosed());
        const HttpAnswer answer = parseAnswer(client.received());
        QCOMPARE(answer.status, status);
        if (status != 200) {
            QVERIFY(answer.body.isEmpty());
            QVERIFY(!client.received().contains("ttyUSB") && !client.received().contains("lastScan"));
            QCOMPARE(answer.header("Connection"), "close");
        } else {
            QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("passes")), 1);
        }
    }

    // Each gets its status, an empty body, and the connection closed after it.
    void badRequestsGetTheir4xxAndNothingElse_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        // 0: cut off without an answer.
        QTest::newRow("garbage line") << QByteArray("GARBAGE\r\n\r\n") << 0;
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15)
                                << 0;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("no host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("header without colon") << "GET / HTTP/1.1\r\n" + host + "Nonsense\r\n\r\n" << 400;
        QTest::newRow("unknown method") << "BREW / HTTP/1.1\r\n" + host + "\r\n" << 405;
        QTest::newRow("delete") << "DELETE /api/state HTTP/1.1\r\n" + host + "\r\n" << 405;
        QTest::newRow("put") << "PUT /metrics HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\nhi" << 405;
        QTest::newRow("dot dot") << "GET /../../etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("escaped dot dot") << "GET /%2e%2e/%2E%2E/etc/passwd HTTP/1.1\r\n" + host + "\r\n"
                                         << 400;
        QTest::newRow("unknown path") << "GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("headers over 8 kB")
            << "GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(9000, 'x') + "\r\n\r\n"
            << 431;
        QByteArray many = "GET / HTTP/1.1\r\n" + host;
        for (int i = 0; i < 300; ++i)
            many += "X-" + QByteArray::number(i) + ": " + QByteArray(30, 'y') + "\r\n";
        QTest::newRow("many headers over 8 kB") << many + "\r\n" << 431;
        QTest::newRow("a megabyte of headers")
            << "GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(1 << 20, 'x') + "\r\n\r\n"
            << 431;
        QTest::newRow("body too large") << "POST /api/session HTTP/1.1\r\n" + host
                                               + "Content-Length: 5000\r\n\r\n" + QByteArray(5000, 't')
                                        << 413;
    }

    void badRequestsGetTheir4xxAndNothingElse()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        Served served(Token);
        RawHttpClient client(served.port);
        client.send(request);
        QVERIFY(client.readUntilClosed());
        const HttpAnswer answer = parseAnswer(client.received());
        QCOMPARE(answer.status, status);
        if (status == 0)
            QVERIFY(client.received().isEmpty());
        // Nothing of the survey: an empty body, or the server library's one line on what was wrong.
        QVERIFY2(answer.body.isEmpty()
                     || (answer.body.startsWith("<html><head><title>") && answer.body.size() < 256),
                 answer.body.left(300).constData());
        QVERIFY(!client.received().contains("spectrumscope") && !client.received().contains("ttyUSB"));
        // And the server serves on.
        QCOMPARE(fetch(served.port, "GET", "/").status, 200);
    }

    // A request that trickles in, or never comes, is cut off once its time is up (here a
    // fiftieth of it); the server answers the next client as ever.
    void slowAndSilentClientsAreCutOff()
    {
        Served served(std::nullopt, 0.02);
        const int timeoutMs = int(WebServer::RequestTimeoutMs * 0.02);
        RawHttpClient silent(served.port);
        RawHttpClient trickling(served.port);
        const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        qsizetype sent = 0;
        // One byte each "second", a fiftieth of one here.
        while (sent < request.size() && trickling.send(request.sliced(sent, 1))) {
            ++sent;
            if (trickling.closedWithin(20))
                break;
        }
        QVERIFY2(trickling.closed(), "a request trickling in was never cut off");
        QVERIFY(sent < request.size());
        QVERIFY(sent * 20 >= timeoutMs / 2);
        QVERIFY(trickling.received().isEmpty());
        QVERIFY(silent.readUntilClosed());
        QVERIFY(silent.received().isEmpty());
        QCOMPARE(fetch(served.port, "GET", "/api/state").status, 200);
    }

    // At most 64 connections: the rest of a thousand are refused at once, and once the
    // crowd has gone the server answers again.
    void aThousandConnectionsAreRefusedBeyondTheLimit()
    {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        ::setrlimit(RLIMIT_NOFILE, &files);
        QVERIFY2(files.rlim_cur >= 1100, "too few file descriptors for a thousand connections");

        Served served;
        std::vector<std::unique_ptr<RawHttpClient>> crowd;
        for (int i = 0; i < 1000; ++i) {
            crowd.push_back(std::make_unique<RawHttpClient>(served.port));
            QVERIFY(crowd.back()->connected());
        }
        const auto refused = [&] {
            int count = 0;
            for (const auto &client : crowd)
                count += client->closedWithin(0) ? 1 : 0;
            return count;
        };
        QVERIFY(waitUntil([&] { return refused() >= 1000 - WebServer::MostConnections; }));
        QCOMPARE(refused(), 1000 - WebServer::MostConnections);
        RawHttpClient latecomer(served.port);
        latecomer.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(latecomer.readUntilClosed());
        QVERIFY(latecomer.received().isEmpty());
        crowd.clear();
        QVERIFY(waitUntil([&] { return fetch(served.port, "GET", "/").status == 200; }));
    }

    void portInUseIsSaid()
    {
        Served first;
        WebServer second;
        QString error;
        bool inUse = false;
        const ListenAddress address{{QStringLiteral("127.0.0.1")}, first.port};
        QVERIFY(!second.start({address, std::nullopt, 1.0}, &error, &inUse));
        QVERIFY(inUse);
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(first.port)), qPrintable(error));
        QVERIFY(second.endpoints().isEmpty());
        QCOMPARE(first.server.endpoints(), QStringList({QStringLiteral("127.0.0.1:%1").arg(first.port),
                                                        QStringLiteral("[::1]:%1").arg(first.port)}));
    }
};

QTEST_GUILESS_MAIN(WebServerTest)
#include "WebServerTest.moc"
