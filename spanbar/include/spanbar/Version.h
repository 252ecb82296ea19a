#pragma once

// The version of the loaded library, and what its About box says about it.

#include <spanbar/spanbar_export.h>

#include <QString>

namespace SpanBar {

struct LibraryVersion {
    int Major;
    int Minor;
    int Revision;
};

SPANBAR_EXPORT LibraryVersion Version();
// "Version " + major ("#0") + "." + minor ("#00") + "." + revision ("0000").
SPANBAR_EXPORT QString VersionText(const LibraryVersion &version);
SPANBAR_EXPORT QString ProductName();
SPANBAR_EXPORT QString CompanyName();
SPANBAR_EXPORT QString LegalCopyright();

}  // namespace SpanBar
