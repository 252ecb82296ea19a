#pragma once

#include <QString>

#include <cerrno>

// What the system says of an error number ("No space left on device"), in
// the words of the locale. Safe on any thread.
QString systemErrorText(int error = errno);
