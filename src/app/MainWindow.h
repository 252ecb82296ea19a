#pragma once

#include "AppState.h"
#include "MainForm.h"
#include "StorageLocation.h"
#include "display/PlotGeometry.h"
#include "display/SpectrumStore.h"
#include "platform/ProgramTime.h"
#include "platform/Twips.h"
#include "settings/PlotColors.h"
#include "settings/Profile.h"

#include <QWidget>
#include <memory>
#include <optional>

class ColorScheme;
class DiagnosticTerminal;
class FrequencyAxis;
class LevelScale;
class MessageService;
class PortSelection;
class QuitDialog;
class RadioConnection;
class QTimer;
class ScanController;
class SerialComm;
class SettingsCatalogue;
class StatusStrip;

// Where and how the window runs: its install directory, where the profile
// and the data directory are kept, the screen's twips per pixel, the scale
// of every wait and timer, and the service that shows message boxes.
struct AppEnvironment {
    QString installDir;
    // Unset: beside the program in installDir. Empty: nowhere, settings are
    // not kept and the data directory cannot be had.
    std::optional<QString> profilePath;
    std::optional<QString> dataDir;
    TwipsLayout twips;
    double timeScale = 1.0;
    MessageService *messages = nullptr;
};

// The main window, which is the whole application: it owns the controls,
// the shared state and the subsystems, and runs start-up and shutdown.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString &ProfileFileName = ::ProfileFileName;
    static inline const QString &DataDirectoryName = ::DataDirectoryName;

    explicit MainWindow(const AppEnvironment &environment);
    ~MainWindow() override;

    // The start-up sequence; runs once, before the window is shown.
    void Load();
    // The shutdown sequence; runs once, however the program ends.
    void Unload();
    // A termination signal: shut down in order and leave the event loop.
    void terminate();
    // True once the shutdown sequence has run; a signal can end the program
    // before its event loop has started.
    bool hasShutDown() const { return m_unloaded; }

    AppState &state() { return m_state; }
    const Profile &profile() const { return m_profile; }
    ProgramTime &time() { return m_time; }
    SerialComm &comm() { return *m_comm; }
    RadioConnection &link() { return *m_link; }
    MainForm &form() { return m_form; }
    SpectrumStore &spectrum() { return m_spectrum; }
    const PlotGeometry &plotGeometry() const { return m_plotGeometry; }
    const PlotColors &plotColors() const { return m_plotColors; }
    LevelScale &levelScale() { return *m_levelScale; }

    // The Exit button and the Quit menu entry.
    void cmdClose_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createTimers();
    void connectHandlers();
    void ensureDataDirectory();
    void tmrScanQuit_Timer();
    void showDisplayMenu(const QPoint &globalPosition);

    AppEnvironment m_environment;
    const TwipsLayout &m_twips;
    MessageService *m_messages;
    std::unique_ptr<MessageService> m_ownMessages;
    ProgramTime m_time;
    AppState m_state;
    Profile m_profile;
    MainForm m_form;
    SpectrumStore m_spectrum;
    PlotGeometry m_plotGeometry;
    PlotColors m_plotColors;

    QTimer *m_tmrConnect = nullptr;
    QTimer *m_tmrRSSI = nullptr;
    QTimer *m_timeTimer = nullptr;
    QTimer *m_tmrScanQuit = nullptr;
    QTimer *m_tmrSettingsRestore = nullptr;
    QTimer *m_tmrFileSave = nullptr;
    QTimer *m_tmrFlash = nullptr;
    QTimer *m_tmrRestoreFileCheck = nullptr;

    SerialComm *m_comm = nullptr;
    SettingsCatalogue *m_settings = nullptr;
    PortSelection *m_ports = nullptr;
    RadioConnection *m_link = nullptr;
    DiagnosticTerminal *m_terminal = nullptr;
    ScanController *m_scans = nullptr;
    LevelScale *m_levelScale = nullptr;
    StatusStrip *m_statusStrip = nullptr;
    FrequencyAxis *m_frequencyAxis = nullptr;
    ColorScheme *m_colorScheme = nullptr;
    std::unique_ptr<QuitDialog> m_quitDialog;
    bool m_loaded = false;
    bool m_unloaded = false;
};

// True when the path names an existing directory; false for a file, a
// missing path or any error while asking.
bool DirectoryExists(const QString &path);
