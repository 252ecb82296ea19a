#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

// Whole-number rounding with halves going to the even neighbour, as every
// geometry rule of the window expects.
int roundHalfEven(double value);

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const TwipsRect &) const = default;
};

// Geometry is worked out in twips and turned into pixels only when a widget
// is placed. The factors are injectable so layouts can be checked at any DPI.
class TwipsLayout {
public:
    explicit TwipsLayout(double twipsPerPixelX = 15.0, double twipsPerPixelY = 15.0);
    static TwipsLayout fromScreen();

    double tppx() const { return m_tppx; }
    double tppy() const { return m_tppy; }

    int pixelsX(double twips) const { return roundHalfEven(twips / m_tppx); }
    int pixelsY(double twips) const { return roundHalfEven(twips / m_tppy); }
    int twipsX(double pixels) const { return roundHalfEven(pixels * m_tppx); }
    int twipsY(double pixels) const { return roundHalfEven(pixels * m_tppy); }

    // The pixels a rectangle in twips covers: each edge rounded on its own,
    // so rectangles that meet in twips meet in pixels.
    QRect pixelRect(const TwipsRect &rect) const;

    void place(QWidget *widget, const TwipsRect &rect) const;
    void move(QWidget *widget, int left, int top) const;
    void resize(QWidget *widget, int width, int height) const;
    static TwipsRect rect(const QWidget *widget);

    // A text's extent in whole pixels, rounded up: a control sized to it
    // never cuts the text's last pixel where its edges round.
    int textWidth(const QFont &font, const QString &text) const;
    int textHeight(const QFont &font) const;

private:
    double m_tppx;
    double m_tppy;
};
