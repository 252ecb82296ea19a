#include "analyzer/TracesPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

TracesPanel::TracesPanel(QWidget *parent)
    : QWidget(parent), m_axisChoice(new QComboBox), m_topSpin(new QSpinBox), m_bottomSpin(new QSpinBox),
      m_offsetSpin(new QDoubleSpinBox)
{
    m_axisChoice->setObjectName(QStringLiteral("cboLevelAxis"));
    m_topSpin->setObjectName(QStringLiteral("udLevelTop"));
    m_bottomSpin->setObjectName(QStringLiteral("udLevelBottom"));
    m_offsetSpin->setObjectName(QStringLiteral("udLevelOffset"));
    m_axisChoice->addItems(
        {tr("the main window's limits"), tr("automatic: floor to strongest peak"), tr("typed")});
    for (QSpinBox *spin : {m_topSpin, m_bottomSpin}) {
        spin->setRange(-299, 99);
        spin->setSuffix(tr(" dBm"));
    }
    m_topSpin->setValue(-40);
    m_bottomSpin->setValue(-120);
    const double maxOffset = AnalyzerSettings::MaxOffsetTenths / 10.0;
    m_offsetSpin->setRange(-maxOffset, maxOffset);
    m_offsetSpin->setDecimals(1);
    m_offsetSpin->setSingleStep(0.1);
    m_offsetSpin->setSuffix(tr(" dB"));
    m_offsetSpin->setToolTip(tr("Added to every level the analyzer shows, draws and exports (antenna gain, "
                                "less cable loss); it changes nothing recorded, nor the main window"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Level axis")), 0, 0);
    layout->addWidget(m_axisChoice, 0, 1);
    layout->addWidget(new QLabel(tr("Top")), 0, 2);
    layout->addWidget(m_topSpin, 0, 3);
    layout->addWidget(new QLabel(tr("Bottom")), 0, 4);
    layout->addWidget(m_bottomSpin, 0, 5);
    layout->addWidget(new QLabel(tr("Level offset")), 1, 0);
    layout->addWidget(m_offsetSpin, 1, 1, Qt::AlignLeft);
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(2, 1);
    enableTyping();

    connect(m_axisChoice, &QComboBox::activated, this, [this] {
        enableTyping();
        emit levelAxisChanged();
    });
    for (QSpinBox *spin : {m_topSpin, m_bottomSpin}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (levelAxis() == LevelAxisMode::Typed)
                emit levelAxisChanged();
        });
    }
    connect(m_offsetSpin, &QDoubleSpinBox::valueChanged, this, &TracesPanel::levelOffsetChanged);
}

void TracesPanel::enableTyping()
{
    const bool typed = levelAxis() == LevelAxisMode::Typed;
    m_topSpin->setEnabled(typed);
    m_bottomSpin->setEnabled(typed);
}

LevelAxisMode TracesPanel::levelAxis() const
{
    return LevelAxisMode(m_axisChoice->currentIndex());
}

// Typed the wrong way round, the two still make a range.
DbmRange TracesPanel::typedRange() const
{
    const int top = m_topSpin->value(), bottom = m_bottomSpin->value();
    if (top == bottom)
        return {top + 1, bottom};
    return {std::max(top, bottom), std::min(top, bottom)};
}

int TracesPanel::levelOffsetTenths() const
{
    return int(std::lround(m_offsetSpin->value() * 10));
}

void TracesPanel::setLevelAxis(LevelAxisMode mode, DbmRange typed)
{
    const QSignalBlocker blockTop(m_topSpin), blockBottom(m_bottomSpin);
    m_axisChoice->setCurrentIndex(int(mode));
    m_topSpin->setValue(typed.topDbm);
    m_bottomSpin->setValue(typed.bottomDbm);
    enableTyping();
    emit levelAxisChanged();
}

void TracesPanel::setLevelOffsetTenths(int tenths)
{
    m_offsetSpin->setValue(tenths / 10.0);
}

void TracesPanel::showRange(DbmRange range)
{
    if (levelAxis() == LevelAxisMode::Typed)
        return;
    const QSignalBlocker blockTop(m_topSpin), blockBottom(m_bottomSpin);
    m_topSpin->setValue(range.topDbm);
    m_bottomSpin->setValue(range.bottomDbm);
}
