#include "Profile.h"

#include <QFile>
#include <QSaveFile>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One line of the file as it was read, so untouched lines are written back
// exactly, line ending included.
struct Line {
    QByteArray text;
    QByteArray ending;
};

QVector<Line> splitLines(const QByteArray &data)
{
    QVector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            lines.append({data.mid(start), {}});
            break;
        }
        qsizetype textEnd = end;
        if (textEnd > start && data.at(textEnd - 1) == '\r')
            --textEnd;
        lines.append({data.mid(start, textEnd - start), data.mid(textEnd, end + 1 - textEnd)});
        start = end + 1;
    }
    return lines;
}

// Section name of a header line, or a null array for any other line.
QByteArray sectionOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return {};
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return {};
    QByteArray name = trimmed.mid(1, close - 1).trimmed();
    return name.isNull() ? QByteArray("") : name;
}

bool isComment(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith(';');
}

// Key of a key=value line, or a null array when the line holds none.
QByteArray keyOf(const QByteArray &line)
{
    if (isComment(line))
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return {};
    QByteArray key = line.left(equals).trimmed();
    return key.isEmpty() ? QByteArray() : key;
}

bool sameName(const QByteArray &a, const QString &b)
{
    return QString::fromLatin1(a).compare(b, Qt::CaseInsensitive) == 0;
}

struct Location {
    qsizetype sectionHeader = -1;
    qsizetype keyLine = -1;
    qsizetype lastEntry = -1;  // last non-blank line of the section
};

Location locate(const QVector<Line> &lines, const QString &section, const QString &key)
{
    Location where;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray header = sectionOf(lines[i].text);
        if (!header.isNull()) {
            if (inSection)
                break;
            if (sameName(header, section)) {
                inSection = true;
                where.sectionHeader = where.lastEntry = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].text.trimmed().isEmpty())
            where.lastEntry = i;
        const QByteArray lineKey = keyOf(lines[i].text);
        if (!lineKey.isNull() && sameName(lineKey, key)) {
            where.keyLine = i;
            break;
        }
    }
    return where;
}

bool readLines(const QString &path, QVector<Line> &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(file.readAll());
    return true;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QByteArray preferredEnding(const QVector<Line> &lines)
{
    for (const Line &line : lines)
        if (!line.ending.isEmpty())
            return line.ending;
    return "\n";
}

}  // namespace

QString Profile::readProfileValue(const QString &section, const QString &key) const
{
    QVector<Line> lines;
    if (m_path.isEmpty() || !readLines(m_path, lines))
        return NotSet;
    const Location where = locate(lines, section, key);
    if (where.keyLine < 0)
        return NotSet;
    const QByteArray &line = lines[where.keyLine].text;
    const QString raw = QString::fromLatin1(line.mid(line.indexOf('=') + 1).trimmed());
    QString value = raw.left(ValueLimit);
    while (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return value.isEmpty() ? NotSet : value;
}

bool Profile::writeProfileValue(const QString &section, const QString &key, const QString &value) const
{
    // A line break, a closing bracket in a section or an equals sign in a
    // key would let one value rewrite other lines of the file.
    if (m_path.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty() || holdsLineBreak(section)
        || holdsLineBreak(key) || holdsLineBreak(value) || section.contains(QLatin1Char(']'))
        || key.contains(QLatin1Char('=')))
        return false;

    QVector<Line> lines;
    if (QFile::exists(m_path) && !readLines(m_path, lines))
        return false;

    const QByteArray ending = preferredEnding(lines);
    const Location where = locate(lines, section, key);
    if (where.keyLine >= 0) {
        const QByteArray &old = lines[where.keyLine].text;
        const QByteArray keyPart = old.left(old.indexOf('=')).trimmed();
        lines[where.keyLine].text = keyPart + '=' + value.toLatin1();
    } else {
        const Line entry{key.toLatin1() + '=' + value.toLatin1(), ending};
        if (where.sectionHeader >= 0) {
            if (lines[where.lastEntry].ending.isEmpty())
                lines[where.lastEntry].ending = ending;
            lines.insert(where.lastEntry + 1, entry);
        } else {
            if (!lines.isEmpty() && lines.last().ending.isEmpty())
                lines.last().ending = ending;
            lines.append({'[' + section.toLatin1() + ']', ending});
            lines.append(entry);
        }
    }

    QSaveFile file(m_path);
    // A read-only directory still lets an existing, writable profile change.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const Line &line : lines) {
        file.write(line.text);
        file.write(line.ending);
    }
    return file.commit();
}

double numericValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    QByteArray number;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        number.append(text.at(i++).toLatin1());
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            number.append(c.toLatin1());
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            number.append('.');
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    const double value = number.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

int numericInt(const QString &text)
{
    const double rounded = std::nearbyint(numericValue(text));
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(rounded, low, high));
}
