/*
 * Turns the bytes a program sends into the radio's answers and injects the configured faults.
 * Bytes gather in a line buffer until a carriage return hands the line on; a tune command stores
 * the frequency, and the level command then asks for the reading. That request takes the next
 * number, which decides whether the radio vanishes, stays silent, closes the session or sends a
 * reading, possibly garbled. Results collect in one RadioOutput per call, while login state and
 * counters last between calls.
 */
#include "RadioProtocol.h"

#include <chrono>
#include <cmath>

namespace radiosim {

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char Escape = '\x1b';

// A line this long is no command of the radio's; dropping it bounds the buffer.
constexpr qsizetype MaxLineLength = 256;

constexpr char WakeUpReply[] = "\r\nCarrylink SS radio\r\n";
constexpr char PasswordPrompt[] = "\r\nPassword: ";
constexpr char SetupPrompt[] = "\r\nSETUP>";
constexpr char Denied[] = "\r\nDenied\r\n";
constexpr char Closed[] = "\r\nCLOSED\r\n";
constexpr char ReadingEnd[] = " dBm\r\nSETUP>";

constexpr QByteArrayView SetupCommand = "SETUP";
constexpr QByteArrayView PassCommand = "PASS ";
constexpr QByteArrayView TuneCommand = "RX ";
constexpr QByteArrayView LevelCommand = "RSSI!";

// No minus sign, no digits, no letters: noise the program cannot mistake for a reading.
constexpr QByteArrayView NoiseCharacters = "#%&*@!~^+=?";
constexpr int NoiseLength = 8;

// Two frequency texts name the same step when they are this close.
constexpr double SameStepMhz = 0.01;
constexpr char FallbackStaleFrequency[] = "902.2";

QByteArray garbleName(GarbleKind kind)
{
    switch (kind) {
    case GarbleKind::NoMinus: return "no-minus";
    case GarbleKind::BadFrequency: return "bad-freq";
    case GarbleKind::Noise: return "noise";
    case GarbleKind::Truncate: return "truncate";
    }
    return {};
}

}  // namespace

