#include "alarms/AlarmJournal.h"

#include <systemd/sd-journal.h>

#include <sys/uio.h>
#include <unistd.h>
#include <vector>

QList<QByteArray> alarmJournalFields(const AlarmEvent &event, const QString &recording,
                                     const QByteArray &identifier)
{
    QList<QByteArray> fields{"SYSLOG_IDENTIFIER=" + identifier};
    for (const auto &[name, value] : alarmEventFields(event, recording))
        if (name != "SPECTRUMSCOPE_TIME")
            fields << name + '=' + value;
    return fields;
}

bool sendJournalEntry(const QList<QByteArray> &fields)
{
    // Where the journal is not there, sd_journal_sendv() says it took the entry all the same;
    // the entry would be lost.
    if (::access("/run/systemd/journal/socket", W_OK) != 0)
        return false;
    std::vector<iovec> parts;
    parts.reserve(static_cast<size_t>(fields.size()));
    for (const QByteArray &field : fields)
        parts.push_back({const_cast<char *>(field.constData()), static_cast<size_t>(field.size())});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) == 0;
}
