/*
 * Serves the survey's page, API, metrics and live stream over HTTP with libmicrohttpd, on one
 * thread of its own. The publish methods put copies in a mailbox under a lock and wake that
 * thread, which moves them into the history, queues messages for the open streams and lets the
 * daemons do their work. Since the daemons call back only from that thread while it runs, the
 * history, sessions, connections and streams need no lock. Starting goes from sockets to daemons
 * to thread; stopping joins the thread before it stops the daemons.
 */
#include "WebServer.h"

#include "AccessToken.h"
#include "ClientQueue.h"
#include "MetricsText.h"
#include "RequestRoutes.h"
#include "SurveyDocuments.h"
#include "SurveyHistory.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The block size MHD asks the passes and stream callbacks to fill; neither callback depends on
// getting this much room.
constexpr size_t StreamBlockBytes = size_t{16} * 1024;
// Small, so a stream nobody reads fills up after a few passes instead of after megabytes that
// the system would buffer for it.
constexpr int StreamSendBufferBytes = 16 * 1024;
// Room for the request's headers (at most MostHeaderBytes) and MHD's own needs.
constexpr size_t ConnectionMemoryBytes = size_t{16} * 1024;
constexpr int ListenBacklog = 128;
constexpr int StreamRetryMs = 2000;
// The upper bound on one wait in run(), so request time-outs and keep-alives are looked at even
// when no socket stirs.
constexpr int LongestHousekeepingMs = 250;
constexpr int PortAttempts = 5;

const char *const ContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

struct Resource {
    QByteArray body;
    const char *type;
};

// A file that cannot be opened gives an empty body, not an error. The type is kept as a bare
// pointer, so it has to be a string literal or something else that outlives the Resource.
Resource resource(const QString &path, const char *type)
{
    QFile file(path);
    return {file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), type};
}

// Reads a pass id sent by a client. Missing, empty, signed or non-numeric text gives no id.
// Eighteen digits are the most accepted: the largest such number is below the limit of a qint64,
// about 9.2 * 10^18, so neither the conversion nor a later id + 1 can overflow.
std::optional<qint64> passIdOf(const char *text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!text)
        return std::nullopt;
    const QString value = QString::fromLatin1(text);
    if (!digits.match(value).hasMatch())
        return std::nullopt;
    return value.toLongLong();
}

// The result is at least 1, since a small scale could otherwise round a time-out down to 0: 2000
// ms at a scale of 0.0001 would be 0 and becomes 1.
int scaled(int milliseconds, double scale)
{
    return std::max(1, int(milliseconds * scale));
}

// A plain record that does not close its descriptor when it goes away; whoever holds it has to see
// to that. The port is the one really bound, also when 0 was asked for.
struct BoundSocket {
    int descriptor = -1;
    QString address;
    quint16 port = 0;
};

// A listening socket of our own, so a failure says why and port 0 can be shared by both
// loopback addresses.
std::optional<BoundSocket> listenOn(const QString &address, quint16 port, int *failure)
{
    const bool ipv6 = isIpv6Address(address);
    const int descriptor = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        *failure = errno;
        return std::nullopt;
    }
    // Lets the server bind its port again right after a restart, while connections of the previous
    // run still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Large enough for both address families, and zeroed so that the fields not set below hold 0.
    sockaddr_storage storage{};
    socklen_t length = 0;
    const QByteArray numeric = address.toLatin1();
    if (ipv6) {
        // "::" takes IPv4 too; any other IPv6 address only itself.
        const int only = address == QStringLiteral("::") ? 0 : 1;
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        ::inet_pton(AF_INET6, numeric.constData(), &v6->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        ::inet_pton(AF_INET, numeric.constData(), &v4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    // errno is saved before the descriptor is closed, because close() may overwrite it.
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&storage), length) != 0
        || ::listen(descriptor, ListenBacklog) != 0) {
        *failure = errno;
        ::close(descriptor);
        return std::nullopt;
    }
    // getsockname() takes the length as the room it may fill, so it is set back to the full size.
    // The call finds out which port the system chose when 0 was asked for.
    length = sizeof storage;
    ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&storage), &length);
    const quint16 bound = ipv6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port)
                               : ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return BoundSocket{descriptor, address, bound};
}

}  // namespace

