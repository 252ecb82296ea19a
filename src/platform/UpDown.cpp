/*
 * Keeps a number within its limits and lets two stacked arrow buttons step it. Clicks and code
 * both end in setValue(), which clamps, stores and then announces the value.
 */
#include "UpDown.h"

#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The start value is clamped without a signal; std::clamp needs minimum not to exceed maximum.
UpDown::UpDown(const QString &name, int value, int increment, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_value(std::clamp(value, minimum, maximum)), m_increment(increment), m_minimum(minimum),
      m_maximum(maximum)
{
    setObjectName(name);
    m_up->setObjectName(name + QStringLiteral("_up"));
    m_down->setObjectName(name + QStringLiteral("_down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {m_up, m_down}) {
        // A button held down repeats clicked(), and so the step.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // With their size hints ignored, the buttons shrink or grow to share whatever height the
        // widget gets.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setValue(int value)
{
    const int clamped = std::clamp(value, m_minimum, m_maximum);
    // A step at the limit is silent. With 9, increment 5 and maximum 10, one step gives 10 and a
    // signal, the next gives nothing.
    if (clamped == m_value)
        return;
    m_value = clamped;
    emit valueChanged(m_value);
}

void UpDown::stepUp()
{
    setValue(m_value + m_increment);
}

void UpDown::stepDown()
{
    setValue(m_value - m_increment);
}
