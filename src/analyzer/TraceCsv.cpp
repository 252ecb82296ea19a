/*
 * Writes the shown traces as CSV text and reads such text back. The shownLevels() and
 * shownDifferences() functions turn level bytes into the figures of a column, traceCsv() writes a
 * comment line, a header and a row per step, and parseTraceCsv() takes them apart in that order.
 * Writer and reader share the same names and number texts, so a change to the format has to be
 * made in both. The reader is strict: the first thing out of place ends it with a reason.
 */
#include "analyzer/TraceCsv.h"

#include "analyzer/ChangeList.h"
#include "analyzer/PeakTable.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr QByteArrayView CommentStart = "# SpectrumScope traces";
constexpr QByteArrayView OffsetStart = "level offset ";
// Indexed by TraceColumn::Kind and cast back to it, so the names must stand in the order of the
// enum.
constexpr std::array<const char *, 6> KindNames{"last", "peak", "average", "min", "reference", "difference"};

QByteArray kindName(TraceColumn::Kind kind)
{
    return KindNames[size_t(kind)];
}

QByteArray columnName(TraceColumn::Kind kind)
{
    return kindName(kind) + (kind == TraceColumn::Kind::Difference ? "_db" : "_dbm");
}

// Shortest text that reads back as the same double.
QByteArray numberText(double value)
{
    // A fixed number of digits would either lose part of a value or write 0.1 with a tail of
    // digits.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray offsetText(double db)
{
    // 2.5 gives "+2.5 dB", 0 gives "0 dB" and -3 gives "-3 dB"; the minus comes from the number
    // itself.
    return (db > 0 ? "+" : "") + numberText(db) + " dB";
}

// Text for the comment line, which a spreadsheet must keep in one cell.
QByteArray commentText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (char &c : bytes) {
        // A semicolon would start a new note for parseTraceCsv(), and a line break would end the
        // comment line. The cast matters where char is signed: the bytes of a UTF-8 character
        // beyond ASCII would be negative and count as control characters.
        if (c == ',' || c == ';' || (uchar(c) < 0x20) || c == 0x7f)
            c = ' ';
    }
    return bytes.trimmed();
}

std::optional<TraceColumn::Kind> kindOfColumn(QByteArrayView name)
{
    for (size_t kind = 0; kind < KindNames.size(); ++kind) {
        if (name == columnName(TraceColumn::Kind(kind)))
            return TraceColumn::Kind(kind);
    }
    return std::nullopt;
}

std::optional<TraceColumn::Kind> kindOfName(QByteArrayView name)
{
    for (size_t kind = 0; kind < KindNames.size(); ++kind) {
        if (name == KindNames[kind])
            return TraceColumn::Kind(kind);
    }
    return std::nullopt;
}

// The step whose frequency reads so, or -1.
int stepOfMHzText(QByteArrayView text)
{
    // Compares texts instead of converting to a number, so no rounding can pick a neighbouring
    // step. The walk over the band is affordable because the parser needs it for its first row
    // alone.
    for (int step = 0; step < Band::StepCount; ++step) {
        if (text == Band::stepMHzText(step))
            return step;
    }
    return -1;
}

std::optional<TraceTable> failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

}  // namespace

// A byte of 85 with an offset of +2.5 becomes -82.5; a byte that is no reading leaves its step
// empty, not 0, which would be a level.
ShownLevels shownLevels(const StepLevels &levels, double levelOffsetDb)
{
    ShownLevels shown{};
    for (size_t step = 0; step < levels.size(); ++step) {
        if (const auto dbm = levelDbm(levels[step]))
            shown[step] = *dbm + levelOffsetDb;
    }
    return shown;
}

ShownLevels shownLevels(const StepTenths &levels, double levelOffsetDb)
{
    ShownLevels shown{};
    for (size_t step = 0; step < levels.size(); ++step) {
        if (const auto dbm = tenthsDbm(levels[step]))
            shown[step] = *dbm + levelOffsetDb;
    }
    return shown;
}

ShownLevels shownDifferences(const StepLevels &now, const StepLevels &reference)
{
    ShownLevels shown{};
    for (int step = 0; step < Band::StepCount; ++step) {
        if (const auto difference = levelDifferenceDb(now, reference, step))
            shown[size_t(step)] = *difference;
    }
    return shown;
}

