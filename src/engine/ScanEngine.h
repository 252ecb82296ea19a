#pragma once

#include "model/LinkStatus.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "model/StatusCaptions.h"
#include "radio/PortAccess.h"
#include "scans/ScanRecording.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class BannerComposer;
class LoginCheck;
class Options;
class ProgramTime;
class Profile;
class RadioConnection;
class RadioTransport;
class ReadingCycle;
class ScanController;
class SerialComm;

// Everything that scans and records, without a screen: the line to the
// radio, the login and its retries, the reading cycle, the readings kept,
// the recording and the scans, connected to each other in this one place.
// The window and the recorder each put their own face on it.
class ScanEngine : public QObject, public PortAccess {
    Q_OBJECT
public:
    // Maps a port number to the device to open.
    using DeviceLookup = std::function<QString(int port)>;

    // On the serial port the lookup names.
    ScanEngine(const Profile &profile, const Options &options, const QString &dataDirectory,
               ProgramTime &time, DeviceLookup devices, QObject *parent = nullptr);
    // On another line to the radio, which the engine owns from now on.
    ScanEngine(const Profile &profile, const Options &options, const QString &dataDirectory,
               ProgramTime &time, std::unique_ptr<RadioTransport> transport, QObject *parent = nullptr);
    ~ScanEngine() override;

    RadioTransport &transport() { return *m_transport; }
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

    bool probePort(int port, QString *reason) override;
    QString devicePathOf(int port) const override;
    void choosePort(int port) override;
    void sendByHand(const QByteArray &bytes) override;

    // A notice of the front end's own in the banner (an export's progress):
    // shown, its text changed where it stands, hidden.
    void showNotice(const QString &text);
    void updateNotice(const QString &text);
    void hideNotice();

    // The program is going away: no attempt, no request, every completed
    // pass on disk, the recording and the port closed.
    void shutdown();

private:
    // What the radio sends goes to one reader: the login while the link
    // connects, else the reading cycle.
    void routeIncomingBytes(const QByteArray &bytes);

    LinkStatus m_link;
    ScanStatus m_scan;
    StatusBanner m_banner;
    StatusCaptions m_captions;
    PassAccumulator m_readings;
    ScanRecording m_recording;
    RadioTransport *m_transport;
    RadioConnection *m_connection;
    ReadingCycle *m_readingCycle;
    LoginCheck *m_loginCheck;
    ScanController *m_scans;
    BannerComposer *m_bannerComposer;
};
