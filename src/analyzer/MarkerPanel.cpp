/*
 * Shows the markers in a table and turns clicks into requests. A click never changes the panel's
 * own markers: edit() changes a copy and sends it out with markersEdited, and the new state counts
 * only once showMarkers() brings it back. Peak searches go out as a signal of their own.
 * showMarkers() first gathers what the table depends on and returns early if nothing differs,
 * which keeps a live scan cheap.
 */
#include "analyzer/MarkerPanel.h"

#include "analyzer/LevelText.h"
#include "analyzer/Measurements.h"
#include "analyzer/TableItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These must agree with the order of the headers in the constructor and of the cells in
// showMarkers().
constexpr int NameColumn = 0, AverageColumn = 4, FloorColumn = 6;

QString levelCell(const std::optional<int> &dbm, double offsetDb)
{
    // No value leaves the cell empty. An offset with tenths shows even whole levels with tenths:
    // -87 with an offset of 2.5 reads "-84.5".
    return dbm ? levelText(*dbm, offsetDb) : QString();
}

// Only the scan's own average has tenths.
QString averageCell(const std::optional<double> &dbm, AverageSource source, double offsetDb)
{
    // The 1 is a minimum for the scan's average. The other sources hold whole dB and get tenths
    // only from the offset.
    return dbm ? levelText(*dbm, offsetDb, source == AverageSource::Scan ? 1 : 0) : QString();
}

QString averageTip(AverageSource source)
{
    switch (source) {
    case AverageSource::Record:
        return MarkerPanel::tr(
            "The average the pass's record holds: whole dB, the average since the last reset "
            "with its tenths cut off");
    case AverageSource::Analyzer:
        return MarkerPanel::tr("The analyzer's own average over the passes (the Traces tab), in whole dB");
    // Leaves the switch for the return below it, so the function ends in a return whatever the
    // value.
    case AverageSource::Scan: break;
    }
    return MarkerPanel::tr(
        "The average since the last reset, to 0.1 dB, as the main window's readout shows it");
}

}  // namespace

