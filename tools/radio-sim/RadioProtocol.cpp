#include "RadioProtocol.h"

#include <array>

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

constexpr std::array GarbleCycle = {GarbleKind::NoMinus, GarbleKind::BadFrequency, GarbleKind::Noise};

}  // namespace

RadioProtocol::RadioProtocol(RadioBehaviour behaviour, LevelModel levels)
    : m_behaviour(std::move(behaviour)), m_levels(std::move(levels)), m_noise(m_behaviour.seed),
      m_setupMode(m_behaviour.alreadySetup)
{}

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
        case LineFeed: break;
        case Escape: m_line.clear(); break;
        default:
            if (m_line.size() >= MaxLineLength)
                m_line.clear();
            m_line.append(byte);
        }
    }
    output.vanish = m_vanished;
    return output;
}

void RadioProtocol::handleLine(RadioOutput &output)
{
    if (m_line.isEmpty()) {
        answer(output, m_setupMode ? SetupPrompt : WakeUpReply);
    } else if (m_line == SetupCommand) {
        answer(output, m_setupMode ? SetupPrompt : PasswordPrompt);
    } else if (m_line.startsWith(PassCommand)) {
        if (m_setupMode || m_line.sliced(PassCommand.size()) == m_behaviour.password) {
            m_setupMode = true;
            answer(output, SetupPrompt);
        } else {
            answer(output, Denied);
        }
    } else if (m_setupMode && m_line.startsWith(TuneCommand)) {
        m_tunedFrequency = m_line.sliced(TuneCommand.size()).trimmed();
    } else if (m_setupMode && m_line == LevelCommand && !m_tunedFrequency.isEmpty()) {
        handleReadingRequest(output);
    }
}

void RadioProtocol::handleReadingRequest(RadioOutput &output)
{
    const int request = ++m_readingRequests;
    if (m_behaviour.vanishAfter && request > *m_behaviour.vanishAfter) {
        m_vanished = true;
    } else if (m_behaviour.silentAfter && request > *m_behaviour.silentAfter) {
        return;
    } else if (m_behaviour.closedAfter && request > *m_behaviour.closedAfter && !m_closedSent) {
        m_closedSent = true;
        m_setupMode = false;
        m_tunedFrequency.clear();
        answer(output, Closed);
    } else {
        const int level = m_levels.levelAt(m_tunedFrequency.toDouble());
        const bool garbled = m_behaviour.garbleEvery > 0 && request % m_behaviour.garbleEvery == 0;
        answer(output, garbled ? garbledReading(level) : reading(level));
    }
}

QByteArray RadioProtocol::reading(int level) const
{
    return "RX " + m_tunedFrequency + " \r\n" + QByteArray::number(level) + ReadingEnd;
}

QByteArray RadioProtocol::garbledReading(int level)
{
    GarbleKind kind = m_behaviour.garbleKind;
    if (kind == GarbleKind::Cycle)
        kind = GarbleCycle[m_garbledReplies % GarbleCycle.size()];
    ++m_garbledReplies;
    switch (kind) {
    case GarbleKind::NoMinus:
        return "RX " + m_tunedFrequency + " \r\n" + QByteArray::number(-level) + ReadingEnd;
    case GarbleKind::BadFrequency:
        return QByteArray("RX ???.? \r\n") + QByteArray::number(level) + ReadingEnd;
    case GarbleKind::Noise:
    case GarbleKind::Cycle: break;
    }
    QByteArray noise;
    std::uniform_int_distribution<qsizetype> pick(0, NoiseCharacters.size() - 1);
    for (int i = 0; i < NoiseLength; ++i)
        noise.append(NoiseCharacters[pick(m_noise)]);
    return noise + ReadingEnd;
}

void RadioProtocol::answer(RadioOutput &output, QByteArray reply) const
{
    if (!m_behaviour.mute)
        output.replies.append(std::move(reply));
}

}  // namespace radiosim
