#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

namespace radiosim {

// what, followed by the reason errno gives.
inline QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace radiosim
