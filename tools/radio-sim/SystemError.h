#pragma once

#include "platform/SystemError.h"

#include <QString>

namespace radiosim {

// what, followed by the reason errno gives.
inline QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + systemErrorText();
}

}  // namespace radiosim
