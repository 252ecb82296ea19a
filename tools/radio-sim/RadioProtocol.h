#pragma once

#include "LevelModel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace radiosim {

enum class GarbleKind { NoMinus, BadFrequency, Noise, Truncate };
enum class StalePlace { Before, After, Alternate };

// Reading requests are numbered 1, 2, 3 ... from the start, over every login
// and every reappearance; a fault fires on the requests its numbers name.
// When several fall on one request, the first of vanish, silence and CLOSED
// takes it; garbling, a stale reply and splitting combine with a reading.
struct RadioBehaviour {
    QByteArray password = "RJ36";
    bool alreadySetup = false;
    bool mute = false;

    // Once: request n + 1 is the first one a fault with threshold n touches.
    std::optional<int> silentAfter;
    std::optional<int> closedAfter;
    std::optional<int> vanishAfter;

    // Recurring: after every n requests the next one (or the next m) is hit.
    int closedEvery = 0;
    int vanishEvery = 0;
    int silentEvery = 0;
    int silentCount = 0;

    // Recurring: every nth request is hit.
    int garbleEvery = 0;
    std::vector<GarbleKind> garbleKinds = {GarbleKind::NoMinus, GarbleKind::BadFrequency, GarbleKind::Noise};
    int staleEvery = 0;
    StalePlace stalePlace = StalePlace::Alternate;
    int splitEvery = 0;

    // Login attempts (each begins with ESC) that get no answer at all.
    int muteLogins = 0;
    int muteLoginsEvery = 0;  // re-arms muteLogins after every nth request

    unsigned seed = 1;
};

struct Reply {
    QByteArray bytes;
    // Length of the request it answers, for a line paced like the real one.
    qsizetype requestBytes = 0;
    bool split = false;  // sent one byte at a time
    // Number of the reading request it answers; 0 for the replies of a login.
    int readingRequest = 0;
};

struct RadioOutput {
    std::vector<Reply> replies;
    // Each fault injected, in order: "closed", "silent", "garble truncate" ...
    QByteArrayList faults;
    bool vanish = false;
};

// The radio's side of the serial line: takes the bytes the program sends and
// says what the radio answers, without touching any device.
class RadioProtocol {
public:
    // Seconds since the radio started, for carriers on the air for a while.
    using SecondsClock = std::function<double()>;

    // Without a clock, the monotonic clock from now on.
    RadioProtocol(RadioBehaviour behaviour, LevelModel levels, SecondsClock clock = {});

    RadioOutput receive(QByteArrayView bytes);
    // The device is back after vanishing: the radio starts over, its counts go on.
    void reappear();

    bool inSetupMode() const { return m_setupMode; }

private:
    void startLoginAttempt(RadioOutput &output);
    void handleLine(RadioOutput &output);
    void handleReadingRequest(RadioOutput &output, qsizetype requestBytes);
    bool vanishes(int request) const;
    bool silent(int request) const;
    bool closes(int request) const;
    void addStaleReply(RadioOutput &output, QByteArray &bytes, const Moment &moment);
    QByteArray staleFrequency() const;
    QByteArray reading(const QByteArray &frequency, int level) const;
    QByteArray garbledReading(GarbleKind kind, int level);
    static void answer(RadioOutput &output, QByteArray reply, qsizetype requestBytes, int readingRequest = 0);

    Moment momentOfRequest();

    RadioBehaviour m_behaviour;
    LevelModel m_levels;
    SecondsClock m_clock;
    int m_pass = 0;
    std::optional<double> m_lastRequestMhz;
    std::mt19937 m_noise;
    QByteArray m_line;
    QByteArray m_tunedFrequency;
    qsizetype m_tuneLineBytes = 0;
    QByteArray m_previousFrequency;
    bool m_setupMode;
    bool m_vanished = false;
    bool m_closedSent = false;
    bool m_muted = false;
    int m_mutedAttemptsLeft;
    int m_readingRequests = 0;
    int m_garbledReplies = 0;
    int m_staleReplies = 0;
};

}  // namespace radiosim
