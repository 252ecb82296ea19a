/*
 * Converts layout rectangles between twips and screen pixels and applies them to widgets. place()
 * stores the twips rectangle on the widget as a property, and move() and resize() read it back,
 * change one half and place it again, so rounding to pixels never builds up over repeated changes.
 */
#include "Twips.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace {
constexpr char TwipsProperty[] = "twipsGeometry";
constexpr double TwipsPerInch = 1440.0;
}  // namespace

int roundHalfEven(double value)
{
    // nearbyint() follows the current rounding mode, by default halves to even: 2.5 gives 2 and
    // 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

TwipsLayout::TwipsLayout(double twipsPerPixelX, double twipsPerPixelY)
    : m_tppx(twipsPerPixelX), m_tppy(twipsPerPixelY)
{}

TwipsLayout TwipsLayout::fromScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // At 96 dots per inch the factor is 1440 / 96 = 15 twips per pixel, which is also the default
    // taken when no usable screen is found.
    if (!screen || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return TwipsLayout();
    return TwipsLayout(TwipsPerInch / screen->logicalDotsPerInchX(),
                       TwipsPerInch / screen->logicalDotsPerInchY());
}

QRect TwipsLayout::pixelRect(const TwipsRect &rect) const
{
    // At 15 twips per pixel, left 7 and width 16 give edges 0 and 2, so 2 pixels, where rounding
    // the width alone would give 1.
    const int left = pixelsX(rect.left);
    const int top = pixelsY(rect.top);
    return {left, top, pixelsX(rect.right()) - left, pixelsY(rect.bottom()) - top};
}

void TwipsLayout::place(QWidget *widget, const TwipsRect &rect) const
{
    widget->setProperty(TwipsProperty, QRect(rect.left, rect.top, rect.width, rect.height));
    const QRect pixels = pixelRect(rect);
    // A window keeps the place the window manager gave it.
    if (widget->isWindow())
        widget->resize(pixels.size());
    else
        widget->setGeometry(pixels);
}

void TwipsLayout::move(QWidget *widget, int left, int top) const
{
    TwipsRect r = rect(widget);
    r.left = left;
    r.top = top;
    place(widget, r);
}

void TwipsLayout::resize(QWidget *widget, int width, int height) const
{
    TwipsRect r = rect(widget);
    r.width = width;
    r.height = height;
    place(widget, r);
}

TwipsRect TwipsLayout::rect(const QWidget *widget)
{
    // A widget that was never placed yields all zeros, so move() on it would give it no size.
    const QRect r = widget->property(TwipsProperty).toRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

int TwipsLayout::textWidth(const QFont &font, const QString &text) const
{
    return twipsX(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

int TwipsLayout::textHeight(const QFont &font) const
{
    return twipsY(std::ceil(QFontMetricsF(font).height()));
}
