/*
 * Builds the controls that choose how the analyzer's traces are made, scaled and offset, and turns
 * their state into values and signals. The widgets themselves hold the settings: the getters read
 * them at each call and the setters write to them, with no second copy to keep in step. A user's
 * choice in a combo box first runs enableTyping() and then emits a signal. setModes() and
 * setLevelAxis() take the same two steps by hand, because a combo box moved by code emits no
 * activated signal.
 */
#include "analyzer/TracesPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

TracesPanel::TracesPanel(QWidget *parent)
    : QWidget(parent), m_axisChoice(new QComboBox), m_topSpin(new QSpinBox), m_bottomSpin(new QSpinBox),
      m_offsetSpin(new QDoubleSpinBox), m_peakChoice(new QComboBox), m_averageChoice(new QComboBox),
      m_decaySpin(new QDoubleSpinBox), m_passesSpin(new QSpinBox)
{
    m_peakChoice->setObjectName(QStringLiteral("cboPeakMode"));
    m_decaySpin->setObjectName(QStringLiteral("udPeakDecay"));
    m_averageChoice->setObjectName(QStringLiteral("cboAverageMode"));
    m_passesSpin->setObjectName(QStringLiteral("udAveragePasses"));
    // The position in the list is the meaning: peakMode() and enableTyping() take index 1 as the
    // decaying hold.
    m_peakChoice->addItems({tr("the scan's, since Reset Peaks"), tr("max hold, decaying")});
    // The limit is kept in tenths of a dB, the box works in dB. It starts at 0.1 rather than 0
    // because a decay of 0 stands for the scan's own peak trace.
    m_decaySpin->setRange(0.1, AnalyzerSettings::MaxDecayTenths / 10.0);
    m_decaySpin->setDecimals(1);
    m_decaySpin->setSingleStep(0.5);
    m_decaySpin->setValue(1.0);
    m_decaySpin->setSuffix(tr(" dB/s"));
    // averageMode() casts the index straight to AverageMode::Kind, so these items must stay in the
    // order of that enum.
    m_averageChoice->addItems(
        {tr("the scan's, since Reset Averages"), tr("of the last passes"), tr("exponential, over passes")});
    m_passesSpin->setRange(1, AverageMode::MaxPasses);
    m_passesSpin->setValue(10);
    m_passesSpin->setSuffix(tr(" passes"));
    m_peakChoice->setToolTip(tr("The analyzer's own traces change what it draws and measures, never what is "
                                "recorded nor the main window"));
    m_averageChoice->setToolTip(m_peakChoice->toolTip());
    m_axisChoice->setObjectName(QStringLiteral("cboLevelAxis"));
    m_topSpin->setObjectName(QStringLiteral("udLevelTop"));
    m_bottomSpin->setObjectName(QStringLiteral("udLevelBottom"));
    m_offsetSpin->setObjectName(QStringLiteral("udLevelOffset"));
    // levelAxis() casts the index to LevelAxisMode, so a new item needs its enum value at the same
    // position.
    m_axisChoice->addItems(
        {tr("the main window's limits"), tr("automatic: floor to strongest peak"), tr("typed")});
    for (QSpinBox *spin : {m_topSpin, m_bottomSpin}) {
        spin->setRange(-299, 99);
        spin->setSuffix(tr(" dBm"));
    }
    // Starting values are set before the connections below are made, so building the panel emits
    // none of its own signals.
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
    layout->addWidget(new QLabel(tr("Peak trace")), 0, 0);
    layout->addWidget(m_peakChoice, 0, 1);
    layout->addWidget(m_decaySpin, 0, 3);
    layout->addWidget(new QLabel(tr("Average trace")), 1, 0);
    layout->addWidget(m_averageChoice, 1, 1);
    layout->addWidget(m_passesSpin, 1, 3);
    layout->addWidget(new QLabel(tr("Level axis")), 2, 0);
    layout->addWidget(m_axisChoice, 2, 1);
    layout->addWidget(new QLabel(tr("Top")), 2, 2);
    layout->addWidget(m_topSpin, 2, 3);
    layout->addWidget(new QLabel(tr("Bottom")), 2, 4);
    layout->addWidget(m_bottomSpin, 2, 5);
    layout->addWidget(new QLabel(tr("Level offset")), 3, 0);
    layout->addWidget(m_offsetSpin, 3, 1, Qt::AlignLeft);
    auto *copyButton = new QPushButton(tr("Copy"));
    auto *saveButton = new QPushButton(tr("Save..."));
    copyButton->setObjectName(QStringLiteral("cmdCopyTraces"));
    saveButton->setObjectName(QStringLiteral("cmdSaveTraces"));
    copyButton->setToolTip(tr("The traces shown, a row per step in view, as CSV, the level offset applied"));
    saveButton->setToolTip(copyButton->toolTip());
    auto *exports = new QHBoxLayout;
    exports->addWidget(new QLabel(tr("Traces shown as CSV")));
    exports->addWidget(copyButton);
    exports->addWidget(saveButton);
    layout->addLayout(exports, 3, 2, 1, 4, Qt::AlignRight);
    connect(copyButton, &QPushButton::clicked, this, &TracesPanel::copyAsked);
    connect(saveButton, &QPushButton::clicked, this, &TracesPanel::saveAsked);
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(4, 1);
    // Needs the items to be in place: it reads the current index of each choice to decide which
    // boxes start enabled.
    enableTyping();

    // activated comes from the user and not from setCurrentIndex(), so setLevelAxis() does not
    // trigger this. The boxes are enabled first, so listeners find the panel already in its new
    // state.
    connect(m_axisChoice, &QComboBox::activated, this, [this] {
        enableTyping();
        emit levelAxisChanged();
    });
    for (QSpinBox *spin : {m_topSpin, m_bottomSpin}) {
        // Unless the axis is typed, these boxes just display a range, and a new number in them
        // changes no setting.
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (levelAxis() == LevelAxisMode::Typed)
                emit levelAxisChanged();
        });
    }
    connect(m_offsetSpin, &QDoubleSpinBox::valueChanged, this, &TracesPanel::levelOffsetChanged);
    connect(m_peakChoice, &QComboBox::activated, this, [this] {
        enableTyping();
        emit peakModeChanged();
    });
    connect(m_decaySpin, &QDoubleSpinBox::valueChanged, this, &TracesPanel::peakModeChanged);
    connect(m_averageChoice, &QComboBox::activated, this, [this] {
        enableTyping();
        emit averageModeChanged();
    });
    connect(m_passesSpin, &QSpinBox::valueChanged, this, &TracesPanel::averageModeChanged);
}

