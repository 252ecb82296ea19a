/*
 * Shows the power rows in a table that is rewritten in place rather than rebuilt. The constructor
 * fixes seven columns and their tooltips; showRows then turns each row into pairs of displayed
 * text and sort key, in that same column order. Columns are measured again only when the row count
 * changed or a cell reported that it needs more room.
 */
#include "analyzer/PowerPanel.h"

#include "analyzer/LevelText.h"
#include "analyzer/TableItems.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The text and the sort key of a power.
std::pair<QString, double> powerCell(const ChannelPower &power, double offsetDb)
{
    // The key is the recorded dBm without the offset. One offset applies to the whole table, so
    // the order is the same either way. A range with no power shows an empty cell and sorts by the
    // Missing key.
    return power.dbm ? std::pair(levelText(*power.dbm, offsetDb, 1), *power.dbm)
                     : std::pair(QString(), SortableItem::Missing);
}

}  // namespace

PowerPanel::PowerPanel(QWidget *parent) : QWidget(parent), m_table(new QTableWidget)
{
    m_table->setObjectName(QStringLiteral("tblPower"));
    setUpAnalyzerTable(m_table, {tr("Range"), tr("MHz"), tr("Steps"), tr("Floor dBm"), tr("Last dBm"),
                                 tr("Peak dBm"), tr("Average dBm")});
    // Tooltips are attached by column number, so the header items must exist by now, and moving a
    // column means changing these indices too.
    m_table->horizontalHeaderItem(3)->setToolTip(
        tr("The noise floor: the median of the range's last levels, so a few carriers do not lift it"));
    const QString power =
        tr("The power of the range's steps, summed in milliwatts and shown in dBm; each step "
           "is a reading in the radio's receive bandwidth, so the sum compares ranges and "
           "passes, and is no calibrated channel power");
    for (int column = 4; column <= 6; ++column)
        m_table->horizontalHeaderItem(column)->setToolTip(power);
    m_table->horizontalHeaderItem(2)->setToolTip(tr("The steps of the last levels summed"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout hands the table, created without a parent, to this panel, which then deletes it.
    layout->addWidget(m_table);
}

// In place: a scan refreshes the figures a few times a second.
void PowerPanel::showRows(const std::vector<PowerRow> &rows, double levelOffsetDb)
{
    const bool rowsChanged = m_table->rowCount() != int(rows.size());
    m_table->setRowCount(int(rows.size()));
    bool widened = rowsChanged;
    for (int r = 0; r < int(rows.size()); ++r) {
        const PowerRow &row = rows[size_t(r)];
        // One entry per header column, in the same order. The range name sorts by its row index
        // and the MHz text by its first step, so neither is ordered as text.
        const std::pair<QString, double> cells[] = {
            {row.name, r},
            {QString::fromLatin1(Band::stepMHzText(row.steps.first) + '-'
                                 + Band::stepMHzText(row.steps.last)),
             row.steps.first},
            {QString::number(row.last.steps), row.last.steps},
            row.floorDbm ? std::pair(levelText(*row.floorDbm, levelOffsetDb), double(*row.floorDbm))
                         : std::pair(QString(), SortableItem::Missing),
            powerCell(row.last, levelOffsetDb),
            powerCell(row.peak, levelOffsetDb),
            powerCell(row.average, levelOffsetDb)};
        // The |= evaluates showCell for each cell even once widened is true; a short-circuiting ||
        // would leave the later cells with old figures.
        for (int column = 0; column < int(std::size(cells)); ++column)
            widened |= showCell(m_table, r, column, cells[column].first, cells[column].second);
    }
    if (widened)
        m_table->resizeColumnsToContents();
}
