/*
 * Keeps a label as wide as its text or, if less, the room it was given. A new text or room goes
 * through fitToText(), which resizes before it sets the tooltip, because the shortened text is
 * worked out from the label's current width.
 */
#include "AutoSizeLabel.h"

#include "Twips.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <algorithm>

AutoSizeLabel::AutoSizeLabel(const TwipsLayout &twips, const QString &name, const QString &caption,
                             QWidget *parent)
    : QLabel(parent), m_twips(twips)
{
    setObjectName(name);
    setText(caption);
}

// Hides QLabel's setText(), which is not virtual: a call through a QLabel pointer would skip the
// fitting and the signal.
void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fitToText();
    emit textChanged();
}

int AutoSizeLabel::naturalWidth() const
{
    return m_twips.textWidth(font(), text());
}

void AutoSizeLabel::setRoom(std::optional<int> twips, Qt::TextElideMode elideMode)
{
    m_room = twips;
    m_elideMode = elideMode;
    fitToText();
}

QString AutoSizeLabel::shownText() const
{
    if (!m_room || *m_room >= naturalWidth())
        return text();
    return fontMetrics().elidedText(text(), m_elideMode, width());
}

void AutoSizeLabel::fitToText()
{
    const int natural = naturalWidth();
    // Text that needs 900 twips gets 600 when the room is 600, and stays at 900 when the room is
    // 1200.
    m_twips.resize(this, m_room ? std::min(natural, *m_room) : natural, m_twips.textHeight(font()));
    showToolTip();
    update();
}

void AutoSizeLabel::setNote(const QString &note)
{
    m_note = note;
    showToolTip();
}

void AutoSizeLabel::showToolTip()
{
    QStringList lines;
    if (shownText() != text())
        lines.append(text());
    if (!m_note.isEmpty())
        lines.append(m_note);
    setToolTip(lines.join(QLatin1Char('\n')));
}

void AutoSizeLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // Drawn through the style, so text() keeps the whole string.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}
