/*
 * Draws one line of text cut to the width at hand. The cut text is worked out when the text, size
 * or font changes and is then reused by each paint.
 */
#include "analyzer/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    // An unchanged text costs neither a new measurement nor a repaint.
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    elide();
}

void ElidedLabel::elide()
{
    QString line = m_fullText;
    // Line breaks become spaces for the single line; the tooltip keeps them.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_shownText = fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, contentsRect().width()));
    update();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

QSize ElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The width covers the margins alone, so a layout may shrink the label until no text shows.
    return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_shownText.isEmpty())
        return;
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          m_shownText, foregroundRole());
}
