#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

// What in an HTML document would make a reader fetch or run something: attributes of its tags
// that name another resource (anything but the document's own data: and #fragment), CSS urls and
// imports, and the elements that load or run code. Empty for a document that needs nothing
// outside itself.
inline QStringList outsideReferences(const QByteArray &html)
{
    QStringList found;
    const QString text = QString::fromUtf8(html);
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z][^>]*>"));
    static const QRegularExpression attribute(
        QStringLiteral(
            R"(\s(?:src|href|srcset|action|poster|data|background|formaction)\s*=\s*["']?([^"'\s>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto tags = tag.globalMatch(text); tags.hasNext();) {
        const QString element = tags.next().captured(0);
        for (auto match = attribute.globalMatch(element); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QString target = m.captured(1);
            if (!target.startsWith(QLatin1String("data:")) && !target.startsWith(QLatin1Char('#')))
                found << m.captured(0).trimmed().left(80);
        }
    }
    static const QRegularExpression loading(
        QStringLiteral(R"(url\s*\(|@import|<\s*(?:script|link|iframe|object|embed|meta\s+http-equiv)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = loading.globalMatch(text); match.hasNext();)
        found << match.next().captured(0);
    return found;
}
