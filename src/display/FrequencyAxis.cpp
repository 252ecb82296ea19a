/*
 * Lays out the plot's columns for the chosen frequency span and keeps the row of group boxes in
 * step with the options. The constructor only sets up the designed boxes and connects signals;
 * buildChannelGroups does the layout. It writes the step and group widths to the shared
 * PlotGeometry first, because the boxes and boundary lines are placed from them. Toggled boxes
 * report back to the options, which hold the selection.
 */
#include "FrequencyAxis.h"

#include "FrequencyAxisMath.h"
#include "PlotCanvas.h"
#include "model/Bands.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/PlotGeometry.h"
#include "platform/ColorReference.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace {
constexpr int GroupBoxTop = 60;
constexpr int PlotRightMargin = 120;
constexpr int ColumnBarGap = 2;
// The group row may reach this close to the window's right edge.
constexpr int RowRightMargin = 60;
}  // namespace

FrequencyAxis::FrequencyAxis(const TwipsLayout &twips, Options &options, PlotGeometry &geometry,
                             PassAccumulator &readings, PlotCanvas &plot, const GroupBoxes &boxes,
                             QWidget *window, QObject *parent)
    : QObject(parent), m_twips(twips), m_options(options), m_geometry(geometry), m_readings(readings),
      m_plot(plot), m_boxes(boxes), m_window(window), m_channelGroupBoxes{boxes.firstGroup},
      m_boxWidth(TwipsLayout::rect(boxes.firstGroup).width)
{
    watchGroupBox(m_boxes.firstGroup, 0);
    for (int band = 0; band < Options::LowBandCount; ++band) {
        QCheckBox *box = band == 0 ? m_boxes.lowBand1 : m_boxes.lowBand2;
        box->setChecked(m_options.lowBandSelected(band));
        connect(box, &QCheckBox::toggled, this,
                [this, band](bool checked) { m_options.setLowBandSelected(band, checked); });
    }
    connect(&m_options, &Options::lowerFrequencyChoiceChanged, this, &FrequencyAxis::buildChannelGroups);
    connect(&m_options, &Options::upperFrequencyChoiceChanged, this, &FrequencyAxis::buildChannelGroups);
}

void FrequencyAxis::watchGroupBox(QCheckBox *box, int index)
{
    // Set before connecting, so that taking over the option's value does not run
    // onGroupBoxToggled.
    box->setChecked(m_options.groupSelected(index));
    connect(box, &QCheckBox::toggled, this,
            [this, index](bool checked) { onGroupBoxToggled(index, checked); });
}

void FrequencyAxis::buildChannelGroups()
{
    m_readings.clear();
    m_plot.clear();

    // The designed box at element 0 must survive, because createGroupBox copies it. Deleting the
    // others also takes them off the window.
    while (m_channelGroupBoxes.size() > 1) {
        delete m_channelGroupBoxes.back();
        m_channelGroupBoxes.pop_back();
    }

    const int lowTenths = m_options.freqLowTenths();
    const int highTenths = m_options.freqHighTenths();
    m_geometry.LowBandSteps = m_options.lowBandSteps();

    const TwipsRect window = TwipsLayout::rect(m_window);
    TwipsRect plot = TwipsLayout::rect(&m_plot);
    const int columns = columnCount(lowTenths, highTenths);
    m_geometry.BarGap = ColumnBarGap;
    // The plot becomes a whole number of columns wide: room of 12000 twips for 130 columns gives a
    // step of 91 and a plot of 11830.
    m_geometry.StepWidth = stepWidthFor(window.width - plot.left - PlotRightMargin, columns);
    plot.width = columns * m_geometry.StepWidth;
    m_twips.place(&m_plot, plot);
    emit plotWidthChanged(plot.width);

    // placeLowBands reads GroupWidth, LowBandSteps and the plot's position, so it has to follow
    // them; it also shows or hides the boxes that placeGroupRow collects later.
    m_geometry.GroupWidth = Band::StepsPerGroup * m_geometry.StepWidth;
    placeLowBands();

    const int onePixel = m_twips.twipsX(1);
    const int offset = m_geometry.LowBandSteps * m_geometry.StepWidth;
    m_boxes.firstGroup->setText(groupCaption(0));
    m_twips.move(m_boxes.firstGroup, plot.left + offset + onePixel, GroupBoxTop);
    m_boxes.firstGroup->show();

    const int last = lastGroupIndex(highTenths);
    // Boxes are appended in index order, so group i is element i of m_channelGroupBoxes, which
    // onGroupBoxToggled relies on.
    for (int i = 1; i <= last; ++i) {
        QCheckBox *box = createGroupBox(i);
        m_twips.move(box, plot.left + offset + i * m_geometry.GroupWidth + onePixel, GroupBoxTop);
        box->show();
    }

    placeGroupRow();

    const QColor lineColor = colorFromReference(SystemGrayText, m_window->palette());
    std::vector<GridLine> lines;
    for (const TwipsRect &rect :
         boundaryLineRects(m_geometry.LowBandSteps, m_geometry.GroupWidth, last, plot.height, onePixel))
        lines.push_back({rect, lineColor});
    m_plot.setGridLines(PlotCanvas::GridLayer::GroupBoundaries, std::move(lines));
    emit axisRebuilt();
}

