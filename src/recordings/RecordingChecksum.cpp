/*
 * Hashes a file in one pass, chunk by chunk through a libcrypto digest context, and checks whether
 * a text has the form of such a hash. Between chunks the loop looks at the cancel flag and reports
 * progress, so both take effect at chunk boundaries. A failure or a cancel returns early with
 * `sha256` still empty.
 */
#include "recordings/RecordingChecksum.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <memory>
#include <openssl/evp.h>

namespace {

constexpr qint64 ChunkBytes = 4 << 20;
constexpr int Sha256HexDigits = 64;

// Lets the unique_ptr free the context on each way out, early returns included.
struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

FileChecksum fileSha256(const QString &path, const RunControl &control)
{
    FileChecksum result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return result;
    }
    // libcrypto's SHA-256 uses the processor's SHA instructions where there are any: several
    // times the speed of a portable one, so checking a week's recording takes about a second.
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        result.error = QStringLiteral("no SHA-256 in libcrypto");
        return result;
    }
    const qint64 total = file.size();
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (;;) {
        // Tested before each read, so at most one chunk of 4 MiB is still read and hashed after
        // the flag is set.
        if (control.cancel && control.cancel->load()) {
            result.error = QStringLiteral("cancelled");
            result.cancelled = true;
            return result;
        }
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return result;
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), chunk.constData(), size_t(got));
        result.bytes += got;
        // A file that grows while it is read would pass its starting size; with a total of 10 and
        // 12 bytes read, this reports 12 of 12.
        if (control.progress)
            control.progress(result.bytes, std::max(total, result.bytes));
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The buffer has room for libcrypto's longest digest; `length` comes back as 32 here, which
    // toHex makes 64 digits.
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    result.sha256 = QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(length)).toHex();
    return result;
}

bool isSha256Text(QByteArrayView text)
{
    // Uppercase digits are refused, as toHex writes lowercase.
    return text.size() == Sha256HexDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}