// Everything that belongs to one run of the server. It is made in start() and destroyed in stop(),
// and it stays at one heap address, because the daemons and the thread hold plain pointers to it.
struct WebServer::Serving {
    // One per open TCP connection, kept in MHD's socket context from onConnection's start call to
    // its close call. waitingSince is set when the connection opens and again when a request
    // completes, so the time-out runs for each request on its own.
    struct Connection {
        int descriptor = -1;
        Clock::time_point waitingSince;
        // An answer is on its way (or a stream runs): the request time-out no longer applies.
        bool answering = false;
    };
    // One per HTTP request: made in the first onRequest call, filled while the body comes in, and
    // deleted in onCompleted.
    struct Request {
        RouteDecision decision;
        QByteArray body;
        bool bodyTooLarge = false;
    };
    // One per open event stream, owned by its MHD response, whose free callback deletes it.
    // suspended is set only where readStream suspends the connection and is cleared with each
    // resume, so the two calls stay paired.
    struct Stream {
        Serving *serving;
        MHD_Connection *connection;
        ClientQueue queue;
        bool suspended = false;
    };
    // What the event loop handed over and the server's thread has not taken yet.
    struct Mailbox {
        // Only the newest status matters, so a later one replaces one not taken yet; passes and
        // events pile up in order, as none of them may be skipped.
        std::shared_ptr<const SurveyStatus> status;
        std::vector<std::shared_ptr<const SurveyPass>> passes;
        std::vector<QJsonObject> events;
        bool empty() const { return !status && passes.empty() && events.empty(); }
    };

    // MHD counts its idle time-out in whole seconds and reads 0 as no time-out at all, so the
    // scaled value is held at 1 or more: 500 ms would divide down to 0 and becomes 1. The page,
    // script and style are read from the program's resources once, here.
    explicit Serving(const Settings &settings)
        : token(settings.token), listening(settings.address),
          requestTimeout(scaled(RequestTimeoutMs, settings.timeScale)),
          keepAlive(scaled(KeepAliveMs, settings.timeScale)),
          idleTimeoutSeconds(unsigned(std::max(1, scaled(IdleTimeoutMs, settings.timeScale) / 1000))),
          page(resource(QStringLiteral(":/web/index.html"), "text/html; charset=utf-8")),
          script(resource(QStringLiteral(":/web/app.js"), "text/javascript; charset=utf-8")),
          style(resource(QStringLiteral(":/web/app.css"), "text/css; charset=utf-8"))
    {}

    bool listen(const ListenAddress &address, QString *error, bool *addressInUse);
    void run();
    void takeMailbox();
    void housekeeping(Clock::time_point now);
    template <typename Message> void broadcast(Message message, ClientQueue::Kind kind);
    void push(Stream &stream, const QByteArray &message, ClientQueue::Kind kind);

    MHD_Result onRequest(MHD_Connection *connection, const char *url, const char *method, const char *version,
                         const char *uploadData, size_t *uploadSize, void **context);
    MHD_Result answer(MHD_Connection *connection, const Request &request);
    MHD_Result queue(MHD_Connection *connection, int status, MHD_Response *response);
    MHD_Result answerEmpty(MHD_Connection *connection, int status);
    MHD_Result answerBytes(MHD_Connection *connection, const QByteArray &body, const char *type);
    MHD_Result answerPasses(MHD_Connection *connection);
    MHD_Result answerSession(MHD_Connection *connection, const Request &request);
    MHD_Result startStream(MHD_Connection *connection);
    ssize_t readStream(Stream &stream, char *buffer, size_t size);
    bool authorized(MHD_Connection *connection) const;
    bool originAllowed(MHD_Connection *connection) const;
    template <typename Put> void handOver(Put put);

    const std::optional<QByteArray> token;
    const ListenAddress listening;
    const std::chrono::milliseconds requestTimeout;
    const std::chrono::milliseconds keepAlive;
    const unsigned idleTimeoutSeconds;
    const Resource page, script, style;

    // Filled before the thread starts and not changed while it runs, which is why endpoints() may
    // read the sockets from another thread without a lock.
    std::vector<BoundSocket> sockets;
    std::vector<MHD_Daemon *> daemons;
    int wakeDescriptor = -1;
    std::thread thread;
    // Set by stop() on the caller's thread and read by run() and readStream() on the server's
    // thread.
    std::atomic<bool> stopping{false};

    std::mutex mailboxLock;
    Mailbox mailbox;

    // The server's thread alone touches these.
    SurveyHistory history;
    SessionStore sessions;
    std::unordered_set<Connection *> connections;
    std::list<Stream *> streams;
    Clock::time_point nextKeepAlive = Clock::now();
};