// The noise seed, the setup state and the muted attempts are read from m_behaviour, not from the
// moved-from parameter, so m_behaviour must stay declared before them in the class.
RadioProtocol::RadioProtocol(RadioBehaviour behaviour, LevelModel levels, SecondsClock clock)
    : m_behaviour(std::move(behaviour)), m_levels(std::move(levels)), m_clock(std::move(clock)),
      m_noise(m_behaviour.seed), m_setupMode(m_behaviour.alreadySetup),
      m_mutedAttemptsLeft(m_behaviour.muteLogins)
{
    if (!m_clock) {
        m_clock = [start = std::chrono::steady_clock::now()] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
}

// A request for a lower frequency than the one before begins the next pass.
Moment RadioProtocol::momentOfRequest()
{
    // Text that is no number counts as 0 here. Requests for 902.2, 902.4 and 895.8 fall in passes
    // 1, 1 and 2; asking for the same step again stays in its pass.
    const double mhz = m_tunedFrequency.toDouble();
    if (m_pass == 0 || (m_lastRequestMhz && mhz < *m_lastRequestMhz - SameStepMhz))
        ++m_pass;
    m_lastRequestMhz = mhz;
    return {m_pass, m_clock()};
}

RadioOutput RadioProtocol::receive(QByteArrayView bytes)
{
    RadioOutput output;
    for (char byte : bytes) {
        if (m_vanished)
            break;
        switch (byte) {
        case CarriageReturn:
            handleLine(output);
            m_line.clear();
            break;
        // A line feed kept in the buffer would start the next line and stop its command from
        // matching.
        case LineFeed: break;
        case Escape:
            m_line.clear();
            startLoginAttempt(output);
            break;
        default:
            // The 257th byte without a carriage return discards the 256 before it and starts a new
            // line itself.
            if (m_line.size() >= MaxLineLength)
                m_line.clear();
            m_line.append(byte);
        }
    }
    output.vanish = m_vanished;
    // A mute radio sends nothing, so it injects nothing either.
    if (m_behaviour.mute) {
        // The request has still been counted and the state has changed, and a vanish is still
        // reported.
        output.replies.clear();
        output.faults.clear();
    }
    return output;
}

void RadioProtocol::reappear()
{
    m_vanished = false;
    m_setupMode = m_behaviour.alreadySetup;
    m_muted = false;
    m_line.clear();
    m_tunedFrequency.clear();
}

void RadioProtocol::startLoginAttempt(RadioOutput &output)
{
    // With muteLogins at 2, lines after the first and the second escape are ignored; the third
    // escape lets them be answered again.
    m_muted = m_mutedAttemptsLeft > 0;
    if (m_muted) {
        --m_mutedAttemptsLeft;
        output.faults.append("muted-login");
    }
}

void RadioProtocol::handleLine(RadioOutput &output)
{
    if (m_muted)
        return;
    const qsizetype lineBytes = m_line.size() + 1;
    if (m_line.isEmpty()) {
        answer(output, m_setupMode ? SetupPrompt : WakeUpReply, lineBytes);
    } else if (m_line == SetupCommand) {
        answer(output, m_setupMode ? SetupPrompt : PasswordPrompt, lineBytes);
    } else if (m_line.startsWith(PassCommand)) {
        if (m_setupMode || m_line.sliced(PassCommand.size()) == m_behaviour.password) {
            m_setupMode = true;
            answer(output, SetupPrompt, lineBytes);
        } else {
            answer(output, Denied, lineBytes);
        }
    } else if (m_setupMode && m_line.startsWith(TuneCommand)) {
        m_tunedFrequency = m_line.sliced(TuneCommand.size()).trimmed();
        // The tune command gets no reply, so its length is kept for the reading's: "RX 902.2" and
        // "RSSI!" with their carriage returns make 9 + 6 = 15 request bytes.
        m_tuneLineBytes = lineBytes;
    } else if (m_setupMode && m_line == LevelCommand && !m_tunedFrequency.isEmpty()) {
        handleReadingRequest(output, m_tuneLineBytes + lineBytes);
    }
}

bool RadioProtocol::vanishes(int request) const
{
    // With either setting at 3, request 4 vanishes. vanishEvery goes on to hit 8 and 12, because
    // the hit request is part of the cycle.
    return (m_behaviour.vanishAfter && request == *m_behaviour.vanishAfter + 1)
           || (m_behaviour.vanishEvery > 0 && request % (m_behaviour.vanishEvery + 1) == 0);
}

bool RadioProtocol::silent(int request) const
{
    // silentAfter has no end. silentEvery 3 with silentCount 2 makes a cycle of five, in which
    // requests 4, 5, 9 and 10 get no answer.
    return (m_behaviour.silentAfter && request > *m_behaviour.silentAfter)
           || (m_behaviour.silentCount > 0
               && (request - 1) % (m_behaviour.silentEvery + m_behaviour.silentCount)
                      >= m_behaviour.silentEvery);
}

bool RadioProtocol::closes(int request) const
{
    // Testing for greater rather than equal lets the one-time CLOSED move to a later request when
    // a vanish or silence has taken request n + 1.
    return (m_behaviour.closedAfter && request > *m_behaviour.closedAfter && !m_closedSent)
           || (m_behaviour.closedEvery > 0 && request % (m_behaviour.closedEvery + 1) == 0);
}

void RadioProtocol::handleReadingRequest(RadioOutput &output, qsizetype requestBytes)
{
    const int request = ++m_readingRequests;
    // Taken before the fault checks, so requests that get no reading also move the pass count on.
    const Moment moment = momentOfRequest();
    if (m_behaviour.muteLoginsEvery > 0 && request % m_behaviour.muteLoginsEvery == 0)
        m_mutedAttemptsLeft = m_behaviour.muteLogins;

    if (vanishes(request)) {
        m_vanished = true;
        return;
    }
    if (silent(request)) {
        output.faults.append("silent");
        return;
    }
    if (closes(request)) {
        m_closedSent = true;
        m_setupMode = false;
        // The program has to log in and tune again; a level command before that gets no answer and
        // is not counted.
        m_tunedFrequency.clear();
        output.faults.append("closed");
        answer(output, Closed, requestBytes, request);
        return;
    }

    const int level = m_levels.levelAt(m_tunedFrequency.toDouble(), moment);
    QByteArray bytes;
    bool truncated = false;
    if (m_behaviour.garbleEvery > 0 && request % m_behaviour.garbleEvery == 0) {
        // The kinds take turns by garbled replies, not by request number. With the three default
        // kinds and garbleEvery 5, requests 5, 10, 15 and 20 get no-minus, bad-freq, noise and
        // no-minus, if no other fault takes them.
        const GarbleKind kind = m_behaviour.garbleKinds[m_garbledReplies++ % m_behaviour.garbleKinds.size()];
        output.faults.append("garble " + garbleName(kind));
        bytes = garbledReading(kind, level);
        truncated = kind == GarbleKind::Truncate;
    } else {
        bytes = reading(m_tunedFrequency, level);
    }
    // A truncated reply is the last thing the radio sends for its request.
    if (m_behaviour.staleEvery > 0 && request % m_behaviour.staleEvery == 0 && !truncated)
        addStaleReply(output, bytes, moment);
    const bool split = m_behaviour.splitEvery > 0 && request % m_behaviour.splitEvery == 0;
    if (split)
        output.faults.append("split");
    // Set after the stale reply is built, which needs the earlier frequency. Requests that end
    // without a reading leave it unchanged.
    m_previousFrequency = m_tunedFrequency;
    output.replies.push_back(Reply{std::move(bytes), requestBytes, split, request});
}

void RadioProtocol::addStaleReply(RadioOutput &output, QByteArray &bytes, const Moment &moment)
{
    const QByteArray frequency = staleFrequency();
    const QByteArray stale = reading(frequency, m_levels.levelAt(frequency.toDouble(), moment));
    bool before = m_behaviour.stalePlace == StalePlace::Before;
    // The first stale reading goes before the real one, the second after it, and so on.
    if (m_behaviour.stalePlace == StalePlace::Alternate)
        before = m_staleReplies % 2 == 0;
    ++m_staleReplies;
    output.faults.append(before ? "stale before" : "stale after");
    bytes = before ? stale + bytes : bytes + stale;
}

// The step asked for before this one, or a neighbour when that is the same step.
QByteArray RadioProtocol::staleFrequency() const
{
    bool ok = false;
    const double tuned = m_tunedFrequency.toDouble(&ok);
    if (!ok)
        return FallbackStaleFrequency;
    bool previousOk = false;
    const double previous = m_previousFrequency.toDouble(&previousOk);
    if (previousOk && std::abs(previous - tuned) > SameStepMhz)
        return m_previousFrequency;
    // Tuned to 902.2 this gives 902.0; at the lowest step, 895.8, it goes up to 896.0 instead. The
    // tolerance keeps rounding from ruling out 895.8 as the neighbour of 896.0.
    const double neighbour =
        tuned - StepMhz >= LowestStepMhz - SameStepMhz ? tuned - StepMhz : tuned + StepMhz;
    return QByteArray::number(neighbour, 'f', 1);
}

QByteArray RadioProtocol::reading(const QByteArray &frequency, int level) const
{
    return "RX " + frequency + " \r\n" + QByteArray::number(level) + ReadingEnd;
}

QByteArray RadioProtocol::garbledReading(GarbleKind kind, int level)
{
    switch (kind) {
    case GarbleKind::NoMinus: return reading(m_tunedFrequency, -level);
    case GarbleKind::BadFrequency: return reading("???.?", level);
    case GarbleKind::Truncate: {
        const QByteArray whole = reading(m_tunedFrequency, level);
        // At least one byte goes out and at least one is missing. The cut comes from the seeded
        // generator, which the noise replies draw from too.
        return whole.first(std::uniform_int_distribution<qsizetype>(1, whole.size() - 1)(m_noise));
    }
    case GarbleKind::Noise: break;
    }
    QByteArray noise;
    std::uniform_int_distribution<qsizetype> pick(0, NoiseCharacters.size() - 1);
    for (int i = 0; i < NoiseLength; ++i)
        noise.append(NoiseCharacters[pick(m_noise)]);
    return noise + ReadingEnd;
}

void RadioProtocol::answer(RadioOutput &output, QByteArray reply, qsizetype requestBytes, int readingRequest)
{
    output.replies.push_back(Reply{std::move(reply), requestBytes, false, readingRequest});
}

}  // namespace radiosim
