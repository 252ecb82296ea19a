#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// A text box that only shows a value: it takes no typing or pasting, the
// focus passes on to another control at once (also after a click), and a
// key released in the box puts the shown text back. Without a shown text
// the box keeps whatever the program last put in it.
void makeDisplayOnly(QLineEdit *box, QWidget *focusTarget, std::function<QString()> shownText);
