/*
 * Keeps a painted image of a waterfall and repaints as little of it as a change allows. The
 * setters only store a value and mark the image dirty; drawing waits for update(), which compares
 * the waterfall and its row counts with those of the last call. It then paints the whole image,
 * the lines of the last row, or nothing, and leaves the extent in m_change. Rows map to lines and
 * back with matching integer arithmetic, so a row painted alone gives the same lines as a full
 * paint.
 */
#include "analyzer/WaterfallImage.h"

#include "recordings/Waterfall.h"

#include <algorithm>
#include <cmath>

WaterfallImage::WaterfallImage()
{
    // Fills the colour table, which would otherwise stay all zero until a range was set.
    setColourRange(WaterfallColours::StrongestDbm, WaterfallColours::WeakestDbm);
}

void WaterfallImage::setBackground(QRgb background)
{
    if (background != m_background) {
        m_background = background;
        m_dirty = true;
    }
}

void WaterfallImage::setView(const FrequencyView &view)
{
    if (!(view == m_view)) {
        m_view = view;
        m_dirty = true;
    }
}

void WaterfallImage::setSize(QSize size)
{
    if (size != m_size) {
        m_size = size;
        m_dirty = true;
    }
}

void WaterfallImage::setColourRange(int strongestDbm, int weakestDbm)
{
    // An empty or inverted range leaves the old one in force, as the division below needs a
    // positive span.
    if (strongestDbm <= weakestDbm || (strongestDbm == m_strongestDbm && weakestDbm == m_weakestDbm))
        return;
    m_strongestDbm = strongestDbm;
    m_weakestDbm = weakestDbm;
    // Onto the report's colour bar, whose ends are the range's.
    constexpr int BarSpan = WaterfallColours::StrongestDbm - WaterfallColours::WeakestDbm;
    for (int b = 0; b < int(m_colours.size()); ++b) {
        if (stepState(uint8_t(b)) != StepState::Measured) {
            m_colours[size_t(b)] = WaterfallColours::NoReading;
            continue;
        }
        // Byte b stands for -b dBm. With a range of -40 to -120, byte 80 gives t = (-80 + 120) /
        // 80 = 0.5, the middle of the colour bar. Levels outside the range give t below 0 or above
        // 1.
        const double t = double(-b - weakestDbm) / (strongestDbm - weakestDbm);
        m_colours[size_t(b)] =
            WaterfallColours::level(WaterfallColours::WeakestDbm + int(std::lround(t * BarSpan)));
    }
    m_dirty = true;
}

bool WaterfallImage::growthRepaintsWhole(const Waterfall *waterfall, int firstRow) const
{
    // A dirty image or another waterfall calls for a whole paint for reasons other than growth, so
    // both answer false.
    return !m_dirty && waterfall && waterfall == m_waterfall
           && (waterfall->rowCount() - firstRow != m_rows || firstRow != m_firstRow
               || waterfall->passesPerRow() != m_passesPerRow);
}

void WaterfallImage::update(const Waterfall *waterfall, int firstRow)
{
    // The inner max keeps the upper bound at 0 for an empty waterfall, since clamp needs its
    // bounds in order.
    firstRow = waterfall ? std::clamp(firstRow, 0, std::max(waterfall->rowCount() - 1, 0)) : 0;
    const int rows = waterfall ? waterfall->rowCount() - firstRow : 0;
    const qint64 perRow = waterfall ? waterfall->passesPerRow() : 0;
    const qint64 passes = waterfall ? waterfall->passesDrawn() : 0;
    m_change = {};
    if (waterfall != m_waterfall || rows != m_rows || firstRow != m_firstRow || perRow != m_passesPerRow)
        m_dirty = true;
    const qint64 passesBefore = std::exchange(m_passes, passes);
    m_waterfall = waterfall;
    m_firstRow = firstRow;
    m_rows = rows;
    m_passesPerRow = perRow;
    if (m_dirty) {
        paintAll();
        return;
    }
    // The same rows: the new passes joined the last of them.
    if (passes != passesBefore && rows > 0)
        paintRows(m_firstRow + rows - 1, m_firstRow + rows - 1);
}

