#pragma once

#include <QHeaderView>
#include <QScrollBar>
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

private:
    double m_key;
    bool m_text = false;
};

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
