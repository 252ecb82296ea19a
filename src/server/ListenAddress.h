#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// Where the web view listens, from "[ADDRESS:]PORT": a bare port is the loopback addresses
// 127.0.0.1 and ::1, an IPv6 address is written in brackets ("[::]:8080"). Port 0 takes any
// free port.
struct ListenAddress {
    // Numeric addresses, IPv4 before IPv6.
    QStringList addresses;
    quint16 port = 0;
    // A bare port: ::1 is left out on a machine without IPv6 rather than failing.
    bool ipv6Optional = false;

    // Only this machine can reach it: no token is needed.
    bool loopbackOnly() const;
};

// Nothing, with error saying why, for a text that names no address and port.
std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error);

bool isLoopbackAddress(const QString &numericAddress);
bool isIpv6Address(const QString &numericAddress);

// Whether a request's Host header ("localhost:8080", "[::1]") names the loopback server as a
// browser on this machine writes its address: localhost (in any case), 127.0.0.1, [::1] or a
// loopback address listened on, with any port or none, and nothing more (no trailing dot, no
// other name). Without the token this is what keeps a page of another site whose name was
// pointed at 127.0.0.1 ("DNS rebinding") from reading the survey through the browser: its
// requests carry that site's name. An empty or missing header names nothing.
bool hostNamesLoopbackServer(QByteArrayView host, const ListenAddress &listening);

// "127.0.0.1:8080", "[::1]:8080": where a browser finds it.
QString endpointText(const QString &numericAddress, quint16 port);
