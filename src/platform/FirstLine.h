#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The first line of a small file a user names for a secret (a password, a token), without its
// line ending: opened without waiting on a FIFO or reading a device, and read only when it is a
// plain file. At most limit bytes are read, so a longer first line comes back cut there. error
// says why there is none, naming the file as what ("the password file /etc/x cannot be read:
// ..."); mode, when given, gets the file's mode.
std::optional<QByteArray> readFirstLine(const QString &path, qint64 limit, const QString &what,
                                        QString *error, mode_t *mode = nullptr);