QByteArray traceCsv(const TraceTable &table)
{
    QByteArray text =
        CommentStart.toByteArray() + "; " + OffsetStart.toByteArray() + offsetText(table.levelOffsetDb);
    QByteArray header = "mhz,group";
    for (const TraceColumn &column : table.columns) {
        // Tested after cleaning, so a mode of nothing but commas or spaces gets no note either.
        const QByteArray mode = commentText(column.mode);
        if (!mode.isEmpty())
            text += "; " + kindName(column.kind) + ": " + mode;
        header += ',' + columnName(column.kind);
    }
    text += "\r\n" + header + "\r\n";
    // The values are indexed by step, so the loop has to stay within the band.
    const StepRange steps = table.steps.inBand();
    for (int step = steps.first; step <= steps.last; ++step) {
        text += Band::stepMHzText(step) + ',' + groupNameOfStep(step).toLatin1();
        for (const TraceColumn &column : table.columns) {
            text += ',';
            if (const auto value = column.values[size_t(step)])
                text += numberText(*value);
        }
        text += "\r\n";
    }
    return text;
}

std::optional<TraceTable> parseTraceCsv(QByteArrayView text, QString *error)
{
    QList<QByteArray> lines = text.toByteArray().split('\n');
    // The line end of the last row leaves an empty piece after the split, which is not a row.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.size() < 3)
        return failed(error, QStringLiteral("no comment line, header and rows"));

    TraceTable table;
    // Splitting at semicolons works because commentText() took them out of the modes.
    const QList<QByteArray> notes = lines[0].split(';');
    if (notes[0] != CommentStart || notes.size() < 2 || !notes[1].trimmed().startsWith(OffsetStart)
        || !notes[1].trimmed().endsWith(" dB"))
        return failed(error, QStringLiteral("the first line is no comment of the traces and their offset"));
    // From "level offset +2.5 dB" the start is cut, then the three characters " dB", which leaves
    // "+2.5".
    const QByteArray offset = notes[1].trimmed().mid(OffsetStart.size()).chopped(3);
    bool ok = false;
    table.levelOffsetDb = offset.toDouble(&ok);
    if (!ok || !std::isfinite(table.levelOffsetDb))
        return failed(error,
                      QStringLiteral("the level offset \"%1\" is no number").arg(QString::fromUtf8(offset)));

    const QList<QByteArray> header = lines[1].split(',');
    if (header.size() < 2 || header[0] != "mhz" || header[1] != "group")
        return failed(error, QStringLiteral("the header does not begin with mhz,group"));
    for (qsizetype i = 2; i < header.size(); ++i) {
        const auto kind = kindOfColumn(header[i]);
        // Each kind must come later in the enum than the one before, which rules out duplicates as
        // well: peak_dbm followed by last_dbm is refused, and so is last_dbm twice.
        if (!kind || (!table.columns.empty() && *kind <= table.columns.back().kind))
            return failed(
                error,
                QStringLiteral("column \"%1\" is unknown or out of order").arg(QString::fromUtf8(header[i])));
        table.columns.push_back({*kind, {}, {}});
    }
    // Read after the header, because each mode is stored in the column its note names. A note
    // without a known kind, or whose trace has no column, matches nothing and is refused.
    for (qsizetype i = 2; i < notes.size(); ++i) {
        const QByteArray note = notes[i].trimmed();
        const qsizetype colon = note.indexOf(": ");
        const auto kind = colon > 0 ? kindOfName(note.first(colon)) : std::nullopt;
        auto column = std::find_if(table.columns.begin(), table.columns.end(),
                                   [&](const TraceColumn &c) { return kind && c.kind == *kind; });
        if (column == table.columns.end())
            return failed(
                error,
                QStringLiteral("the comment names no shown trace in \"%1\"").arg(QString::fromUtf8(note)));
        column->mode = QString::fromUtf8(note.mid(colon + 2));
    }

    for (qsizetype row = 2; row < lines.size(); ++row) {
        const QList<QByteArray> cells = lines[row].split(',');
        // Only the first row may begin anywhere in the band; each later one must be the step after
        // the row before, so gaps, repeats and a changed order are refused.
        const int step = row == 2 ? stepOfMHzText(cells[0]) : table.steps.last + 1;
        // The order of the tests matters: the step can be -1 or one past the band, so it is
        // checked before its text is asked for, and the cell count before the second cell is read.
        if (!isStepIndex(step) || cells[0] != Band::stepMHzText(step) || cells.size() != header.size()
            || cells[1] != groupNameOfStep(step).toLatin1())
            return failed(error, QStringLiteral("row %1 is not the next step with its group and a cell per "
                                                "trace")
                                     .arg(row + 1));
        if (row == 2)
            table.steps.first = step;
        table.steps.last = step;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const QByteArray &cell = cells[qsizetype(c) + 2];
            // An empty cell is a step without a reading, whose value stays unset.
            if (cell.isEmpty())
                continue;
            const double value = cell.toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return failed(
                    error,
                    QStringLiteral("row %1: \"%2\" is no number").arg(row + 1).arg(QString::fromUtf8(cell)));
            table.columns[c].values[size_t(step)] = value;
        }
    }
    return table;
}
