#pragma once

#include "model/Bands.h"

#include <QDateTime>
#include <QString>
#include <array>

// Why the link went down under a running scan: no reply within 2 s,
// "CLOSED" from the radio, the device gone, or a login the radio answered
// but whose first reading it did not (a password it did not take).
enum class LinkLoss { NoReply, Closed, DeviceGone, LoginRefused };

// A scan as it starts: when, the working file its passes go to (empty when
// it records nothing), and what it measures with.
struct ScanStart {
    QDateTime startedAt;
    QString workingPath;
    QString device;
    int lineSpeed = 0;  // bit/s
    int lowTenths = 0;
    int highTenths = 0;
    std::array<bool, Band::ChannelGroups.size()> groupsMeasured{};
    int attenuationDb = 0;
};

// The radio's port as it stands.
struct PortState {
    bool open = false;
    QString device;
    QString lineFormat;
    int receiveThreshold = 0;
};