// The widgets are made without a parent. Adding the rows and the table to the panel's layout at
// the end makes the panel their owner, so nothing here is deleted by hand.
MarkerPanel::MarkerPanel(QWidget *parent)
    : QWidget(parent), m_markerChoice(new QComboBox), m_onBox(new QCheckBox(tr("On"))),
      m_trackingChoice(new QComboBox), m_deltaBox(new QCheckBox(tr("Delta to marker 1"))),
      m_noiseBox(new QCheckBox(tr("Noise floor"))), m_stepDownButton(new QToolButton),
      m_stepUpButton(new QToolButton), m_peakLeftButton(new QPushButton(tr("\u25c0 Peak"))),
      m_peakRightButton(new QPushButton(tr("Peak \u25b6"))),
      m_strongestButton(new QPushButton(tr("Strongest peak"))), m_table(new QTableWidget)
{
    m_noiseBox->setObjectName(QStringLiteral("chkMarkerNoise"));
    m_peakLeftButton->setObjectName(QStringLiteral("cmdPeakLeft"));
    m_peakRightButton->setObjectName(QStringLiteral("cmdPeakRight"));
    m_strongestButton->setObjectName(QStringLiteral("cmdStrongestPeak"));
    m_noiseBox->setToolTip(
        tr("The marker reads the noise floor around its step (the median of %1 steps either side) rather "
           "than the step's level")
            .arg(NoiseMarkerHalfWidthSteps));
    m_peakLeftButton->setToolTip(tr("To the next peak down in frequency ([)"));
    m_peakRightButton->setToolTip(tr("To the next peak up in frequency (])"));
    m_strongestButton->setToolTip(tr("To the strongest peak (P)"));
    m_markerChoice->setObjectName(QStringLiteral("cboMarker"));
    m_onBox->setObjectName(QStringLiteral("chkMarkerOn"));
    m_trackingChoice->setObjectName(QStringLiteral("cboMarkerTracking"));
    m_deltaBox->setObjectName(QStringLiteral("chkMarkerDelta"));
    m_table->setObjectName(QStringLiteral("tblMarkers"));
    // The entries are numbered from 1, but their index from 0 is the marker's index and goes
    // straight into Markers::selected.
    for (int i = 1; i <= Markers::Count; ++i)
        m_markerChoice->addItem(tr("Marker %1").arg(i));
    // The order must match the values of MarkerTracking: the index is cast to it when the user
    // chooses, and cast back in showMarkers().
    m_trackingChoice->addItems(
        {tr("Stays put"), tr("Tracks the strongest last level"), tr("Tracks the strongest peak")});
    m_stepDownButton->setArrowType(Qt::LeftArrow);
    m_stepUpButton->setArrowType(Qt::RightArrow);
    m_stepDownButton->setToolTip(tr("One step down (Left key in the plot)"));
    m_stepUpButton->setToolTip(tr("One step up (Right key in the plot)"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_markerChoice);
    controls->addWidget(m_onBox);
    controls->addWidget(m_trackingChoice);
    controls->addWidget(m_deltaBox);
    controls->addWidget(m_noiseBox);
    controls->addStretch();
    auto *moves = new QHBoxLayout;
    moves->addWidget(m_stepDownButton);
    moves->addWidget(m_stepUpButton);
    moves->addWidget(m_peakLeftButton);
    moves->addWidget(m_peakRightButton);
    moves->addWidget(m_strongestButton);
    moves->addStretch();
    // Nine headers, in the order showMarkers() builds its cells.
    setUpAnalyzerTable(m_table, {tr("Marker"), tr("MHz"), tr("Last dBm"), tr("Peak dBm"), tr("Average dBm"),
                                 tr("Min dBm"), tr("Floor dBm"), tr("Delta to 1"), tr("Shown")});
    m_table->horizontalHeaderItem(FloorColumn)
        ->setToolTip(tr("The noise floor around the marker's step: the median of its trace over %1 steps "
                        "either side")
                         .arg(NoiseMarkerHalfWidthSteps));
    // The rows are fixed here, one for each marker, but their items are made only when
    // showMarkers() first fills them.
    m_table->setRowCount(Markers::Count);
    // The four markers always show whole.
    m_table->setMinimumHeight(tableHeightForRows(m_table, Markers::Count));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addLayout(moves);
    layout->addWidget(m_table);

    // The controls are connected through activated and clicked, which Qt sends for the user's
    // actions only. Setting them from showMarkers() therefore does not come back as an edit.
    connect(m_markerChoice, &QComboBox::activated, this,
            [this](int index) { edit([index](Markers &m) { m.selected = index; }); });
    connect(m_onBox, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Markers &m) { m.marker[size_t(m.selected)].on = on; }); });
    connect(m_trackingChoice, &QComboBox::activated, this, [this](int index) {
        edit([index](Markers &m) {
            Marker &marker = m.marker[size_t(m.selected)];
            marker.tracking = MarkerTracking(index);
            // Choosing something to track switches the marker on, while going back to index 0,
            // staying put, leaves it on or off as it was.
            marker.on = marker.on || index != 0;
        });
    });
    connect(m_deltaBox, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Markers &m) { m.marker[size_t(m.selected)].delta = on; }); });
    connect(m_noiseBox, &QCheckBox::clicked, this, [this](bool on) {
        edit([on](Markers &m) {
            m.marker[size_t(m.selected)].noise = on;
            m.marker[size_t(m.selected)].on = true;
        });
    });
    // The panel keeps the readings at its markers but not the traces, so it cannot look for a peak
    // itself and only asks for one.
    connect(m_peakLeftButton, &QPushButton::clicked, this, [this] { emit peakSearched(PeakSearch::Left); });
    connect(m_peakRightButton, &QPushButton::clicked, this, [this] { emit peakSearched(PeakSearch::Right); });
    connect(m_strongestButton, &QPushButton::clicked, this,
            [this] { emit peakSearched(PeakSearch::Strongest); });
    // Both arrows move whichever marker is selected when clicked, as the index is read from the
    // copy being edited.
    connect(m_stepDownButton, &QToolButton::clicked, this,
            [this] { edit([](Markers &m) { moveMarker(m, m.selected, -1); }); });
    connect(m_stepUpButton, &QToolButton::clicked, this,
            [this] { edit([](Markers &m) { moveMarker(m, m.selected, 1); }); });
    // Row i is filled from marker i, so the row serves as the marker's index.
    connect(m_table, &QTableWidget::cellClicked, this,
            [this](int row, int) { edit([row](Markers &m) { m.selected = row; }); });
}

void MarkerPanel::edit(const std::function<void(Markers &)> &change)
{
    // Working on a copy leaves m_markers as last shown until the receiver answers through
    // showMarkers(). The signal goes out even when the change made no difference.
    Markers markers = m_markers;
    change(markers);
    emit markersEdited(markers);
}

