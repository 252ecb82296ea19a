#pragma once

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>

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

// The height that shows a table's header and `rows` rows whole, with room for a scroll bar
// beneath them when its columns are wider than it.
inline int tableHeightForRows(const QTableWidget *table, int rows)
{
    // The last column stretches: what it needs is its widest text.
    const int last = table->columnCount() - 1;
    int lastWidth = last >= 0 ? table->horizontalHeader()->sectionSizeHint(last) : 0;
    for (int r = 0; r < table->rowCount() && last >= 0; ++r) {
        if (const QTableWidgetItem *item = table->item(r, last))
            lastWidth = std::max(lastWidth, table->fontMetrics().horizontalAdvance(item->text()) + 8);
    }
    int columns = lastWidth;
    for (int c = 0; c < last; ++c)
        columns += table->columnWidth(c);
    const bool scrolls = columns > table->width() - 2 * table->frameWidth();
    return table->horizontalHeader()->sizeHint().height()
           + rows * table->verticalHeader()->defaultSectionSize()
           + (scrolls ? table->horizontalScrollBar()->sizeHint().height() : 0) + 2 * table->frameWidth();
}
