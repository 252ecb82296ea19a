#pragma once

#include "ListenAddress.h"
#include "SurveySnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The web view of a running survey: the page, the JSON API, the Prometheus metrics and the
// live stream, served by libmicrohttpd from one thread of its own. The event loop hands it the
// survey with publish...() and never waits for it: what is handed over goes into a mailbox under
// a lock held only to move it, and the server's thread serves copies from there. Nothing a
// request asks changes the survey.
class WebServer {
public:
    static constexpr int MostConnections = 64;
    static constexpr qsizetype MostHeaderBytes = 8192;
    static constexpr qsizetype MostBodyBytes = 4096;
    // A request must be in (headers and body) this long after its connection opened or its
    // previous answer went; a connection on which nothing moves at all is closed after
    // IdleTimeoutMs; a quiet stream gets a comment every KeepAliveMs.
    static constexpr int RequestTimeoutMs = 10000;
    static constexpr int IdleTimeoutMs = 30000;
    static constexpr int KeepAliveMs = 10000;
    static constexpr size_t MostPassesPerAnswer = 500;
    static constexpr const char *SessionCookie = "spectrumscope_session";

    struct Settings {
        ListenAddress address;
        // Without one, only a loopback address may be listened on.
        std::optional<QByteArray> token;
        // The time-outs above are scaled by this.
        double timeScale = 1.0;
    };

    WebServer();
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Listens and starts serving; false with error saying why. An address in use is said as
    // such, so a caller may try again later.
    bool start(const Settings &settings, QString *error, bool *addressInUse = nullptr);
    void stop();
    // Where it listens, with the ports taken: "127.0.0.1:8080", "[::1]:8080".
    QStringList endpoints() const;

    // From the event loop's thread: the survey's status whenever it changes, each pass as it is
    // recorded, and each event (an alarm's begin or end: a JSON object with "kind" and "group",
    // as the recording's events file has it).
    void publishStatus(const SurveyStatus &status);
    void publishPass(const SurveyPass &pass);
    void publishEvent(const QJsonObject &event);

    // What a running server holds, its thread and its daemons.
    struct Serving;

private:
    std::unique_ptr<Serving> m_serving;
};
