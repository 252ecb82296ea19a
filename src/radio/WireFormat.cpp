/*
 * Builds the text that asks the radio for one step's level and takes its answers apart.
 * firstReplyLength finds where a reply ends, parseReply pulls frequency and level from it, and
 * stepOfFrequency turns the frequency into a step index. What cannot be read comes back as an
 * empty optional rather than a guess.
 */
#include "WireFormat.h"

#include "model/Bands.h"
#include "platform/Formats.h"

#include <cctype>
#include <cmath>

namespace WireFormat {

namespace {

constexpr QByteArrayView FrequencyMark{"RX "};

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The decimal number a text begins with after its leading spaces: an
// optional sign, digits and at most one decimal point, at least one digit.
std::optional<double> leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double value = text.sliced(start, i - start).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

QByteArray readingRequest(int tenths)
{
    return "RX " + formatTenths(tenths).toLatin1() + "\rRSSI!\r";
}

std::optional<qsizetype> firstReplyLength(QByteArrayView buffer)
{
    const qsizetype at = buffer.indexOf(ReplyTerminator);
    if (at < 0)
        return std::nullopt;
    return at + ReplyTerminator.size();
}

ReplyFields parseReply(QByteArrayView reply)
{
    ReplyFields fields;
    // The last mark counts, so leftovers of an earlier answer in the same reply are skipped. "RX
    // 895.8 -97.6" yields 895.8 and -98; without a minus sign no level is set.
    const qsizetype mark = reply.lastIndexOf(FrequencyMark);
    if (mark < 0)
        return fields;
    const QByteArrayView afterMark = reply.sliced(mark + FrequencyMark.size());
    fields.mhz = leadingNumber(afterMark);
    const qsizetype minus = afterMark.indexOf('-');
    if (minus >= 0) {
        const std::optional<double> level = leadingNumber(afterMark.sliced(minus));
        // The bound keeps the cast to int within range.
        if (level && std::abs(*level) < 1e6)
            fields.levelDbm = static_cast<int>(std::nearbyint(*level));
    }
    return fields;
}

std::optional<int> stepOfFrequency(double mhz)
{
    constexpr double tolerance = 0.01;
    constexpr double firstMHz = Band::FirstTenths / 10.0;
    constexpr double lastMHz = Band::LastTenths / 10.0;
    constexpr double stepMHz = Band::StepTenths / 10.0;
    // The tolerance widens only the band's two ends; inside, a frequency goes to the nearest step.
    // With 895.8 as the first step, 895.795 still gives step 0, while 895.7 is refused.
    if (!std::isfinite(mhz) || mhz < firstMHz - tolerance || mhz > lastMHz + tolerance)
        return std::nullopt;
    const int step = static_cast<int>(std::nearbyint((mhz - firstMHz) / stepMHz));
    if (!isStepIndex(step))
        return std::nullopt;
    return step;
}

}  // namespace WireFormat
