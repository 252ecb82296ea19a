#include "analyzer/MarkerPanel.h"

#include "analyzer/TableItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int NameColumn = 0, AverageColumn = 4;

QString levelCell(const std::optional<int> &dbm)
{
    return dbm ? QString::number(*dbm) : QString();
}

// A pass looked back at has its record's average, in whole dB.
QString averageCell(const std::optional<double> &dbm, bool ofRecord)
{
    return dbm ? QString::number(*dbm, 'f', ofRecord ? 0 : 1) : QString();
}

}  // namespace

MarkerPanel::MarkerPanel(QWidget *parent)
    : QWidget(parent), m_markerChoice(new QComboBox), m_onBox(new QCheckBox(tr("On"))),
      m_trackingChoice(new QComboBox), m_deltaBox(new QCheckBox(tr("Delta to marker 1"))),
      m_stepDownButton(new QToolButton), m_stepUpButton(new QToolButton), m_table(new QTableWidget)
{
    m_markerChoice->setObjectName(QStringLiteral("cboMarker"));
    m_onBox->setObjectName(QStringLiteral("chkMarkerOn"));
    m_trackingChoice->setObjectName(QStringLiteral("cboMarkerTracking"));
    m_deltaBox->setObjectName(QStringLiteral("chkMarkerDelta"));
    m_table->setObjectName(QStringLiteral("tblMarkers"));
    for (int i = 1; i <= Markers::Count; ++i)
        m_markerChoice->addItem(tr("Marker %1").arg(i));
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
    controls->addWidget(m_stepDownButton);
    controls->addWidget(m_stepUpButton);
    controls->addStretch();
    setUpAnalyzerTable(m_table, {tr("Marker"), tr("MHz"), tr("Last dBm"), tr("Peak dBm"), tr("Average dBm"),
                                 tr("Min dBm"), tr("Delta to 1"), tr("Shown")});
    m_table->setRowCount(Markers::Count);
    fitTableHeight();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(m_table);

    connect(m_markerChoice, &QComboBox::activated, this,
            [this](int index) { edit([index](Markers &m) { m.selected = index; }); });
    connect(m_onBox, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Markers &m) { m.marker[size_t(m.selected)].on = on; }); });
    connect(m_trackingChoice, &QComboBox::activated, this, [this](int index) {
        edit([index](Markers &m) {
            Marker &marker = m.marker[size_t(m.selected)];
            marker.tracking = MarkerTracking(index);
            marker.on = marker.on || index != 0;
        });
    });
    connect(m_deltaBox, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Markers &m) { m.marker[size_t(m.selected)].delta = on; }); });
    connect(m_stepDownButton, &QToolButton::clicked, this,
            [this] { edit([](Markers &m) { moveMarker(m, m.selected, -1); }); });
    connect(m_stepUpButton, &QToolButton::clicked, this,
            [this] { edit([](Markers &m) { moveMarker(m, m.selected, 1); }); });
    connect(m_table, &QTableWidget::cellClicked, this,
            [this](int row, int) { edit([row](Markers &m) { m.selected = row; }); });
}

// The four markers always show whole.
void MarkerPanel::fitTableHeight()
{
    m_table->setMinimumHeight(tableHeightForRows(m_table, Markers::Count));
}

void MarkerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTableHeight();
}

void MarkerPanel::edit(const std::function<void(Markers &)> &change)
{
    Markers markers = m_markers;
    change(markers);
    emit markersEdited(markers);
}

void MarkerPanel::showMarkers(const Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view)
{
    m_markers = markers;
    Shown shown{markers, {}, {}, traces.averageOfRecord};
    for (int i = 0; i < Markers::Count; ++i) {
        const auto step = size_t(markers.marker[size_t(i)].step);
        shown.levels[size_t(i)] = {traces.last[step], traces.peak[step], traces.average[step],
                                   traces.min[step]};
        shown.offScreen[size_t(i)] = offScreen(markers.marker[size_t(i)], view);
    }
    if (shown == m_shown)
        return;
    if (!m_shown || m_shown->averageOfRecord != shown.averageOfRecord)
        m_table->horizontalHeaderItem(AverageColumn)
            ->setToolTip(shown.averageOfRecord
                             ? tr("The average the pass's record holds: whole dB, the average since the last "
                                  "reset with its tenths cut off")
                             : tr("The average since the last reset, to 0.1 dB, as the main window's readout "
                                  "shows it"));
    m_shown = shown;
    const Marker &selected = markers.marker[size_t(markers.selected)];
    {
        const QSignalBlocker blockChoice(m_markerChoice), blockTracking(m_trackingChoice);
        m_markerChoice->setCurrentIndex(markers.selected);
        m_trackingChoice->setCurrentIndex(int(selected.tracking));
    }
    m_onBox->setChecked(selected.on);
    m_deltaBox->setChecked(selected.delta);
    m_deltaBox->setEnabled(markers.selected > 0);

    bool changed = false;
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = markers.marker[size_t(i)];
        const MarkerReading reading = readingAt(traces, marker.step);
        const auto delta = deltaToFirst(markers, i, traces);
        QString deltaText;
        if (delta)
            deltaText = QStringLiteral("%1 MHz, %2")
                            .arg(QString::number(delta->mhz, 'f', 1),
                                 delta->db ? QStringLiteral("%1 dB").arg(*delta->db) : tr("no reading"));
        const QStringList cells{(i == markers.selected ? QStringLiteral("\u25b6 ") : QString())
                                    + tr("Marker %1").arg(i + 1),
                                marker.on ? Zoom::mhzText(Zoom::stepMHz(marker.step)) : tr("off"),
                                marker.on ? levelCell(reading.last) : QString(),
                                marker.on ? levelCell(reading.peak) : QString(),
                                marker.on ? averageCell(reading.average, traces.averageOfRecord) : QString(),
                                marker.on ? levelCell(reading.min) : QString(),
                                deltaText,
                                !marker.on                ? QString()
                                : offScreen(marker, view) ? tr("off-screen")
                                                          : tr("in view")};
        for (int column = 0; column < int(cells.size()); ++column) {
            QTableWidgetItem *item = m_table->item(i, column);
            if (!item) {
                item = column == NameColumn ? new SortableItem(cells[column])
                                            : new SortableItem(cells[column], 0);
                m_table->setItem(i, column, item);
                changed = true;
            } else if (item->text() != cells[column]) {
                item->setText(cells[column]);
                changed = true;
            }
        }
    }
    // Measuring every cell is most of the work, and a live scan leaves most refreshes unchanged.
    if (changed) {
        m_table->resizeColumnsToContents();
        fitTableHeight();
    }
}
