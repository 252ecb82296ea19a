#pragma once

#include "analyzer/FrequencyView.h"

#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>

class Waterfall;

// The waterfall as the plot shows it: a kept image of the shown steps across and the rows down,
// the first pass at the top, the rows filling its height whatever their number. A row takes
// its share of the lines, or, where there are more rows than lines, a line holds the rows that
// begin in it and shows the strongest reading among them, as the report tool's merged rows do.
// It shows the rows from a first one on (the last minutes of a scan), in colours from a range
// of levels of its own. A pass that joins the last row paints that row's lines alone; a new row
// moves every row, and the image is painted afresh, as it is when the waterfall merges its rows,
// the first row shown moves on or the view, the size or the colours change.
class WaterfallImage {
public:
    // In the report's colours until told otherwise.
    WaterfallImage();

    void setBackground(QRgb background);
    void setView(const FrequencyView &view);
    void setSize(QSize size);
    // The measured levels of the brightest and the darkest colour.
    void setColourRange(int strongestDbm, int weakestDbm);
    // Whether update() would paint the image afresh only because the waterfall gained or merged
    // rows, or its first row shown moved on, which a live scan does with nearly every pass.
    bool growthRepaintsWhole(const Waterfall *waterfall, int firstRow = 0) const;
    // Brings the image up to date with the waterfall's rows from firstRow on (nullptr: none).
    void update(const Waterfall *waterfall, int firstRow = 0);

    const QImage &image() const { return m_image; }
    // The lines the last update() painted: the whole image, or first...last (none when last is
    // before first).
    struct Change {
        bool whole = false;
        int first = 0, last = -1;
    };
    const Change &lastChange() const { return m_change; }
    // The rows shown: firstRow() up to one before firstRow() + rowCount().
    int firstRow() const { return m_firstRow; }
    int rowCount() const { return m_rows; }
    // How many times the image was painted whole, and how many lines were painted in all.
    qint64 fullPaints() const { return m_fullPaints; }
    qint64 linesPainted() const { return m_linesPainted; }

    // The row of the waterfall a line of the image shows first (-1: none) and the lines a row
    // takes.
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
    std::array<QRgb, 256> m_colours{};  // by level byte
    int m_strongestDbm = 0, m_weakestDbm = 0;
    int m_firstRow = 0;
    int m_rows = 0;
    qint64 m_passesPerRow = 0;
    qint64 m_passes = 0;
    bool m_dirty = true;
    Change m_change;
    qint64 m_fullPaints = 0, m_linesPainted = 0;
};
