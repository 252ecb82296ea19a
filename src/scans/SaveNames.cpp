/*
 * Judges a typed name and finds the directory entry it would collide with. checkSaveName() runs
 * its tests in a fixed order and returns the first that fails, and refusal() turns that result
 * into text for the user. The character tests look at the name as typed, the last two at the name
 * with its extension. Only findExisting() reads the file system, so a valid name may still be
 * taken.
 */
#include "SaveNames.h"

#include <QDir>
#include <QFileInfo>

namespace SaveNames {

// "scan" becomes "scan.dat" and "scan.txt" becomes "scan.txt.dat", while "Scan.DAT" keeps its
// spelling.
QString withExtension(const QString &typed)
{
    if (typed.endsWith(Extension, Qt::CaseInsensitive))
        return typed;
    return typed + Extension;
}

namespace {

bool isControl(char32_t c)
{
    // Covers 0x00 to 0x1F, DEL at 0x7F and the second control range up to 0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Unpaired surrogates and non-characters would not come back from the file
// system as the same name.
bool holdsOnlyText(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            if (QChar::isNonCharacter(QChar::surrogateToUcs4(c, name.at(i + 1))))
                return false;
            // Steps over the second half of a pair already judged as one character; the test below
            // would otherwise refuse it as unpaired.
            ++i;
            continue;
        }
        if (c.isSurrogate() || c.isNonCharacter())
            return false;
    }
    return true;
}

bool hasControlCharacter(const QString &name)
{
    for (const char32_t c : name.toUcs4())
        if (isControl(c))
            return true;
    return false;
}

}  // namespace

// The order decides which reason is given: "a/.." is a path separator, "..a" a leading dot, and
// only a name such as "a..b" reaches the parent directory test.
Check checkSaveName(const QString &typed)
{
    if (typed.isEmpty())
        return Check::Empty;
    if (!holdsOnlyText(typed))
        return Check::NotText;
    if (hasControlCharacter(typed))
        return Check::ControlCharacter;
    if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\')))
        return Check::PathSeparator;
    if (typed.startsWith(QLatin1Char('.')))
        return Check::LeadingDot;
    if (typed.contains(QStringLiteral("..")))
        return Check::ParentDirectory;
    const QString fileName = withExtension(typed);
    // Needs the extension first: "LASTSCAN" matches the working file only as "LASTSCAN.dat".
    if (isWorkingFileName(fileName))
        return Check::WorkingFile;
    // Counts UTF-8 bytes, not characters: 98 letters of two bytes each plus ".dat" make exactly
    // 200 and pass, 99 make 202 and do not.
    if (fileName.toUtf8().size() > NameByteLimit)
        return Check::TooLong;
    return Check::Valid;
}

QString refusal(Check check)
{
    switch (check) {
    case Check::Valid:
    case Check::Empty: return {};
    case Check::PathSeparator:
        return QStringLiteral("The file name may not contain \"/\" or \"\\\": "
                              "scans are saved in the data directory only.");
    case Check::ParentDirectory: return QStringLiteral("The file name may not contain \"..\".");
    case Check::LeadingDot: return QStringLiteral("The file name may not begin with a dot.");
    case Check::ControlCharacter:
        return QStringLiteral("The file name may not contain line breaks, tabs or other control characters.");
    case Check::NotText: return QStringLiteral("The file name holds a character no file name can hold.");
    case Check::TooLong:
        return QStringLiteral("The file name is too long: at most %1 bytes, the extension .dat included.")
            .arg(NameByteLimit);
    case Check::WorkingFile:
        return QStringLiteral("\"%1\" is the working file of the next scan; please choose another name.")
            .arg(WorkingFileName);
    }
    return {};
}

ExistingEntry findExisting(const QString &dataDir, const QString &fileName)
{
    // QDir takes an empty path for the current directory, which would search the wrong place.
    if (dataDir.isEmpty())
        return {};
    const QDir dir(dataDir);
    QStringList matches;
    // Hidden and system entries are included, since they occupy a name too.
    for (const QString &entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            matches.append(entry);
    if (matches.isEmpty())
        return {};
    // Of names differing in letter case only, the one spelt as typed.
    const QString entry = matches.contains(fileName) ? fileName : matches.first();
    const QFileInfo info(dir.filePath(entry));
    // isFile() follows links, so a link to a file needs the second test. Links and directories are
    // reported as NotARecording; the contents are not looked at.
    const bool recording = info.isFile() && !info.isSymLink();
    return {recording ? Existing::Recording : Existing::NotARecording, entry};
}

}  // namespace SaveNames
