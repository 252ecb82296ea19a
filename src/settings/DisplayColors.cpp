#include "DisplayColors.h"

#include "Profile.h"

#include <cstdint>

const DisplayColorKeys &ColorKeysOf(PlotView view)
{
    static const DisplayColorKeys bar{QStringLiteral("BBack"), QStringLiteral("BLast"),
                                      QStringLiteral("BPeak"), QStringLiteral("BAverage")};
    static const DisplayColorKeys line{QStringLiteral("LBack"), QStringLiteral("LLast"),
                                       QStringLiteral("LPeak"), QStringLiteral("LAverage")};
    return view == PlotView::Line ? line : bar;
}

std::optional<ColorReference> StoredColor(const Profile &profile, const QString &key)
{
    const QString text = profile.ReadProfileValue(DisplayColorsSection, key);
    if (text == Profile::NotSet || text.isEmpty())
        return std::nullopt;
    return static_cast<ColorReference>(static_cast<int32_t>(NumericInt(text)));
}

QString ColorReferenceText(ColorReference reference)
{
    return QString::number(static_cast<int32_t>(reference));
}
