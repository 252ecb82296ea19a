/*
 * Picks a strip of free screen beside a window and fits another window into it, by rectangle
 * arithmetic alone.
 */
#include "analyzer/WindowPlacement.h"

#include <algorithm>

namespace {

// A window of `frame` within `room`, as near `level` (the anchor's top left) as it fits.
QRect within(const QRect &room, QSize frame, QPoint level)
{
    // Shrinking first keeps the upper bounds below from falling under the lower ones, which clamp
    // does not allow.
    frame = frame.boundedTo(room.size());
    // QRect::right() is the last pixel inside, hence the + 1: a room from 0 to 999 lets a frame of
    // 300 start at 700 at most.
    const int x = std::clamp(level.x(), room.left(), room.right() + 1 - frame.width());
    const int y = std::clamp(level.y(), room.top(), room.bottom() + 1 - frame.height());
    return QRect(QPoint(x, y), frame);
}

}  // namespace

std::optional<QRect> placeBeside(const QRect &anchor, QSize frame, QSize minimum, const QRect &available,
                                 int gap)
{
    // In order of preference, as the first full fit wins.
    const QRect rooms[] = {
        QRect(QPoint(anchor.right() + 1 + gap, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(anchor.left() - 1 - gap, available.bottom())),
        QRect(QPoint(available.left(), anchor.bottom() + 1 + gap), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), anchor.top() - 1 - gap)),
    };
    std::optional<QRect> roomiest;
    for (const QRect &room : rooms) {
        if (room.width() >= frame.width() && room.height() >= frame.height())
            return within(room, frame, anchor.topLeft());
        if (room.width() < minimum.width() || room.height() < minimum.height())
            continue;
        const QRect fitted = within(room, frame, anchor.topLeft());
        const auto area = [](const QRect &r) { return qint64(r.width()) * r.height(); };
        // Strictly greater, so on equal areas the earlier side stays.
        if (!roomiest || area(fitted) > area(*roomiest))
            roomiest = fitted;
    }
    return roomiest;
}
