/*
 * Draws a recording as a picture with time running down and frequency across, each cell coloured
 * by the strongest level it covers. add() folds passes into a limited number of rows, and
 * halveRows() joins neighbouring rows when the limit is reached, so memory does not grow with the
 * length of the recording. Passes must arrive in rising position, because merging and
 * rowOfPosition() rely on that order. finish() renders the rows through image() and writes the
 * PNG; layout() gives the geometry that image() draws by.
 */
#include "recordings/Waterfall.h"

#include "recordings/ReportText.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int LeftMargin = 150, TopMargin = 48, RightMargin = 110, BottomMargin = 44;
constexpr int MinDataHeight = 256;  // small recordings get taller rows
constexpr int ColourBarGap = 18, ColourBarWidth = 14;
constexpr int TickLength = 5;

// Viridis, as a polynomial fit of its published table.
QRgb viridis(double t)
{
    static constexpr double c[7][3] = {
        {0.2777273272234177, 0.005407344544966578, 0.3340998053353061},
        {0.1050930431085774, 1.404613529898575, 1.384590162594685},
        {-0.3308618287255563, 0.214847559468213, 0.09509516302823659},
        {-4.634230498983486, -5.799100973351585, -19.33244095627987},
        {6.228269936347081, 14.17993336680509, 56.69055260068105},
        {4.776384997670288, -13.74514537774601, -65.35303263337234},
        {-5.435455855934631, 4.645852612178535, 26.3124352495832},
    };
    // Evaluated from the highest power down, one polynomial for each of red, green and blue. At t
    // = 0 only the first row of the table counts: 0.2777 * 255 rounds to 71, and the colour is
    // (71, 1, 85).
    int channel[3];
    for (int k = 0; k < 3; ++k) {
        double value = c[6][k];
        for (int i = 5; i >= 0; --i)
            value = value * t + c[i][k];
        // A fit may stray slightly outside 0 to 1, so the result is held to what a colour channel
        // can take.
        channel[k] = std::clamp(int(std::lround(value * 255.0)), 0, 255);
    }
    return qRgb(channel[0], channel[1], channel[2]);
}

QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the labels in step with the margins, which are pixels too, whatever
    // the resolution of the device.
    font.setPixelSize(11);
    return font;
}

}  // namespace

QRgb WaterfallColours::level(int dbm)
{
    // Levels beyond either end take the colour of that end. The cast to double is needed, as the
    // integer division would give only 0 or 1.
    const double t =
        double(std::clamp(dbm, WeakestDbm, StrongestDbm) - WeakestDbm) / (StrongestDbm - WeakestDbm);
    return viridis(t);
}

QRgb WaterfallColours::cell(uint8_t byte)
{
    // The table is filled on first use and then shared. A byte holds the magnitude, so 85 is
    // coloured as -85 dBm. Byte 0 is not a measured level and gets NoReading, which also serves
    // the rows, where 0 stands for a step with no reading yet.
    static const std::array<QRgb, 256> colours = [] {
        std::array<QRgb, 256> table;
        for (int b = 0; b < 256; ++b)
            table[size_t(b)] = stepState(uint8_t(b)) == StepState::Measured ? level(-b) : NoReading;
        return table;
    }();
    return colours[byte];
}

QPoint WaterfallLayout::cellCentre(int row, int step) const
{
    return {data.left() + step * CellWidth + CellWidth / 2, data.top() + row * rowHeight + rowHeight / 2};
}

// Takes in the row that directly follows this one. firstPosition stays and lastPosition moves on,
// so the order of the two rows matters.
void Waterfall::Row::merge(const Row &later)
{
    for (int step = 0; step < Band::StepCount; ++step) {
        const uint8_t level = later.strongest[step];
        // The smaller magnitude is the stronger signal: 60 (-60 dBm) replaces 85 (-85 dBm). A 0
        // never replaces a reading, and any reading replaces a 0.
        if (level != 0 && (strongest[step] == 0 || level < strongest[step]))
            strongest[step] = level;
    }
    passes += later.passes;
    lastPosition = later.lastPosition;
    // Undated passes leave the clocks empty, so each end takes the nearest clock there is instead
    // of being overwritten with nothing.
    if (!firstClock)
        firstClock = later.firstClock;
    if (later.lastClock)
        lastClock = later.lastClock;
}

