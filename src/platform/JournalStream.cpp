/*
 * Compares the descriptor's device and inode with the variable's text, so a descriptor since
 * redirected elsewhere does not match.
 */
#include "platform/JournalStream.h"

#include <QByteArray>

#include <sys/stat.h>

bool isJournalStream(int descriptor)
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat info {};
    return !stream.isEmpty() && ::fstat(descriptor, &info) == 0
           && stream
                  == QByteArray::number(quint64(info.st_dev)) + ':'
                         + QByteArray::number(quint64(info.st_ino));
}
