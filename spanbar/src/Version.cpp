/*
 * Turns the constants in VersionInfo into a LibraryVersion, a padded version text and UTF-8
 * decoded strings for display.
 */
#include <spanbar/Version.h>

#include "VersionInfo.h"

namespace SpanBar {

LibraryVersion Version()
{
    return {VersionInfo::Major, VersionInfo::Minor, VersionInfo::Revision};
}

QString VersionText(const LibraryVersion &version)
{
    // Minor is padded to two digits and Revision to four: 1, 2 and 34 give "Version 1.02.0034".
    return QStringLiteral("Version %1.%2.%3")
        .arg(version.Major)
        .arg(version.Minor, 2, 10, QLatin1Char('0'))
        .arg(version.Revision, 4, 10, QLatin1Char('0'));
}

QString ProductName()
{
    return QString::fromUtf8(VersionInfo::ProductName);
}

QString CompanyName()
{
    return QString::fromUtf8(VersionInfo::CompanyName);
}

QString LegalCopyright()
{
    return QString::fromUtf8(VersionInfo::LegalCopyright);
}

}  // namespace SpanBar
