#pragma once

#include <QLabel>
#include <optional>

class TwipsLayout;

// A label that sizes itself to its text, in twips, whenever the text is set,
// and reports the change so neighbours can be packed again. Its neighbours
// may leave it less room than its text needs: it then shows the text
// shortened with an ellipsis, and the whole text in its tooltip, above the
// note that it may carry whatever its text.
class AutoSizeLabel : public QLabel {
    Q_OBJECT
public:
    AutoSizeLabel(const TwipsLayout &twips, const QString &name, const QString &caption, QWidget *parent);

    void setText(const QString &text);

    // The twips its whole text needs.
    int naturalWidth() const;
    // The most twips the label may take, or no limit; the ellipsis stands at
    // the given end of a text that needs more.
    void setRoom(std::optional<int> twips, Qt::TextElideMode elideMode);
    // What the label shows of its text.
    QString shownText() const;
    // Shown as its tooltip, whatever the text; empty for none.
    void setNote(const QString &note);

signals:
    void textChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToText();
    void showToolTip();

    const TwipsLayout &m_twips;
    std::optional<int> m_room;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_note;
};