namespace {

using Serving = WebServer::Serving;

// Both daemons share the one connection set, so this limit holds for IPv4 and IPv6 together,
// whereas the limit given to MHD in start() counts for each daemon alone.
MHD_Result acceptPolicy(void *serving, const sockaddr *, socklen_t)
{
    return static_cast<Serving *>(serving)->connections.size() < size_t(WebServer::MostConnections) ? MHD_YES
                                                                                                    : MHD_NO;
}

void onConnection(void *cls, MHD_Connection *connection, void **socketContext,
                  MHD_ConnectionNotificationCode code)
{
    auto *serving = static_cast<Serving *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto *state = new Serving::Connection{info ? info->connect_fd : -1, Clock::now(), false};
        serving->connections.insert(state);
        *socketContext = state;
        return;
    }
    // The other notification is the close. The entry leaves the set before it is deleted, so
    // housekeeping() cannot meet a dangling pointer.
    auto *state = static_cast<Serving::Connection *>(*socketContext);
    serving->connections.erase(state);
    delete state;
    *socketContext = nullptr;
}

// Gives back what onConnection stored in the socket context; callers have to be ready for null.
Serving::Connection *connectionState(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Serving::Connection *>(info->socket_context) : nullptr;
}

void onCompleted(void *, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
{
    delete static_cast<Serving::Request *>(*context);
    *context = nullptr;
    // The connection may stay open for another request, so the time-out starts afresh. Without
    // clearing answering, the next request could take as long as it liked.
    if (Serving::Connection *state = connectionState(connection)) {
        state->answering = false;
        state->waitingSince = Clock::now();
    }
}

MHD_Result onRequest(void *serving, MHD_Connection *connection, const char *url, const char *method,
                     const char *version, const char *uploadData, size_t *uploadSize, void **context)
{
    return static_cast<Serving *>(serving)->onRequest(connection, url, method, version, uploadData,
                                                      uploadSize, context);
}

// Adds up one header as it travels: name, value, and four bytes for the colon, the space and the
// line end. "Host" with the value "a" counts 4 + 1 + 4 = 9. A header without a value comes as null
// and adds nothing for it.
MHD_Result addHeaderBytes(void *total, MHD_ValueKind, const char *key, const char *value)
{
    *static_cast<qsizetype *>(total) += qsizetype(std::strlen(key) + (value ? std::strlen(value) : 0) + 4);
    return MHD_YES;
}

qsizetype headerBytes(MHD_Connection *connection)
{
    qsizetype total = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &addHeaderBytes, &total);
    return total;
}

const char *header(MHD_Connection *connection, const char *name)
{
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

// Hands MHD's C callback on to the stream's Serving. The position MHD passes is ignored, as the
// queue itself knows what has been taken.
ssize_t readStream(void *stream, uint64_t, char *buffer, size_t size)
{
    auto *client = static_cast<Serving::Stream *>(stream);
    return client->serving->readStream(*client, buffer, size);
}

// MHD calls this when the stream's response is destroyed, whether the client left, the stream
// ended or queueing failed. Taking the stream off the list first keeps broadcast() and
// housekeeping() from touching freed memory.
void freeStream(void *stream)
{
    auto *client = static_cast<Serving::Stream *>(stream);
    client->serving->streams.remove(client);
    delete client;
}

// /api/passes, written pass by pass as the connection takes it: a slow reader holds only the
// shared passes, never a copy of the whole answer.
struct PassesBody {
    // Shared ownership keeps these passes alive until the answer is sent, even when the history
    // drops them in the meantime.
    std::vector<std::shared_ptr<const SurveyPass>> passes;
    // The end of the document, with "next", "more" and "lost", worked out when the answer starts;
    // passes that arrive during sending do not change it.
    QByteArray tail;
    size_t next = 0;
    QByteArray pending;
    qsizetype sent = 0;
    bool tailQueued = false;
};

// Fills the buffer from one pending piece after another. Two passes go out as the opening with the
// first, a comma with the second, and then the tail. Without passes the opening is put in front of
// the tail, which still gives a whole document with an empty array.
ssize_t readPasses(void *cls, uint64_t, char *buffer, size_t size)
{
    auto *body = static_cast<PassesBody *>(cls);
    size_t copied = 0;
    while (copied < size) {
        // True at the start, when both are 0, and each time a piece has gone out in full.
        if (body->sent == body->pending.size()) {
            body->sent = 0;
            if (body->next < body->passes.size()) {
                body->pending = (body->next == 0 ? "{\"passes\":[" : ",")
                                + SurveyDocuments::compact(SurveyDocuments::pass(*body->passes[body->next]));
                ++body->next;
            } else if (!body->tailQueued) {
                body->pending = (body->passes.empty() ? "{\"passes\":[" : "") + body->tail;
                body->tailQueued = true;
            } else {
                // Clearing leaves sent and size both 0, so a further call comes back to this
                // point. Bytes already copied are returned first, and the end of the stream is
                // reported by the next call, when nothing was copied.
                body->pending.clear();
                return copied > 0 ? ssize_t(copied) : ssize_t(MHD_CONTENT_READER_END_OF_STREAM);
            }
        }
        const size_t now = std::min(size - copied, size_t(body->pending.size() - body->sent));
        std::memcpy(buffer + copied, body->pending.constData() + body->sent, now);
        copied += now;
        body->sent += qsizetype(now);
    }
    return ssize_t(copied);
}

void freePasses(void *cls)
{
    delete static_cast<PassesBody *>(cls);
}

}  // namespace

