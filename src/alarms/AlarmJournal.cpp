#include "alarms/AlarmJournal.h"

#include <systemd/sd-journal.h>

#include <sys/uio.h>
#include <vector>

namespace {
constexpr char WarningPriority[] = "PRIORITY=4";
}  // namespace

QList<QByteArray> alarmJournalFields(const AlarmEvent &event, const QString &recording,
                                     const QByteArray &identifier)
{
    QList<QByteArray> fields{"MESSAGE=" + alarmEventText(event).toUtf8(), WarningPriority,
                             "SYSLOG_IDENTIFIER=" + identifier};
    for (const auto &[name, value] : alarmEventFields(event, recording))
        if (name != "SPECTRUMSCOPE_TIME")
            fields << name + '=' + value;
    return fields;
}

bool sendJournalEntry(const QList<QByteArray> &fields)
{
    std::vector<iovec> parts;
    parts.reserve(static_cast<size_t>(fields.size()));
    for (const QByteArray &field : fields)
        parts.push_back({const_cast<char *>(field.constData()), static_cast<size_t>(field.size())});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) == 0;
}
