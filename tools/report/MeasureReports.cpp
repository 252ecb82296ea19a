#include "MeasureReports.h"

#include "recordings/ReportText.h"

namespace {

bool writeAll(QIODevice *device, const QByteArray &text, QString *error)
{
    if (device->write(text) == text.size())
        return true;
    *error = device->errorString();
    return false;
}

}  // namespace

std::optional<qint64> passToMeasure(std::optional<qint64> asked, qint64 records, QString *error, bool *noPass)
{
    *noPass = records < 1;
    if (*noPass) {
        *error = QStringLiteral("the recording holds no whole pass");
        return std::nullopt;
    }
    if (asked && *asked > records) {
        *error = QStringLiteral("--pass %1: the recording holds passes 1 to %2").arg(*asked).arg(records);
        return std::nullopt;
    }
    return asked.value_or(records);
}

PeakReport::PeakReport(QIODevice *device, RecordingReader &reader, qint64 pass, LevelField field,
                       PeakCriteria criteria)
    : m_device(device), m_reader(reader), m_pass(pass), m_field(field), m_criteria(criteria)
{}

bool PeakReport::add(const ScanRecord &record, const PassContext &pass)
{
    if (pass.position > m_pass)
        return true;
    if (m_field == LevelField::Peak)
        m_holdIndex.add(record);
    if (pass.position == m_pass) {
        m_record = record;
        m_context = pass;
    }
    return true;
}

bool PeakReport::finish()
{
    if (!m_record) {
        m_errorString = QStringLiteral("pass %1 is no longer in the recording").arg(m_pass);
        return false;
    }
    const std::vector<Peak> peaks = findPeaks(fieldLevels(*m_record, m_field), m_criteria);
    std::vector<PeakRow> rows;
    for (const Peak &peak : peaks)
        rows.push_back({peak.step, -int(peak.level), {}});
    if (m_field == LevelField::Last) {
        const QString time = QString::fromUtf8(passTimeText(*m_record, m_context.clock));
        for (PeakRow &row : rows)
            row.time = time;
    } else if (m_field == LevelField::Peak) {
        std::vector<std::pair<int, uint8_t>> readings;
        for (const Peak &peak : peaks)
            readings.emplace_back(peak.step, peak.level);
        const std::vector<qint64> passes = m_holdIndex.passesOfReadings(m_reader, m_pass, readings);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (const auto record = passes[i] > 0 ? m_reader.readRecord(passes[i]) : std::nullopt)
                rows[i].time = QString::fromUtf8(passTimeText(*record, parseWallClock(record->PassTime)));
        }
    }
    return writeAll(m_device, peakTableCsv(rows), &m_errorString);
}

PowerReport::PowerReport(QIODevice *device, qint64 pass, LevelField field, StepRange steps,
                         const QString &group)
    : m_device(device), m_pass(pass), m_field(field), m_steps(steps), m_group(group)
{}

bool PowerReport::add(const ScanRecord &record, const PassContext &pass)
{
    if (pass.position == m_pass) {
        m_record = record;
        m_context = pass;
    }
    return true;
}

bool PowerReport::finish()
{
    if (!m_record) {
        m_errorString = QStringLiteral("pass %1 is no longer in the recording").arg(m_pass);
        return false;
    }
    const StepLevels &levels = fieldLevels(*m_record, m_field);
    const ChannelPower power = channelPower(levels, m_steps);
    const std::optional<int> floor = noiseFloorDbm(levels, m_steps);
    const QByteArray text =
        QByteArray(CsvHeader) + csvField(m_group.isEmpty() ? QByteArray("span") : m_group.toUtf8()) + ','
        + Band::stepMHzText(m_steps.first) + ',' + Band::stepMHzText(m_steps.last) + ','
        + QByteArray::number(m_pass) + ',' + csvField(passTimeText(*m_record, m_context.clock)) + ','
        + fieldName(m_field).toLatin1() + ',' + QByteArray::number(power.steps) + ','
        + (power.dbm ? powerDbmText(*power.dbm) : QByteArray()) + ','
        + (floor ? QByteArray::number(*floor) : QByteArray()) + "\r\n";
    return writeAll(m_device, text, &m_errorString);
}