MaxHoldMode TracesPanel::peakMode() const
{
    // With the box at 2.5, index 1 gives 2.5 and index 0 gives 0, whatever the box still holds.
    return {m_peakChoice->currentIndex() == 1 ? m_decaySpin->value() : 0};
}

AverageMode TracesPanel::averageMode() const
{
    AverageMode mode;
    mode.kind = AverageMode::Kind(m_averageChoice->currentIndex());
    mode.passes = m_passesSpin->value();
    return mode;
}

// Puts stored settings into the widgets. A decay of 25 selects the hold at 2.5 dB/s; 0 selects the
// scan's peaks and leaves the box at its last value. An averageKind out of range is clamped, and
// the spin boxes apply their own limits.
void TracesPanel::setModes(int decayTenths, int averageKind, int averagePasses)
{
    m_peakChoice->setCurrentIndex(decayTenths > 0 ? 1 : 0);
    if (decayTenths > 0)
        m_decaySpin->setValue(decayTenths / 10.0);
    m_averageChoice->setCurrentIndex(std::clamp(averageKind, 0, 2));
    m_passesSpin->setValue(averagePasses);
    enableTyping();
    // Needed for the combo boxes, which stay silent here. A spin box whose value changed has
    // already signalled by itself, so listeners may hear of one change twice.
    emit peakModeChanged();
    emit averageModeChanged();
}

void TracesPanel::enableTyping()
{
    const bool typed = levelAxis() == LevelAxisMode::Typed;
    m_topSpin->setEnabled(typed);
    m_bottomSpin->setEnabled(typed);
    m_decaySpin->setEnabled(m_peakChoice->currentIndex() == 1);
    m_passesSpin->setEnabled(m_averageChoice->currentIndex() != 0);
}

LevelAxisMode TracesPanel::levelAxis() const
{
    return LevelAxisMode(m_axisChoice->currentIndex());
}

DbmRange TracesPanel::typedRange() const
{
    return ::typedRange(m_topSpin->value(), m_bottomSpin->value());
}

int TracesPanel::levelOffsetTenths() const
{
    // Rounded to the nearest tenth, so -3.5 dB gives -35; a plain cast would lose a tenth if the
    // product fell just short.
    return int(std::lround(m_offsetSpin->value() * 10));
}

void TracesPanel::setLevelAxis(LevelAxisMode mode, DbmRange typed)
{
    // With a typed axis each setValue() would announce a range of one new and one old end.
    // Blocked, the two ends go out together in the single signal below.
    const QSignalBlocker blockTop(m_topSpin), blockBottom(m_bottomSpin);
    m_axisChoice->setCurrentIndex(int(mode));
    m_topSpin->setValue(typed.topDbm);
    m_bottomSpin->setValue(typed.bottomDbm);
    enableTyping();
    emit levelAxisChanged();
}

void TracesPanel::setLevelOffsetTenths(int tenths)
{
    // The announcement comes from the box's own valueChanged, so setting the value it already has
    // emits nothing.
    m_offsetSpin->setValue(tenths / 10.0);
}

void TracesPanel::showRange(DbmRange range)
{
    // Typed numbers belong to the user and must not be overwritten by the range on show.
    if (levelAxis() == LevelAxisMode::Typed)
        return;
    const QSignalBlocker blockTop(m_topSpin), blockBottom(m_bottomSpin);
    m_topSpin->setValue(range.topDbm);
    m_bottomSpin->setValue(range.bottomDbm);
}