// The second low-band box stays next to "Grp 1": it stands second when there are two bands and
// first when there is one, where it keeps its check state. Unchecking a box also reaches the
// options through its toggled signal, so a band that is off the axis is deselected there. A step
// count other than one or two groups hides both.
void FrequencyAxis::placeLowBands()
{
    const int plotLeft = TwipsLayout::rect(&m_plot).left;
    const int groupWidth = m_geometry.GroupWidth;
    QCheckBox *lo1 = m_boxes.lowBand1;
    QCheckBox *lo2 = m_boxes.lowBand2;
    switch (m_geometry.LowBandSteps) {
    case 2 * Band::StepsPerGroup:
        m_twips.move(lo1, plotLeft, GroupBoxTop);
        lo1->setChecked(true);
        lo1->show();
        m_twips.move(lo2, plotLeft + groupWidth, GroupBoxTop);
        lo2->setChecked(true);
        lo2->show();
        break;
    case Band::StepsPerGroup:
        m_twips.move(lo2, plotLeft, GroupBoxTop);
        lo2->show();
        lo1->hide();
        lo1->setChecked(false);
        break;
    default:
        for (QCheckBox *box : {lo1, lo2}) {
            box->hide();
            box->setChecked(false);
        }
        break;
    }
}

// Each box stands over its group's first column, no wider than the group.
// Where a group is narrower than its caption (the whole band on a large
// font), every box of the row takes its caption's width and they make way
// for each other, so no caption is cut or covered, and the row ends inside
// the window.
void FrequencyAxis::placeGroupRow()
{
    std::vector<QCheckBox *> row;
    // isHidden tells an explicit hide from a window that is not yet on screen, which isVisible
    // would not, so the row is right even before the first show.
    for (QCheckBox *box : {m_boxes.lowBand1, m_boxes.lowBand2})
        if (!box->isHidden())
            row.push_back(box);
    row.insert(row.end(), m_channelGroupBoxes.begin(), m_channelGroupBoxes.end());

    const int onePixel = m_twips.twipsX(1);
    const int groupRoom = std::min(m_boxWidth, m_geometry.GroupWidth - onePixel);
    std::vector<int> wanted;
    std::vector<int> widths;
    for (const QCheckBox *box : row) {
        wanted.push_back(TwipsLayout::rect(box).left);
        widths.push_back(captionWidth(box));
    }
    // Element 0 is always in the row, so there is a largest width to read. With room for 700,
    // captions of 640 and 655 both get 700; if one needs 720, each box keeps its own caption's
    // width.
    if (*std::max_element(widths.begin(), widths.end()) <= groupRoom)
        std::fill(widths.begin(), widths.end(), groupRoom);
    const std::vector<int> lefts =
        rowLefts(wanted, widths, onePixel, TwipsLayout::rect(m_window).width - RowRightMargin);
    for (size_t i = 0; i < row.size(); ++i)
        m_twips.place(row[i], {lefts[i], GroupBoxTop, widths[i], TwipsLayout::rect(row[i]).height});
}

// From the box's left edge to the end of its caption, in whole pixels.
int FrequencyAxis::captionWidth(const QCheckBox *box) const
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The style decides where the caption starts, after the check mark; its length is rounded up
    // so that no part of a pixel is cut.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const qreal caption = QFontMetricsF(box->font()).horizontalAdvance(box->text());
    return m_twips.twipsX(contents.left() + std::ceil(caption));
}

// A rebuilt box copies the designed "Grp 1" box, its check state included.
QCheckBox *FrequencyAxis::createGroupBox(int index)
{
    const QCheckBox *model = m_boxes.firstGroup;
    auto *box = new QCheckBox(groupCaption(index), m_window);
    box->setObjectName(QStringLiteral("chkChGroup_%1").arg(index));
    box->setFont(model->font());
    box->setToolTip(groupToolTip(index));
    m_twips.place(box, TwipsLayout::rect(model));
    // Must come before watchGroupBox, which sets the box from the option; otherwise the box would
    // take the group's older selection.
    m_options.setGroupSelected(index, model->isChecked());
    watchGroupBox(box, index);
    m_channelGroupBoxes.push_back(box);
    return box;
}

// At least one of "Grp 1" ... "Hi 2" stays checked.
void FrequencyAxis::onGroupBoxToggled(int index, bool checked)
{
    // Unchecking the last checked group box checks it again. That setChecked emits toggled and
    // re-enters here with true, which restores the option and returns at the checked box. The
    // low-band boxes do not count.
    m_options.setGroupSelected(index, checked);
    for (const QCheckBox *box : m_channelGroupBoxes)
        if (box->isChecked())
            return;
    m_channelGroupBoxes[static_cast<size_t>(index)]->setChecked(true);
}
