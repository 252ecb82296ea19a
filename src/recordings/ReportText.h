#pragma once

#include "recordings/ScanRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <optional>

// Texts of the reports, always in the C locale.

// "YYYY-MM-DDTHH:MM:SS"; `separator` replaces the T.
QByteArray isoWallClock(const WallClock &clock, char separator = 'T');
QByteArray isoDate(const WallClock &clock);  // "YYYY-MM-DD"
QByteArray isoTime(const WallClock &clock);  // "HH:MM:SS"

// Text that a spreadsheet would take for a formula (a leading =, +, - or @) behind an
// apostrophe, so that it shows as text; other text as it is.
QByteArray spreadsheetText(QByteArrayView text);

// A stored pass time that is no date, fit for a terminal or a spreadsheet: trimmed, Latin-1
// as UTF-8, control characters as '?', and guarded as spreadsheetText() guards it.
QByteArray readablePassTime(QByteArrayView stored);

// The time of a pass as the reports print it: its ISO wall clock when it is a date, otherwise
// the stored text made readable.
QByteArray passTimeText(const ScanRecord &record, const std::optional<WallClock> &clock);

// One CSV field, quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
QByteArray csvField(QByteArrayView text);

// The dBm text of a measured level magnitude: 85 -> "-85".
QByteArray dbmText(int magnitude);

// Collects output in a large buffer and writes it to a device in big pieces; remembers the
// first write failure.
class TextOutput {
public:
    explicit TextOutput(QIODevice *device);

    // Room for at least `bytes` more bytes; write them at the pointer and hand back the end.
    char *reserve(qsizetype bytes);
    void commit(const char *end);
    void append(QByteArrayView text);
    bool flush();
    bool failed() const { return m_failed; }
    QString errorString() const { return m_errorString; }

private:
    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_failed = false;
    QString m_errorString;
};