bool Serving::listen(const ListenAddress &address, QString *error, bool *addressInUse)
{
    int failure = 0;
    QString failed;
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        quint16 port = address.port;
        bool complete = true;
        for (const QString &host : address.addresses) {
            const std::optional<BoundSocket> bound = listenOn(host, port, &failure);
            // failure may still hold the error of an earlier address here, which does no harm, as
            // noIpv6 counts only when this bind failed.
            const bool noIpv6 = failure == EAFNOSUPPORT || failure == EADDRNOTAVAIL;
            if (!bound && address.ipv6Optional && isIpv6Address(host) && noIpv6)
                continue;
            if (!bound) {
                failed = host;
                complete = false;
                break;
            }
            sockets.push_back(*bound);
            port = bound->port;
        }
        if (complete && !sockets.empty())
            return true;
        // Gives back the addresses that did bind, so neither the next attempt nor the caller finds
        // half a server.
        for (const BoundSocket &socket : sockets)
            ::close(socket.descriptor);
        sockets.clear();
        // A free port taken for one loopback address may be in use on the other: another one.
        if (address.port != 0 || failure != EADDRINUSE)
            break;
    }
    if (addressInUse)
        *addressInUse = failure == EADDRINUSE;
    *error = QStringLiteral("cannot listen on %1: %2")
                 .arg(endpointText(failed, address.port), systemErrorText(failure));
    return false;
}

// The server thread's loop. Each round waits, takes over what was published, checks the time-outs
// and then runs the daemons. The mailbox comes before MHD_run so that streams resumed by new
// messages are written in the same round.
void Serving::run()
{
    ::pthread_setname_np(::pthread_self(), "web-server");
    std::vector<pollfd> watched{{wakeDescriptor, POLLIN, 0}};
    // Each daemon gathers its sockets in one epoll descriptor, so watching that descriptor covers
    // its listener and all its connections.
    for (MHD_Daemon *daemon : daemons)
        watched.push_back({MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, POLLIN, 0});
    // A quarter of the request time-out, so that short ones are noticed soon enough: 100 ms gives
    // a wait of 26 ms, while 10000 ms would give 2501 and is held to 250.
    const int housekeepingMs = std::min(LongestHousekeepingMs, int(requestTimeout.count() / 4) + 1);
    while (!stopping.load()) {
        int timeoutMs = housekeepingMs;
        // The shortest wait wins. A daemon with work left reports 0, and poll then returns at
        // once.
        for (MHD_Daemon *daemon : daemons) {
            MHD_UNSIGNED_LONG_LONG due = 0;
            if (MHD_get_timeout(daemon, &due) == MHD_YES)
                timeoutMs = int(std::min(due, static_cast<MHD_UNSIGNED_LONG_LONG>(timeoutMs)));
        }
        ::poll(watched.data(), nfds_t(watched.size()), timeoutMs);
        takeMailbox();
        housekeeping(Clock::now());
        for (MHD_Daemon *daemon : daemons)
            MHD_run(daemon);
    }
    // Every stream ends; no connection may stay suspended when the daemons stop.
    for (Stream *stream : streams) {
        if (std::exchange(stream->suspended, false))
            MHD_resume_connection(stream->connection);
    }
    // One last round lets the resumed streams call readStream(), which sees stopping and ends
    // them.
    for (MHD_Daemon *daemon : daemons)
        MHD_run(daemon);
}

void Serving::takeMailbox()
{
    Mailbox taken;
    {
        const std::lock_guard lock(mailboxLock);
        // The swap keeps the lock short, so a publisher does not wait for JSON to be built. The
        // wake-up count is read under the same lock: read after it, the count could swallow the
        // wake-up for something put in just after the swap.
        std::swap(taken, mailbox);
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = ::read(wakeDescriptor, &count, sizeof count);
    }
    // A wake-up can arrive after its message was already taken, and poll also returns for sockets
    // and time-outs, so an empty mailbox is normal.
    if (taken.empty())
        return;
    // The status goes in first, so the state inside the pass messages below already shows it.
    if (taken.status)
        history.setStatus(taken.status);
    for (const std::shared_ptr<const SurveyPass> &pass : taken.passes) {
        // Added before the message is made, because passMessage() reads the spectrum and state
        // from the history.
        history.addPass(pass);
        broadcast([&] { return SurveyDocuments::passMessage(history, *pass); }, ClientQueue::Kind::Pass);
    }
    for (const QJsonObject &event : taken.events) {
        history.addEvent(event);
        broadcast([&] { return SurveyDocuments::streamMessage("event", event); }, ClientQueue::Kind::Other);
    }
    // Pass messages carry the state already, so it is sent on its own only when the round brought
    // no pass.
    if (taken.passes.empty())
        broadcast([&] { return SurveyDocuments::streamMessage("state", SurveyDocuments::state(history)); },
                  ClientQueue::Kind::Other);
}

