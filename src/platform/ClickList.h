#pragma once

#include <QListWidget>

// A list that tells which mouse button was released over it, and where,
// and which one double-clicked: its dialogs act on the button, not only on
// the item.
class ClickList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void released(Qt::MouseButton button, const QPoint &globalPosition);
    void doubleClicked(Qt::MouseButton button);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
