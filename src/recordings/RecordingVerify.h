#pragma once

#include "recordings/RecordingChecksum.h"
#include "recordings/RecordingMeta.h"

#include <QByteArray>
#include <QString>

// Whether a recording is as it was saved: its SHA-256 now against the one its account kept at
// the save. The events file is left out: it is a log that may grow with notes, and its lines
// carry their own times.
struct Verification {
    enum class Outcome { AsSaved, Differs, NothingToCompare };
    Outcome outcome = Outcome::NothingToCompare;
    QByteArray savedSha256, sha256;  // from the account, and now; either may be empty
    QString sentence;                // for the user, naming the files
};

// From an account already read, what metaMismatch() says of it, and a checksum already made
// (sha256 empty when none was made). An account of another recording leaves nothing to compare.
Verification verification(const QString &recordingPath, const MetaReading &meta, const QString &mismatch,
                          const FileChecksum &now);

// Reads the account beside the recording, the recording's first pass and, when the account holds
// a checksum, the whole recording.
Verification verifyRecording(const QString &recordingPath, const RunControl &control = {});
