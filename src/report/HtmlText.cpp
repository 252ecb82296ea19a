/*
 * Turns strings and numbers into UTF-8 fragments ready to be placed in HTML markup. Free text goes
 * through one character-by-character escape, which the line-break variant reuses, while the number
 * helpers build theirs from digits and fixed units. No state is kept between calls.
 */
#include "report/HtmlText.h"

#include <cmath>

QByteArray htmlText(const QString &text)
{
    QString html;
    html.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': html += QLatin1String("&amp;"); break;
        case '<': html += QLatin1String("&lt;"); break;
        case '>': html += QLatin1String("&gt;"); break;
        case '"': html += QLatin1String("&quot;"); break;
        case '\'': html += QLatin1String("&#39;"); break;
        case '\n':
        case '\t': html += c; break;
        default:
            if (c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() >= 0xa0))
                html += c;
        }
    }
    return html.toUtf8();
}

QByteArray htmlLines(const QString &text)
{
    QString lines = text;
    // CR LF goes first: in the other order one such line end would become two breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The tags go in after escaping, or their own brackets would be escaped.
    return htmlText(lines).replace('\n', "<br>");
}

QByteArray groupedNumber(qint64 value)
{
    QByteArray digits = QByteArray::number(std::abs(value));
    // Going from the right keeps the positions still to come valid: 1200000 gets commas at 4, then
    // 1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return value < 0 ? '-' + digits : digits;
}

QByteArray percentText(double percent)
{
    return QByteArray::number(percent, 'f', 2) + " %";
}

QByteArray durationText(qint64 seconds)
{
    // At most two units are shown: 93784 s gives "1 d 2 h", and 3605 s just "1 h".
    const qint64 days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    const auto part = [](qint64 value, const char *unit) { return QByteArray::number(value) + ' ' + unit; };
    if (days > 0)
        return part(days, "d") + (hours > 0 ? ' ' + part(hours, "h") : QByteArray());
    if (hours > 0)
        return part(hours, "h") + (minutes > 0 ? ' ' + part(minutes, "min") : QByteArray());
    if (minutes > 0)
        return part(minutes, "min") + (seconds % 60 > 0 ? ' ' + part(seconds % 60, "s") : QByteArray());
    return part(std::max<qint64>(0, seconds), "s");
}

QByteArray dbmValueText(double dbm)
{
    return QByteArray::number(dbm, 'g', 6);
}
