#pragma once

#include <QString>

// The rules for the name a finished scan is saved under. The name is typed
// by the user and decides a path, so it must name a plain file directly in
// the data directory and never the working recording.
namespace SaveNames {

inline const QString WorkingFileName = QStringLiteral("lastScan.dat");
inline const QString Extension = QStringLiteral(".dat");

// Letter case does not tell files apart where recordings are kept.
inline bool isWorkingFileName(const QString &name)
{
    return name.compare(WorkingFileName, Qt::CaseInsensitive) == 0;
}
// Bytes of the file name as stored, its extension included.
constexpr int NameByteLimit = 200;

enum class Check {
    Valid,
    Empty,  // nothing typed: the scan is not saved
    PathSeparator,
    ParentDirectory,
    LeadingDot,
    ControlCharacter,
    NotText,  // a character no file name can hold
    TooLong,
    WorkingFile,
};

// The name with ".dat" appended unless it ends in ".dat" in any letter case.
QString withExtension(const QString &typed);

// Whether the typed name can be saved under, judged as the file name it
// makes (extension appended).
Check checkSaveName(const QString &typed);

// Why a name is refused, for the user; empty for Valid and Empty.
QString refusal(Check check);

// What an existing entry of the data directory with the same name in any
// letter case is.
enum class Existing { None, Recording, NotARecording };
struct ExistingEntry {
    Existing kind = Existing::None;
    // The entry's name as the directory spells it.
    QString fileName;
};
ExistingEntry findExisting(const QString &dataDir, const QString &fileName);

}  // namespace SaveNames
