/*
 * Shows the ranked channel groups as a sentence and a sortable table, beside a chart of busy
 * passes by hour. The panel computes no occupancy itself: a new threshold goes out as
 * thresholdChanged, and results come in through showAdvice and showHours, which do not depend on
 * each other. Table cells mostly carry a sort key apart from their text, so that formatted, offset
 * or blank cells still order by the underlying figure.
 */
#include "analyzer/ChannelGroupPanel.h"

#include "analyzer/HourlyChart.h"
#include "analyzer/LevelText.h"
#include "analyzer/TableItems.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString dbmCell(const std::optional<int> &dbm, double offsetDb)
{
    return dbm ? levelText(*dbm, offsetDb) : QString();
}

double dbmKey(const std::optional<int> &dbm)
{
    // The key leaves out the display offset: it is the same for each row, so the order is
    // unaffected.
    return dbm ? *dbm : SortableItem::Missing;
}

}  // namespace

// The child widgets are created without a parent; the layouts, the splitter and the scroll area
// adopt them, and they are then deleted with the panel.
ChannelGroupPanel::ChannelGroupPanel(QWidget *parent)
    : QWidget(parent), m_thresholdSpin(new QSpinBox), m_summary(new QLabel), m_table(new QTableWidget),
      m_hours(new HourlyChart), m_hoursCaption(new QLabel)
{
    m_thresholdSpin->setObjectName(QStringLiteral("udThreshold"));
    m_table->setObjectName(QStringLiteral("tblChannelGroups"));
    m_thresholdSpin->setRange(-199, -1);
    m_thresholdSpin->setSuffix(tr(" dBm"));
    // Set before the signal is connected at the end, so the default sends out no thresholdChanged.
    m_thresholdSpin->setValue(DefaultOccupancyThresholdDbm);
    m_summary->setObjectName(QStringLiteral("lblChannelAdvice"));
    // The sentence wraps rather than being cut in a narrow window.
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Busy at or above")));
    controls->addWidget(m_thresholdSpin);
    controls->addWidget(m_summary, 1);
    // The order of these columns is tied to the indices used in showAdvice and to the tooltip on
    // column 8.
    setUpAnalyzerTable(m_table,
                       {tr("Rank"), tr("Group"), tr("MHz"), tr("Passes"), tr("Busy %"), tr("Max dBm"),
                        tr("Median dBm"), tr("P90 dBm"), tr("Busy step MHz"), tr("Usable")});
    m_table->horizontalHeaderItem(8)->setToolTip(
        tr("How far beyond the group's edge the nearest step busy in at least %1 % of its passes lies "
           "(empty: none within a group's width); among groups equal in the other figures, the farther "
           "ranks first")
            .arg(BusyStepPercent));
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_hoursCaption->setObjectName(QStringLiteral("lblHourlyOccupancy"));
    m_hoursCaption->setWordWrap(true);
    auto *hours = new QWidget;
    auto *hoursLayout = new QVBoxLayout(hours);
    hoursLayout->setContentsMargins(0, 0, 0, 0);
    hoursLayout->addWidget(m_hoursCaption);
    // Rows that do not fit the tab scroll rather than squeeze their names together.
    auto *hoursScroll = new QScrollArea;
    hoursScroll->setWidget(m_hours);
    hoursScroll->setWidgetResizable(true);
    hoursScroll->setFrameShape(QFrame::NoFrame);
    hoursLayout->addWidget(hoursScroll, 1);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_table);
    split->addWidget(hours);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(split, 1);
    connect(m_thresholdSpin, &QSpinBox::valueChanged, this, &ChannelGroupPanel::thresholdChanged);
}

void ChannelGroupPanel::showHours(const HourlyOccupancy *hourly, double thresholdDbm)
{
    m_hours->showHours(hourly, thresholdDbm);
    // Read back only after the chart has been given the new data, as the caption describes what it
    // now holds.
    const qint64 days = m_hours->days();
    m_hoursCaption->setText(days == 0 ? tr("By hour of the day: no pass with a date yet.")
                            : days == 1
                                ? tr("Busy passes by hour of the day (the pass times' clock), over 1 day: "
                                     "pale none, dark red all.")
                                : tr("Busy passes by hour of the day (the pass times' clock), over %1 days: "
                                     "pale none, dark red all.")
                                      .arg(days));
}

int ChannelGroupPanel::thresholdDbm() const
{
    return m_thresholdSpin->value();
}

void ChannelGroupPanel::setThresholdDbm(int dbm)
{
    // A changed value emits thresholdChanged just as an edit does, an equal one emits nothing, and
    // one outside -199 to -1 is clamped first.
    m_thresholdSpin->setValue(dbm);
}

void ChannelGroupPanel::showAdvice(const std::vector<GroupAdvice> &advice, const QString &sentence,
                                   qint64 passes, double levelOffsetDb)
{
    m_summary->setText(sentence);
    // Sorting is off while filling: with it on, setting a cell in the sort column can move the row
    // at once, and the rest of its cells would land in another row.
    m_table->setSortingEnabled(false);
    // Without a pass the table is emptied, even if the advice holds entries.
    m_table->setRowCount(passes > 0 ? int(advice.size()) : 0);
    for (int r = 0; passes > 0 && r < int(advice.size()); ++r) {
        const GroupAdvice &group = advice[size_t(r)];
        const OccupancyFigures &f = group.figures;
        const bool measured = f.passesMeasured > 0;
        // The groups not ranked keep their order after the ranked ones.
        m_table->setItem(r, 0,
                         new SortableItem(group.rank > 0 ? QString::number(group.rank) : QString(),
                                          group.rank > 0 ? group.rank : SortableItem::Missing + r));
        m_table->setItem(r, 1,
                         new SortableItem(QString::fromLatin1(Band::ChannelGroups[size_t(group.group)].name),
                                          group.group));
        m_table->setItem(r, 2, new SortableItem(groupRangeText(group.group), group.group));
        m_table->setItem(r, 3, new SortableItem(QString::number(f.passesMeasured), double(f.passesMeasured)));
        m_table->setItem(
            r, 4,
            new SortableItem(measured ? QString::number(f.percentAtOrAbove(), 'f', 2) : QString(),
                             measured ? f.percentAtOrAbove() : SortableItem::Missing));
        m_table->setItem(r, 5, new SortableItem(dbmCell(f.maxDbm, levelOffsetDb), dbmKey(f.maxDbm)));
        m_table->setItem(r, 6, new SortableItem(dbmCell(f.medianDbm, levelOffsetDb), dbmKey(f.medianDbm)));
        m_table->setItem(
            r, 7, new SortableItem(dbmCell(f.percentile90Dbm, levelOffsetDb), dbmKey(f.percentile90Dbm)));
        const auto &near = group.nearestBusyMHz;
        // The distance is negated so that ascending order puts the farthest first: 1.2 MHz has the
        // key -1.2 and comes before 0.4 MHz with -0.4. An empty cell means farther than the search
        // reached, so its key is negated too and precedes both.
        m_table->setItem(r, 8,
                         new SortableItem(near ? QString::number(*near, 'f', 1) : QString(),
                                          near ? -*near : -SortableItem::Missing));
        // The limits are checked first, so a group both outside them and unmeasured reads "outside
        // the limits", although channelAdvice sorts it among the unmeasured.
        const QString standing = !group.usable ? tr("outside the limits")
                                 : measured    ? tr("yes")
                                               : tr("not measured");
        m_table->setItem(r, 9, new SortableItem(standing));
    }
    // Turning sorting back on sorts at once by the column and order last chosen, so a refresh
    // keeps the user's choice.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
}
