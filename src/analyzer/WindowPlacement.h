#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Where a window of `frame` size goes beside `anchor` (another window's frame) within the
// screen's `available` area, `gap` apart: to its right, else its left, else below, else above,
// the first side with room for the whole window, level with the anchor where it can be. Where
// no side has room, on the side with the most, made smaller to fit it, but never below
// `minimum`; nullopt when even that does not fit, so the window goes where the system puts it.
std::optional<QRect> placeBeside(const QRect &anchor, QSize frame, QSize minimum, const QRect &available,
                                 int gap);
