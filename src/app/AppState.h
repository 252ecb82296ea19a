#pragma once

#include <QString>
#include <cstdint>

// What the handlers of the one user-interface thread share. Waits process
// events, so one handler can run inside another's wait: these flags are what
// keeps them apart.
struct AppState {
    enum : int32_t { LinkIdle = 0, LinkConnecting = 1, LinkRunning = 4 };

    QString ProfilePath;
    int32_t LinkState = LinkIdle;
    bool ScanActive = false;
    bool QuitConfirmed = false;
    int16_t ComPortNumber = 0;
    int32_t ScanFreqTenths = 0;
    bool AutoSaveScans = false;
    QString SettingsSetName;

    int32_t PassCount = 0;
    QString PassTimeText;
    bool StopAfterPass = false;
    bool HaltRequests = false;
    int16_t FreqLowTenths = 9022;
    int16_t FreqHighTenths = 9276;
};
