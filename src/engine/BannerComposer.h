#pragma once

#include <QObject>
#include <QString>

class Options;
class RadioConnection;
class ScanController;
class StatusBanner;

// The one writer of the status banner. It says what the link and the scans
// are doing as each of them gets there ("Connecting - Step 1.....", "Active
// Scan", "Quitting After Loop", the recording saved or opened), and between
// them a front end's own notice (an export's progress) until one of them
// has something to say again.
class BannerComposer : public QObject {
    Q_OBJECT
public:
    BannerComposer(StatusBanner &banner, const RadioConnection &connection, const ScanController &scans,
                   QObject *parent = nullptr);

    // A notice of the front end's own, shown.
    void showNotice(const QString &text);
    // The notice's text changes; shown or not, the banner stays as it is.
    void updateNotice(const QString &text);
    void hideNotice();
    // The program is going away: nothing blinks any more.
    void stopFlashing();

private:
    void showName(const QString &path);

    StatusBanner &m_banner;
};
