/*
 * Maps each view of the plot to its profile keys and turns colour references into stored text and
 * back.
 */
#include "DisplayColors.h"

#include "Profile.h"

#include <cstdint>

const DisplayColorKeys &colorKeysOf(PlotView view)
{
    static const DisplayColorKeys bar{QStringLiteral("BBack"), QStringLiteral("BLast"),
                                      QStringLiteral("BPeak"), QStringLiteral("BAverage")};
    static const DisplayColorKeys line{QStringLiteral("LBack"), QStringLiteral("LLast"),
                                       QStringLiteral("LPeak"), QStringLiteral("LAverage")};
    return view == PlotView::Line ? line : bar;
}

std::optional<ColorReference> storedColor(const Profile &profile, const QString &key)
{
    const QString text = profile.readProfileValue(DisplayColorsSection, key);
    if (text == Profile::NotSet || text.isEmpty())
        return std::nullopt;
    return static_cast<ColorReference>(static_cast<int32_t>(numericInt(text)));
}

QString colorReferenceText(ColorReference reference)
{
    // Signed, because numericInt clamps to the int range on reading: 0x80000000 is written as
    // -2147483648 and comes back whole, while 2147483648 would come back as 2147483647.
    return QString::number(static_cast<int32_t>(reference));
}
