#pragma once

#include "MemoryTransport.h"

#include <QByteArray>

// A radio on a line in memory: it answers a login's wake-up probes and
// every reading request, each reply at the level given, as long as it is
// told to.
struct MemoryRadio {
    MemoryTransport &line;
    bool answersProbes = true;
    bool answersReadings = true;
    QByteArray probeAnswer = "\r\nSETUP>";
    int levelDbm = -85;

    explicit MemoryRadio(MemoryTransport &memoryLine) : line(memoryLine)
    {
        line.onWrite = [this](const QByteArray &bytes) { answer(bytes); };
    }

    void answer(const QByteArray &bytes)
    {
        if (bytes == "\r\n" && answersProbes)
            line.radioSends(probeAnswer);
        if (bytes.startsWith("RX ") && answersReadings) {
            const QByteArray mhz = bytes.mid(3, bytes.indexOf('\r') - 3);
            line.radioSends("RX " + mhz + " \r\n" + QByteArray::number(levelDbm) + " dBm\r\nSETUP>");
        }
    }
};
