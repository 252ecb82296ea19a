#pragma once

#include "SaveNames.h"

#include <QString>

class QDateTime;
class QDir;
struct ScanRecord;

// The names of recordings in the data directory.
namespace RecordingFiles {

// The recording of the scan that runs or ran last; nothing else is ever
// created or deleted as the working file.
using SaveNames::WorkingFileName;

// The dated name a scan is saved under: "2009-10-30_16-48-49.dat", with
// "_-10dB" before ".dat" when an attenuator was in use.
QString proposedSaveName(const QDateTime &started, int attenuation);

// The dated name of a recording whose first pass is the given record; its
// own start time and attenuation, or nothing when its time is no date.
QString datedNameOf(const ScanRecord &firstPass);

// The name itself when no file in the directory has it or the name of its
// account or events in any letter case, else the first of "name_2.dat",
// "name_3.dat" ... that is free.
QString firstFreeName(const QDir &directory, const QString &name);

}  // namespace RecordingFiles
