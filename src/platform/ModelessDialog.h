#pragma once

class QWidget;

// Shows a dialog that is a window of its own centred over the main window,
// kept above it, and disables the main window, which the dialog enables
// again once the user has decided. Nothing blocks meanwhile.
void showModelessOver(QWidget *dialog, QWidget *mainWindow);
