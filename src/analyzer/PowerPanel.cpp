#include "analyzer/PowerPanel.h"

#include "analyzer/LevelText.h"
#include "analyzer/TableItems.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace {

SortableItem *powerItem(const ChannelPower &power, double offsetDb)
{
    return power.dbm ? new SortableItem(levelText(*power.dbm, offsetDb, 1), *power.dbm)
                     : new SortableItem(QString(), SortableItem::Missing);
}

}  // namespace

PowerPanel::PowerPanel(QWidget *parent) : QWidget(parent), m_table(new QTableWidget)
{
    m_table->setObjectName(QStringLiteral("tblPower"));
    setUpAnalyzerTable(m_table, {tr("Range"), tr("MHz"), tr("Steps"), tr("Floor dBm"), tr("Last dBm"),
                                 tr("Peak dBm"), tr("Average dBm")});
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
    layout->addWidget(m_table);
}

void PowerPanel::showRows(const std::vector<PowerRow> &rows, double levelOffsetDb)
{
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PowerRow &row = rows[size_t(r)];
        m_table->setItem(r, 0, new SortableItem(row.name));
        m_table->setItem(r, 1,
                         new SortableItem(QString::fromLatin1(Band::stepMHzText(row.steps.first) + '-'
                                                              + Band::stepMHzText(row.steps.last)),
                                          row.steps.first));
        m_table->setItem(r, 2, new SortableItem(QString::number(row.last.steps), row.last.steps));
        m_table->setItem(r, 3,
                         row.floorDbm
                             ? new SortableItem(levelText(*row.floorDbm, levelOffsetDb), *row.floorDbm)
                             : new SortableItem(QString(), SortableItem::Missing));
        m_table->setItem(r, 4, powerItem(row.last, levelOffsetDb));
        m_table->setItem(r, 5, powerItem(row.peak, levelOffsetDb));
        m_table->setItem(r, 6, powerItem(row.average, levelOffsetDb));
    }
    m_table->resizeColumnsToContents();
}
