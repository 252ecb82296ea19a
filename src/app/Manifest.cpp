/*
 * Puts a Windows manifest beside the program and starts the program again so that it takes effect.
 * Control enters at restartForManifest, which has ensureManifest look at the path and starts a new
 * instance only after a fresh, complete write. A file already at that path ends the attempt, which
 * keeps restarts from repeating. The text from buildManifestText serves both for writing and for
 * recognising a file cut short, so the two must go on sharing it.
 */
#include "Manifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStringList>

namespace {

// The naming and the test in ensureManifest share this constant, so the comparison there cannot
// miss through a differing spelling.
const QString XpClass = QStringLiteral("Windows XP");
const QByteArray LineBreak("\r\n");

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What the file holds once written: the text and the line break the write
// adds after it.
QByteArray manifestBytes()
{
    // The text is plain ASCII, so its Latin-1 bytes are also the UTF-8 that its first line
    // declares; a character beyond ASCII would break that.
    return buildManifestText().toLatin1() + LineBreak;
}

void removeFile(const QString &path)
{
    // writeManifest leaves its file read-only, and Windows refuses to delete such a file, so write
    // permission has to come first.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(path);
}

// A manifest cut short by a failed write would keep the program from
// starting where the system reads it: it holds the beginning of the text
// and less than all of it. Any other file is someone's own and stays.
bool isIncompleteManifest(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray expected = manifestBytes();
    if (!info.isFile() || info.size() >= expected.size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file counts as incomplete too, since every byte array starts with the empty one.
    return expected.startsWith(file.read(expected.size()));
}

bool writeManifest(const QString &path)
{
    const QByteArray bytes = manifestBytes();
    bool written = false;
    {
        QFile file(path);
        // NewOnly: never through a link and never over a file that has
        // appeared meanwhile.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        // Accepted bytes may still sit in the buffer, so the flush has to succeed as well.
        written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        // Closing can fail too, so the error state is asked for once more afterwards.
        written = written && file.error() == QFileDevice::NoError;
    }
    // The size on disk is the last check. A file that fails it is removed at once, so that the
    // next start finds the place free.
    if (!written || QFileInfo(path).size() != bytes.size()) {
        removeFile(path);
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    return true;
}

}  // namespace

WindowsVersion currentWindowsVersion()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // The empty result has platform 0, which getWindowsVersionName turns into "Failed", so
    // ensureManifest writes nothing on other systems.
    if (current.type() != QOperatingSystemVersion::Windows)
        return {};
    return {WindowsVersion::PlatformNT, current.majorVersion(), current.minorVersion()};
}

ManifestEnvironment programManifestEnvironment()
{
    ManifestEnvironment environment;
    environment.programDirectory = QCoreApplication::applicationDirPath();
    environment.programFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return environment;
}

QString getWindowsVersionName(const WindowsVersion &version)
{
    // NT version 10.0, for example, passes the tests for 3 and 4 and is named "Windows XP". On the
    // older platform minor version 10 gives "Windows 98", while 90 gives an empty name.
    switch (version.platformId) {
    case WindowsVersion::PlatformWindows:
        if (version.minorVersion == 0)
            return QStringLiteral("Windows 95");
        if (version.minorVersion == 10)
            return QStringLiteral("Windows 98");
        return {};
    case WindowsVersion::PlatformNT:
        if (version.majorVersion == 3)
            return QStringLiteral("Windows NT 3.51");
        if (version.majorVersion == 4)
            return QStringLiteral("Windows NT 4.0");
        if (version.majorVersion >= 5)
            return XpClass;
        return {};
    default: return QStringLiteral("Failed");
    }
}

QString buildManifestText()
{
    const QStringList lines = {
        QStringLiteral("<?xml version=") + quoted(QStringLiteral("1.0")) + QStringLiteral(" encoding=")
            + quoted(QStringLiteral("UTF-8")) + QStringLiteral(" standalone=") + quoted(QStringLiteral("yes"))
            + QStringLiteral("?>"),
        QStringLiteral("<assembly xmlns=") + quoted(QStringLiteral("urn:schemas-microsoft-com:asm.v1"))
            + QStringLiteral(" manifestVersion=") + quoted(QStringLiteral("1.0")) + QStringLiteral(">"),
        QStringLiteral("<assemblyIdentity"),
        QStringLiteral("version=") + quoted(QStringLiteral("1.0.0.0")),
        QStringLiteral("processorArchitecture=") + quoted(QStringLiteral("X86")),
        QStringLiteral("name=") + quoted(QStringLiteral("Ardeno.CarrylinkSS.SpectrumAnalyzer")),
        QStringLiteral("type=") + quoted(QStringLiteral("win32")),
        QStringLiteral("/>"),
        QStringLiteral("<description>ARDENO Carrylink SS Spectrum Analyzer</description>"),
        QStringLiteral("<dependency>"),
        QStringLiteral("<dependentAssembly>"),
        QStringLiteral("<assemblyIdentity"),
        QStringLiteral("type=") + quoted(QStringLiteral("win32")),
        QStringLiteral("name=") + quoted(QStringLiteral("Microsoft.Windows.Common-Controls")),
        QStringLiteral("version=") + quoted(QStringLiteral("6.0.0.0")),
        QStringLiteral("processorArchitecture=") + quoted(QStringLiteral("X86")),
        QStringLiteral("publicKeyToken=") + quoted(QStringLiteral("6595b64144ccf1df")),
        QStringLiteral("language=") + quoted(QStringLiteral("*")),
        QStringLiteral("/>"),
        QStringLiteral("</dependentAssembly>"),
        QStringLiteral("</dependency>"),
        QStringLiteral("</assembly>"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString manifestPath(const QString &programDirectory, const QString &programFileName)
{
    QString path = programDirectory;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += programFileName;
    // "scan.EXE" becomes "scan.EXE.manifest", its case kept, and "scan" becomes
    // "scan.exe.manifest".
    if (programFileName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return path + QStringLiteral(".manifest");
    return path + QStringLiteral(".exe.manifest");
}

bool ensureManifest(const ManifestEnvironment &environment)
{
    // Without both there is no path beside the program, only one somewhere
    // else.
    if (environment.programDirectory.isEmpty() || environment.programFileName.isEmpty())
        return false;
    const QString path = manifestPath(environment.programDirectory, environment.programFileName);
    const QFileInfo existing(path);
    // exists() follows a link and is false when the target is gone, so the link itself is asked
    // about too.
    if (existing.exists() || existing.isSymLink()) {
        // Removing a cut-short file still ends in false: this run carries on without a manifest,
        // and a later start can write a new one.
        if (isIncompleteManifest(path))
            removeFile(path);
        return false;
    }
    if (!environment.queryVersion || getWindowsVersionName(environment.queryVersion()) != XpClass)
        return false;
    return writeManifest(path);
}

bool startProgramDetached(const QString &program, const QString &workingDirectory)
{
    // The argument list is empty, so this instance's command line is not passed on.
    return QProcess::startDetached(program, {}, workingDirectory);
}

bool restartForManifest(const ManifestEnvironment &environment, const ProgramStarter &start)
{
    if (!ensureManifest(environment))
        return false;
    const QString program = QDir(environment.programDirectory).filePath(environment.programFileName);
    // An empty starter counts as a failed start. The manifest stays in place either way.
    return start && start(program, environment.programDirectory);
}
