/*
 * Centres and shows the dialog, then disables the main window; without a main window it is only
 * shown and activated.
 */
#include "ModelessDialog.h"

#include <QWidget>
#include <QWindow>

void showModelessOver(QWidget *dialog, QWidget *mainWindow)
{
    if (mainWindow)
        dialog->move(mainWindow->frameGeometry().center() - dialog->rect().center());
    dialog->show();
    // The dialog's window handle may not exist before show(), so this has to follow it.
    if (mainWindow && mainWindow->windowHandle() && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(mainWindow->windowHandle());
    if (mainWindow)
        mainWindow->setEnabled(false);
    dialog->raise();
    dialog->activateWindow();
}
