#pragma once

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>

// A read-only cell of the analyzer's tables that sorts by a number of its own, so "-55" sorts
// above "-120" and an empty cell after every figure.
class SortableItem : public QTableWidgetItem {
public:
    static constexpr double Missing = 1e300;

    SortableItem(const QString &text, double key) : QTableWidgetItem(text), m_key(key)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    explicit SortableItem(const QString &text) : SortableItem(text, 0)
    {
        m_text = true;
        setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *item = dynamic_cast<const SortableItem *>(&other);
        if (!item || m_text || item->m_text)
            return text() < other.text();
        return m_key < item->m_key;
    }

    void setKey(double key) { m_key = key; }

private:
    double m_key;
    bool m_text = false;
};

// Shows a figure in a cell, keeping the item that is there; true when the text no longer fits its
// column, so the table's columns are measured again only then, not for every refresh of a scan.
inline bool showCell(QTableWidget *table, int row, int column, const QString &text, double key)
{
    auto *item = dynamic_cast<SortableItem *>(table->item(row, column));
    if (!item) {
        table->setItem(row, column, new SortableItem(text, key));
        return true;
    }
    item->setKey(key);
    if (item->text() == text)
        return false;
    item->setText(text);
    // Room for the cell's margins, as the header's measure gives it.
    return table->fontMetrics().horizontalAdvance(text)
               + 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin)
           > table->columnWidth(column);
}

// A table the analyzer fills: whole rows selected, no editing, no grid jumping as rows refill.
inline void setUpAnalyzerTable(QTableWidget *table, const QStringList &headers)
{
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Rows a line of text high, not the style's roomier default: the tables take the least of the
    // window's height, the plot the rest.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
}

// The height that shows a table's header and `rows` rows whole, with a scroll bar beneath them
// for when its columns are wider than the table.
inline int tableHeightForRows(const QTableWidget *table, int rows)
{
    return table->horizontalHeader()->sizeHint().height()
           + rows * table->verticalHeader()->defaultSectionSize()
           + table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth();
}
