#include "FrequencyAxis.h"

#include "FrequencyAxisMath.h"
#include "PlotGeometry.h"
#include "PlotSurface.h"
#include "SpectrumStore.h"
#include "StatusStrip.h"
#include "app/AppState.h"
#include "platform/ColorReference.h"
#include "platform/DisplayOnlyText.h"
#include "platform/Formats.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"
#include "platform/UpDown.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
constexpr int GroupBoxTop = 60;
constexpr int ReadoutMargin = 60;
constexpr int PlotRightMargin = 120;
constexpr int ColumnBarGap = 2;
}  // namespace

FrequencyAxis::FrequencyAxis(const TwipsLayout &twips, AppState &state, PlotGeometry &geometry,
                             SpectrumStore &store, StatusStrip &statusStrip,
                             const FrequencyAxisControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips), m_state(state), m_geometry(geometry), m_store(store),
      m_statusStrip(statusStrip),
      m_controls(controls), m_chkChGroup{controls.chkChGroup0}, m_gridLineV{createBoundaryLine(
                                                                    QStringLiteral("gridLineV_0"))},
      m_gridlineLow1(createBoundaryLine(QStringLiteral("gridlineLow1"))),
      m_gridLineLow2(createBoundaryLine(QStringLiteral("gridLineLow2")))
{
    const FrequencyAxisControls &c = m_controls;
    m_gridlineLow1->hide();
    m_gridLineLow2->hide();
    connect(c.chkChGroup0, &QCheckBox::toggled, this, [this] { chkChGroup_Click(0); });
    connect(c.udFLLimit, &UpDown::Change, this, &FrequencyAxis::udFLLimit_Change);
    connect(c.udFULimit, &UpDown::Change, this, &FrequencyAxis::udFULimit_Change);
    connect(c.chkSpectrum, &QCheckBox::toggled, this, &FrequencyAxis::chkSpectrum_Click);
    connect(c.chkChannel, &QCheckBox::toggled, this, &FrequencyAxis::chkChannel_Click);
    MakeDisplayOnly(c.txtFLLimit, c.frDisplay, [this] { return FormatTenths(m_state.FreqLowTenths); });
    MakeDisplayOnly(c.txtFULimit, c.frDisplay, [this] { return FormatTenths(m_state.FreqHighTenths); });
}

LineShape *FrequencyAxis::createBoundaryLine(const QString &name)
{
    auto *line = new LineShape(m_twips, name, m_controls.frDisplay);
    line->setBorderColor(ColorFromReference(SystemGrayText, m_controls.window->palette()));
    return line;
}

void FrequencyAxis::placeBoundaryLine(LineShape *line, int x)
{
    line->setPoints(x, 0, x, TwipsLayout::rect(m_controls.frDisplay).height);
    // Under the level grid, so the black line runs unbroken.
    line->lower();
    line->show();
}

void FrequencyAxis::BuildChannelGroups()
{
    const FrequencyAxisControls &c = m_controls;
    m_store.Recreate();
    c.frDisplay->clear();

    while (m_chkChGroup.size() > 1) {
        delete m_chkChGroup.back();
        m_chkChGroup.pop_back();
    }
    while (m_gridLineV.size() > 1) {
        delete m_gridLineV.back();
        m_gridLineV.pop_back();
    }

    const TwipsRect window = TwipsLayout::rect(c.window);
    TwipsRect plot = TwipsLayout::rect(c.frDisplay);
    const int columns = ColumnCount(m_state.FreqLowTenths, m_state.FreqHighTenths);
    m_geometry.BarGap = ColumnBarGap;
    m_geometry.StepWidth = StepWidthFor(window.width - plot.left - PlotRightMargin, columns);
    plot.width = columns * m_geometry.StepWidth;
    m_twips.place(c.frDisplay, plot);

    const TwipsRect readout = TwipsLayout::rect(c.txtStatBox);
    m_twips.move(c.txtStatBox, plot.width - readout.width - ReadoutMargin, readout.top);
    m_statusStrip.LayoutStatusStrip();

    m_geometry.GroupWidth = StepsPerGroup * m_geometry.StepWidth;
    const TwipsRect marker = TwipsLayout::rect(c.frScan);
    m_twips.place(c.frScan, {0, marker.top, m_geometry.StepWidth, marker.height});

    placeLowBands();

    const int onePixel = m_twips.twipsX(1);
    const int offset = m_geometry.LowBandSteps * m_geometry.StepWidth;
    c.chkChGroup0->setText(GroupCaption(0));
    m_twips.move(c.chkChGroup0, plot.left + offset + onePixel, GroupBoxTop);
    c.chkChGroup0->show();
    placeBoundaryLine(m_gridLineV[0], offset + m_geometry.GroupWidth - onePixel);

    const int last = LastGroupIndex(m_state.FreqHighTenths);
    for (int i = 1; i <= last; ++i) {
        QCheckBox *box = createGroupBox(i);
        m_twips.move(box, plot.left + offset + i * m_geometry.GroupWidth + onePixel, GroupBoxTop);
        box->show();
        if (i < last) {
            LineShape *line = createBoundaryLine(QStringLiteral("gridLineV_%1").arg(i));
            m_gridLineV.push_back(line);
            placeBoundaryLine(line, offset + m_geometry.GroupWidth + i * m_geometry.GroupWidth - onePixel);
        }
    }
}

