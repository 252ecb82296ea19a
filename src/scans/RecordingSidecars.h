#pragma once

#include <QString>

// The files beside a recording (its account and its events) go where the recording goes: renamed
// with it and deleted with it, so that none stays behind under a name a later recording takes.
// A directory at a sidecar's name is never moved or deleted; it is said, and the name counts as
// taken (RecordingFiles::firstFreeName).

// A rename that never replaces a file that is already there, not even one that appeared a moment
// ago.
bool renameWithoutReplacing(const QString &from, const QString &to);

// The sidecars of the recording at `from` renamed to those of the recording at `to`, once the
// recording itself is there. With `replacing`, those of `to` are replaced, and those that `from`
// lacks are deleted: they belonged to the recording replaced. Returns what could not follow, for
// the user, empty when everything did.
QString moveSidecars(const QString &fromRecording, const QString &toRecording, bool replacing);

// The sidecars of a recording that is deleted, or gone; returns what could not be deleted.
QString deleteSidecars(const QString &recording);
