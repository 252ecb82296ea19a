#pragma once

#include <QColor>
#include <cstdint>

class QPalette;

// A colour as the profile stores it: 0x00BBGGRR for a plain colour, or
// 0x80000000 + the index of a system colour, which follows the palette.
using ColorReference = uint32_t;

constexpr ColorReference SystemColorFlag = 0x80000000U;
constexpr ColorReference SystemGrayText = SystemColorFlag + 17;

// System colours map to the palette's nearest role; an index the system
// does not know gives black.
QColor colorFromReference(ColorReference reference, const QPalette &palette);

// The plain colour reference of a colour (alpha is dropped).
ColorReference referenceFromColor(const QColor &color);