Waterfall::Waterfall(QIODevice *device, WaterfallOptions options)
    : m_device(device), m_options(std::move(options))
{
    m_rows.reserve(MaxRows + 1);
}

bool Waterfall::add(const ScanRecord &record, const PassContext &pass)
{
    // Both limits are inclusive. An undated pass cannot be placed in a time range, so it is left
    // out and counted, but without limits it is drawn like any other.
    if (m_options.from || m_options.to) {
        if (!pass.clock) {
            ++m_undatedLeftOut;
            return true;
        }
        if ((m_options.from && *pass.clock < *m_options.from)
            || (m_options.to && *pass.clock > *m_options.to))
            return true;
    }
    if (m_rows.empty() || m_rows.back().passes >= m_passesPerRow) {
        // Halving may leave the last row only partly full, so the test for a full row is repeated
        // below. For instance, 5 rows of 4 passes become rows of 8, 8 and 4 with 8 allowed: the
        // last one takes the next pass and no row is added.
        if (int(m_rows.size()) == MaxRows)
            halveRows();
        if (m_rows.empty() || m_rows.back().passes >= m_passesPerRow) {
            m_rows.emplace_back();
            m_rows.back().firstPosition = pass.position;
        }
    }
    Row &row = m_rows.back();
    const auto &levels = fieldLevels(record, m_options.field);
    for (int step = 0; step < Band::StepCount; ++step) {
        const uint8_t level = levels[step];
        uint8_t &strongest = row.strongest[step];
        // Markers and invalid bytes are skipped, so a step stays 0 until some pass in the row has
        // measured it.
        if (stepState(level) == StepState::Measured && (strongest == 0 || level < strongest))
            strongest = level;
    }
    ++row.passes;
    row.lastPosition = pass.position;
    if (!row.firstClock)
        row.firstClock = pass.clock;
    if (pass.clock)
        row.lastClock = pass.clock;
    ++m_passesDrawn;
    return true;
}

// Joins rows in pairs and doubles the passes a row may hold; the two must change together, or
// add() would misjudge which rows are full. With an odd count the last row is carried over alone.
void Waterfall::halveRows()
{
    std::vector<Row> merged;
    // The new vector replaces the old one along with its storage, so the room for later rows is
    // reserved again.
    merged.reserve(MaxRows + 1);
    for (size_t i = 0; i < m_rows.size(); i += 2) {
        Row row = m_rows[i];
        if (i + 1 < m_rows.size())
            row.merge(m_rows[i + 1]);
        merged.push_back(row);
    }
    m_rows = std::move(merged);
    m_passesPerRow *= 2;
}

int Waterfall::rowOfPosition(qint64 position) const
{
    // Finds the first row that starts after the position; the row before it is the answer. With
    // rows starting at 1, 5 and 9, position 6 stops at index 2 and gives row 1.
    const auto later = std::upper_bound(m_rows.begin(), m_rows.end(), position,
                                        [](qint64 p, const Row &row) { return p < row.firstPosition; });
    if (later == m_rows.begin())
        return -1;
    const Row &row = *std::prev(later);
    // A position that was filtered out between two rows counts to the earlier one. Only the last
    // row has no successor to bound it, so there lastPosition decides.
    return later != m_rows.end() || position <= row.lastPosition ? int(later - m_rows.begin()) - 1 : -1;
}

QStringList Waterfall::warnings() const
{
    QStringList list;
    if (m_undatedLeftOut > 0)
        list << QStringLiteral("%1 passes left out of the time range: their time is no date")
                    .arg(m_undatedLeftOut);
    if (m_passesDrawn == 0)
        list << QStringLiteral("no passes to draw");
    return list;
}

