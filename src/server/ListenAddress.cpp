/*
 * Turns the listen option's text into numeric addresses and a port, and decides whether an address
 * or a request's Host header means this machine. Addresses are read with inet_pton, so no name is
 * ever looked up; localhost is matched as plain text. One IPv6 address has many spellings, so
 * addresses are brought to inet_ntop's form before they are compared as text. The ListenAddress
 * that parsing yields is what the Host check later compares other loopback addresses with.
 */
#include "ListenAddress.h"

#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>

namespace {

const QString Ipv4Loopback = QStringLiteral("127.0.0.1");
const QString Ipv6Loopback = QStringLiteral("::1");

std::optional<in_addr> ipv4Of(const QString &text)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return address;
}

std::optional<in6_addr> ipv6Of(const QString &text)
{
    in6_addr address{};
    if (::inet_pton(AF_INET6, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return address;
}

// The pattern turns away a sign and an empty text, and five digits always fit an int, so only the
// range is left to check: 65535 passes, 70000 does not.
std::optional<quint16> portOf(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    return port <= 65535 ? std::optional<quint16>(quint16(port)) : std::nullopt;
}

// The address in the form inet_ntop gives it, so "::0001" and "::1" are one address.
QString canonical(const QString &text)
{
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    if (const std::optional<in_addr> v4 = ipv4Of(text))
        return QString::fromLatin1(::inet_ntop(AF_INET, &*v4, buffer.data(), socklen_t(buffer.size())));
    if (const std::optional<in6_addr> v6 = ipv6Of(text))
        return QString::fromLatin1(::inet_ntop(AF_INET6, &*v6, buffer.data(), socklen_t(buffer.size())));
    return {};
}

}  // namespace

bool isIpv6Address(const QString &numericAddress)
{
    return ipv6Of(numericAddress).has_value();
}

bool isLoopbackAddress(const QString &numericAddress)
{
    if (const std::optional<in_addr> v4 = ipv4Of(numericAddress))
        return (ntohl(v4->s_addr) >> 24) == 127;
    if (const std::optional<in6_addr> v6 = ipv6Of(numericAddress)) {
        if (IN6_IS_ADDR_LOOPBACK(&*v6))
            return true;
        // ::ffff:127.0.0.1 is the IPv4 loopback seen from IPv6.
        return IN6_IS_ADDR_V4MAPPED(&*v6) && v6->s6_addr[12] == 127;
    }
    return false;
}

bool ListenAddress::loopbackOnly() const
{
    for (const QString &address : addresses)
        if (!isLoopbackAddress(address))
            return false;
    // An empty list must not pass for loopback, since a true result means that no token is needed.
    return !addresses.isEmpty();
}

QString endpointText(const QString &numericAddress, quint16 port)
{
    return isIpv6Address(numericAddress) ? QStringLiteral("[%1]:%2").arg(numericAddress).arg(port)
                                         : QStringLiteral("%1:%2").arg(numericAddress).arg(port);
}

bool hostNamesLoopbackServer(QByteArrayView host, const ListenAddress &listening)
{
    // A NUL would end the text inet_pton reads before the rest of the name.
    if (host.contains('\0'))
        return false;
    // Latin-1 keeps every byte as one character, so anything else simply names no address.
    const QString text = QString::fromLatin1(host.data(), host.size());
    QString name = text;
    bool bracketed = false;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype end = text.indexOf(QLatin1Char(']'));
        if (end < 0)
            return false;
        // "[::1]:8080" gives the name "::1" and the rest ":8080"; "[::1]" leaves the rest empty,
        // which is allowed, while "[::1]:" fails for want of a port.
        name = text.mid(1, end - 1);
        const QString rest = text.mid(end + 1);
        if (!rest.isEmpty() && (!rest.startsWith(QLatin1Char(':')) || !portOf(rest.mid(1))))
            return false;
        bracketed = true;
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // An unbracketed "::1" splits into ":" and port 1, and is refused below because ":" is no
        // IPv4 address.
        name = text.left(colon);
        if (!portOf(text.mid(colon + 1)))
            return false;
    }
    if (!bracketed && name.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // An IPv6 address only in brackets, an IPv4 one only without.
    if (bracketed ? !ipv6Of(name) : !ipv4Of(name))
        return false;
    const QString address = canonical(name);
    if (address == Ipv4Loopback || address == Ipv6Loopback)
        return true;
    return isLoopbackAddress(address)
           && std::any_of(listening.addresses.cbegin(), listening.addresses.cend(),
                          [&](const QString &listened) { return canonical(listened) == address; });
}

std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error)
{
    // Both texts go into one arg call, so a "%2" typed by the user is not taken for a place to
    // fill in.
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("--listen %1: %2").arg(text, why);
        return std::nullopt;
    };
    QString host;
    // Without a colon the whole text is the port and host stays empty, which later selects both
    // loopback addresses.
    QString portText = text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype end = text.indexOf(QStringLiteral("]:"));
        if (end < 0)
            return fail(QStringLiteral("an IPv6 address in brackets is followed by a colon and the port, "
                                       "such as [::1]:8080"));
        // For "[::]:8080" the closing bracket is at 3, so the host is "::" and the port text
        // starts at 5.
        host = text.mid(1, end - 1);
        portText = text.mid(end + 2);
        if (!isIpv6Address(host))
            return fail(QStringLiteral("\"%1\" is no IPv6 address").arg(host));
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        // The split is at the last colon, so "::1:8080" leaves "::1" here; a colon still in the
        // host means an IPv6 address without brackets.
        if (host.contains(QLatin1Char(':')))
            return fail(QStringLiteral("write an IPv6 address in brackets, such as [::1]:8080"));
        if (host != QStringLiteral("localhost") && !ipv4Of(host))
            return fail(QStringLiteral("\"%1\" is no IP address: give a numeric address such as 192.0.2.10, "
                                       "[2001:db8::10], 0.0.0.0 or [::]")
                            .arg(host));
    }
    const std::optional<quint16> port = portOf(portText);
    if (!port)
        return fail(QStringLiteral("the port is a number 0-65535"));

    ListenAddress address;
    address.port = *port;
    // ":8080" has an empty host too and so means the same as "8080".
    if (host.isEmpty() || host == QStringLiteral("localhost")) {
        address.addresses = {Ipv4Loopback, Ipv6Loopback};
        address.ipv6Optional = true;
    } else
        address.addresses = {canonical(host)};
    return address;
}
