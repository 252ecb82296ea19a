#pragma once

#include "model/LinkStatus.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "model/StatusCaptions.h"
#include "scans/ScanRecording.h"

#include <QObject>
#include <QString>
#include <functional>

class LoginCheck;
class Options;
class ProgramTime;
class Profile;
class RadioConnection;
class ReadingCycle;
class ScanController;
class SerialComm;

// Everything that scans and records, without a screen: the line to the
// radio, the login and its retries, the reading cycle, the readings kept,
// the recording and the scans, connected to each other in this one place.
// The window and the recorder each put their own face on it.
class ScanEngine : public QObject {
    Q_OBJECT
public:
    // Maps a port number to the device to open.
    using DeviceLookup = std::function<QString(int port)>;

    ScanEngine(const Profile &profile, const Options &options, const QString &dataDirectory,
               ProgramTime &time, DeviceLookup devices, QObject *parent = nullptr);
    ~ScanEngine() override;

    SerialComm &transport() { return *m_transport; }
    RadioConnection &connection() { return *m_connection; }
    ReadingCycle &readingCycle() { return *m_readingCycle; }
    LoginCheck &loginCheck() { return *m_loginCheck; }
    ScanController &scans() { return *m_scans; }
    LinkStatus &link() { return m_link; }
    ScanStatus &scan() { return m_scan; }
    StatusBanner &banner() { return m_banner; }
    StatusCaptions &captions() { return m_captions; }
    PassAccumulator &readings() { return m_readings; }
    ScanRecording &recording() { return m_recording; }

    // The program is going away: no attempt, no request, every completed
    // pass on disk, the recording and the port closed.
    void shutdown();

private:
    LinkStatus m_link;
    ScanStatus m_scan;
    StatusBanner m_banner;
    StatusCaptions m_captions;
    PassAccumulator m_readings;
    ScanRecording m_recording;
    SerialComm *m_transport;
    RadioConnection *m_connection;
    ReadingCycle *m_readingCycle;
    LoginCheck *m_loginCheck;
    ScanController *m_scans;
};
