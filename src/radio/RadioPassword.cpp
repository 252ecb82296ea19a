/*
 * Looks for control bytes in a password; the unsigned cast spares 0xE9.
 */
#include "RadioPassword.h"

#include <algorithm>

bool holdsControlCharacter(QByteArrayView password)
{
    return std::any_of(password.begin(), password.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f; });
}
