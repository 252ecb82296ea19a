#pragma once

#include <QWidget>

class QToolButton;

// A pair of arrow buttons that steps a value within a range. valueChanged() is
// raised whenever the value changes, also when code sets it.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(const QString &name, int value, int increment, int minimum, int maximum, QWidget *parent);

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // Values outside the range are clamped to it.
    void setValue(int value);
    void stepUp();
    void stepDown();

signals:
    void valueChanged(int value);

private:
    QToolButton *m_up;
    QToolButton *m_down;
    int m_value;
    int m_increment;
    int m_minimum;
    int m_maximum;
};