void WaterfallImage::mapColumns()
{
    const int width = m_size.width();
    // Kept between paints, so paintRows() can reuse it: the view and the size, on which it
    // depends, both force a full paint when they change.
    m_columnSteps.resize(size_t(std::max(width, 0)));
    for (int x = 0; x < width; ++x)
        m_columnSteps[size_t(x)] = Zoom::stepAtPixel(m_view, width - 1, x);
}

void WaterfallImage::paintAll()
{
    m_dirty = false;
    m_change.whole = true;
    if (m_size.isEmpty()) {
        m_image = QImage();
        return;
    }
    if (m_image.size() != m_size)
        m_image = QImage(m_size, QImage::Format_RGB32);
    mapColumns();
    ++m_fullPaints;
    for (int y = 0; y < m_size.height(); ++y)
        paintLine(y);
}

// Of R rows on H lines, row r takes the lines from r * H / R on; a line holds the rows that
// begin in it, or the one row it lies in when rows are taller than a line.
std::pair<int, int> WaterfallImage::linesOfRow(int row) const
{
    row -= m_firstRow;
    const qint64 height = m_size.height(), rows = std::max(m_rows, 1);
    const int last = int(((row + 1) * height + rows - 1) / rows) - 1;
    if (rows > height)
        return {last, last};
    return {int((row * height + rows - 1) / rows), last};
}

std::pair<int, int> WaterfallImage::rowsOfLine(int y) const
{
    const qint64 height = m_size.height(), rows = std::max(m_rows, 1);
    const int first = int(y * rows / height);
    const int end = std::max(first + 1, int((y + 1) * rows / height));
    return {first, end};
}

int WaterfallImage::rowAtLine(int y) const
{
    if (y < 0 || y >= m_size.height())
        return -1;
    const int row = rowsOfLine(y).first;
    return row < m_rows ? m_firstRow + row : -1;
}

void WaterfallImage::paintRows(int first, int last)
{
    if (m_image.isNull())
        return;
    const int top = linesOfRow(first).first, bottom = linesOfRow(last).second;
    // A last before first means no lines yet, so the span starts here instead of growing from 0.
    m_change.first = m_change.last < m_change.first ? top : std::min(m_change.first, top);
    m_change.last = std::max(m_change.last, bottom);
    for (int y = top; y <= bottom; ++y)
        paintLine(y);
}

void WaterfallImage::paintLine(int y)
{
    ++m_linesPainted;
    auto *pixels = reinterpret_cast<QRgb *>(m_image.scanLine(y));
    auto [from, to] = rowsOfLine(y);
    // rowsOfLine() counts at least one row even when there are none; this clipping leaves the span
    // empty, and the line gets the background.
    to = std::min(to, m_rows) + m_firstRow;
    from += m_firstRow;
    if (!m_waterfall || from >= to) {
        std::fill_n(pixels, m_size.width(), m_background);
        return;
    }
    std::array<uint8_t, Band::StepCount> strongest = m_waterfall->row(from).strongest;
    for (int r = from + 1; r < to; ++r) {
        const auto &levels = m_waterfall->row(r).strongest;
        for (size_t step = 0; step < strongest.size(); ++step) {
            // The smaller byte is the stronger level, and 0 gives way to any reading: 0, 90 and 75
            // merge to 75.
            if (levels[step] != 0 && (strongest[step] == 0 || levels[step] < strongest[step]))
                strongest[step] = levels[step];
        }
    }
    // A colour per step, then per pixel: a line is many times wider than the steps it shows.
    std::array<QRgb, Band::StepCount> colours;
    for (size_t step = 0; step < colours.size(); ++step)
        colours[step] = m_colours[strongest[step]];
    for (int x = 0; x < m_size.width(); ++x)
        pixels[x] = colours[size_t(m_columnSteps[size_t(x)])];
}