WaterfallLayout Waterfall::layout() const
{
    WaterfallLayout layout;
    const int rows = rowCount();
    // Whole pixels only: 100 rows get 256 / 100 = 2 pixels each and 200 in all, while 300 rows get
    // 1 each and the picture grows to 300. With no rows an empty band of 64 pixels stands in.
    layout.rowHeight = rows > 0 ? std::max(1, MinDataHeight / rows) : 1;
    const int dataHeight = rows > 0 ? rows * layout.rowHeight : MinDataHeight / 4;
    layout.data = QRect(LeftMargin, TopMargin, Band::StepCount * WaterfallLayout::CellWidth, dataHeight);
    // The colour bar keeps its height however few rows there are, and the 56 pixels leave room for
    // the texts and the swatch below it. For 100 rows this is 48 + max(244, 312) = 360.
    const int height = TopMargin + std::max(dataHeight + BottomMargin, MinDataHeight + 56);
    layout.image = QSize(LeftMargin + layout.data.width() + RightMargin, height);
    return layout;
}

QByteArray Waterfall::rowLabel(const Row &row) const
{
    // This is the first dated pass of the row, which need not be its first pass.
    if (row.firstClock)
        return isoWallClock(*row.firstClock, ' ');
    return "pass " + QByteArray::number(row.firstPosition);
}