void FrequencyAxis::placeLowBands()
{
    const FrequencyAxisControls &c = m_controls;
    const int plotLeft = TwipsLayout::rect(c.frDisplay).left;
    const int groupWidth = m_geometry.GroupWidth;
    const int onePixel = m_twips.twipsX(1);
    switch (m_geometry.LowBandSteps) {
    case 2 * StepsPerGroup:
        m_twips.move(c.chkLB1, plotLeft, GroupBoxTop);
        c.chkLB1->setChecked(true);
        c.chkLB1->show();
        placeBoundaryLine(m_gridlineLow1, groupWidth - onePixel);
        m_twips.move(c.chkLB2, plotLeft + groupWidth, GroupBoxTop);
        c.chkLB2->setChecked(true);
        c.chkLB2->show();
        placeBoundaryLine(m_gridLineLow2, 2 * groupWidth - onePixel);
        break;
    case StepsPerGroup:
        m_twips.move(c.chkLB2, plotLeft, GroupBoxTop);
        c.chkLB2->show();
        c.chkLB1->hide();
        c.chkLB1->setChecked(false);
        placeBoundaryLine(m_gridLineLow2, groupWidth - onePixel);
        m_gridlineLow1->hide();
        break;
    default:
        for (QCheckBox *box : {c.chkLB1, c.chkLB2}) {
            box->hide();
            box->setChecked(false);
        }
        m_gridlineLow1->hide();
        m_gridLineLow2->hide();
        break;
    }
}

QCheckBox *FrequencyAxis::createGroupBox(int index)
{
    const QCheckBox *model = m_controls.chkChGroup0;
    auto *box = new QCheckBox(GroupCaption(index), m_controls.window);
    box->setObjectName(QStringLiteral("chkChGroup_%1").arg(index));
    box->setFont(model->font());
    box->setChecked(model->isChecked());
    box->setToolTip(GroupToolTip(index));
    m_twips.place(box, TwipsLayout::rect(model));
    connect(box, &QCheckBox::toggled, this, [this, index] { chkChGroup_Click(index); });
    m_chkChGroup.push_back(box);
    return box;
}

void FrequencyAxis::chkChGroup_Click(int index)
{
    for (const QCheckBox *box : m_chkChGroup)
        if (box->isChecked())
            return;
    m_chkChGroup[index]->setChecked(true);
}

void FrequencyAxis::udFLLimit_Change()
{
    const LowerLimitChoice choice = LowerLimitAt(m_controls.udFLLimit->value());
    m_state.FreqLowTenths = choice.tenths;
    m_geometry.LowBandSteps = choice.lowBandSteps;
    m_controls.txtFLLimit->setText(FormatTenths(m_state.FreqLowTenths));
    BuildChannelGroups();
}

void FrequencyAxis::udFULimit_Change()
{
    m_state.FreqHighTenths = UpperLimitAt(m_controls.udFULimit->value());
    m_controls.txtFULimit->setText(FormatTenths(m_state.FreqHighTenths));
    BuildChannelGroups();
}

void FrequencyAxis::chkSpectrum_Click()
{
    m_controls.chkChannel->setChecked(!m_controls.chkSpectrum->isChecked());
}

void FrequencyAxis::chkChannel_Click()
{
    const bool channelMode = m_controls.chkChannel->isChecked();
    m_controls.chkSpectrum->setChecked(!channelMode);
    m_controls.udChanNum->setEnabled(channelMode);
    m_controls.txtUDChanNum->setEnabled(channelMode);
}
