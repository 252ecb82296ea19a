#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// A text box that only shows a value: the focus passes on to another
// control at once, and a key released in the box puts the shown text back,
// undoing whatever was typed.
void makeDisplayOnly(QLineEdit *box, QWidget *focusTarget, std::function<QString()> shownText);
