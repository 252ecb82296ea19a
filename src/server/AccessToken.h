#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>
#include <optional>

// The token that lets a request from another machine in: read from its file, compared in
// constant time, carried as "Authorization: Bearer TOKEN" or, once a page has posted it, as a
// session cookie.
namespace AccessToken {

// A shorter token could be guessed through the network in reasonable time.
constexpr int ShortestToken = 16;
constexpr int LongestToken = 1024;

// The first line of the file, without its line ending. The file must be a plain file that no
// user but its owner and group may read, and only its owner may write. error says why there is
// none; the token never appears in it.
std::optional<QByteArray> readTokenFile(const QString &path, QString *error);

// The time this takes depends on the expected token's length alone, never on how much of the
// given one was right.
bool tokensMatch(QByteArrayView given, QByteArrayView expected);

// "Bearer TOKEN" (the scheme in any case) gives TOKEN.
std::optional<QByteArray> bearerToken(QByteArrayView authorization);

// The value of one cookie of a Cookie header ("a=1; b=2").
std::optional<QByteArray> cookieValue(QByteArrayView cookieHeader, QByteArrayView name);

// An Origin header ("https://survey.example:8443") names the host a request's Host header
// names ("survey.example:8443"): the page that asks was served from here.
bool originMatchesHost(QByteArrayView origin, QByteArrayView host);

}  // namespace AccessToken

// The session cookies handed to pages that posted the right token: random, kept in memory only,
// the oldest forgotten when there are too many.
class SessionStore {
public:
    static constexpr size_t MostSessions = 64;
    static constexpr int IdBytes = 32;

    // A new session's cookie value: 64 hexadecimal digits.
    QByteArray create();
    bool contains(QByteArrayView id) const;

private:
    std::deque<QByteArray> m_ids;
};
