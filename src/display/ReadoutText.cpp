/*
 * Turns the step under the pointer and its stored levels into the readout's text, and works out
 * where its box goes. The functions keep no state: the gate decides from the scan and the
 * recording, readoutStep finds the step, and readoutText joins the formatted lines. Levels stay
 * positive magnitudes until the text is made, where their sign is turned.
 */
#include "ReadoutText.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int RightMargin = 60;
constexpr int PointerGapPixels = 5;
constexpr int HighestTop = 120;
constexpr int TopWhenTooHigh = 60;
constexpr int NotMeasured = 200;

const QString CrLf = QStringLiteral("\r\n");

// Rounds half away from zero for a denominator above 0: 5 / 2 leaves remainder 1, and twice that
// reaches 2, so 2 becomes 3; -5 / 2 becomes -3 in the same way.
int64_t roundedQuotient(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    const int64_t remainder = numerator % denominator;
    if (2 * std::llabs(remainder) >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// Levels are magnitudes below 0 dBm: 85 reads "-85". One above 0 dBm comes
// out of a large attenuation and reads as the positive level it is.
QString levelText(int64_t magnitude)
{
    return magnitude >= 0 ? QStringLiteral("-%1").arg(magnitude) : QString::number(-magnitude);
}

QString averageText(int64_t tenths)
{
    // A magnitude of 852 tenths reads "-85.2", and -12 reads "01.2".
    return tenths >= 0 ? QLatin1Char('-') + formatTenthsOfLevel(tenths) : formatTenthsOfLevel(-tenths);
}

}  // namespace

bool readoutFollowsGate(const ReadoutGate &gate)
{
    return gate.scanActive ? gate.passCount >= 2 : gate.recordsShown >= 1;
}

bool readoutHasValues(const ReadoutGate &gate)
{
    return gate.scanActive || gate.recordsShown >= 1;
}

int readoutStep(int x, int stepWidth, int lowBandSteps)
{
    // Division truncates toward zero, so x = -1 with a step width of 30 gives column 0; the
    // correction makes it -1, left of the plot.
    int column = x / stepWidth;
    if (x % stepWidth != 0 && x < 0)
        --column;
    return column + Band::GroupsStartIndex - lowBandSteps;
}

QString readoutFrequency(int step)
{
    const int64_t tenths = Band::FirstTenths + int64_t{Band::StepTenths} * step;
    const int64_t size = std::llabs(tenths);
    return QStringLiteral("%1%2.%3")
        .arg(tenths < 0 ? QStringLiteral("-") : QString())
        .arg(size / 10, 3, 10, QLatin1Char('0'))
        .arg(size % 10);
}

QString formatTenthsOfLevel(int64_t tenths)
{
    // The sign is written apart from the digits, since -5 / 10 is 0 and would lose it.
    const int64_t size = std::llabs(tenths);
    return QStringLiteral("%1%2.%3")
        .arg(tenths < 0 ? QStringLiteral("-") : QString())
        .arg(size / 10, 2, 10, QLatin1Char('0'))
        .arg(size % 10);
}

int64_t readoutAverageTenths(const SpectrumEntry &entry, bool scanActive)
{
    // Sum is widened before the multiplication, so ten times a large Sum cannot overflow 32 bits.
    if (entry.Count > 0)
        return roundedQuotient(int64_t{entry.Sum} * 10, entry.Count);
    return 10 * int64_t{scanActive ? entry.Last : entry.Sum};
}

QString readoutBlankText()
{
    return QStringLiteral("Freq:\r\nLast:\r\nPeak:\r\nAve:\r\n");
}

QString readoutText(int step, const std::optional<SpectrumEntry> &entry, bool scanActive)
{
    if (!entry)
        return readoutBlankText();
    const QString frequencyLine = QStringLiteral("Freq: ") + readoutFrequency(step) + QStringLiteral(" mHz");
    if (entry->Last >= NotMeasured)
        return frequencyLine + CrLf + CrLf + QStringLiteral("DISABLED");
    return frequencyLine + CrLf + QStringLiteral("Last: ") + levelText(entry->Last) + CrLf
           + QStringLiteral("Peak: ") + levelText(entry->Peak) + CrLf + QStringLiteral("Ave: ")
           + averageText(readoutAverageTenths(*entry, scanActive));
}

int readoutLeft(int x, int plotWidth, int boxWidth)
{
    // With a plot of 6000 and a box of 1500 this is 4440: a pointer at 3000 puts the box's left
    // edge at 2940, one at 5000 puts it at 4440.
    const int furthest = plotWidth - boxWidth - RightMargin;
    return x < furthest ? x - RightMargin : furthest;
}

int readoutTop(int y, int boxHeight, double twipsPerPixelY)
{
    // At 15 twips a pixel and a box 900 high, y = 2000 gives 1025, while y = 1000 gives 25 and so
    // the fixed top of 60.
    const double top = y - boxHeight - PointerGapPixels * twipsPerPixelY;
    return top < HighestTop ? TopWhenTooHigh : static_cast<int>(std::nearbyint(top));
}
