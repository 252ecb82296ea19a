/*
 * Checks the parsing and decision code of the web view by calling it directly, with no socket
 * opened. Most tests come in pairs: Qt Test runs the slot ending in _data first to fill a table,
 * then runs the slot of the same name once for each row, where QFETCH reads the cells by column
 * name. A new case is therefore usually one more row. Parsers return an optional and explain a
 * refusal through an error string, so the tests look at both. The queue and session tests instead
 * drive one object through a sequence of calls, where the order of the steps matters.
 */
#include "server/AccessToken.h"
#include "server/ClientQueue.h"
#include "server/ListenAddress.h"
#include "server/RequestRoutes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// What the web view decides without a network: where it listens, whom it lets in, what a
// request asks for, and what a stream holds for a client that reads slowly.
class ServerUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void listenAddresses_data()
    {
        // The column types must match both the values streamed into the rows and the QFETCH types
        // in the test, because Qt Test checks them at run time and not when compiling.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("loopbackOnly");
        QTest::newRow("bare port") << "8080" << QStringList{"127.0.0.1", "::1"} << 8080 << true;
        // Port 0 must pass through unchanged: binding to it lets the system choose a free port.
        QTest::newRow("any free port") << "0" << QStringList{"127.0.0.1", "::1"} << 0 << true;
        QTest::newRow("localhost") << "localhost:9100" << QStringList{"127.0.0.1", "::1"} << 9100 << true;
        QTest::newRow("ipv4 loopback") << "127.0.0.1:80" << QStringList{"127.0.0.1"} << 80 << true;
        QTest::newRow("other loopback") << "127.0.1.1:80" << QStringList{"127.0.1.1"} << 80 << true;
        QTest::newRow("every ipv4") << "0.0.0.0:8080" << QStringList{"0.0.0.0"} << 8080 << false;
        QTest::newRow("one ipv4") << "192.0.2.10:8080" << QStringList{"192.0.2.10"} << 8080 << false;
        QTest::newRow("every ipv6") << "[::]:8080" << QStringList{"::"} << 8080 << false;
        // Addresses come back in their shortest spelling: 0:0::0001 is stored as ::1, so later
        // comparisons need not know how it was typed.
        QTest::newRow("ipv6 loopback, long form") << "[0:0::0001]:8080" << QStringList{"::1"} << 8080 << true;
        QTest::newRow("ipv6") << "[2001:db8::10]:65535" << QStringList{"2001:db8::10"} << 65535 << false;
        // An IPv4 loopback address written inside IPv6 keeps its mapped form in the list, yet
        // still has to be recognised as loopback.
        QTest::newRow("mapped loopback")
            << "[::ffff:127.0.0.1]:1" << QStringList{"::ffff:127.0.0.1"} << 1 << true;
    }

    void listenAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QFETCH(int, port);
        QFETCH(bool, loopbackOnly);
        QString error;
        const std::optional<ListenAddress> address = parseListenAddress(text, &error);
        // A failed check returns from the test function, so the lines below never dereference an
        // empty optional.
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->addresses, addresses);
        // QCOMPARE wants the same type on both sides, hence the cast; the rows reach from port 0
        // to the upper limit 65535.
        QCOMPARE(int(address->port), port);
        QCOMPARE(address->loopbackOnly(), loopbackOnly);
        // Only the two loopback addresses of a bare port do without IPv6 on a machine that has none.
        QCOMPARE(address->ipv6Optional, addresses.size() == 2);
    }

    // The second column is a fragment of the expected message, not the whole text, so wording can
    // change as long as the user is still told which part of the address was wrong.
    void badListenAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << ""
                               << "port";
        // One above 65535, the largest 16-bit port; it has to be refused, not wrapped round to 0.
        QTest::newRow("port too large") << "65536"
                                        << "port";
        QTest::newRow("negative") << "-1"
                                  << "port";
        QTest::newRow("no port") << "127.0.0.1:"
                                 << "port";
        QTest::newRow("host name") << "survey.example:8080"
                                   << "no IP address";
        QTest::newRow("bad ipv4") << "300.1.1.1:80"
                                  << "no IP address";
        // Without brackets the end of the address cannot be told from the port: ::1:8080 is itself
        // a valid IPv6 address. The message must therefore ask for brackets.
        QTest::newRow("ipv6 without brackets") << "::1:8080"
                                               << "brackets";
        QTest::newRow("ipv6 unclosed") << "[::1:8080"
                                       << "brackets";
        QTest::newRow("not ipv6 in brackets") << "[1.2.3.4]:80"
                                              << "no IPv6 address";
        // Input is not trimmed: a leading space makes an otherwise valid port a bad one.
        QTest::newRow("spaces") << " 8080"
                                << "port";
    }

    void badListenAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, said);
        QString error;
        QVERIFY(!parseListenAddress(text, &error));
        // Each message has to begin with the option's name, so that someone reading it on the
        // command line knows which argument to correct.
        QVERIFY2(error.startsWith(QStringLiteral("--listen ")) && error.contains(said), qPrintable(error));
    }

    // Without the token only these Host headers are answered: the ways a browser on this machine
    // writes the loopback server's address. A rebound name of another site is none of them.
    void hostsThatNameTheLoopbackServer_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("named");
        const QString bare = QStringLiteral("9180");
        // A plain string literal enters a row as a QString, so cells of a QByteArray column have
        // to be wrapped explicitly, while the listen column takes literals as they are.
        QTest::newRow("localhost") << QByteArray("localhost") << bare << true;
        QTest::newRow("localhost, port") << QByteArray("localhost:9180") << bare << true;
        // The port in the header need not be the one listened on: 8000 is accepted for a server on
        // 9180. It must still be a well-formed port, as the rows further down show.
        QTest::newRow("localhost, another port") << QByteArray("localhost:8000") << bare << true;
        QTest::newRow("localhost, capitals") << QByteArray("LocalHost:9180") << bare << true;
        QTest::newRow("ipv4") << QByteArray("127.0.0.1") << bare << true;
        QTest::newRow("ipv4, port") << QByteArray("127.0.0.1:9180") << bare << true;
        QTest::newRow("ipv6") << QByteArray("[::1]") << bare << true;
        QTest::newRow("ipv6, port") << QByteArray("[::1]:9180") << bare << true;
        QTest::newRow("ipv6, long form") << QByteArray("[0:0:0:0:0:0:0:1]:9180") << bare << true;
        QTest::newRow("ipv4 listened on") << QByteArray("127.0.1.1:9180") << "127.0.1.1:9180" << true;
        QTest::newRow("ipv4 not listened on") << QByteArray("127.0.1.1:9180") << bare << false;
        QTest::newRow("mapped listened on")
            << QByteArray("[::ffff:127.0.0.1]") << "[::ffff:127.0.0.1]:1" << true;
        QTest::newRow("mapped not listened on") << QByteArray("[::ffff:127.0.0.1]") << bare << false;
        QTest::newRow("other address listened on")
            << QByteArray("192.0.2.10:9180") << "192.0.2.10:9180" << false;
        QTest::newRow("every address") << QByteArray("0.0.0.0:9180") << "0.0.0.0:9180" << false;
        QTest::newRow("rebound name") << QByteArray("survey.evil.example") << bare << false;
        QTest::newRow("rebound name, port") << QByteArray("survey.evil.example:9180") << bare << false;
        // The name must equal localhost as a whole. This row and the next put it at the end and at
        // the start of a longer name, which catches a comparison by suffix or prefix.
        QTest::newRow("below localhost") << QByteArray("app.localhost:9180") << bare << false;
        QTest::newRow("localhost above another") << QByteArray("localhost.evil.example") << bare << false;
        QTest::newRow("loopback as a name") << QByteArray("127.0.0.1.nip.io:9180") << bare << false;
        QTest::newRow("localhost, trailing dot") << QByteArray("localhost.") << bare << false;
        QTest::newRow("localhost, trailing dot, port") << QByteArray("localhost.:9180") << bare << false;
        QTest::newRow("ipv4, trailing dot") << QByteArray("127.0.0.1.:9180") << bare << false;
        QTest::newRow("ipv4, short") << QByteArray("127.1") << bare << false;
        QTest::newRow("ipv4 as a number") << QByteArray("2130706433") << bare << false;
        QTest::newRow("ipv6 without brackets") << QByteArray("::1") << bare << false;
        QTest::newRow("ipv6 without brackets, port") << QByteArray("::1:9180") << bare << false;
        QTest::newRow("ipv6 unclosed") << QByteArray("[::1:9180") << bare << false;
        QTest::newRow("ipv6, no colon before port") << QByteArray("[::1]9180") << bare << false;
        // The %25 is a percent sign in URL encoding, so this is ::1 with the zone lo; a zone is
        // refused even on the loopback address.
        QTest::newRow("ipv6 with zone") << QByteArray("[::1%25lo]") << bare << false;
        QTest::newRow("ipv4 in brackets") << QByteArray("[127.0.0.1]") << bare << false;
        QTest::newRow("localhost in brackets") << QByteArray("[localhost]") << bare << false;
        QTest::newRow("empty port") << QByteArray("localhost:") << bare << false;
        QTest::newRow("ipv6, empty port") << QByteArray("[::1]:") << bare << false;
        QTest::newRow("port too large") << QByteArray("localhost:65536") << bare << false;
        QTest::newRow("port not a number") << QByteArray("localhost:http") << bare << false;
        QTest::newRow("two ports") << QByteArray("localhost:80:80") << bare << false;
        QTest::newRow("user part") << QByteArray("evil.example@localhost") << bare << false;
        QTest::newRow("space inside") << QByteArray("localhost 9180") << bare << false;
        QTest::newRow("nul inside") << QByteArray("127.0.0.1\0.evil.example", 23) << bare << false;
        QTest::newRow("empty") << QByteArray("") << bare << false;
        // A default-constructed array is null while the one above is merely empty; a request with
        // no Host header must fare no better than one with a blank header.
        QTest::newRow("missing") << QByteArray() << bare << false;
    }

    void hostsThatNameTheLoopbackServer()
    {
        QFETCH(QByteArray, host);
        QFETCH(QString, listen);
        QFETCH(bool, named);
        QString error;
        const std::optional<ListenAddress> listening = parseListenAddress(listen, &error);
        // The listen text goes through the real parser, so a fault there shows up here with its
        // own message instead of as a wrong answer about the host.
        QVERIFY2(listening, qPrintable(error));
        QCOMPARE(hostNamesLoopbackServer(host, *listening), named);
    }

    void tokensMatchOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<bool>("matches");
        // The rows below differ from this token in length, in the first byte or in the last, so a
        // comparison that stops early or covers just the shorter length fails at least one of
        // them.
        QTest::newRow("same") << QByteArray("correct-horse-battery") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("prefix") << QByteArray("correct-horse-batter") << false;
        QTest::newRow("longer") << QByteArray("correct-horse-battery!") << false;
        QTest::newRow("last byte") << QByteArray("correct-horse-batterz") << false;
        QTest::newRow("first byte") << QByteArray("Correct-horse-battery") << false;
        // The token has 21 bytes, so length 22 takes in the nul. A comparison that treats the data
        // as a C string would stop there and call them equal.
        QTest::newRow("nul inside") << QByteArray("correct-horse-battery\0", 22) << false;
    }

    void tokensMatchOnlyWhole()
    {
        QFETCH(QByteArray, given);
        QFETCH(bool, matches);
        QCOMPARE(AccessToken::tokensMatch(given, "correct-horse-battery"), matches);
    }

    void headersGiveTheirTokens()
    {
        QCOMPARE(AccessToken::bearerToken("Bearer abc.def"), QByteArray("abc.def"));
        // The scheme name matches in any case, and spaces around the token are dropped.
        QCOMPARE(AccessToken::bearerToken("bearer   abc  "), QByteArray("abc"));
        QCOMPARE(AccessToken::bearerToken("Basic YWxhZGRpbjpvcGVu"), std::nullopt);
        // A scheme with nothing after it yields no token at all, not an empty one, so callers have
        // no blank value to compare.
        QCOMPARE(AccessToken::bearerToken("Bearer "), std::nullopt);
        QCOMPARE(AccessToken::bearerToken("Bearerabc"), std::nullopt);

        QCOMPARE(AccessToken::cookieValue("a=1; spectrumscope_session=f00; b=2", "spectrumscope_session"),
                 QByteArray("f00"));
        // A cookie that is present but blank gives an empty value, whereas an absent one gives
        // nullopt. QCOMPARE tells these apart because an empty optional never equals a value.
        QCOMPARE(AccessToken::cookieValue("spectrumscope_session=", "spectrumscope_session"), QByteArray());
        // The cookie name has to match from its first character; a search for the text anywhere in
        // the header would find f00 here.
        QCOMPARE(AccessToken::cookieValue("xspectrumscope_session=f00", "spectrumscope_session"),
                 std::nullopt);
        QCOMPARE(AccessToken::cookieValue("", "spectrumscope_session"), std::nullopt);

        QVERIFY(AccessToken::originMatchesHost("http://127.0.0.1:8080", "127.0.0.1:8080"));
        // Host names compare without regard to case, and either http or https will do as the
        // scheme.
        QVERIFY(AccessToken::originMatchesHost("https://Survey.Example", "survey.example"));
        QVERIFY(!AccessToken::originMatchesHost("http://evil.example", "survey.example"));
        // The port is part of the comparison: 8443 on one side and none on the other is a
        // mismatch.
        QVERIFY(!AccessToken::originMatchesHost("http://survey.example:8443", "survey.example"));
        // Browsers send the word null as the origin when they will not name one, for instance from
        // a sandboxed frame; it matches no host.
        QVERIFY(!AccessToken::originMatchesHost("null", "survey.example"));
        QVERIFY(!AccessToken::originMatchesHost("file://survey.example", "survey.example"));
    }

    void sessionsAreRandomAndForgottenWhenTooMany()
    {
        SessionStore sessions;
        const QByteArray first = sessions.create();
        QCOMPARE(first.size(), 2 * SessionStore::IdBytes);
        QVERIFY(sessions.contains(first));
        // This tests a shortened id only while ids are longer than 63 characters. If IdBytes drops
        // below 32, left(63) returns the whole id and the check fails.
        QVERIFY(!sessions.contains(first.left(63)));
        QVERIFY(sessions.create() != first);
        // One session beyond the first was created just above, and this loop adds MostSessions - 1
        // more. That makes MostSessions newer ones, exactly enough to push the first out.
        for (size_t i = 1; i < SessionStore::MostSessions; ++i)
            sessions.create();
        QVERIFY(!sessions.contains(first));
    }

    // The file's first line is the token; a file others may read or change is refused, and
    // no message ever shows the token.
    void tokenFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("said");
        const QByteArray token = "0123456789abcdefXYZ";
        QTest::newRow("owner only") << token + "\n" << 0600 << token << "";
        // Reading by the group is allowed, while writing by the group is not. The row also shows
        // that a carriage return is stripped and that later lines are ignored.
        QTest::newRow("group may read") << token + "\r\nmore\n" << 0640 << token << "";
        QTest::newRow("no line end") << token << 0400 << token << "";
        QTest::newRow("others may read") << token + "\n" << 0644 << QByteArray() << "other users";
        QTest::newRow("group may write") << token + "\n" << 0660 << QByteArray() << "other users";
        QTest::newRow("too short") << QByteArray("short-token\n") << 0600 << QByteArray() << "no token";
        QTest::newRow("space inside")
            << QByteArray("0123456789 abcdefXYZ\n") << 0600 << QByteArray() << "no token";
        QTest::newRow("empty") << QByteArray() << 0600 << QByteArray() << "no token";
        // One byte over the limit, so the row follows LongestToken if that constant changes.
        QTest::newRow("too long") << QByteArray(AccessToken::LongestToken + 1, 'x') << 0600 << QByteArray()
                                  << "no token";
    }

    void tokenFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, mode);
        QFETCH(QByteArray, token);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("token"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        // The mode is set after writing, since 0400 would stop an ordinary user from opening the
        // file for writing. Using chmod also gives the exact bits, which the umask would otherwise
        // trim at creation.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        QString error;
        const std::optional<QByteArray> read = AccessToken::readTokenFile(path, &error);
        // A refusal is turned into an empty array, matching the empty token cell of the refused
        // rows. Accepted rows have a non-empty token, so a refusal cannot pass for success there.
        QCOMPARE(read.value_or(QByteArray()), token);
        if (!said.isEmpty()) {
            QVERIFY2(error.contains(said) && error.contains(path), qPrintable(error));
            // These ten digits start the token in the rows refused for their mode or for a space,
            // so even a partly quoted token would be noticed.
            QVERIFY(!error.contains(QStringLiteral("0123456789")));
        }
    }

    void tokenFileMustBePlain()
    {
        QString error;
        // The device can be opened like a file, and its usual mode lets other users read and write
        // it. The message must still name the kind of file as the reason, not the permissions or a
        // lack of content.
        QVERIFY(!AccessToken::readTokenFile(QStringLiteral("/dev/null"), &error));
        QVERIFY2(error.contains(QStringLiteral("not a plain file")), qPrintable(error));
        QVERIFY(!AccessToken::readTokenFile(QStringLiteral("/nonexistent/token"), &error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/token")), qPrintable(error));
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        // The methods offered in place of the refused one, filled just for status 405; the other
        // rows expect it empty.
        QTest::addColumn<QByteArray>("allowed");
        QTest::newRow("page") << QByteArray("GET") << QByteArray("/") << 200 << QByteArray();
        QTest::newRow("head") << QByteArray("HEAD") << QByteArray("/metrics") << 200 << QByteArray();
        QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/state") << 200 << QByteArray();
        QTest::newRow("session") << QByteArray("POST") << QByteArray("/api/session") << 200 << QByteArray();
        QTest::newRow("session by GET")
            << QByteArray("GET") << QByteArray("/api/session") << 405 << QByteArray("POST");
        QTest::newRow("post elsewhere")
            << QByteArray("POST") << QByteArray("/api/state") << 405 << QByteArray("GET, HEAD");
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray("/") << 405 << QByteArray("GET, HEAD");
        QTest::newRow("unknown method")
            << QByteArray("BREW") << QByteArray("/metrics") << 405 << QByteArray("GET, HEAD");
        // HTTP method names are case-sensitive, so get is an unknown method and not another
        // spelling of GET.
        QTest::newRow("lower-case method")
            << QByteArray("get") << QByteArray("/") << 405 << QByteArray("GET, HEAD");
        QTest::newRow("unknown path")
            << QByteArray("GET") << QByteArray("/etc/passwd") << 404 << QByteArray();
        // Paths match exactly; a trailing slash makes an unknown path, not a second name for the
        // same route.
        QTest::newRow("trailing slash")
            << QByteArray("GET") << QByteArray("/api/state/") << 404 << QByteArray();
        // Malformed paths get 400 before any lookup result matters: /api/../metrics would lead to
        // a known route if it were resolved, but it is refused as written.
        QTest::newRow("dot dot") << QByteArray("GET") << QByteArray("/../etc/passwd") << 400 << QByteArray();
        QTest::newRow("dot dot inside")
            << QByteArray("GET") << QByteArray("/api/../metrics") << 400 << QByteArray();
        QTest::newRow("dot dot at the end")
            << QByteArray("GET") << QByteArray("/api/..") << 400 << QByteArray();
        QTest::newRow("backslash") << QByteArray("GET") << QByteArray("/api\\state") << 400 << QByteArray();
        QTest::newRow("not absolute") << QByteArray("GET") << QByteArray("api/state") << 400 << QByteArray();
        QTest::newRow("absolute form")
            << QByteArray("GET") << QByteArray("http://host/") << 400 << QByteArray();
    }

    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, allowed);
        const RouteDecision decision = routeRequest(method, path);
        QCOMPARE(decision.status, status);
        // A route is present exactly when the status is 200, so callers must look at the status or
        // the optional before using it.
        QCOMPARE(decision.route.has_value(), status == 200);
        QCOMPARE(decision.allowed, allowed);
    }

    void onlyThePageGoesWithoutTheToken()
    {
        // Both lists are written out by hand. A route added to the enumeration has to be entered
        // in one of them, or its need for a token goes unchecked.
        for (const Route route : {Route::Page, Route::Script, Route::Style, Route::Session})
            QVERIFY(!routeNeedsToken(route));
        for (const Route route :
             {Route::State, Route::Spectrum, Route::Passes, Route::Events, Route::Stream, Route::Metrics})
            QVERIFY(routeNeedsToken(route));
    }

    // A client that reads is given every message whole, however small its reads.
    void queueHandsOutWholeMessagesInAnyPieces()
    {
        ClientQueue queue("bye\n\n");
        QVERIFY(queue.push("event: pass\ndata: 1\n\n", ClientQueue::Kind::Pass));
        QVERIFY(queue.push(": keep-alive\n\n", ClientQueue::Kind::Other));
        QByteArray got;
        // The two messages make 35 bytes, which 3 does not divide, so at least one read comes back
        // shorter than the buffer and pieces cut across line ends.
        char buffer[3];
        // A result of 0 means nothing is waiting and ends the loop; the append uses the returned
        // count because the rest of the buffer may hold bytes from an earlier read.
        while (const size_t taken = queue.take(buffer, sizeof buffer))
            got.append(buffer, qsizetype(taken));
        QCOMPARE(got, QByteArray("event: pass\ndata: 1\n\n: keep-alive\n\n"));
        // Empty is not finished: the farewell given to the constructor was not handed out, and the
        // queue can still take messages.
        QVERIFY(queue.empty() && !queue.finished());
    }

    // More passes waiting than it holds: what has not begun goes, a message begun is
    // finished, the farewell follows and nothing more is taken.
    void queueDropsASlowClient_data()
    {
        QTest::addColumn<bool>("firstBegun");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("nothing sent yet") << false << QByteArray("bye\n\n");
        // The first pass is p1 and two line ends. One byte taken leaves 1 and the line ends, which
        // must go out before the farewell so that the client never sees a broken message.
        QTest::newRow("a pass half sent") << true << QByteArray("1\n\nbye\n\n");
    }

    void queueDropsASlowClient()
    {
        QFETCH(bool, firstBegun);
        QFETCH(QByteArray, rest);
        ClientQueue queue("bye\n\n");
        char buffer[64];
        for (int pass = 1; pass <= ClientQueue::MostPasses; ++pass) {
            QVERIFY(queue.push("p" + QByteArray::number(pass) + "\n\n", ClientQueue::Kind::Pass));
            // Taking a single byte is enough to mark the message as begun. It still counts towards
            // the limit, since the push after the loop is refused in both rows.
            if (pass == 1 && firstBegun)
                QCOMPARE(queue.take(buffer, 1), size_t(1));
        }
        // Being exactly full is allowed; it is the next push that drops the client.
        QVERIFY(!queue.dropped());
        QVERIFY(!queue.push("p5\n\n", ClientQueue::Kind::Pass));
        QVERIFY(queue.dropped());
        // Once dropped, the queue refuses messages of either kind, even though the pending ones
        // are gone and there would be room.
        QVERIFY(!queue.push(": keep-alive\n\n", ClientQueue::Kind::Other));
        // One call has to return the remainder and the farewell together, at most 8 bytes here, so
        // take fills the buffer across message boundaries.
        const size_t taken = queue.take(buffer, sizeof buffer);
        QCOMPARE(QByteArray(buffer, qsizetype(taken)), rest);
        QVERIFY(queue.finished());
    }

    void queueDropsAClientWithTooManyMessages()
    {
        ClientQueue queue("bye\n\n");
        // Messages of the other kind have a limit of their own. Identical texts are counted
        // separately and not merged, so repeating one message is enough to reach it.
        for (int message = 0; message < ClientQueue::MostMessages; ++message)
            QVERIFY(queue.push("state\n\n", ClientQueue::Kind::Other));
        QVERIFY(!queue.push("state\n\n", ClientQueue::Kind::Other));
        QVERIFY(queue.dropped());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included below because a Q_OBJECT class defined in a source file needs its generated code
// compiled after the class itself.
QTEST_GUILESS_MAIN(ServerUnitsTest)
#include "ServerUnitsTest.moc"
