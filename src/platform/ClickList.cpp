/*
 * Emits the button of a release or double click once QListWidget has handled the event itself.
 */
#include "ClickList.h"

#include <QMouseEvent>

void ClickList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    emit released(event->button(), event->globalPosition().toPoint());
}

void ClickList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    emit doubleClicked(event->button());
}
