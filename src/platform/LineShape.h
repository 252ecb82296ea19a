#pragma once

#include <QWidget>

class TwipsLayout;

// A black horizontal or vertical line control, placed by its end points in twips
// of its parent. It lies over whatever the parent paints and lets the mouse
// through to it.
class LineShape : public QWidget {
    Q_OBJECT
public:
    LineShape(const TwipsLayout &twips, const QString &name, QWidget *parent);

    int x1() const { return m_x1; }
    int y1() const { return m_y1; }
    int x2() const { return m_x2; }
    int y2() const { return m_y2; }

    void setPoints(int x1, int y1, int x2, int y2);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TwipsLayout &m_twips;
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = 0;
    int m_y2 = 0;
};
