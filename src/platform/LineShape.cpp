/*
 * Shows a line as a widget filled with black. setPoints() keeps the end points as given and places
 * the widget over the rectangle they span, so only horizontal and vertical lines look like lines.
 */
#include "LineShape.h"

#include "Twips.h"

#include <QPainter>
#include <algorithm>

LineShape::LineShape(const TwipsLayout &twips, const QString &name, QWidget *parent)
    : QWidget(parent), m_twips(twips)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lines are drawn on the parent's surface, under every boxed control
    // that stands on it.
    lower();
}

void LineShape::setPoints(int x1, int y1, int x2, int y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    const int onePixelX = m_twips.twipsX(1);
    const int onePixelY = m_twips.twipsY(1);
    // A horizontal line has no height and a vertical one no width, so that side is raised to one
    // pixel, without which nothing would be painted.
    m_twips.place(
        this, {left, top, std::max(std::abs(x2 - x1), onePixelX), std::max(std::abs(y2 - y1), onePixelY)});
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
