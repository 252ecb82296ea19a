#pragma once

#include "model/Bands.h"
#include "recordings/ScanRecord.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// What a front end of the engine tells the web view of the survey. Each is made on the event
// loop's thread and handed over whole; nothing changes one once it is made.

enum class LinkCondition { Down, Connecting, Up };
enum class ScanCondition { Stopped, Scanning, Stopping };

struct SurveyStatus {
    // The radio's device, as the metrics' device label names it.
    QString device;
    LinkCondition link = LinkCondition::Down;
    ScanCondition scan = ScanCondition::Stopped;
    // Counted since the recorder started, over every scan.
    qint64 passes = 0;
    qint64 readings = 0;
    qint64 missingReplies = 0;
    qint64 reconnects = 0;
    // The file the passes go into now, or the one saved last; its passes and size.
    QString recordingName;
    QDateTime recordingStartedAt;
    qint64 recordingPasses = 0;
    qint64 recordingBytes = 0;
    std::optional<qint64> dataFreeBytes;
    // The end of the last pass, or the recorder's start while none has ended.
    QDateTime lastPassAt;
    // The recorder's own start: a page that finds another start has to begin again.
    QDateTime startedAt;
    int lowTenths = 9022;
    int highTenths = 9276;
    std::array<bool, Band::ChannelGroups.size()> groupsMeasured{};
    // The level range the window's plot shows, dBm.
    int topDbm = -40;
    int bottomDbm = -120;
};

// A completed pass as it was recorded.
struct SurveyPass {
    // 1, 2, 3 ... over every scan since the recorder started: the live stream's event id.
    qint64 id = 0;
    // Which scan since the start it belongs to; the weakest-level trace starts again with each.
    qint64 scan = 0;
    QString recording;
    QDateTime endedAt;
    ScanRecord record;
};
