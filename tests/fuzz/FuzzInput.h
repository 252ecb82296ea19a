#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads a fuzz input front to back: length-prefixed pieces, then the rest.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_data(reinterpret_cast<const char *>(data), qsizetype(size))
    {}

    bool atEnd() const { return m_at >= m_data.size(); }
    uint8_t byte() { return atEnd() ? 0 : uint8_t(m_data[m_at++]); }
    // Up to `length` bytes, fewer at the end of the input.
    QByteArrayView bytes(qsizetype length)
    {
        const qsizetype taken = qMin(length, m_data.size() - m_at);
        const QByteArrayView piece = m_data.sliced(m_at, taken);
        m_at += taken;
        return piece;
    }
    // A piece whose length is the byte before it.
    QByteArrayView piece() { return bytes(byte()); }
    QByteArrayView rest() { return bytes(m_data.size() - m_at); }

private:
    QByteArrayView m_data;
    qsizetype m_at = 0;
};

// An invariant the unit under test broke: a crash for libFuzzer, with the reason on standard error.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