void Serving::housekeeping(Clock::time_point now)
{
    // A request that has not come in whole in time (one byte a second, a connection left
    // open) is cut off; the daemon then closes it as it would any connection the peer ended.
    for (Connection *connection : connections) {
        // Setting answering after the shutdown keeps the next rounds from shutting the same
        // connection down again while MHD has yet to close it.
        if (!connection->answering && now - connection->waitingSince > requestTimeout) {
            ::shutdown(connection->descriptor, SHUT_RDWR);
            connection->answering = true;
        }
    }
    // Only streams with nothing queued get the line. It starts with a colon, which makes it a
    // comment that clients ignore, but it keeps the connection from looking idle.
    if (now < nextKeepAlive)
        return;
    nextKeepAlive = now + keepAlive;
    for (Stream *stream : streams)
        if (stream->queue.empty())
            push(*stream, ": keep-alive\n\n", ClientQueue::Kind::Other);
}

// The message is queued before the connection is resumed, so readStream() finds something to send.
// A stream that is not suspended just gets the message queued, as resuming is allowed only after a
// suspend.
void Serving::push(Stream &stream, const QByteArray &message, ClientQueue::Kind kind)
{
    stream.queue.push(message, kind);
    if (std::exchange(stream.suspended, false))
        MHD_resume_connection(stream.connection);
}

template <typename Message> void Serving::broadcast(Message message, ClientQueue::Kind kind)
{
    // Made only when a stream will send it.
    if (streams.empty())
        return;
    // Built once and given to every stream, however many are open.
    const QByteArray bytes = message();
    for (Stream *stream : streams)
        push(*stream, bytes, kind);
}

// MHD calls this several times for one request: first with the headers alone and a null context,
// then with each piece of the body, and at last with no data left. The first call checks and
// routes the request and may refuse it at once; the last one answers it. Returning MHD_YES without
// a queued response asks for the next call.
MHD_Result Serving::onRequest(MHD_Connection *connection, const char *url, const char *method,
                              const char *version, const char *uploadData, size_t *uploadSize, void **context)
{
    auto *request = static_cast<Request *>(*context);
    if (!request) {
        // Stored in the context before any check, so onCompleted deletes it for refused requests
        // as well.
        request = new Request;
        *context = request;
        if (headerBytes(connection) > MostHeaderBytes)
            return answerEmpty(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
        // HTTP/1.1 requires it, and the origin checks compare with it.
        const char *host = header(connection, MHD_HTTP_HEADER_HOST);
        if (std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0 && !host)
            return answerEmpty(connection, MHD_HTTP_BAD_REQUEST);
        // Without the token, only a browser's own way to this machine: a page of another site
        // whose name now points at 127.0.0.1 sends that name, and must not read the survey.
        if (!token && !hostNamesLoopbackServer(host ? QByteArrayView(host) : QByteArrayView(), listening))
            return answerEmpty(connection, MHD_HTTP_MISDIRECTED_REQUEST);
        request->decision = routeRequest(method, url);
        // No route means 400, 404 or 405; for the last, routeRequest() also names the methods that
        // go into the Allow header.
        if (!request->decision.route) {
            MHD_Response *response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            if (!request->decision.allowed.isEmpty())
                MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW,
                                        request->decision.allowed.constData());
            return queue(connection, request->decision.status, response);
        }
        return MHD_YES;
    }
    // Setting the size to 0 tells MHD that the piece was used up. A body that grows too long is
    // still read to its end but not stored, and the flag stays set even if a later, shorter piece
    // would fit; the refusal follows once the body is complete.
    if (uploadData && *uploadSize > 0) {
        if (request->body.size() + qsizetype(*uploadSize) > MostBodyBytes)
            request->bodyTooLarge = true;
        else
            request->body.append(uploadData, qsizetype(*uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (request->bodyTooLarge)
        return answerEmpty(connection, MHD_HTTP_CONTENT_TOO_LARGE);
    return answer(connection, *request);
}

MHD_Result Serving::answer(MHD_Connection *connection, const Request &request)
{
    // Requests without a route were answered in onRequest's first call, so the optional holds a
    // value here.
    const Route route = *request.decision.route;
    // The test for a token has to come first, because authorized() dereferences it. The session
    // route is not stopped here: it is where a client hands in the token to get its cookie.
    if (token && routeNeedsToken(route) && !authorized(connection)) {
        MHD_Response *response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer realm=\"spectrumscope\"");
        return queue(connection, MHD_HTTP_UNAUTHORIZED, response);
    }
    if ((route == Route::Stream || route == Route::Session) && !originAllowed(connection))
        return answerEmpty(connection, MHD_HTTP_FORBIDDEN);
    switch (route) {
    case Route::Page: return answerBytes(connection, page.body, page.type);
    case Route::Script: return answerBytes(connection, script.body, script.type);
    case Route::Style: return answerBytes(connection, style.body, style.type);
    case Route::State:
        return answerBytes(connection, SurveyDocuments::compact(SurveyDocuments::state(history)),
                           "application/json");
    case Route::Spectrum:
        return answerBytes(connection, SurveyDocuments::compact(SurveyDocuments::spectrum(history)),
                           "application/json");
    case Route::Events:
        return answerBytes(connection, SurveyDocuments::compact(SurveyDocuments::events(history)),
                           "application/json");
    case Route::Metrics:
        return answerBytes(connection, metricsText(history), "text/plain; version=0.0.4; charset=utf-8");
    case Route::Passes: return answerPasses(connection);
    case Route::Stream: return startStream(connection);
    case Route::Session: return answerSession(connection, request);
    }
    return answerEmpty(connection, MHD_HTTP_NOT_FOUND);
}

// Takes over the response: callers must not use or destroy it afterwards. MHD holds its own
// reference while sending, so the one dropped here is ours, and if queueing failed, dropping it
// frees the response and runs its free callback.
MHD_Result Serving::queue(MHD_Connection *connection, int status, MHD_Response *response)
{
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, MHD_HTTP_HEADER_X_CONTENT_TYPE_OPTIONS, "nosniff");
    // A client that asked for something it may not have gets nothing more on this connection.
    if (status >= 400)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    // From here on the request time-out no longer cuts the connection off, so a long download or
    // an open stream can go on.
    if (Connection *state = connectionState(connection))
        state->answering = true;
    return queued;
}

MHD_Result Serving::answerEmpty(MHD_Connection *connection, int status)
{
    return queue(connection, status, MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT));
}

