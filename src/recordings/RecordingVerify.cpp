/*
 * Tells whether a recording still has the checksum noted in its account at the save. One function
 * gathers the evidence: the account, the first pass as a cheap test that the two belong together,
 * and the hash if it can matter. The other turns that evidence into an outcome and one sentence
 * without opening the recording itself.
 */
#include "recordings/RecordingVerify.h"

#include "recordings/RecordingReader.h"
#include "recordings/SidecarFiles.h"

#include <QFileInfo>

// The checks run from the account to the file and the first that fails gives the sentence, so
// their order decides which reason the user sees. Until both checksums are there to compare, the
// outcome keeps its default.
Verification verification(const QString &recordingPath, const MetaReading &meta, const QString &mismatch,
                          const FileChecksum &now)
{
    Verification result;
    const QString recording = QFileInfo(recordingPath).fileName();
    const QString metaPath = sidecarPaths(recordingPath).meta;
    result.sha256 = now.sha256;
    if (!meta.meta || meta.status != MetaReading::Status::Read) {
        result.sentence =
            QStringLiteral("nothing to compare %1 with: %2").arg(recording, meta.summary(metaPath));
        return result;
    }
    if (!mismatch.isEmpty()) {
        result.sentence = QStringLiteral("nothing to compare %1 with: %2 belongs to another recording (%3)")
                              .arg(recording, QFileInfo(metaPath).fileName(), mismatch);
        return result;
    }
    result.savedSha256 = meta.meta->sha256;
    // Must precede the plain "holds no checksum" case: a malformed checksum was left out while
    // parsing, and the summary names that problem instead of claiming the recording was never
    // saved.
    if (result.savedSha256.isEmpty() && !meta.problems.isEmpty()) {
        result.sentence =
            QStringLiteral("nothing to compare %1 with: %2").arg(recording, meta.summary(metaPath));
        return result;
    }
    if (result.savedSha256.isEmpty()) {
        result.sentence =
            QStringLiteral("nothing to compare %1 with: %2 holds no checksum (the recording was "
                           "never saved, or its account is older than checksums)")
                .arg(recording, QFileInfo(metaPath).fileName());
        return result;
    }
    // An empty hash here means the file couldn't be hashed, so its error is told; compared as it
    // is, it would pass for a changed recording.
    if (now.sha256.isEmpty()) {
        result.sentence =
            QStringLiteral("nothing to compare with %1's checksum: %2").arg(recording, now.error);
        return result;
    }
    const QString saved = meta.meta->savedUtc
                              ? QStringLiteral(" (saved %1)").arg(sidecarUtcText(*meta.meta->savedUtc))
                              : QString();
    if (now.sha256 == result.savedSha256) {
        result.outcome = Verification::Outcome::AsSaved;
        result.sentence = QStringLiteral("%1 is as it was saved%2: SHA-256 %3")
                              .arg(recording, saved, QString::fromLatin1(now.sha256));
        return result;
    }
    result.outcome = Verification::Outcome::Differs;
    result.sentence =
        QStringLiteral("%1 differs from the recording that was saved%2: SHA-256 %3 now, %4 then")
            .arg(recording, saved, QString::fromLatin1(now.sha256), QString::fromLatin1(result.savedSha256));
    return result;
}

Verification verifyRecording(const QString &recordingPath, const RunControl &control)
{
    const MetaReading meta = readRecordingMeta(sidecarPaths(recordingPath).meta);
    QString mismatch;
    if (meta.meta) {
        RecordingReader reader;
        const std::optional<ScanRecord> first = reader.open(recordingPath) == RecordingReader::OpenError::None
                                                    ? reader.readRecord(1)
                                                    : std::nullopt;
        // A recording that can't be opened passes a count of 0, which makes metaMismatch() skip
        // its comparison. The mismatch stays empty, and the attempt to hash then supplies the real
        // reason.
        mismatch = metaMismatch(*meta.meta, first ? QByteArrayView(first->PassTime) : QByteArrayView(),
                                reader.isOpen() ? reader.recordCount() : 0);
    }
    FileChecksum now;
    // Hashing reads the whole file, so it is done just when verification() will get as far as
    // comparing. These conditions mirror its early returns and must change together with them.
    if (meta.status == MetaReading::Status::Read && meta.meta && mismatch.isEmpty()
        && !meta.meta->sha256.isEmpty())
        now = fileSha256(recordingPath, control);
    return verification(recordingPath, meta, mismatch, now);
}
