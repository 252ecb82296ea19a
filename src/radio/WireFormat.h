#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The radio's side of a reading, as bytes on the wire. Requests ask for one
// step's level; a reply ends with "dBm" CR LF "SETUP>".
namespace WireFormat {

inline constexpr QByteArrayView ReplyTerminator{"dBm\r\nSETUP>"};
inline constexpr QByteArrayView Closed{"CLOSED"};

// "RX 902.2" CR "RSSI!" CR for 9022 tenths.
QByteArray readingRequest(int tenths);

// Length of the first complete reply at the start of the buffer, its
// terminator included; nothing while no terminator has arrived.
std::optional<qsizetype> firstReplyLength(QByteArrayView buffer);

// The two cuts of a reply: the echoed frequency after its last "RX ", the
// level at the first "-" after that. Each is the leading decimal number of
// its cut, or nothing when there is none.
struct ReplyFields {
    std::optional<double> mhz;
    std::optional<int> levelDbm;
};
ReplyFields parseReply(QByteArrayView reply);

// The step of an echoed frequency: 0 for 895.8 MHz ... 191 for 934.0 MHz;
// nothing for 0, a frequency outside the band or a number that is none.
std::optional<int> stepOfFrequency(double mhz);

}  // namespace WireFormat