MHD_Result Serving::answerBytes(MHD_Connection *connection, const QByteArray &body, const char *type)
{
    // MHD has to copy the bytes, since many callers pass a temporary that is gone before the
    // answer has been sent.
    MHD_Response *response = MHD_create_response_from_buffer(
        size_t(body.size()), const_cast<char *>(body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    // Compares addresses, not contents: the policy header goes out only when the caller passes
    // page.body itself, and a copy of it would go without.
    if (&body == &page.body)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_SECURITY_POLICY, ContentSecurityPolicy);
    return queue(connection, MHD_HTTP_OK, response);
}

// Answers with the passes after "since", or from the oldest kept one when it is missing or
// malformed. With passes up to 10 kept, since=4 and a limit of 3, the answer holds 5, 6 and 7,
// "next" is 7 and "more" is true, so the client asks again with since=7.
MHD_Result Serving::answerPasses(MHD_Connection *connection)
{
    const qint64 since =
        passIdOf(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "since")).value_or(0);
    auto *body = new PassesBody;
    body->passes = history.passesAfter(since, MostPassesPerAnswer);
    // An empty answer gives the client its own number back, so it does not lose its place.
    const qint64 last = body->passes.empty() ? since : body->passes.back()->id;
    body->tail = "],\"next\":" + QByteArray::number(last)
                 + ",\"more\":" + (last < history.latestPassId() ? "true" : "false")
                 + ",\"lost\":" + (history.passesLostAfter(since) ? "true" : "false") + '}';
    MHD_Response *response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, StreamBlockBytes, &readPasses, body, &freePasses);
    // Without a response nothing will call freePasses, so the body is deleted by hand.
    if (!response) {
        delete body;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result Serving::answerSession(MHD_Connection *connection, const Request &request)
{
    // With no token set there is nothing to prove, so the client gets its success without a
    // cookie.
    if (!token)
        return answerEmpty(connection, MHD_HTTP_NO_CONTENT);
    if (!AccessToken::tokensMatch(request.body.trimmed(), *token)) {
        MHD_Response *response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer realm=\"spectrumscope\"");
        return queue(connection, MHD_HTTP_UNAUTHORIZED, response);
    }
    // The cookie carries a new session id and not the token. HttpOnly hides it from scripts, and
    // SameSite=Strict keeps browsers from sending it along with requests that other sites start.
    const QByteArray cookie =
        QByteArray(SessionCookie) + '=' + sessions.create() + "; Path=/; HttpOnly; SameSite=Strict";
    MHD_Response *response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, cookie.constData());
    return queue(connection, MHD_HTTP_NO_CONTENT, response);
}

