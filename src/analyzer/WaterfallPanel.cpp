/*
 * Holds the waterfall's colour range and time window in its own widgets, which are the store of
 * these settings. A user's choice first runs enable(), so that the boxes that count can be typed
 * in, and then emits a signal; setColours() and setMinutes() do the same for settings put in by
 * code. While the colours are automatic, the two level boxes merely display the range given to
 * showColours().
 */
#include "analyzer/WaterfallPanel.h"

#include "analyzer/AnalyzerSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

WaterfallPanel::WaterfallPanel(QWidget *parent)
    : QWidget(parent), m_coloursChoice(new QComboBox), m_timeChoice(new QComboBox),
      m_strongestSpin(new QSpinBox), m_weakestSpin(new QSpinBox), m_minutesSpin(new QSpinBox)
{
    m_coloursChoice->setObjectName(QStringLiteral("cboWaterfallColours"));
    m_strongestSpin->setObjectName(QStringLiteral("udWaterfallStrongest"));
    m_weakestSpin->setObjectName(QStringLiteral("udWaterfallWeakest"));
    m_timeChoice->setObjectName(QStringLiteral("cboWaterfallTime"));
    m_minutesSpin->setObjectName(QStringLiteral("udWaterfallMinutes"));
    // automaticColours() tests for index 1, so the order of these items matters.
    m_coloursChoice->addItems({tr("typed"), tr("automatic: floor to strongest peak")});
    for (QSpinBox *spin : {m_strongestSpin, m_weakestSpin}) {
        spin->setRange(-299, 99);
        spin->setSuffix(tr(" dBm"));
    }
    m_strongestSpin->setValue(-40);
    m_weakestSpin->setValue(-120);
    // Here too index 1 carries the meaning: minutes() and enable() take it as the time window.
    m_timeChoice->addItems({tr("the whole recording"), tr("the last minutes of a scan")});
    m_minutesSpin->setRange(1, AnalyzerSettings::MaxWaterfallMinutes);
    m_minutesSpin->setValue(10);
    m_minutesSpin->setSuffix(tr(" min"));
    m_timeChoice->setToolTip(tr("While a scan records, the waterfall shows only its last minutes; a saved "
                                "recording shows whole"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Colours")), 0, 0);
    layout->addWidget(m_coloursChoice, 0, 1);
    layout->addWidget(new QLabel(tr("Brightest")), 0, 2);
    layout->addWidget(m_strongestSpin, 0, 3);
    layout->addWidget(new QLabel(tr("Darkest")), 0, 4);
    layout->addWidget(m_weakestSpin, 0, 5);
    layout->addWidget(new QLabel(tr("Time")), 1, 0);
    layout->addWidget(m_timeChoice, 1, 1);
    layout->addWidget(m_minutesSpin, 1, 3);
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(2, 1);
    enable();

    connect(m_coloursChoice, &QComboBox::activated, this, [this] {
        enable();
        emit coloursChanged();
    });
    for (QSpinBox *spin : {m_strongestSpin, m_weakestSpin}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            // In automatic mode a new number is a display, not a choice.
            if (!automaticColours())
                emit coloursChanged();
        });
    }
    connect(m_timeChoice, &QComboBox::activated, this, [this] {
        enable();
        emit minutesChanged();
    });
    connect(m_minutesSpin, &QSpinBox::valueChanged, this, [this] {
        // Without a window the minutes count for nothing, so a change to them is not announced.
        if (minutes() > 0)
            emit minutesChanged();
    });
}

void WaterfallPanel::enable()
{
    m_strongestSpin->setEnabled(!automaticColours());
    m_weakestSpin->setEnabled(!automaticColours());
    m_minutesSpin->setEnabled(m_timeChoice->currentIndex() == 1);
}

bool WaterfallPanel::automaticColours() const
{
    return m_coloursChoice->currentIndex() == 1;
}

DbmRange WaterfallPanel::typedColours() const
{
    return typedRange(m_strongestSpin->value(), m_weakestSpin->value());
}

void WaterfallPanel::setColours(bool automatic, DbmRange typed)
{
    // Keeps listeners from seeing one new end with one old one; the signal at the end covers both
    // and the mode.
    const QSignalBlocker blockStrongest(m_strongestSpin), blockWeakest(m_weakestSpin);
    m_coloursChoice->setCurrentIndex(automatic ? 1 : 0);
    m_strongestSpin->setValue(typed.topDbm);
    m_weakestSpin->setValue(typed.bottomDbm);
    enable();
    emit coloursChanged();
}

void WaterfallPanel::showColours(DbmRange range)
{
    // A typed range is the user's and stays as it is.
    if (!automaticColours())
        return;
    const QSignalBlocker blockStrongest(m_strongestSpin), blockWeakest(m_weakestSpin);
    m_strongestSpin->setValue(range.topDbm);
    m_weakestSpin->setValue(range.bottomDbm);
}

int WaterfallPanel::minutes() const
{
    // The box starts at 1, so 0 is free to mean the whole recording.
    return m_timeChoice->currentIndex() == 1 ? m_minutesSpin->value() : 0;
}

void WaterfallPanel::setMinutes(int minutes)
{
    const QSignalBlocker blockMinutes(m_minutesSpin);
    m_timeChoice->setCurrentIndex(minutes > 0 ? 1 : 0);
    // setMinutes(0) keeps the number in the box, ready for when the window is chosen again;
    // setMinutes(15) selects the window and shows 15.
    if (minutes > 0)
        m_minutesSpin->setValue(minutes);
    enable();
    emit minutesChanged();
}
