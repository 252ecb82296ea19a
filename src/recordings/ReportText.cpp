/*
 * Formats clock readings, stored texts and levels for the reports, and gathers output so that a
 * device sees few, large writes. passTimeText() takes the ISO form when there is a clock and the
 * cleaned stored text otherwise. TextOutput is used in pairs of calls: reserve() hands out a
 * pointer, the caller writes there, and commit() takes the end. Its owner must call flush() at the
 * end, or the last bytes stay in the buffer.
 */
#include "recordings/ReportText.h"

#include <cstring>

namespace {

constexpr qsizetype FlushSize = 1 << 20;

char *putDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

}  // namespace

QByteArray isoWallClock(const WallClock &clock, char separator)
{
    return isoDate(clock) + separator + isoTime(clock);
}

QByteArray isoDate(const WallClock &clock)
{
    // The fill already puts the dashes at 4 and 7, so only digits are written over it.
    QByteArray text(10, '-');
    putDigits(text.data(), clock.year, 4);
    putDigits(text.data() + 5, clock.month, 2);
    putDigits(text.data() + 8, clock.day, 2);
    return text;
}

QByteArray isoTime(const WallClock &clock)
{
    QByteArray text(8, ':');
    putDigits(text.data(), clock.hour, 2);
    putDigits(text.data() + 3, clock.minute, 2);
    putDigits(text.data() + 6, clock.second, 2);
    return text;
}

QByteArray spreadsheetText(QByteArrayView text)
{
    if (!text.isEmpty() && QByteArrayView("=+-@").contains(text.front()))
        return '\'' + text.toByteArray();
    return text.toByteArray();
}

QByteArray readablePassTime(QByteArrayView stored)
{
    const QByteArrayView trimmed = stored.trimmed();
    QByteArray text;
    text.reserve(trimmed.size() * 2);
    for (const char c : trimmed) {
        const auto byte = uint8_t(c);
        if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0))
            text += '?';
        else if (byte < 0x80)
            text += c;
        else {
            // A Latin-1 byte from 0xa0 up becomes two UTF-8 bytes: 0xe9 gives 0xc3 0xa9. That is
            // why twice the size is reserved.
            text += char(0xc0 | (byte >> 6));
            text += char(0x80 | (byte & 0x3f));
        }
    }
    return spreadsheetText(text);
}

QByteArray passTimeText(const ScanRecord &record, const std::optional<WallClock> &clock)
{
    return clock ? isoWallClock(*clock) : readablePassTime(record.PassTime);
}

QByteArray csvField(QByteArrayView text)
{
    if (text.indexOf(',') < 0 && text.indexOf('"') < 0 && text.indexOf('\n') < 0 && text.indexOf('\r') < 0)
        return text.toByteArray();
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

QByteArray dbmText(int magnitude)
{
    // Zero gets no sign, so "-0" never appears.
    return magnitude == 0 ? QByteArray("0") : '-' + QByteArray::number(magnitude);
}

TextOutput::TextOutput(QIODevice *device) : m_device(device)
{
    m_buffer.resize(FlushSize * 2);
}

char *TextOutput::reserve(qsizetype bytes)
{
    if (m_used + bytes > m_buffer.size()) {
        // The returned pointer holds only until the next reserve(), which may flush or move the
        // buffer.
        flush();
        if (bytes > m_buffer.size())
            m_buffer.resize(bytes);
    }
    return m_buffer.data() + m_used;
}

void TextOutput::commit(const char *end)
{
    m_used = end - m_buffer.constData();
    if (m_used >= FlushSize)
        flush();
}

void TextOutput::append(QByteArrayView text)
{
    char *out = reserve(text.size());
    std::memcpy(out, text.data(), size_t(text.size()));
    commit(out + text.size());
}

bool TextOutput::flush()
{
    if (m_used > 0 && !m_failed) {
        // A short write counts as a failure too. Later flushes then drop their bytes unwritten, so
        // the first error text stays.
        if (m_device->write(m_buffer.constData(), m_used) != m_used) {
            m_failed = true;
            m_errorString = m_device->errorString();
        }
    }
    m_used = 0;
    return !m_failed;
}
