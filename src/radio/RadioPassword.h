#pragma once

#include <QByteArrayView>

// A control character in the password would end the login line early or
// send the radio a command of its own ("RJ36<ESC>SETUP<CR>..."): such a
// password is never sent, wherever it comes from.
bool holdsControlCharacter(QByteArrayView password);
