/*
 * Plays the radio's side of the serial dialogue as a state machine without any input or output of
 * its own. receive() gathers bytes into a line that survives between calls, a carriage return
 * passes it to handleLine(), and the answers collect in the RadioOutput that the caller sends.
 * Readings need setup mode and a tuned frequency first; the configured faults are chosen by the
 * number of the reading request.
 */
#include "radio_protocol.h"

#include <array>

namespace radiosim {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEscape = '\x1b';

// A line this long is no command of the radio's; dropping it bounds the buffer.
constexpr qsizetype kMaxLineLength = 256;

constexpr char kWakeUpReply[] = "\r\nCarrylink SS radio\r\n";
constexpr char kPasswordPrompt[] = "\r\nPassword: ";
constexpr char kSetupPrompt[] = "\r\nSETUP>";
constexpr char kDenied[] = "\r\nDenied\r\n";
constexpr char kClosed[] = "\r\nCLOSED\r\n";
constexpr char kReadingEnd[] = " dBm\r\nSETUP>";

constexpr QByteArrayView kSetupCommand = "SETUP";
constexpr QByteArrayView kPassCommand = "PASS ";
constexpr QByteArrayView kTuneCommand = "RX ";
constexpr QByteArrayView kLevelCommand = "RSSI!";

// No minus sign, no digits, no letters: noise the program cannot mistake for a reading.
constexpr QByteArrayView kNoiseCharacters = "#%&*@!~^+=?";
constexpr int kNoiseLength = 8;

constexpr std::array kGarbleCycle = {GarbleKind::NoMinus, GarbleKind::BadFrequency, GarbleKind::Noise};

} // namespace

RadioProtocol::RadioProtocol(RadioBehaviour behaviour, LevelModel levels)
    : behaviour_(std::move(behaviour)),
      levels_(std::move(levels)),
      noise_(behaviour_.seed),
      setupMode_(behaviour_.alreadySetup)
{
}

// A command may arrive split over several calls or several may arrive in one. Once a request makes
// the radio vanish, the remaining bytes and later calls are ignored, and vanish stays true in the
// output.
RadioOutput RadioProtocol::receive(QByteArrayView bytes)
{
    RadioOutput output;
    for (char byte : bytes) {
        if (vanished_)
            break;
        switch (byte) {
        case kCarriageReturn:
            handleLine(output);
            line_.clear();
            break;
        case kLineFeed:
            break;
        case kEscape:
            line_.clear();
            break;
        default:
            // The 257th byte without a carriage return discards the 256 before it and becomes the
            // start of a new line.
            if (line_.size() >= kMaxLineLength)
                line_.clear();
            line_.append(byte);
        }
    }
    output.vanish = vanished_;
    return output;
}

// Lines that match no branch get no answer, which includes tuning and reading requests outside
// setup mode.
void RadioProtocol::handleLine(RadioOutput &output)
{
    if (line_.isEmpty()) {
        answer(output, setupMode_ ? kSetupPrompt : kWakeUpReply);
    } else if (line_ == kSetupCommand) {
        answer(output, setupMode_ ? kSetupPrompt : kPasswordPrompt);
    } else if (line_.startsWith(kPassCommand)) {
        // In setup mode a PASS line gets the prompt whatever password it carries.
        if (setupMode_ || line_.sliced(kPassCommand.size()) == behaviour_.password) {
            setupMode_ = true;
            answer(output, kSetupPrompt);
        } else {
            answer(output, kDenied);
        }
    } else if (setupMode_ && line_.startsWith(kTuneCommand)) {
        // Tuning is not answered. The text is kept as it was sent, because reading() echoes it.
        tunedFrequency_ = line_.sliced(kTuneCommand.size()).trimmed();
    } else if (setupMode_ && line_ == kLevelCommand && !tunedFrequency_.isEmpty()) {
        handleReadingRequest(output);
    }
}

void RadioProtocol::handleReadingRequest(RadioOutput &output)
{
    // The request is counted before the faults are looked at, so unanswered ones count too.
    // Vanishing outranks silence, and silence outranks closing.
    const int request = ++readingRequests_;
    if (behaviour_.vanishAfter && request > *behaviour_.vanishAfter) {
        vanished_ = true;
    } else if (behaviour_.silentAfter && request > *behaviour_.silentAfter) {
        return;
    } else if (behaviour_.closedAfter && request > *behaviour_.closedAfter && !closedSent_) {
        // Closing happens once: after a new login and tuning, later requests are read normally
        // although they are still above the threshold.
        closedSent_ = true;
        setupMode_ = false;
        tunedFrequency_.clear();
        answer(output, kClosed);
    } else {
        // Text that is no number converts to 0, so the level is then looked up at 0 MHz.
        const int level = levels_.levelAt(tunedFrequency_.toDouble());
        const bool garbled = behaviour_.garbleEvery > 0 && request % behaviour_.garbleEvery == 0;
        answer(output, garbled ? garbledReading(level) : reading(level));
    }
}

QByteArray RadioProtocol::reading(int level) const
{
    return "RX " + tunedFrequency_ + " \r\n" + QByteArray::number(level) + kReadingEnd;
}

QByteArray RadioProtocol::garbledReading(int level)
{
    GarbleKind kind = behaviour_.garbleKind;
    // Successive garbled replies run through NoMinus, BadFrequency and Noise, then start again:
    // the fourth, with garbledReplies_ at 3, takes entry 3 % 3 = 0.
    if (kind == GarbleKind::Cycle)
        kind = kGarbleCycle[garbledReplies_ % kGarbleCycle.size()];
    ++garbledReplies_;
    switch (kind) {
    case GarbleKind::NoMinus:
        // A level of -87 is sent as "87".
        return "RX " + tunedFrequency_ + " \r\n" + QByteArray::number(-level) + kReadingEnd;
    case GarbleKind::BadFrequency:
        return QByteArray("RX ???.? \r\n") + QByteArray::number(level) + kReadingEnd;
    case GarbleKind::Noise:
    case GarbleKind::Cycle:
        break;
    }
    QByteArray noise;
    std::uniform_int_distribution<qsizetype> pick(0, kNoiseCharacters.size() - 1);
    for (int i = 0; i < kNoiseLength; ++i)
        noise.append(kNoiseCharacters[pick(noise_)]);
    return noise + kReadingEnd;
}

void RadioProtocol::answer(RadioOutput &output, QByteArray reply) const
{
    // A mute radio still changes its state; just the replies are dropped.
    if (!behaviour_.mute)
        output.replies.append(std::move(reply));
}

} // namespace radiosim