// Opens an event stream. The first messages are queued before the response is, so they lead the
// stream: the reconnect delay, then what the client missed, then the present state. Later messages
// come through broadcast(), which reaches the stream once it is in the list.
MHD_Result Serving::startStream(MHD_Connection *connection)
{
    auto *stream =
        new Stream{this, connection,
                   ClientQueue(SurveyDocuments::streamMessage(
                       "catch-up", QJsonObject{{QStringLiteral("reason"), QStringLiteral("slow")}})),
                   false};
    MHD_Response *response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, StreamBlockBytes,
                                                               &::readStream, stream, &freeStream);
    if (!response) {
        // The free callback will not run for a response that was never made, and the stream is not
        // in the list yet.
        delete stream;
        return MHD_NO;
    }
    streams.push_back(stream);
    if (const Connection *state = connectionState(connection); state && state->descriptor >= 0)
        ::setsockopt(state->descriptor, SOL_SOCKET, SO_SNDBUF, &StreamSendBufferBytes,
                     sizeof StreamSendBufferBytes);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    // A reverse proxy passes each message on at once; a stream that ends takes its connection along.
    MHD_add_response_header(response, "X-Accel-Buffering", "no");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");

    // Tells the browser to wait 2000 ms before it reconnects after the stream breaks off.
    push(*stream, "retry: " + QByteArray::number(StreamRetryMs) + "\n\n", ClientQueue::Kind::Other);
    // A reconnecting browser sends the id of the last message it got, but repeats the same URL.
    // The header therefore wins over "since", which may date from when the page was loaded.
    std::optional<qint64> since = passIdOf(header(connection, "Last-Event-ID"));
    if (!since)
        since = passIdOf(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "since"));
    if (since) {
        // One more than the limit is asked for, so that too many can be told from exactly enough.
        // An id above the latest one also leads to a catch-up: ids start again at 1 with the
        // recorder, so a client may come with 500 when the latest is 3.
        const auto missed = history.passesAfter(*since, size_t(ClientQueue::MostPasses) + 1);
        // More than the stream holds, or passes from before a restart: the page reads them
        // from /api/passes.
        if (missed.size() > size_t(ClientQueue::MostPasses) || history.passesLostAfter(*since)
            || *since > history.latestPassId()) {
            push(*stream,
                 SurveyDocuments::streamMessage("catch-up", QJsonObject{{QStringLiteral("since"), *since}}),
                 ClientQueue::Kind::Other);
        } else {
            for (const std::shared_ptr<const SurveyPass> &pass : missed)
                push(*stream, SurveyDocuments::passMessage(history, *pass), ClientQueue::Kind::Pass);
        }
    }
    push(*stream, SurveyDocuments::streamMessage("state", SurveyDocuments::state(history)),
         ClientQueue::Kind::Other);
    return queue(connection, MHD_HTTP_OK, response);
}

ssize_t Serving::readStream(Stream &stream, char *buffer, size_t size)
{
    if (stream.queue.finished() || stopping.load())
        return MHD_CONTENT_READER_END_OF_STREAM;
    // Returning 0 without suspending would make MHD ask again at once, over and over. push()
    // resumes the connection when there is something to send.
    if (stream.queue.empty()) {
        MHD_suspend_connection(stream.connection);
        stream.suspended = true;
        return 0;
    }
    return ssize_t(stream.queue.take(buffer, size));
}

// Needs a token to be set, as it is dereferenced. Either proof is enough: a wrong or malformed
// Authorization header does not rule out a valid session cookie.
bool Serving::authorized(MHD_Connection *connection) const
{
    if (const char *authorization = header(connection, MHD_HTTP_HEADER_AUTHORIZATION)) {
        const std::optional<QByteArray> given = AccessToken::bearerToken(authorization);
        if (given && AccessToken::tokensMatch(*given, *token))
            return true;
    }
    if (const char *cookies = header(connection, MHD_HTTP_HEADER_COOKIE)) {
        const std::optional<QByteArray> session = AccessToken::cookieValue(cookies, SessionCookie);
        if (session && sessions.contains(*session))
            return true;
    }
    return false;
}

// A request without an Origin header passes, as programs other than browsers usually send none.
// When it is there, it has to match the Host header, and a missing Host then means refusal.
bool Serving::originAllowed(MHD_Connection *connection) const
{
    const char *origin = header(connection, MHD_HTTP_HEADER_ORIGIN);
    const char *host = header(connection, MHD_HTTP_HEADER_HOST);
    return !origin || (host && AccessToken::originMatchesHost(origin, host));
}

