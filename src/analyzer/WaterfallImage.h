#pragma once

#include "analyzer/FrequencyView.h"

#include <QImage>
#include <QRgb>
#include <QSize>

class Waterfall;

// The waterfall as the plot shows it: a kept image of the shown steps across and the rows down,
// the first pass at the top. The rows take a fixed number of slots (a power of two, 64 to
// 1,024) so that a new pass paints only its own row; the slots double, and the image is
// painted afresh, only when the rows fill them, when the waterfall merges its rows, or when
// the view or the size changes. Where a line of pixels holds several rows it shows the
// strongest reading among them, as the report tool's merged rows do.
class WaterfallImage {
public:
    static constexpr int MinSlots = 64;

    void setBackground(QRgb background);
    void setView(const FrequencyView &view);
    void setSize(QSize size);
    // Brings the image up to date with the waterfall (nullptr: none).
    void update(const Waterfall *waterfall);

    const QImage &image() const { return m_image; }
    // The lines the last update() painted: the whole image, or first...last (none when last is
    // before first).
    struct Change {
        bool whole = false;
        int first = 0, last = -1;
    };
    const Change &lastChange() const { return m_change; }
    int slotCount() const { return m_slots; }
    // How many times the image was painted whole, and how many lines were painted in all.
    qint64 fullPaints() const { return m_fullPaints; }
    qint64 linesPainted() const { return m_linesPainted; }

    // The row a line of the image shows first (-1: none) and the lines a row takes.
    int rowAtLine(int y) const;
    std::pair<int, int> linesOfRow(int row) const;

private:
    void paintAll();
    void paintRows(int first, int last);
    void paintLine(int y);
    std::pair<int, int> rowsOfLine(int y) const;  // first, one past the last
    void mapColumns();

    const Waterfall *m_waterfall = nullptr;
    QRgb m_background = 0xffffffff;
    FrequencyView m_view;
    QSize m_size;
    QImage m_image;
    std::vector<int> m_columnSteps;
    int m_slots = MinSlots;
    int m_rows = 0;
    qint64 m_passesPerRow = 0;
    qint64 m_passes = 0;
    qint64 m_lastRowPasses = 0;
    bool m_dirty = true;
    Change m_change;
    qint64 m_fullPaints = 0, m_linesPainted = 0;
};

// The slots for a number of rows: the next power of two, at least MinSlots.
int waterfallSlots(int rows);
