#pragma once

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

// "127.0.0.1:8080", "[::1]:8080": where a browser finds it.
QString endpointText(const QString &numericAddress, quint16 port);
