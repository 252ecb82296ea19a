#pragma once

#include "MainForm.h"
#include "alarms/LimitMask.h"
#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "platform/ProgramTime.h"
#include "platform/Twips.h"
#include "settings/Profile.h"
#include "settings/StorageLocation.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AlarmMonitor;
class AnalyzerWindow;
struct AnalyzerSettings;
class ChannelReadout;
class ColorScheme;
class ConnectionView;
class DiagnosticTerminal;
class FrequencyAxis;
class Legend;
class LevelScale;
class MessageService;
class ModelAnalyzerSource;
class NamedSettings;
class OptionsBinder;
class Playback;
class PortSelection;
class QuitDialog;
class RadioTransport;
class RecordingExporter;
class ReplayBar;
class ScanControls;
class SettingsCatalogue;
class SplashScreen;
class SpectrumRenderer;
class StatusBannerView;
class StatusStrip;

// Where and how the window runs: its install directory, where the profile
// and the data directory are kept, the screen's twips per pixel, the scale
// of every wait and timer, the service that shows message boxes, and the
// line to the radio.
struct AppEnvironment {
    QString installDir;
    // Unset: beside the program in installDir. Empty: nowhere, settings are
    // not kept and the data directory cannot be had.
    std::optional<QString> profilePath;
    std::optional<QString> dataDir;
    TwipsLayout twips;
    double timeScale = 1.0;
    MessageService *messages = nullptr;
    // Unset: the serial port the profile's port number names.
    std::function<std::unique_ptr<RadioTransport>()> radioLine;
};

// The main window, a front end of the scan engine: it turns the user's
// clicks into the engine's commands and shows what the engine reports in
// the plot, the status strip, the banner, its boxes and questions. It owns
// the views, the dialogs and the playback of the open recording, and runs
// start-up and shutdown.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString &ProfileFileName = ::ProfileFileName;
    static inline const QString &DataDirectoryName = ::DataDirectoryName;
    // Beside the profile: the mask the analyzer set, for the next start.
    static inline const QString AlarmMaskFileName = QStringLiteral("alarms.mask");

    explicit MainWindow(const AppEnvironment &environment);
    ~MainWindow() override;

    // The start-up sequence; runs once, before the window is shown.
    void load();
    // The shutdown sequence; runs once, however the program ends.
    void unload();
    // A termination signal: shut down in order and leave the event loop.
    void terminate();
    // True once the shutdown sequence has run; a signal can end the program
    // before its event loop has started.
    bool hasShutDown() const { return m_unloaded; }

    QString profilePath() const { return m_profile.path(); }
    const Profile &profile() const { return m_profile; }
    ProgramTime &time() { return m_time; }
    MainForm &form() { return m_form; }
    Options &options() { return m_options; }
    ScanEngine &engine() { return *m_engine; }
    LinkStatus &linkStatus() { return m_engine->link(); }
    ScanStatus &scanStatus() { return m_engine->scan(); }
    const SpectrumStore &spectrum() const { return m_engine->readings().store(); }
    PassAccumulator &readings() { return m_engine->readings(); }
    const StatusCaptions &captions() const { return m_engine->captions(); }
    const ScanRecording &recording() const { return m_engine->recording(); }
    QString dataDirectory() const { return m_dataDirectory; }
    const PlotGeometry &plotGeometry() const { return m_plotGeometry; }
    const PlotColors &plotColors() const { return m_plotColors; }
    Playback &playback() { return *m_playback; }
    bool quitConfirmed() const { return m_quitConfirmed; }
    LevelScale &levelScale() { return *m_levelScale; }

    // The Exit button and the Quit menu entry.
    void requestQuit();
    // The splash as About box; the scan goes on behind it.
    void showAbout();
    // "Analyzer...": the analyzer window, made the first time, shown and
    // brought to the front.
    void showAnalyzer();
    // The analyzer window once it was opened; nullptr before.
    AnalyzerWindow *analyzer() const { return m_analyzer.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ScanEngine *makeEngine();
    void createViews();
    void connectEngine();
    void connectViews();
    void connectAnalyzerSource();
    void ensureDataDirectory();
    void onQuitAnswered(bool quit);
    void closeOnceQuiet();
    void makeAnalyzer(const AnalyzerSettings &settings);
    void storeAnalyzerSettings(bool open);
    QString alarmMaskPath() const;
    void restoreAlarmMask();
    void keepAlarmMask(const std::optional<LimitMask> &mask);

    AppEnvironment m_environment;
    QString m_dataDirectory;
    const TwipsLayout &m_twips;
    MessageService *m_messages;
    std::unique_ptr<MessageService> m_ownMessages;
    ProgramTime m_time;
    Profile m_profile;
    Options m_options;
    // A child of the window, so the window finds its timers and its port.
    ScanEngine *m_engine;
    PlotGeometry m_plotGeometry;
    PlotColors m_plotColors;
    MainForm m_form;

    bool m_quitConfirmed = false;
    std::unique_ptr<QuitDialog> m_quitDialog;
    QPointer<SplashScreen> m_aboutBox;

    SettingsCatalogue *m_settings = nullptr;
    NamedSettings *m_namedSettings = nullptr;
    OptionsBinder *m_binder = nullptr;
    PortSelection *m_ports = nullptr;
    ConnectionView *m_connectionView = nullptr;
    DiagnosticTerminal *m_terminal = nullptr;
    ReplayBar *m_replayBar = nullptr;
    ScanControls *m_scanControls = nullptr;
    SpectrumRenderer *m_renderer = nullptr;
    Playback *m_playback = nullptr;
    RecordingExporter *m_exporter = nullptr;
    LevelScale *m_levelScale = nullptr;
    StatusStrip *m_statusStrip = nullptr;
    StatusBannerView *m_bannerView = nullptr;
    FrequencyAxis *m_frequencyAxis = nullptr;
    ChannelReadout *m_readout = nullptr;
    Legend *m_legend = nullptr;
    ColorScheme *m_colorScheme = nullptr;
    // Watches the window's scans against the mask the analyzer sets, as the recorder does; the mask
    // is kept beside the profile for the next start.
    AlarmMonitor *m_alarms = nullptr;
    ModelAnalyzerSource *m_analyzerSource = nullptr;
    // A window of its own, beside the main window rather than on top of it.
    std::unique_ptr<AnalyzerWindow> m_analyzer;
    bool m_analyzerOpensWithWindow = false;
    bool m_loaded = false;
    bool m_settingsApplied = false;
    bool m_unloaded = false;
};

// True when the path names an existing directory; false for a file, a
// missing path or any error while asking.
bool directoryExists(const QString &path);
