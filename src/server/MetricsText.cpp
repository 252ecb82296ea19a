/*
 * Writes the survey's state in the Prometheus text format, one metric family after another.
 * MetricsWriter remembers the family begun last and puts its name and the device label on every
 * sample, so a family has to be opened before its samples are added. Free space and group figures
 * that are not known are left out rather than written as 0, which would read as a real value.
 */
#include "MetricsText.h"

namespace {

class MetricsWriter {
public:
    explicit MetricsWriter(const QString &device)
        : m_deviceLabel("device=\"" + escapedLabelValue(device) + '"')
    {}

    // The name set here holds for all samples until the next call. The help text is written as it
    // is, so it must contain no line break or backslash.
    void family(QByteArrayView name, QByteArrayView type, QByteArrayView help)
    {
        m_name = name.toByteArray();
        m_text += "# HELP " + m_name + ' ' + help.toByteArray() + "\n# TYPE " + m_name + ' '
                  + type.toByteArray() + '\n';
    }
    // Extra labels must come ready made, as name="value" with the value already escaped; they
    // follow the device label after a comma.
    void sample(const QByteArray &value, const QByteArray &labels = {})
    {
        m_text += m_name + '{' + m_deviceLabel + (labels.isEmpty() ? QByteArray() : ',' + labels) + "} "
                  + value + '\n';
    }
    // A plain int would fit this overload and the double one equally well and not compile, hence
    // the qint64 casts at the calls.
    void sample(qint64 value, const QByteArray &labels = {}) { sample(QByteArray::number(value), labels); }
    void sample(double value, const QByteArray &labels = {})
    {
        // A time such as 1700000000.123 needs 13 digits; the default of 6 would round it by far
        // more than a second.
        sample(QByteArray::number(value, 'g', 15), labels);
    }
    QByteArray text() const { return m_text; }

private:
    QByteArray m_deviceLabel;
    QByteArray m_name;
    QByteArray m_text;
};

QByteArray groupLabels(size_t group)
{
    return "group=\"" + groupLabel(group) + '"';
}

}  // namespace

// The backslash is escaped as well, so that a typed backslash and n stay distinct from a line
// break. Going byte by byte is sound because UTF-8 uses no ASCII byte inside a longer character.
QByteArray escapedLabelValue(const QString &value)
{
    QByteArray escaped;
    for (const char byte : value.toUtf8()) {
        switch (byte) {
        case '\\': escaped += "\\\\"; break;
        case '"': escaped += "\\\""; break;
        case '\n': escaped += "\\n"; break;
        default: escaped += byte;
        }
    }
    return escaped;
}

QByteArray metricsText(const SurveyHistory &history)
{
    const SurveyStatus &status = history.status();
    MetricsWriter metrics(status.device);
    const QByteArray minutes = QByteArray::number(SurveyHistory::OccupancySeconds / 60);

    metrics.family("spectrumscope_passes_total", "counter",
                   "Passes over the band completed since the recorder started, over every scan.");
    metrics.sample(status.passes);
    metrics.family("spectrumscope_readings_total", "counter",
                   "Levels read from the radio since the recorder started, counted as each pass ends.");
    metrics.sample(status.readings);
    metrics.family("spectrumscope_missing_replies_total", "counter",
                   "Requests the radio left unanswered for 2 s, each of which ended its scan.");
    metrics.sample(status.missingReplies);
    metrics.family("spectrumscope_reconnects_total", "counter",
                   "Connection attempts after the first one since the recorder started.");
    metrics.sample(status.reconnects);
    metrics.family("spectrumscope_link_up", "gauge",
                   "1 while the recorder is logged in to the radio and scanning, else 0.");
    metrics.sample(qint64(status.link == LinkCondition::Up ? 1 : 0));
    metrics.family("spectrumscope_last_pass_timestamp_seconds", "gauge",
                   "When the last pass ended, or the recorder started while no pass has, in seconds "
                   "since the Unix epoch.");
    metrics.sample(double(status.lastPassAt.toMSecsSinceEpoch()) / 1000.0);
    metrics.family("spectrumscope_recording_bytes", "gauge", "Size of the recording the passes go into.");
    metrics.sample(status.recordingBytes);
    if (status.dataFreeBytes) {
        metrics.family("spectrumscope_data_free_bytes", "gauge",
                       "Bytes left to the recorder on the data directory's filesystem.");
        metrics.sample(*status.dataFreeBytes);
    }

    // Taken once, so the busy shares and the levels below describe the same passes.
    const SurveyHistory::GroupArray occupancy = history.occupancy();
    metrics.family("spectrumscope_group_busy_ratio", "gauge",
                   "Share of the passes of the last " + minutes
                       + " minutes up to the last pass in which the channel group's strongest measured step "
                         "was at or above "
                       + QByteArray::number(DefaultOccupancyThresholdDbm)
                       + " dBm, as spectrumscope-report occupancy counts it.");
    // A group with no measured pass has no share to give. The format's ratios run from 0 to 1, so
    // 25 percent is written as 0.25.
    for (size_t group = 0; group < occupancy.size(); ++group)
        if (occupancy[group].passesMeasured > 0)
            metrics.sample(occupancy[group].percentAtOrAbove() / 100.0, groupLabels(group));
    metrics.family("spectrumscope_group_level_dbm", "gauge",
                   "The channel group's level (its strongest measured step) over the passes of the last "
                       + minutes
                       + " minutes up to the last pass: median (p50), 90th percentile (p90) and "
                         "strongest (max), dBm.");
    for (size_t group = 0; group < occupancy.size(); ++group) {
        const OccupancyFigures &figures = occupancy[group];
        // Each figure that is present becomes its own sample, told apart by the stat label. A
        // missing one is skipped, since 0 dBm would be a real level.
        const std::pair<const char *, std::optional<int>> stats[] = {
            {"p50", figures.medianDbm}, {"p90", figures.percentile90Dbm}, {"max", figures.maxDbm}};
        for (const auto &[stat, dbm] : stats)
            if (dbm)
                metrics.sample(qint64(*dbm), groupLabels(group) + ",stat=\"" + stat + '"');
    }

    const auto &alarms = history.alarms();
    // A group that has ever raised an alarm stays listed even when it is not marked as measured,
    // so its counter does not vanish between two readings. Both alarm families use this test and
    // so list the same groups.
    const auto listed = [&](size_t group) { return status.groupsMeasured[group] || alarms[group].total > 0; };
    metrics.family("spectrumscope_alarm_active", "gauge", "1 while the channel group is in alarm, else 0.");
    for (size_t group = 0; group < alarms.size(); ++group)
        if (listed(group))
            metrics.sample(qint64(alarms[group].active ? 1 : 0), groupLabels(group));
    metrics.family("spectrumscope_alarms_total", "counter",
                   "Alarms the channel group has raised since the recorder started.");
    for (size_t group = 0; group < alarms.size(); ++group)
        if (listed(group))
            metrics.sample(alarms[group].total, groupLabels(group));
    return metrics.text();
}
