#pragma once

#include <QFrame>

// A one-line label that cuts a text too long for it with an ellipsis and shows the whole text
// as its tooltip, so a long message never makes the window taller or wider. Its size does not
// follow its text: a new text repaints the label alone and lays out nothing, as a status that
// changes with every pass of a scan needs.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    QString m_shownText;  // cut to the label's width
};
