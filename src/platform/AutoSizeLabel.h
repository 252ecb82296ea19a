#pragma once

#include <QLabel>

class TwipsLayout;

// A label that sizes itself to its text, in twips, whenever the text is set,
// and reports the change so neighbours can be packed again.
class AutoSizeLabel : public QLabel {
    Q_OBJECT
public:
    AutoSizeLabel(const TwipsLayout &twips, const QString &name, const QString &caption, QWidget *parent);

    void setText(const QString &text);

signals:
    void textChanged();

private:
    void fitToText();

    const TwipsLayout &m_twips;
};
