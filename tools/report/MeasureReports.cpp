/*
 * Chooses the pass to measure and writes its peaks or its channel power as CSV. PassReport
 * receives the records one by one, shows those up to the chosen pass to passBefore() and keeps the
 * chosen one; finish() then writes what the subclass's text() makes of it. The accessors that
 * text() uses need the kept record, so finish() checks for it first.
 */
#include "MeasureReports.h"

#include "recordings/ReportText.h"

// A number below 1 is not turned down here; parseReportArguments() lets none through.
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
    // Passes count from 1, so the number of records is also the number of the last pass.
    return asked.value_or(records);
}

PassReport::PassReport(QIODevice *device, qint64 pass, LevelField field)
    : m_device(device), m_pass(pass), m_field(field)
{}

bool PassReport::add(const ScanRecord &record, const PassContext &pass)
{
    if (pass.position > m_pass)
        return true;
    // Runs for the chosen pass too, so the index of PeakReport includes it.
    passBefore(record);
    if (pass.position == m_pass) {
        m_record = record;
        m_context = pass;
    }
    return true;
}

bool PassReport::finish()
{
    if (!m_record) {
        m_errorString = QStringLiteral("pass %1 is no longer in the recording").arg(m_pass);
        return false;
    }
    const QByteArray text = this->text();
    // A write that takes only part of the text counts as a failure as well.
    if (m_device->write(text) == text.size())
        return true;
    m_errorString = m_device->errorString();
    return false;
}

PeakReport::PeakReport(QIODevice *device, RecordingReader &reader, qint64 pass, LevelField field,
                       PeakCriteria criteria)
    : PassReport(device, pass, field), m_reader(reader), m_criteria(criteria)
{}

void PeakReport::passBefore(const ScanRecord &record)
{
    // Only the peak trace needs to look back for the time of a reading, so the other traces skip
    // the indexing.
    if (field() == LevelField::Peak)
        m_holdIndex.add(record);
}

QByteArray PeakReport::text() const
{
    const std::vector<Peak> peaks = findPeaks(levels(), m_criteria);
    std::vector<PeakRow> rows;
    rows.reserve(peaks.size());
    // Levels are stored as positive numbers and negated for the table: 87 becomes -87 dBm.
    for (const Peak &peak : peaks)
        rows.push_back({peak.step, -double(peak.level), {}});
    if (field() == LevelField::Last) {
        const QString time = QString::fromUtf8(passTimeText(record(), context().clock));
        for (PeakRow &row : rows)
            row.time = time;
    } else if (field() == LevelField::Peak) {
        std::vector<std::pair<int, uint8_t>> readings;
        readings.reserve(peaks.size());
        for (const Peak &peak : peaks)
            readings.emplace_back(peak.step, peak.level);
        const std::vector<qint64> passes = m_holdIndex.passesOfReadings(m_reader, pass(), readings);
        // The passes come in the order of the readings, and so of the rows. Where no pass was
        // found, or its record cannot be read, the time stays empty.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (const auto found = passes[i] > 0 ? m_reader.readRecord(passes[i]) : std::nullopt)
                rows[i].time = QString::fromUtf8(passTimeText(*found, parseWallClock(found->PassTime)));
        }
    }
    return peakTableCsv(rows);
}

PowerReport::PowerReport(QIODevice *device, qint64 pass, LevelField field, StepRange steps,
                         const QString &group)
    : PassReport(device, pass, field), m_steps(steps), m_group(group)
{}

QByteArray PowerReport::text() const
{
    const ChannelPower power = channelPower(levels(), m_steps);
    const std::optional<int> floor = noiseFloorDbm(levels(), m_steps);
    // The fields must keep the order of CsvHeader. A missing power or noise floor leaves its field
    // empty, so the columns stay in place.
    return QByteArray(CsvHeader) + csvField(m_group.isEmpty() ? QByteArray("span") : m_group.toUtf8()) + ','
           + Band::stepMHzText(m_steps.first) + ',' + Band::stepMHzText(m_steps.last) + ','
           + QByteArray::number(pass()) + ',' + csvField(passTimeText(record(), context().clock)) + ','
           + fieldName(field()).toLatin1() + ',' + QByteArray::number(power.steps) + ','
           + (power.dbm ? powerDbmText(*power.dbm) : QByteArray()) + ','
           + (floor ? QByteArray::number(*floor) : QByteArray()) + "\r\n";
}
