#pragma once

#include "model/Bands.h"
#include "recordings/RecordingRun.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <optional>
#include <vector>

struct WaterfallOptions {
    LevelField field = LevelField::Last;
    std::optional<WallClock> from, to;  // inclusive, compared as wall-clock readings
    QString title;
};

// The colours of the waterfall: a perceptual map from the weakest to the strongest level of
// the colour bar, and one neutral colour for cells without a reading.
namespace WaterfallColours {
constexpr int WeakestDbm = -120;
constexpr int StrongestDbm = -40;
constexpr QRgb NoReading = 0xffbebebe;
QRgb level(int dbm);
// The colour of a cell holding a level byte: its level when measured, otherwise NoReading.
QRgb cell(uint8_t byte);
}  // namespace WaterfallColours

// Where the parts of the picture lie.
struct WaterfallLayout {
    static constexpr int CellWidth = 4;
    QRect data;  // one row per bin of passes, one column of CellWidth pixels per step
    int rowHeight = 1;
    QSize image;
    QPoint cellCentre(int row, int step) const;
};

// Passes (time, down) by steps (frequency, across). Passes go into at most MaxRows rows: when
// the rows run out, neighbouring rows are merged and each row takes twice as many passes, so
// memory stays bounded whatever the length of the recording. A cell shows the strongest
// reading among its row's passes.
class Waterfall : public RecordSink {
public:
    static constexpr int MaxRows = 1024;

    struct Row {
        std::array<uint8_t, Band::StepCount> strongest{};  // 0: no reading
        qint64 passes = 0;
        qint64 firstPosition = 0, lastPosition = 0;
        std::optional<WallClock> firstClock, lastClock;
        void merge(const Row &later);
    };

    // With no device, finish() writes nothing and image() gives the picture.
    Waterfall(QIODevice *device, WaterfallOptions options);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_errorString; }
    QStringList warnings() const override;

    int rowCount() const { return int(m_rows.size()); }
    qint64 passesPerRow() const { return m_passesPerRow; }
    qint64 passesDrawn() const { return m_passesDrawn; }
    WaterfallLayout layout() const;
    QImage image() const;

    const Row &row(int index) const { return m_rows[size_t(index)]; }
    // The row holding the pass at `position` in the file; -1 when no row does.
    int rowOfPosition(qint64 position) const;

private:
    void halveRows();
    QByteArray rowLabel(const Row &row) const;

    QIODevice *m_device;
    WaterfallOptions m_options;
    std::vector<Row> m_rows;
    qint64 m_passesPerRow = 1;
    qint64 m_passesDrawn = 0;
    qint64 m_undatedLeftOut = 0;
    QString m_errorString;
};
