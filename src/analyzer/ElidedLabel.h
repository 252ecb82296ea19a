#pragma once

#include <QLabel>

// A one-line label that cuts a text too long for it with an ellipsis and shows the whole text
// as its tooltip, so a long message never makes the window taller or wider.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};
