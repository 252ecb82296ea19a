#pragma once

#include "platform/ColorReference.h"

#include <QString>
#include <optional>

class Profile;

// Where the two views of the plot keep their colours in the profile.
inline const QString DisplayColorsSection = QStringLiteral("DisplayColors");

enum class PlotView { Bar, Line };

struct DisplayColorKeys {
    QString background;
    QString last;
    QString peak;
    QString average;
};

const DisplayColorKeys &colorKeysOf(PlotView view);

// The colours of a view whose keys hold nothing.
constexpr ColorReference DefaultBackgroundColor = SystemGrayText;
constexpr ColorReference DefaultLastColor = 0x000000;
constexpr ColorReference DefaultPeakColor = 0x0000FF;
constexpr ColorReference DefaultAverageColor = 0xFF0000;

// The colour a key holds, or nothing when it is missing or empty. A value
// that does not start with a number reads as 0, black.
std::optional<ColorReference> storedColor(const Profile &profile, const QString &key);

// A colour reference as the profile keeps it: signed 32-bit decimal text.
QString colorReferenceText(ColorReference reference);
