#include "AutoSizeLabel.h"

#include "Twips.h"

AutoSizeLabel::AutoSizeLabel(const TwipsLayout &twips, const QString &name, const QString &caption,
                             QWidget *parent)
    : QLabel(parent), m_twips(twips)
{
    setObjectName(name);
    setText(caption);
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fitToText();
    emit textChanged();
}

void AutoSizeLabel::fitToText()
{
    m_twips.resize(this, m_twips.textWidth(font(), text()), m_twips.textHeight(font()));
}
