/*
 * Writes the passes of a recording as text, either as CSV rows or as lines of contiguous measured
 * steps. Both exports work alike: add() reserves room for the longest text one pass can give,
 * writes through a moving pointer with no further checks, and commits the end. The size estimates
 * must therefore grow with any change to the row layout. finish() has to follow the last pass,
 * since it sends what is still buffered.
 */
#include "recordings/TextExports.h"

#include "model/Bands.h"

#include <cstring>

namespace {

// The longest level cell: ",-199".
constexpr qsizetype LevelCellLength = 5;

// A ready cell for each of the 256 byte values, so that a row needs a lookup and a copy instead of
// number formatting. The length is kept apart because the cells have from 1 to 5 bytes.
struct LevelCells {
    std::array<std::array<char, LevelCellLength>, 256> text{};
    std::array<uint8_t, 256> length{};

    // ",-85" for a measured magnitude, "," for anything else.
    LevelCells()
    {
        for (int byte = 0; byte < 256; ++byte) {
            QByteArray cell(",");
            if (stepState(uint8_t(byte)) == StepState::Measured)
                cell += dbmText(byte);
            std::memcpy(text[byte].data(), cell.constData(), size_t(cell.size()));
            length[byte] = uint8_t(cell.size());
        }
    }
};

const LevelCells &levelCells()
{
    static const LevelCells cells;
    return cells;
}

char *put(char *out, QByteArrayView text)
{
    std::memcpy(out, text.data(), size_t(text.size()));
    return out + text.size();
}

// "-85.00" for a measured magnitude.
char *putHundredths(char *out, int magnitude)
{
    *out++ = '-';
    if (magnitude >= 100)
        *out++ = char('0' + magnitude / 100);
    // 105 needs its middle zero, so the test is on the whole magnitude and the % 10 takes the
    // digit: 105 / 10 % 10 = 0.
    if (magnitude >= 10)
        *out++ = char('0' + magnitude / 10 % 10);
    *out++ = char('0' + magnitude % 10);
    return put(out, ".00");
}

}  // namespace

QByteArray stepStateWord(StepState state)
{
    switch (state) {
    case StepState::Measured: return QByteArrayLiteral("measured");
    case StepState::GroupOff: return QByteArrayLiteral("group-off");
    case StepState::OutsideLimits: return QByteArrayLiteral("outside-limits");
    case StepState::Invalid: break;
    }
    return QByteArrayLiteral("invalid");
}

CsvExport::CsvExport(QIODevice *device) : m_output(device)
{
    // The frequencies are the same in every pass, so their cells are made once. The header goes
    // out even when no pass follows.
    for (int step = 0; step < ScanRecord::StepCount; ++step)
        m_mhzCells[step] = Band::stepMHzText(step) + ',';
    m_output.append(Header);
}

bool CsvExport::add(const ScanRecord &record, const PassContext &pass)
{
    const QByteArray prefix =
        QByteArray::number(record.PassNumber) + ',' + csvField(passTimeText(record, pass.clock)) + ',';
    const QByteArray suffix = ',' + QByteArray::number(record.Attenuation) + "\r\n";
    // Indexed by the value of StepState, so the order here must match the order of its
    // enumerators.
    static const std::array<QByteArray, 4> stateWords = {
        stepStateWord(StepState::Measured), stepStateWord(StepState::GroupOff),
        stepStateWord(StepState::OutsideLimits), stepStateWord(StepState::Invalid)};
    // The longest state word, "outside-limits", has 14 bytes; 6 are set aside for the MHz cell
    // with its comma.
    const qsizetype longestRow = prefix.size() + 6 + 14 + 3 * LevelCellLength + suffix.size();

    const LevelCells &cells = levelCells();
    char *out = m_output.reserve(longestRow * ScanRecord::StepCount);
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        out = put(out, prefix);
        out = put(out, m_mhzCells[step]);
        out = put(out, stateWords[int(stepState(record.LastLevels[step]))]);
        for (const uint8_t level :
             {record.LastLevels[step], record.PeakLevels[step], record.AverageLevels[step]}) {
            // Copying a fixed 5 bytes is quicker than a varying count. Bytes beyond the cell's
            // length are overwritten by whatever follows, and the reserved room counts 5 for each
            // level.
            std::memcpy(out, cells.text[level].data(), LevelCellLength);
            out += cells.length[level];
        }
        out = put(out, suffix);
    }
    m_output.commit(out);
    return !m_output.failed();
}

bool CsvExport::finish()
{
    return m_output.flush();
}

RtlPowerExport::RtlPowerExport(QIODevice *device) : m_output(device) {}

bool RtlPowerExport::add(const ScanRecord &record, const PassContext &pass)
{
    if (!pass.clock) {
        // A pass without a date is no failure: it is counted for warnings() and the export goes
        // on.
        ++m_skipped;
        return true;
    }
    // An unmeasured step parts two runs, so a pass has at most 192 / 2 = 96 of them. A sample
    // takes at most 9 bytes, as in ", -199.00".
    const QByteArray prefix = isoDate(*pass.clock) + ", " + isoTime(*pass.clock) + ", ";
    // Every step in a run of its own is the longest a pass can be.
    char *out = m_output.reserve(ScanRecord::StepCount / 2 * (prefix.size() + 40)
                                 + qsizetype{ScanRecord::StepCount} * 9);
    int step = 0;
    while (step < ScanRecord::StepCount) {
        if (stepState(record.LastLevels[step]) != StepState::Measured) {
            ++step;
            continue;
        }
        int end = step;
        // `end` stops one past the run: with steps 10 to 12 measured it is 13, the high frequency
        // is low + 3 * StepHz, and three samples follow.
        while (end < ScanRecord::StepCount && stepState(record.LastLevels[end]) == StepState::Measured)
            ++end;
        const int64_t low = Band::stepHz(step);
        out = put(out, prefix);
        out = put(out, QByteArray::number(low) + ", " + QByteArray::number(low + (end - step) * Band::StepHz)
                           + ", " + QByteArray::number(Band::StepHz) + ", 1");
        for (; step < end; ++step) {
            out = put(out, ", ");
            out = putHundredths(out, record.LastLevels[step]);
        }
        *out++ = '\n';
    }
    m_output.commit(out);
    return !m_output.failed();
}

bool RtlPowerExport::finish()
{
    return m_output.flush();
}

QStringList RtlPowerExport::warnings() const
{
    if (m_skipped == 0)
        return {};
    return {QStringLiteral("%1 passes left out: their time is no date").arg(m_skipped)};
}