WebServer::WebServer() = default;

WebServer::~WebServer()
{
    stop();
}

// Stops a running server first, so after a failed start none is running. m_serving is set only
// once everything has succeeded.
bool WebServer::start(const Settings &settings, QString *error, bool *addressInUse)
{
    stop();
    auto serving = std::make_unique<Serving>(settings);
    if (!serving->listen(settings.address, error, addressInUse))
        return false;
    // Non-blocking, because takeMailbox() reads it every round, also when nobody has written to
    // it.
    serving->wakeDescriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (const BoundSocket &socket : serving->sockets) {
        const unsigned flags =
            MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | (isIpv6Address(socket.address) ? MHD_USE_IPv6 : 0);
        // No flag asks for a thread of MHD's own, so a daemon works only when run() calls MHD_run.
        // The port is 0 because the listening socket is handed over ready-made. The connection
        // limit lies a little above MostConnections, which leaves the decision to acceptPolicy.
        MHD_Daemon *daemon = MHD_start_daemon(
            flags, 0, &acceptPolicy, serving.get(), &onRequest, serving.get(), MHD_OPTION_LISTEN_SOCKET,
            socket.descriptor, MHD_OPTION_CONNECTION_LIMIT, unsigned(MostConnections + 8),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemoryBytes, MHD_OPTION_CONNECTION_TIMEOUT,
            serving->idleTimeoutSeconds, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, serving.get(),
            MHD_OPTION_NOTIFY_CONNECTION, &onConnection, serving.get(), MHD_OPTION_END);
        if (!daemon) {
            *error = QStringLiteral("cannot serve on %1").arg(endpointText(socket.address, socket.port));
            for (MHD_Daemon *started : serving->daemons)
                MHD_stop_daemon(started);
            for (const BoundSocket &bound : serving->sockets)
                ::close(bound.descriptor);
            ::close(serving->wakeDescriptor);
            return false;
        }
        serving->daemons.push_back(daemon);
    }
    // The thread starts last, when the list of daemons is complete. It gets a plain pointer, as
    // the unique_ptr is moved away on the next line; the object itself stays where it is until
    // stop() has joined the thread.
    Serving *running = serving.get();
    serving->thread = std::thread([running] { running->run(); });
    m_serving = std::move(serving);
    return true;
}

void WebServer::stop()
{
    if (!m_serving)
        return;
    // The flag is set before the wake-up is written, so the woken thread sees it and does not wait
    // out another poll.
    m_serving->stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(m_serving->wakeDescriptor, &one, sizeof one);
    // Joined before the daemons are stopped, so that no two threads work on them at once. Stopping
    // them still runs the callbacks that clean up requests and connections, which is why Serving
    // is destroyed last.
    m_serving->thread.join();
    for (MHD_Daemon *daemon : m_serving->daemons)
        MHD_stop_daemon(daemon);
    ::close(m_serving->wakeDescriptor);
    m_serving.reset();
}

QStringList WebServer::endpoints() const
{
    QStringList list;
    if (m_serving)
        for (const BoundSocket &socket : m_serving->sockets)
            list.append(endpointText(socket.address, socket.port));
    return list;
}

// Runs put on the mailbox under the lock. Only the call that finds it empty writes a wake-up; for
// later ones that wake-up is already on its way. The write comes after the lock is released, so
// the woken thread does not run straight into it.
template <typename Put> void Serving::handOver(Put put)
{
    bool wake = false;
    {
        const std::lock_guard lock(mailboxLock);
        wake = mailbox.empty();
        put(mailbox);
    }
    // One wake-up for whatever piles up before the server's thread comes round.
    if (wake) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(wakeDescriptor, &one, sizeof one);
    }
}

// Does nothing while no server runs. m_serving is read without a lock here, so publishing has to
// happen on the thread that calls start() and stop(). The copy is made before the lock is taken,
// and only a pointer is moved under it.
void WebServer::publishStatus(const SurveyStatus &status)
{
    if (!m_serving)
        return;
    auto made = std::make_shared<const SurveyStatus>(status);
    m_serving->handOver([&made](Serving::Mailbox &mailbox) { mailbox.status = std::move(made); });
}

void WebServer::publishPass(const SurveyPass &pass)
{
    if (!m_serving)
        return;
    auto made = std::make_shared<const SurveyPass>(pass);
    m_serving->handOver([&made](Serving::Mailbox &mailbox) { mailbox.passes.push_back(std::move(made)); });
}

void WebServer::publishEvent(const QJsonObject &event)
{
    if (!m_serving)
        return;
    // QJsonObject shares its data between copies, so the copy made under the lock is cheap.
    m_serving->handOver([&event](Serving::Mailbox &mailbox) { mailbox.events.push_back(event); });
}
