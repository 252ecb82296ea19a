#pragma once

#include <QString>

#include <optional>

// A day's survey at a site, made the way the window and the recorder make one: the recording, its
// account and its events file. Three carriers (906.4 MHz in Grp 2 and 915.0 MHz in Grp 5 all day,
// 921.6 MHz in Grp 7 only from midnight to six in the morning), a twenty-minute outage, an alarm
// while the early carrier is on and a note at it; the night the clocks go forward in Berlin
// lies inside it. The report's example document and its browser test are made from it.
struct SurveyExample {
    static constexpr int PassSeconds = 30;
    QString recording, meta, events;
    QString siteName, noteText;
    int outageMinutes = 20;
};

// Writes NAME.dat and its sidecars into `directory`; nullopt when a file cannot be written.
std::optional<SurveyExample> writeSurveyExample(const QString &directory,
                                                const QString &name = QStringLiteral("hill-farm-survey"));
