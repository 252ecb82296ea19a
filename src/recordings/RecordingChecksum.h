#pragma once

#include "recordings/RecordingRun.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The SHA-256 of a file's bytes as lowercase hex, read in big pieces at the disk's pace. Whole
// file, damaged tail included: it says whether the file is the one that was saved, byte for byte.
struct FileChecksum {
    QByteArray sha256;  // empty on failure
    qint64 bytes = 0;
    QString error;           // what failed, with the path
    bool cancelled = false;  // control's flag was set
};
FileChecksum fileSha256(const QString &path, const RunControl &control = {});

// Whether a text is a SHA-256 as the account keeps it: 64 lowercase hex digits.
bool isSha256Text(QByteArrayView text);
