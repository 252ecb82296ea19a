/*
 * Wraps a QProgressBar and keeps two values: m_value as the caller set it, and the inner bar's
 * own, held within the range. setRange() and setValue() keep the two in step, and the caption
 * replaces the percentage text.
 */
#include "ProgressBar.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

// Shows its text as it is: no placeholders for the value or the percentage.
class ProgressBar::Bar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    QString text() const override { return m_text; }
    void setCaption(const QString &text)
    {
        m_text = text;
        // The base class does not know that the text has changed, so the repaint is asked for
        // here.
        update();
    }

private:
    QString m_text;
};

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent), m_bar(new Bar(this))
{
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    m_value = m_bar->minimum();
}

int ProgressBar::minimum() const
{
    return m_bar->minimum();
}

int ProgressBar::maximum() const
{
    return m_bar->maximum();
}

void ProgressBar::setRange(int minimum, int maximum)
{
    // A maximum below the minimum is raised to it, because std::clamp() in setValue() needs
    // ordered bounds.
    m_bar->setRange(minimum, std::max(minimum, maximum));
    // Applies the kept value to the new range: 150 shows as 100 in 0 to 100, and as 150 once the
    // range is 0 to 200.
    setValue(m_value);
}

void ProgressBar::setValue(int value)
{
    m_value = value;
    m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
}

QString ProgressBar::text() const
{
    return m_bar->text();
}

void ProgressBar::setText(const QString &text)
{
    m_bar->setCaption(text);
}

int ProgressBar::shownValue() const
{
    return m_bar->value();
}
