#include "FuzzInput.h"

#include "model/Bands.h"
#include "radio/ReplyBuffer.h"
#include "radio/WireFormat.h"

#include <cmath>

// The receive side as the serial port feeds it: bytes in chunks of any size, from a single byte to
// twice the buffer's cap. A chunk is a length byte and that many bytes; a length byte of 128 or
// more asks for a multiple of 64 bytes, made by repeating the piece that follows it, so that short
// inputs reach the cap too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    ReplyBuffer buffer;
    while (!input.atEnd()) {
        const uint8_t code = input.byte();
        const qsizetype before = buffer.size();
        QByteArray chunk;
        if (code < 128) {
            chunk = input.bytes(code).toByteArray();
        } else {
            const QByteArrayView pattern = input.piece();
            const qsizetype length = (code - 127) * 64;
            if (!pattern.isEmpty())
                chunk = pattern.toByteArray().repeated(length / pattern.size() + 1).first(length);
        }
        buffer.append(chunk);
        // Nothing is lost below the cap; past it, only as much as it takes to stay at the cap.
        FUZZ_CHECK(buffer.size() == qMin(before + chunk.size(), ReplyBuffer::Cap));

        qsizetype left = buffer.size();
        while (const std::optional<QByteArray> reply = buffer.takeReply()) {
            FUZZ_CHECK(buffer.size() == left - reply->size());
            left = buffer.size();
            const qsizetype terminator = reply->indexOf(WireFormat::ReplyTerminator);
            FUZZ_CHECK(terminator >= 0 && terminator + WireFormat::ReplyTerminator.size() == reply->size());
            const WireFormat::ReplyFields fields = WireFormat::parseReply(*reply);
            if (fields.levelDbm)
                FUZZ_CHECK(std::abs(*fields.levelDbm) < 1000000);
            if (fields.mhz) {
                FUZZ_CHECK(std::isfinite(*fields.mhz));
                if (const std::optional<int> step = WireFormat::stepOfFrequency(*fields.mhz))
                    FUZZ_CHECK(isStepIndex(*step) && std::abs(*fields.mhz - (895.8 + 0.2 * *step)) < 0.11);
            }
        }
        FUZZ_CHECK(buffer.size() <= ReplyBuffer::Cap);
        buffer.containsClosed();
    }
    return 0;
}
