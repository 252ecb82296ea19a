/*
 * Lets the user choose a trace and two thresholds, shows the peaks found and copies them as CSV.
 * The panel does not search for peaks: it signals a changed choice, offers it through ofPeakTrace
 * and criteria, and takes the result in showRows. m_rows keeps the rows in the order given while
 * the table may be sorted by any column. The rank in column 0 is the only link between the two,
 * and csv depends on it.
 */
#include "analyzer/PeakPanel.h"

#include "analyzer/TableItems.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

PeakPanel::PeakPanel(QWidget *parent)
    : QWidget(parent), m_traceChoice(new QComboBox), m_aboveFloorSpin(new QSpinBox),
      m_prominenceSpin(new QSpinBox), m_copyButton(new QPushButton(tr("Copy"))), m_table(new QTableWidget)
{
    m_aboveFloorSpin->setObjectName(QStringLiteral("udPeakAboveFloor"));
    m_prominenceSpin->setObjectName(QStringLiteral("udPeakProminence"));
    for (QSpinBox *spin : {m_aboveFloorSpin, m_prominenceSpin}) {
        // The range comes before the values below, because a spin box holds a value to the range
        // it has at that moment.
        spin->setRange(0, 199);
        spin->setSuffix(tr(" dB"));
    }
    m_aboveFloorSpin->setValue(int(DefaultPeakAboveFloorDb));
    m_prominenceSpin->setValue(int(DefaultPeakProminenceDb));
    m_aboveFloorSpin->setToolTip(tr("A peak stands at least this far above the noise floor of its trace (the "
                                    "median of its steps), so bumps of the floor are no peaks"));
    m_prominenceSpin->setToolTip(
        tr("A peak stands at least this far above the lowest point between it and the "
           "next stronger peak, so one carrier is one peak"));
    m_traceChoice->setObjectName(QStringLiteral("cboPeakTrace"));
    m_copyButton->setObjectName(QStringLiteral("cmdCopyPeaks"));
    m_table->setObjectName(QStringLiteral("tblPeaks"));
    m_traceChoice->addItems({tr("the last levels"), tr("the peak trace")});
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Peaks of")));
    controls->addWidget(m_traceChoice);
    controls->addWidget(m_aboveFloorSpin);
    controls->addWidget(new QLabel(tr("above the floor, prominence")));
    controls->addWidget(m_prominenceSpin);
    controls->addStretch();
    controls->addWidget(m_copyButton);
    setUpAnalyzerTable(m_table, {tr("Rank"), tr("MHz"), tr("dBm"), tr("Group"), tr("Time")});
    // Sorting stays on while the table is in use, so showRows has to switch it off while it fills
    // the cells.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(m_table);

    // activated is emitted for the user's choice only, so setOfPeakTrace changes the box without
    // sending traceChoiceChanged. Index 1 is the peak trace by the order of the items added above.
    connect(m_traceChoice, &QComboBox::activated, this,
            [this](int index) { emit traceChoiceChanged(index == 1); });
    for (QSpinBox *spin : {m_aboveFloorSpin, m_prominenceSpin})
        connect(spin, &QSpinBox::valueChanged, this, &PeakPanel::criteriaChanged);
    connect(m_copyButton, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(QString::fromUtf8(csv())); });
}

bool PeakPanel::ofPeakTrace() const
{
    return m_traceChoice->currentIndex() == 1;
}

void PeakPanel::setOfPeakTrace(bool peak)
{
    m_traceChoice->setCurrentIndex(peak ? 1 : 0);
}

PeakCriteria PeakPanel::criteria() const
{
    PeakCriteria criteria;
    criteria.aboveFloorDb = m_aboveFloorSpin->value();
    criteria.prominenceDb = m_prominenceSpin->value();
    return criteria;
}

// Unlike setOfPeakTrace this does emit: each box whose value changes sends criteriaChanged. When
// both change, the first signal comes with the new floor threshold and the old prominence. Values
// outside 0 to 199 are held to that range.
void PeakPanel::setCriteria(int aboveFloorDb, int prominenceDb)
{
    m_aboveFloorSpin->setValue(aboveFloorDb);
    m_prominenceSpin->setValue(prominenceDb);
}

void PeakPanel::showRows(const std::vector<PeakRow> &rows)
{
    // Unchanged rows leave the table as it is. The sizes are compared first because this form of
    // std::equal reads as many elements of m_rows as rows has.
    if (rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const PeakRow &a, const PeakRow &b) {
               return a.step == b.step && a.dbm == b.dbm && a.time == b.time;
           }))
        return;
    m_rows = rows;
    // With sorting on, setting a cell could move its row at once, and the remaining cells would
    // land in another row. Switching it on again below sorts by the column the user chose.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PeakRow &row = rows[size_t(r)];
        m_table->setItem(r, 0, new SortableItem(QString::number(r + 1), r + 1));
        m_table->setItem(r, 1, new SortableItem(stepMHzLabel(row.step), row.step));
        m_table->setItem(r, 2, new SortableItem(QString::number(row.dbm), row.dbm));
        // The step is passed beside the name because it follows the band; by name alone "Hi 2"
        // would come before "Lo 1".
        m_table->setItem(r, 3, new SortableItem(groupNameOfStep(row.step), row.step));
        m_table->setItem(r, 4, new SortableItem(row.time));
    }
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
}

QByteArray PeakPanel::csv() const
{
    // In the order the user sorted the table.
    std::vector<PeakRow> shown;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const auto *rank = m_table->item(r, 0);
        // Rank 3 in the first table row picks m_rows[2], whatever the sort order. A missing cell,
        // or text that is no number, gives -1 and is skipped.
        const int index = rank ? rank->text().toInt() - 1 : -1;
        if (index >= 0 && index < int(m_rows.size()))
            shown.push_back(m_rows[size_t(index)]);
    }
    return peakTableCsv(shown);
}
