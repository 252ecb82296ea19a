#pragma once

// A client of the web view's server on a plain socket, for tests that send exactly the bytes
// they mean, well-formed or not, and read exactly what comes back. Every wait has a generous
// bound and ends the moment what it waits for is there.

#include "WaitUntil.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class RawHttpClient {
public:
    // receiveBuffer: a small one makes a client that stops reading fill up soon.
    explicit RawHttpClient(quint16 port, bool ipv6 = false, int receiveBuffer = 0)
    {
        m_socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0;
    }
    ~RawHttpClient() { ::close(m_socket); }
    RawHttpClient(const RawHttpClient &) = delete;
    RawHttpClient &operator=(const RawHttpClient &) = delete;

    bool connected() const { return m_connected; }
    bool send(QByteArrayView bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t now =
                ::send(m_socket, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (now <= 0)
                return false;
            sent += now;
        }
        return true;
    }
    // Reads what comes until done(received) holds or the server closes; false on neither.
    template <typename Done> bool readUntil(Done done, int timeoutMs = GenerousWaitMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done(m_received)) {
            if (m_closed || !waitReadable(deadline))
                return false;
            char buffer[65536];
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                m_closed = true;
            else
                m_received.append(buffer, got);
        }
        return true;
    }
    bool readUntilClosed(int timeoutMs = GenerousWaitMs)
    {
        readUntil([this](const QByteArray &) { return m_closed; }, timeoutMs);
        return m_closed;
    }
    bool readUntilContains(QByteArrayView text, int timeoutMs = GenerousWaitMs)
    {
        return readUntil([text](const QByteArray &received) { return received.contains(text); }, timeoutMs);
    }
    // Whether the server has closed, looking for no longer than timeoutMs.
    bool closedWithin(int timeoutMs) { return readUntilClosed(timeoutMs); }

    const QByteArray &received() const { return m_received; }
    bool closed() const { return m_closed; }
    int descriptor() const { return m_socket; }

private:
    bool waitReadable(const QDeadlineTimer &deadline)
    {
        pollfd watched{m_socket, POLLIN, 0};
        return ::poll(&watched, 1, int(std::max<qint64>(0, deadline.remainingTime()))) > 0;
    }

    int m_socket = -1;
    bool m_connected = false;
    bool m_closed = false;
    QByteArray m_received;
};

struct HttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(QByteArrayView name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.sliced(colon + 1).trimmed();
        }
        return {};
    }
};

// The answer in what a client read up to the server's close: status, head and the body, its
// chunks joined.
inline HttpAnswer parseAnswer(const QByteArray &received)
{
    HttpAnswer answer;
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.") || headEnd < 0)
        return answer;
    answer.status = received.mid(9, 3).toInt();
    answer.head = received.first(headEnd);
    QByteArray body = received.sliced(headEnd + 4);
    if (answer.header("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0) {
        QByteArray joined;
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = body.indexOf("\r\n", at);
            if (lineEnd < 0)
                break;
            bool ok = false;
            const qsizetype size = body.mid(at, lineEnd - at).toLongLong(&ok, 16);
            if (!ok || size == 0)
                break;
            joined += body.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        body = joined;
    }
    answer.body = body;
    return answer;
}

// One request on a connection of its own, which it asks the server to close after answering.
inline HttpAnswer fetch(quint16 port, QByteArrayView method, QByteArrayView target,
                        const QList<QByteArray> &headers = {}, QByteArrayView body = {}, bool ipv6 = false)
{
    RawHttpClient client(port, ipv6);
    QByteArray request = method.toByteArray() + ' ' + target.toByteArray()
                         + " HTTP/1.1\r\nHost: " + (ipv6 ? "[::1]:" : "127.0.0.1:") + QByteArray::number(port)
                         + "\r\nConnection: close\r\n";
    for (const QByteArray &header : headers)
        request += header + "\r\n";
    if (!body.isEmpty())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body.toByteArray();
    if (!client.send(request) || !client.readUntilClosed())
        return {};
    return parseAnswer(client.received());
}
