#include "SystemError.h"

#include <cstring>

QString systemErrorText(int error)
{
    // The GNU strerror_r gives back a text of its own or one in the buffer;
    // either way nothing another thread writes to.
    char buffer[256] = {};
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}
