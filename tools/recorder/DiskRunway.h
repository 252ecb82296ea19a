#pragma once

#include <QString>
#include <optional>

// Whether the data directory's filesystem holds another day of the recording, said once when
// it no longer does and again only after it has held a day once more.
class DiskRunway {
public:
    static constexpr qint64 WarningSeconds = 86400;

    // The seconds of recording that freeBytes hold at this many passes a second; nothing while
    // no pass comes.
    static std::optional<qint64> secondsLeft(qint64 freeBytes, double passesPerSecond);

    // The warning to log for this measure, if one is due.
    std::optional<QString> check(qint64 freeBytes, double passesPerSecond);

private:
    bool m_warned = false;
};
