/*
 * Covers both ends of letting a request in: obtaining the expected secret, from a file or from the
 * system's random source, and checking what a request's headers offer against it. The header
 * functions only cut text out of their input, so a caller still has to pass the result to
 * tokensMatch or SessionStore::contains. Session ids are compared through the same tokensMatch as
 * the token. The store's list of ids is the only state kept here.
 */
#include "AccessToken.h"

#include "platform/FirstLine.h"

#include <QDir>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace AccessToken {

namespace {

// A byte above 0x7F fails whether char is signed or not: it is either negative, below '!', or
// above '~'.
bool visibleAscii(QByteArrayView text)
{
    for (const char byte : text)
        if (byte < '!' || byte > '~')
            return false;
    return true;
}

// The result points into the caller's bytes, so it is valid only as long as they are.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

}  // namespace

std::optional<QByteArray> readTokenFile(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    mode_t mode = 0;
    // One byte more than the longest token tells a first line that is too long.
    std::optional<QByteArray> line =
        readFirstLine(path, LongestToken + 1, QStringLiteral("token file"), error, &mode);
    if (!line)
        return std::nullopt;
    // Mode 0640 passes; 0644 fails on reading by others, 0660 on writing by the group.
    if ((mode & (S_IROTH | S_IWOTH | S_IXOTH | S_IWGRP)) != 0) {
        *error = QStringLiteral("the token file %1 may be read or changed by other users: let only its owner "
                                "write it and only its owner and group read it (chmod 640 %1)")
                     .arg(shown);
        return std::nullopt;
    }
    if (line->size() < ShortestToken || line->size() > LongestToken || !visibleAscii(*line)) {
        *error = QStringLiteral("the first line of the token file %1 is no token: %2 to %3 printable "
                                "characters without spaces, such as the output of "
                                "\"head -c 24 /dev/urandom | base64\"")
                     .arg(shown)
                     .arg(ShortestToken)
                     .arg(LongestToken);
        return std::nullopt;
    }
    return line;
}

bool tokensMatch(QByteArrayView given, QByteArrayView expected)
{
    // Seeded with the length check, because the loop never looks at given bytes beyond the
    // expected length.
    unsigned difference = given.size() == expected.size() ? 0U : 1U;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto expectedByte = static_cast<unsigned char>(expected[i]);
        // Past the end of a short given text, a byte that surely differs stands in, so the loop
        // runs its full length.
        const auto givenByte = i < given.size() ? static_cast<unsigned char>(given[i]) : expectedByte ^ 1U;
        difference |= unsigned(givenByte ^ expectedByte);
    }
    return difference == 0;
}

std::optional<QByteArray> bearerToken(QByteArrayView authorization)
{
    const QByteArrayView text = trimmed(authorization);
    constexpr QByteArrayView Scheme = "bearer ";
    if (text.size() <= Scheme.size() || text.first(Scheme.size()).compare(Scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArrayView token = trimmed(text.sliced(Scheme.size()));
    return token.isEmpty() ? std::nullopt : std::optional<QByteArray>(token.toByteArray());
}

std::optional<QByteArray> cookieValue(QByteArrayView cookieHeader, QByteArrayView name)
{
    qsizetype start = 0;
    while (start <= cookieHeader.size()) {
        qsizetype end = cookieHeader.indexOf(';', start);
        if (end < 0)
            end = cookieHeader.size();
        const QByteArrayView pair = trimmed(cookieHeader.sliced(start, end - start));
        // Splitting at the first '=' leaves any later one in the value. The first cookie of that
        // name wins.
        if (const qsizetype equals = pair.indexOf('='); equals > 0 && trimmed(pair.first(equals)) == name)
            return trimmed(pair.sliced(equals + 1)).toByteArray();
        start = end + 1;
    }
    return std::nullopt;
}

bool originMatchesHost(QByteArrayView origin, QByteArrayView host)
{
    const qsizetype schemeEnd = origin.indexOf("://");
    // An Origin of "null" has no "://" and so matches no host.
    if (schemeEnd <= 0 || host.isEmpty())
        return false;
    const QByteArrayView scheme = origin.first(schemeEnd);
    if (scheme.compare("http", Qt::CaseInsensitive) != 0 && scheme.compare("https", Qt::CaseInsensitive) != 0)
        return false;
    return origin.sliced(schemeEnd + 3).compare(host, Qt::CaseInsensitive) == 0;
}

}  // namespace AccessToken

QByteArray SessionStore::create()
{
    std::array<quint32, IdBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray id =
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words))).toHex();
    m_ids.push_back(id);
    // New ids go to the back, so the front is the oldest; the 65th session ends the first.
    if (m_ids.size() > MostSessions)
        m_ids.pop_front();
    return id;
}

bool SessionStore::contains(QByteArrayView id) const
{
    bool found = false;
    // No early exit, and tokensMatch stands left of ||, so every id is compared even after a
    // match.
    for (const QByteArray &known : m_ids)
        found = AccessToken::tokensMatch(id, known) || found;
    return found;
}