void MarkerPanel::showMarkers(const Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view,
                              double levelOffsetDb)
{
    m_markers = markers;
    // The values follow the order of Shown's fields. Anything a cell depends on has to be
    // represented in this snapshot, or the early return below would leave that cell out of date.
    Shown shown{markers, {}, {}, {}, traces.averageSource, levelOffsetDb};
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = markers.marker[size_t(i)];
        // Used as an index without a check, so each marker's step must lie within the traces, even
        // for a marker that is off.
        const auto step = size_t(marker.step);
        shown.levels[size_t(i)] = {traces.last[step], traces.peak[step], traces.average[step],
                                   traces.min[step]};
        // The floor is taken from the trace the marker follows: peak levels for one tracking the
        // strongest peak, last levels for the others.
        shown.floors[size_t(i)] = noiseMarkerDbm(
            marker.tracking == MarkerTracking::StrongestPeak ? traces.peak : traces.last, marker.step);
        // Only the outcome is kept, not the view, so a zoom or pan that takes no marker in or out
        // of sight does not refresh the table.
        shown.offScreen[size_t(i)] = offScreen(marker, view);
    }
    // Before the first call m_shown is empty and equals nothing, so the table gets filled at least
    // once.
    if (shown == m_shown)
        return;
    // Has to come before m_shown is replaced, as it compares the old source with the new. The
    // tooltip is set on the first call and then only when the source changes.
    if (!m_shown || m_shown->averageSource != shown.averageSource)
        m_table->horizontalHeaderItem(AverageColumn)->setToolTip(averageTip(shown.averageSource));
    m_shown = shown;
    const Marker &selected = markers.marker[size_t(markers.selected)];
    {
        // Keeps the combo boxes quiet while they are set from the markers. The block ends with
        // these braces, so the user's next choice is signalled again.
        const QSignalBlocker blockChoice(m_markerChoice), blockTracking(m_trackingChoice);
        m_markerChoice->setCurrentIndex(markers.selected);
        m_trackingChoice->setCurrentIndex(int(selected.tracking));
    }
    m_onBox->setChecked(selected.on);
    m_deltaBox->setChecked(selected.delta);
    m_noiseBox->setChecked(selected.noise);
    // Marker 1, index 0, is the reference itself and has no delta to show.
    m_deltaBox->setEnabled(markers.selected > 0);

    bool changed = false;
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = markers.marker[size_t(i)];
        const MarkerReading reading = readingAt(traces, marker.step);
        // Without a delta the cell stays blank. With one whose level is missing, the distance
        // still shows, as in "2.4 MHz, no reading". The level offset is left out because it would
        // raise both levels alike and cancel in the difference.
        const auto delta = deltaToFirst(markers, i, traces);
        QString deltaText;
        if (delta)
            deltaText = QStringLiteral("%1 MHz, %2")
                            .arg(QString::number(delta->mhz, 'f', 1),
                                 delta->db ? QStringLiteral("%1 dB").arg(*delta->db) : tr("no reading"));
        // A marker that is off keeps its row, with "off" for its frequency and its readings blank,
        // so rows and marker indexes stay in step.
        const QStringList cells{(i == markers.selected ? QStringLiteral("\u25b6 ") : QString())
                                    + (marker.noise ? tr("Marker %1 (noise)") : tr("Marker %1")).arg(i + 1),
                                marker.on ? Zoom::mhzText(Zoom::stepMHz(marker.step)) : tr("off"),
                                marker.on ? levelCell(reading.last, levelOffsetDb) : QString(),
                                marker.on ? levelCell(reading.peak, levelOffsetDb) : QString(),
                                marker.on ? averageCell(reading.average, traces.averageSource, levelOffsetDb)
                                          : QString(),
                                marker.on ? levelCell(reading.min, levelOffsetDb) : QString(),
                                marker.on ? levelCell(shown.floors[size_t(i)], levelOffsetDb) : QString(),
                                deltaText,
                                !marker.on                ? QString()
                                : offScreen(marker, view) ? tr("off-screen")
                                                          : tr("in view")};
        for (int column = 0; column < int(cells.size()); ++column) {
            // An item is made once and from then on only its text is replaced.
            QTableWidgetItem *item = m_table->item(i, column);
            if (!item) {
                item = column == NameColumn ? new SortableItem(cells[column])
                                            : new SortableItem(cells[column], 0);
                m_table->setItem(i, column, item);
                changed = true;
            } else if (item->text() != cells[column]) {
                // Reached only when the text differs, so an untouched cell neither repaints nor
                // causes the columns to be measured again.
                item->setText(cells[column]);
                changed = true;
            }
        }
    }
    // Measuring every cell is most of the work, and a live scan leaves most refreshes unchanged.
    if (changed)
        m_table->resizeColumnsToContents();
}