QImage Waterfall::image() const
{
    const WaterfallLayout layout = this->layout();
    // The cells are written as QRgb values straight into the scan lines, which needs a format of
    // 32 bits per pixel.
    QImage image(layout.image, QImage::Format_RGB32);
    image.fill(Qt::white);

    // The cells, written straight into the pixels: a million passes end up here as rows.
    std::vector<QRgb> line(size_t(layout.data.width()));
    for (int r = 0; r < rowCount(); ++r) {
        const Row &row = m_rows[size_t(r)];
        auto cell = line.begin();
        // The line is as wide as all the cells together, so the fill ends exactly at its end. It
        // is made once for each row and copied for every pixel line of that row.
        for (int step = 0; step < Band::StepCount; ++step)
            cell = std::fill_n(cell, WaterfallLayout::CellWidth, WaterfallColours::cell(row.strongest[step]));
        for (int y = 0; y < layout.rowHeight; ++y) {
            auto *pixels =
                reinterpret_cast<QRgb *>(image.scanLine(layout.data.top() + r * layout.rowHeight + y));
            std::copy(line.begin(), line.end(), pixels + layout.data.left());
        }
    }
    if (rowCount() == 0) {
        // An image takes one active painter at a time; this one ends with its block, before the
        // next begins.
        QPainter fill(&image);
        fill.fillRect(layout.data, QColor::fromRgb(WaterfallColours::NoReading));
    }

    QPainter painter(&image);
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font());
    const QRect data = layout.data;

    // Title: what the picture shows.
    QString title = m_options.title.isEmpty() ? QString() : m_options.title + QStringLiteral(": ");
    // The caller's title is joined on and not passed through arg(), so a % in it is not taken for
    // a placeholder.
    title += QStringLiteral("%1 levels, %2 passes").arg(fieldName(m_options.field)).arg(m_passesDrawn);
    if (m_passesPerRow > 1)
        title += QStringLiteral(", %1 passes a row").arg(m_passesPerRow);
    // The range is shown only when the first and the last row each hold a dated pass.
    if (!m_rows.empty() && m_rows.front().firstClock && m_rows.back().lastClock)
        title += QStringLiteral(", %1 to %2")
                     .arg(QString::fromLatin1(isoWallClock(*m_rows.front().firstClock, ' ')),
                          QString::fromLatin1(isoWallClock(*m_rows.back().lastClock, ' ')));
    painter.drawText(QPoint(8, 4 + metrics.ascent()), title);

    // Frequency axis and channel groups.
    const int cellsPerGroup = Band::StepsPerGroup * WaterfallLayout::CellWidth;
    // One turn more than there are groups, for the tick that closes the right edge; the break then
    // comes before the array is read past its end.
    for (size_t g = 0; g <= Band::ChannelGroups.size(); ++g) {
        const int x = data.left() + int(g) * cellsPerGroup;
        painter.drawLine(x, data.top() - TickLength - 1, x, data.top() - 1);
        painter.drawLine(x, data.bottom() + 1, x, data.bottom() + TickLength + 1);
        if (g == Band::ChannelGroups.size())
            break;
        const auto &group = Band::ChannelGroups[g];
        const QRect caption(x, data.top() - TickLength - 2 - metrics.height(), cellsPerGroup,
                            metrics.height());
        painter.drawText(caption, Qt::AlignCenter, QString::fromLatin1(group.name));
        const QString mhz = QString::fromLatin1(Band::stepMHzText(group.firstStep));
        const int width = metrics.horizontalAdvance(mhz);
        painter.drawText(QPoint(x - width / 2, data.bottom() + TickLength + 3 + metrics.ascent()), mhz);
    }
    painter.drawText(QPoint(data.right() - metrics.horizontalAdvance(QStringLiteral("MHz")),
                            data.bottom() + TickLength + 5 + metrics.ascent() + metrics.height()),
                     QStringLiteral("MHz"));
    // With a one-pixel pen drawRect() covers one pixel more than the rectangle's width and height.
    // Moving only the top left corner out therefore puts the frame just around the cells and not
    // over them.
    painter.drawRect(data.adjusted(-1, -1, 0, 0));

    // Time axis: a label wherever there is room for one.
    const int labelEvery = std::max(1, (metrics.height() * 3 + layout.rowHeight - 1) / layout.rowHeight);
    // The step is rounded up so that labels lie at least three text heights apart: at a height of
    // 13 and rows of 2 pixels it is (39 + 1) / 2 = 20 rows.
    for (int r = 0; r < rowCount(); r += labelEvery) {
        const int y = data.top() + r * layout.rowHeight;
        painter.drawLine(data.left() - TickLength - 1, y, data.left() - 1, y);
        const QString label = QString::fromUtf8(rowLabel(m_rows[size_t(r)]));
        const int width = metrics.horizontalAdvance(label);
        painter.drawText(QPoint(data.left() - TickLength - 4 - width, y + metrics.ascent() / 2), label);
    }

    // Colour bar in dBm, strongest at the top.
    const QRect bar(data.right() + 1 + ColourBarGap, data.top(), ColourBarWidth, MinDataHeight);
    const int span = WaterfallColours::StrongestDbm - WaterfallColours::WeakestDbm;
    // Dividing by the height less one makes the last line exactly WeakestDbm, as the first is
    // StrongestDbm.
    for (int y = 0; y < bar.height(); ++y) {
        const int dbm =
            WaterfallColours::StrongestDbm - int(std::lround(double(y) * span / (bar.height() - 1)));
        painter.setPen(QColor::fromRgb(WaterfallColours::level(dbm)));
        painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    // The loop above leaves the pen in the colour of the weakest level.
    painter.setPen(Qt::black);
    painter.drawRect(bar.adjusted(-1, -1, 0, 0));
    for (int dbm = WaterfallColours::StrongestDbm; dbm >= WaterfallColours::WeakestDbm; dbm -= 20) {
        // The inverse of the mapping above, so that a tick lies beside the line with its colour.
        const int y =
            bar.top()
            + int(std::lround(double(WaterfallColours::StrongestDbm - dbm) * (bar.height() - 1) / span));
        painter.drawLine(bar.right() + 1, y, bar.right() + TickLength, y);
        painter.drawText(QPoint(bar.right() + TickLength + 3, y + metrics.ascent() / 2),
                         QString::number(dbm));
    }
    painter.drawText(QPoint(bar.left(), bar.bottom() + 4 + metrics.ascent()), QStringLiteral("dBm"));
    const QRect none(bar.left(), bar.bottom() + 8 + metrics.height(), ColourBarWidth, ColourBarWidth);
    painter.fillRect(none, QColor::fromRgb(WaterfallColours::NoReading));
    painter.drawRect(none.adjusted(-1, -1, 0, 0));
    painter.drawText(QPoint(none.right() + 5, none.top() + metrics.ascent()), QStringLiteral("none"));
    return image;
}

bool Waterfall::finish()
{
    // Without a device there is nothing to write, and the picture can still be had from image().
    if (!m_device)
        return true;
    // Made in memory first: an output that fails then says why, where the
    // PNG library writing to it straight would only know that it failed.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "png");
    if (!writer.write(image())) {
        m_errorString = writer.errorString();
        return false;
    }
    // A short write is a failure as well, since it would leave a cut-off picture.
    if (m_device->write(png.data()) != png.size()) {
        m_errorString = m_device->errorString();
        return false;
    }
    return true;
}
