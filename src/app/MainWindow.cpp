/*
 * Creates the scan engine, the views and the analyzer's source, and connects them: what the user
 * does reaches the engine as signals, and its results come back to the views in the same way. The
 * constructor makes the engine, the form, the views and the connections in that order; load() then
 * applies the stored settings and may start connecting; unload() shuts everything down once,
 * whether closing, termination or destruction asks first. m_loaded, m_unloaded and
 * m_settingsApplied keep these stages from running twice or out of turn. A quit during a scan is
 * remembered and carried out when the scan has ended and the link is idle.
 */
#include "MainWindow.h"

#include "MainWindowLayout.h"
#include "ModelAnalyzerSource.h"
#include "OptionsBinder.h"
#include "QuitDialog.h"
#include "SplashScreen.h"
#include "alarms/AlarmMonitor.h"
#include "alarms/MaskFile.h"
#include "analyzer/AnalyzerSettings.h"
#include "analyzer/AnalyzerWindow.h"
#include "display/ChannelReadout.h"
#include "display/FrequencyAxis.h"
#include "display/Legend.h"
#include "display/LevelScale.h"
#include "display/PlotCanvas.h"
#include "display/SpectrumRenderer.h"
#include "display/StatusBannerView.h"
#include "display/StatusStrip.h"
#include "platform/MessageService.h"
#include "radio/ConnectionView.h"
#include "radio/DiagnosticTerminal.h"
#include "radio/PortSelection.h"
#include "radio/RadioTransport.h"
#include "radio/SerialDevices.h"
#include "scans/Playback.h"
#include "scans/RecordingExporter.h"
#include "scans/ReplayBar.h"
#include "scans/ScanControls.h"
#include "settings/ColorScheme.h"
#include "settings/NamedSettings.h"
#include "settings/SettingsCatalogue.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <climits>
#include <cstdio>

namespace {

const QString Caption = QStringLiteral("ARDENO Corporation Carrylink SS Spectrum Analyzer v");

const QString DataDirectoryError = QStringLiteral("Error creating data sub-directory.\r\n"
                                                  "\r\n"
                                                  "Be sure you have permission\r\n"
                                                  "to write to the install directory.");

}  // namespace

// A plain file of that name does not count as a directory; ensureDataDirectory() then tries
// mkdir() and reports its failure.
bool directoryExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

// makeEngine() runs in the initialiser list and reads m_environment, m_dataDirectory and m_time,
// so these must be declared ahead of m_engine.
MainWindow::MainWindow(const AppEnvironment &environment)
    : m_environment(environment),
      m_dataDirectory(environment.dataDir.value_or(QDir(environment.installDir).filePath(DataDirectoryName))),
      m_twips(m_environment.twips), m_messages(environment.messages), m_time(environment.timeScale),
      m_engine(makeEngine()), m_form(this, m_twips)
{
    setObjectName(QStringLiteral("frmRevoRe"));
    // m_messages just points to the service in use; m_ownMessages owns the fallback. This must be
    // settled before createViews(), which hands the service on by reference.
    if (!m_messages) {
        m_ownMessages = std::make_unique<DialogMessageService>();
        m_messages = m_ownMessages.get();
    }
    // The connections need the views to exist. Their order counts as well, since Qt calls the
    // slots of one signal in the order they were connected.
    createViews();
    connectEngine();
    connectViews();
}

MainWindow::~MainWindow()
{
    // Covers a window destroyed without being closed. After a close or terminate(), unload()
    // returns at once.
    if (m_loaded)
        unload();
}

ScanEngine *MainWindow::makeEngine()
{
    // The environment may bring its own line to the radio; otherwise the engine gets a function
    // that turns a port number into a device path.
    if (m_environment.radioLine)
        return new ScanEngine(m_profile, m_options, m_dataDirectory, m_time, m_environment.radioLine(), this);
    // The path is looked up at each call and not here, because load() gives the profile its file
    // only after the engine has been made.
    return new ScanEngine(
        m_profile, m_options, m_dataDirectory, m_time,
        [this](int port) { return serialDevicePath(m_profile, port); }, this);
}

// The order follows what each constructor takes: m_settings goes into m_namedSettings and
// m_scanControls, m_ports into m_connectionView, m_replayBar into m_playback, and m_playback and
// m_alarms into m_analyzerSource. A view moved above one it needs would be built from a pointer
// not yet set.
void MainWindow::createViews()
{
    const MainForm &f = m_form;
    ScanEngine &engine = *m_engine;
    const ScanRecording &recording = engine.recording();

    m_settings = new SettingsCatalogue(m_profile, m_options, engine.link(), this);
    // The values to store are passed as a function, so they are read when asked for and not as
    // they stand now.
    m_namedSettings = new NamedSettings(
        m_profile, *m_settings, *m_messages, m_twips, this,
        [this] { return m_settings->currentValues(m_settings->storedAutoSave()); }, this);
    m_ports = new PortSelection(engine, m_profile, engine.link(), engine.scan(), m_options, f.ports, this);
    m_connectionView =
        new ConnectionView(*m_ports, *m_messages, this, f.connectionButtons, engine.startAllowed(), this);
    m_terminal = new DiagnosticTerminal(engine, f.terminal, this);
    m_replayBar = new ReplayBar(f.replayBar, engine.scan(), this);
    m_scanControls = new ScanControls(engine.scan(), engine.link(), m_options, engine.captions(), recording,
                                      *m_settings, m_twips, m_time, *m_messages, this, f.scanButtons, this);
    m_renderer = new SpectrumRenderer(m_twips, m_options, engine.scan(), engine.readings(), m_plotGeometry,
                                      m_plotColors, *f.plot, this);
    m_playback = new Playback(recording, *m_replayBar, engine.scan(), m_options, engine.readings(),
                              m_plotGeometry, engine.captions(), f.goToEndButton, this);

    m_levelScale = new LevelScale(m_twips, m_options, m_plotGeometry, *f.plot, this, this);
    m_statusStrip = new StatusStrip(m_twips, f.plot, engine.captions(), f.statusStrip, this);
    m_bannerView = new StatusBannerView(engine.banner(), f.bannerBox, f.plot, m_time, this);
    m_frequencyAxis = new FrequencyAxis(m_twips, m_options, m_plotGeometry, engine.readings(), *f.plot,
                                        f.groupBoxes, this, this);
    m_readout = new ChannelReadout(m_twips, f.readout, this);
    m_legend = new Legend(m_options, f.legend, this);
    m_colorScheme = new ColorScheme(m_profile, m_twips, m_options, m_plotColors, this);
    m_alarms = new AlarmMonitor(engine, this);
    m_analyzerSource = new ModelAnalyzerSource(m_options, engine.readings(), *m_playback, recording,
                                               m_plotColors, *m_alarms, this);

    m_exporter = new RecordingExporter(*m_messages, this, this);
    // An open port and a running export come and go, so the binder gets functions to ask with
    // instead of two fixed answers.
    m_binder = new OptionsBinder(
        f, m_options, *m_settings, engine.scan(), engine.link(),
        [this] { return m_engine->portState().open; }, [this] { return m_exporter->running(); },
        recording.hasDataDirectory(), engine.readings(), this);
}

// What the user does becomes the engine's commands; what the engine says
// goes to the views that show it.
void MainWindow::connectEngine()
{
    const MainForm &f = m_form;
    ScanEngine *engine = m_engine;

    connect(m_connectionView, &ConnectionView::startClicked, engine, &ScanEngine::start);
    // The connect button arms the watchdog, the same call that load() makes for "Run Forever".
    connect(m_connectionView, &ConnectionView::connectClicked, engine, &ScanEngine::armConnectionWatchdog);
    connect(m_connectionView, &ConnectionView::retryAnswered, engine, &ScanEngine::answerRetryQuestion);
    connect(engine, &ScanEngine::startAllowedChanged, m_connectionView,
            &ConnectionView::onStartAllowedChanged);
    connect(engine, &ScanEngine::portFailed, m_connectionView, &ConnectionView::onPortFailed);
    connect(engine, &ScanEngine::passwordRefused, m_connectionView, &ConnectionView::onPasswordRefused);
    connect(engine, &ScanEngine::retryQuestionAsked, m_connectionView, &ConnectionView::onRetryQuestionAsked);
    connect(engine, &ScanEngine::returnedToIdle, m_connectionView, &ConnectionView::onReturnedToIdle);
    connect(engine, &ScanEngine::attemptStarted, m_scanControls, &ScanControls::onConnectionStarted);
    connect(engine, &ScanEngine::attemptStarted, m_terminal, &DiagnosticTerminal::enableSetup);
    connect(engine, &ScanEngine::loginProbeAwaitingAnswer, m_terminal, &DiagnosticTerminal::showConnecting);
    connect(engine, &ScanEngine::loginProbeUnanswered, m_terminal, &DiagnosticTerminal::appendDots);
    connect(engine, &ScanEngine::settingsSaveDue, m_settings, &SettingsCatalogue::saveDefaultSettings);
    // The window has no words of its own for it; the count's tooltip says it too.
    connect(engine, &ScanEngine::firstReadingUnanswered, this, [](const QString &text, bool newOutage) {
        // One line for each new outage; repeats within the same one are not printed.
        if (newOutage)
            std::fprintf(stderr, "spectrumscope: %s\n", qPrintable(text));
    });

    connect(m_scanControls, &ScanControls::scanRequested, engine, &ScanEngine::scanOnOpenLink);
    connect(m_scanControls, &ScanControls::stopRequested, engine, &ScanEngine::stopAfterPass);
    connect(m_scanControls, &ScanControls::pauseRequested, engine, &ScanEngine::setPaused);
    connect(m_scanControls, &ScanControls::connectionAllowed, engine, &ScanEngine::exitMode);
    connect(m_scanControls, &ScanControls::saveChosen, engine, &ScanEngine::saveScanAs);
    connect(m_scanControls, &ScanControls::saveDeclined, engine, &ScanEngine::declineSave);
    connect(m_scanControls, &ScanControls::restoreChosen, engine, &ScanEngine::openSavedRecording);
    connect(m_scanControls, &ScanControls::decisionPendingChanged, engine, &ScanEngine::setDecisionPending);
    connect(engine, &ScanEngine::scanStarted, m_scanControls, &ScanControls::onScanStarted);
    connect(engine, &ScanEngine::scanEnded, m_scanControls, &ScanControls::onScanEnded);
    connect(engine, &ScanEngine::saveOffered, m_scanControls, &ScanControls::offerScanSave);
    connect(engine, &ScanEngine::fileProblem, m_scanControls, &ScanControls::reportFileProblem);
    connect(engine, &ScanEngine::sidecarProblem, m_scanControls, &ScanControls::reportSidecarProblem);
    // Trouble with the alarms' events file is reported through the same slot as trouble with a
    // sidecar file.
    connect(m_alarms, &AlarmMonitor::eventsFileProblem, m_scanControls, &ScanControls::reportSidecarProblem);
    connect(engine, &ScanEngine::nothingMeasurable, m_scanControls, &ScanControls::reportNothingMeasurable);
    connect(f.resetPeaksButton, &QPushButton::clicked, engine, &ScanEngine::resetPeaks);
    connect(f.resetAveragesButton, &QPushButton::clicked, engine, &ScanEngine::resetAverages);

    // The plot shows what the engine kept.
    connect(engine, &ScanEngine::firstRequest, f.plot, &PlotCanvas::keepAsBackground);
    connect(engine, &ScanEngine::replyHandled, m_renderer, &SpectrumRenderer::drawPendingColumn);
    connect(engine, &ScanEngine::readingTaken, m_renderer, &SpectrumRenderer::liveReadingTaken);
    // The renderer needs the step and whether it lies inside the limits; the byte between them is
    // dropped.
    connect(engine, &ScanEngine::stepNotMeasured, m_renderer, [this](int step, uint8_t, bool insideLimits) {
        m_renderer->plotSkippedStep(step, insideLimits);
    });
    // Connected ahead of the playback's slot for the same signal, so the display is cleared before
    // Playback::onScanStarted() runs.
    connect(engine, &ScanEngine::scanStarted, m_renderer, &SpectrumRenderer::clearDisplay);

    // Looking back at a pass of the open recording.
    connect(engine, &ScanEngine::scanStarted, m_playback, &Playback::onScanStarted);
    connect(engine, &ScanEngine::scanEnded, m_playback, &Playback::leaveReplay);
    connect(engine, &ScanEngine::passCompleted, m_playback,
            [this](const CompletedPass &pass) { m_playback->onPassCompleted(pass.number, pass.records); });
    // The flag tells a recording just opened (false) from one just saved (true).
    connect(engine, &ScanEngine::recordingOpened, m_playback,
            [this] { m_playback->showOpenedRecording(false); });
    connect(engine, &ScanEngine::recordingSaved, m_playback,
            [this] { m_playback->showOpenedRecording(true); });
    connect(engine, &ScanEngine::recordingGrew, m_playback, &Playback::onRecordingGrew);
    // The exporter's notices go by way of the engine's notice calls, not straight to a view.
    connect(m_exporter, &RecordingExporter::noticeShown, engine, &ScanEngine::showNotice);
    connect(m_exporter, &RecordingExporter::noticeUpdated, engine, &ScanEngine::updateNotice);
    connect(m_exporter, &RecordingExporter::noticeHidden, engine, &ScanEngine::hideNotice);
    // The path of the open recording is read when the action fires, since another may have been
    // opened in the meantime.
    connect(f.exportRecordingAction, &QAction::triggered, m_exporter,
            [this] { m_exporter->exportRecording(m_engine->recording().openPath(), m_dataDirectory); });

    // After "Yes", the window closes once the scan has ended and the link is idle.
    connect(engine, &ScanEngine::scanStateChanged, this, &MainWindow::closeOnceQuiet);
    connect(engine, &ScanEngine::linkStateChanged, this, &MainWindow::closeOnceQuiet);
    connectAnalyzerSource();
}

// The analyzer is a second view of the same readings, the same recording and the same pass on
// show; a pass it asks for is shown in both windows, as the replay bar shows it.
void MainWindow::connectAnalyzerSource()
{
    ModelAnalyzerSource *analyzer = m_analyzerSource;
    ScanEngine *engine = m_engine;
    connect(engine, &ScanEngine::scanStarted, analyzer, &ModelAnalyzerSource::onScanStarted);
    // Measured and unmeasured steps end in one slot, so the analyzer also hears of steps that gave
    // no reading.
    connect(engine, &ScanEngine::readingTaken, analyzer, &ModelAnalyzerSource::onStepTaken);
    connect(engine, &ScanEngine::stepNotMeasured, analyzer, &ModelAnalyzerSource::onStepTaken);
    connect(engine, &ScanEngine::passCompleted, analyzer,
            [analyzer](const CompletedPass &pass) { analyzer->onPassCompleted(pass.number); });
    // A recording opened, saved or renamed is one and the same event for the analyzer.
    connect(engine, &ScanEngine::recordingOpened, analyzer, &ModelAnalyzerSource::onRecordingChanged);
    connect(engine, &ScanEngine::recordingSaved, analyzer, &ModelAnalyzerSource::onRecordingChanged);
    connect(engine, &ScanEngine::recordingRenamed, analyzer, &ModelAnalyzerSource::onRecordingChanged);
    connect(m_playback, &Playback::shownPassChanged, analyzer, &ModelAnalyzerSource::onShownPassChanged);
    connect(m_alarms, &AlarmMonitor::alarmEvent, analyzer, &AnalyzerSource::alarmEvent);
    // The mask is written when it is set and not at shutdown, so it outlives a crash.
    connect(analyzer, &ModelAnalyzerSource::alarmMaskSet, this, &MainWindow::keepAlarmMask);
    connect(m_alarms, &AlarmMonitor::watchRestarted, analyzer, &AnalyzerSource::alarmWatchRestarted);
    connect(m_colorScheme, &ColorScheme::colorsApplied, analyzer, &ModelAnalyzerSource::onDisplayChanged);
    // The entries of a braced list must share one type, so signals with different parameters need
    // separate loops.
    for (auto change : {&Options::upperLevelLimitChanged, &Options::lowerLevelLimitChanged,
                        &Options::lowerFrequencyChoiceChanged, &Options::upperFrequencyChoiceChanged})
        connect(&m_options, change, analyzer, &ModelAnalyzerSource::onDisplayChanged);
    for (auto change : {&Options::groupSelectedChanged, &Options::lowBandSelectedChanged})
        connect(&m_options, change, analyzer, &ModelAnalyzerSource::onDisplayChanged);
}

// The window's own views and menus among themselves.
void MainWindow::connectViews()
{
    const MainForm &f = m_form;

    connect(f.settingsMenu, &QMenu::aboutToShow, m_ports, &PortSelection::onSettingsMenuAboutToShow);
    // The signal's own argument decides whether the attenuation box is enabled.
    connect(m_scanControls, &ScanControls::attenuationReminder, f.attenuationText, &QWidget::setEnabled);
    connect(f.openSavedScanAction, &QAction::triggered, m_scanControls, &ScanControls::openSavedScan);
    connect(m_playback, &Playback::plotCleared, m_renderer, &SpectrumRenderer::clearDisplay);
    connect(m_playback, &Playback::replayedStep, m_renderer, &SpectrumRenderer::plotRecordedStep);
    connect(m_playback, &Playback::axisRebuildRequested, m_frequencyAxis, &FrequencyAxis::buildChannelGroups);
    // After the level scale's own handler, which is connected first: the
    // pass is drawn again on the new scale.
    connect(&m_options, &Options::upperLevelLimitChanged, m_playback, &Playback::onUpperLimitApplied);
    connect(f.clearDisplayAction, &QAction::triggered, m_renderer, &SpectrumRenderer::clearDisplay);

    connect(m_frequencyAxis, &FrequencyAxis::plotWidthChanged, m_readout, &ChannelReadout::park);
    connect(m_frequencyAxis, &FrequencyAxis::plotWidthChanged, m_statusStrip,
            &StatusStrip::layoutStatusStrip);

    // The background and the legend take the new colours first, then the pass is drawn again over
    // them.
    connect(m_colorScheme, &ColorScheme::colorsApplied, this, [this](const PlotColors &colors) {
        m_form.plot->setBackgroundColor(colors.BackgroundColor);
        m_legend->paintSwatches(colors);
        m_playback->redrawShownPass();
    });
    connect(m_frequencyAxis, &FrequencyAxis::axisRebuilt, m_playback, &Playback::redrawShownPass);
    // The main window takes no input while the palette is open; closing the palette gives it back.
    connect(m_colorScheme, &ColorScheme::paletteOpened, this, [this] { setEnabled(false); });
    connect(m_colorScheme, &ColorScheme::paletteClosed, this, [this] { setEnabled(true); });
    // The window's place is read at the click, so the palette goes by where the window is then.
    connect(f.displayColorsAction, &QAction::triggered, this,
            [this] { m_colorScheme->showColorPalette(frameGeometry(), TwipsLayout::rect(m_form.plot).top); });

    // The readout follows the pointer over the plot and shows what the plot
    // shows: a replayed pass during a scan from its record.
    m_readout->setSource(
        {&m_plotGeometry,
         [this] {
             // Asked anew for each readout: whether a scan runs, its passes so far and the records
             // of the open recording.
             const ScanStatus &scan = m_engine->scan();
             return ReadoutGate{scan.active(), scan.passCount(), m_engine->recording().recordCount()};
         },
         [this](int step) { return m_playback->shownEntry(step); }});
    connect(f.plot, &PlotCanvas::mouseMoved, m_readout, &ChannelReadout::onPlotMouseMoved);
    connect(f.plot, &PlotCanvas::mouseReleased, m_readout, &ChannelReadout::onPlotMouseReleased);
    // popup() returns at once, so the menu runs no event loop inside the readout's handler.
    connect(m_readout, &ChannelReadout::displayMenuRequested, f.displayMenu,
            [this](QPoint global) { m_form.displayMenu->popup(global); });

    connect(f.analyzerAction, &QAction::triggered, this, &MainWindow::showAnalyzer);
    connect(f.saveSettingsAction, &QAction::triggered, m_namedSettings, &NamedSettings::showSaveDialog);
    connect(f.restoreSettingsAction, &QAction::triggered, m_namedSettings, &NamedSettings::showRestoreDialog);
    connect(f.aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    // The button and the menu entry go through requestQuit(), which can ask during a scan; the
    // window frame's close button reaches closeEvent() directly, which refuses then.
    connect(f.exitButton, &QPushButton::clicked, this, &MainWindow::requestQuit);
    connect(f.quitAction, &QAction::triggered, this, &MainWindow::requestQuit);
}

// Start-up in a fixed order: the profile's path before anything is read from it, the settings
// before the views that show them, the alarm mask before a connection is armed. A second call does
// nothing.
void MainWindow::load()
{
    if (m_loaded)
        return;
    // Set before the work and not after it, so a window destroyed during start-up is still shut
    // down by the destructor.
    m_loaded = true;

    // A path from the environment wins over the default file in the install directory.
    m_profile.setPath(
        m_environment.profilePath.value_or(QDir(m_environment.installDir).filePath(ProfileFileName)));
    setWindowTitle(Caption + QStringLiteral(SPECTRUMSCOPE_VERSION));
    // A message box runs its own event loop, in which a termination signal
    // may shut the window down; nothing of the start-up goes on after that.
    ensureDataDirectory();
    if (m_unloaded)
        return;

    m_form.plot->setBackgroundColor(QColor(240, 240, 240));
    QPalette fileNamePalette = m_form.foreverFileNameText->palette();
    fileNamePalette.setColor(QPalette::Base, QColor(230, 230, 230));
    m_form.foreverFileNameText->setPalette(fileNamePalette);

    // Problems found while listing the ports are printed and start-up goes on.
    for (const QString &problem : m_ports->detectSerialPorts())
        std::fprintf(stderr, "spectrumscope: %s\n", qPrintable(problem));
    m_settings->loadSettings(QString());
    // From here on unload() may store settings. It has to come before the message about the saved
    // port, during which the window may be shut down with the stored values already in place.
    m_settingsApplied = true;
    // A saved port that cannot be selected costs a message, not the start.
    if (!m_ports->selectSavedPort(0)) {
        m_messages->showDuringStartUp(this, invalidSavedPortMessage());
        if (m_unloaded)
            return;
    }
    // The layout, the scale, the axis and the colours come after the settings are loaded, so they
    // are built from the stored values.
    layoutMainWindow(m_form, *m_statusStrip, m_twips);
    m_levelScale->buildLevelScale();
    m_frequencyAxis->buildChannelGroups();
    m_colorScheme->applyDisplayColors();
    // Passes a quit or a crash left in the working file are listed among
    // the saved recordings from now on, not only after the next scan.
    m_engine->keepLeftoverAtStartUp();

    // Before a scan that "Run Forever" starts: a survey goes on as it was.
    restoreAlarmMask();

    m_scanControls->startClock();
    // Late in start-up, when the window is built and the mask is back in force.
    if (m_options.runForever())
        m_engine->armConnectionWatchdog();

    // Open at the last shutdown: it opens with the main window.
    const AnalyzerSettings stored = loadAnalyzerSettings(m_profile);
    if (stored.open) {
        makeAnalyzer(stored);
        // If the main window is not visible yet, showEvent() opens the analyzer with it. If it is,
        // that event may have passed, so the analyzer is shown right here.
        m_analyzerOpensWithWindow = !isVisible();
        if (isVisible())
            m_analyzer->show();
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is cleared as it is read: a window hidden and shown again gets another show event,
    // and must not bring back an analyzer the user has closed.
    if (std::exchange(m_analyzerOpensWithWindow, false))
        m_analyzer->show();
}

void MainWindow::showAnalyzer()
{
    // Made once and kept: closing the analyzer does not destroy it, so showing it again needs no
    // stored settings.
    if (!m_analyzer)
        makeAnalyzer(loadAnalyzerSettings(m_profile));
    m_analyzer->show();
    // show() does nothing for a window already open behind others; these two calls bring it to the
    // front.
    m_analyzer->raise();
    m_analyzer->activateWindow();
}

// Connected here rather than with the rest, as it is made only once it is asked for.
void MainWindow::makeAnalyzer(const AnalyzerSettings &settings)
{
    m_analyzer = std::make_unique<AnalyzerWindow>(m_analyzerSource);
    // Qt ends the application with the last window that has this attribute, so an open analyzer
    // does not keep the program running.
    m_analyzer->setAttribute(Qt::WA_QuitOnClose, false);
    m_analyzer->openBeside(this);
    m_analyzer->applySettings(settings);
    connect(m_analyzer.get(), &AnalyzerWindow::passRequested, m_playback, [this](qint64 pass) {
        // Brought into range before the narrowing cast: a request for pass 0 shows pass 1, and
        // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
        m_playback->showPass(static_cast<int32_t>(std::clamp<qint64>(pass, 1, INT32_MAX)));
    });
    // Closed by the user, it is stored as not open and stays away at the next start. A shutdown
    // stores its state in unload() instead.
    connect(m_analyzer.get(), &AnalyzerWindow::closed, this, [this] { storeAnalyzerSettings(false); });
}

// Like the window's own settings, only once the stored ones were applied.
void MainWindow::storeAnalyzerSettings(bool open)
{
    // If no analyzer was made in this session, the stored settings stay as they are.
    if (!m_analyzer || !m_settingsApplied)
        return;
    AnalyzerSettings settings = m_analyzer->settings();
    settings.open = open;
    ::storeAnalyzerSettings(m_profile, settings);
}

QString MainWindow::alarmMaskPath() const
{
    // The mask lies beside the profile file, so profiles in different directories keep different
    // masks. The profile's path must be set first.
    return QFileInfo(m_profile.path()).absoluteDir().filePath(AlarmMaskFileName);
}

void MainWindow::restoreAlarmMask()
{
    const MaskFileResult kept = readLimitMaskFile(alarmMaskPath());
    // No file simply means no mask and is not reported. exists() follows links and is false for a
    // broken one, hence the extra test, so that a link leading nowhere is reported too.
    if (kept.mask)
        m_alarms->setMask(kept.mask);
    else if (QFileInfo::exists(alarmMaskPath()) || QFileInfo(alarmMaskPath()).isSymLink())
        std::fprintf(stderr, "spectrumscope: the alarms' mask was not restored: %s\n",
                     qPrintable(kept.error.text()));
}

void MainWindow::keepAlarmMask(const std::optional<LimitMask> &mask)
{
    const QString path = alarmMaskPath();
    // No mask means no file: one left behind would set the old mask again at the next start. A
    // file that was never there is not an error.
    if (!mask) {
        if (QFile::exists(path) && !QFile::remove(path))
            std::fprintf(stderr, "spectrumscope: %s could not be removed\n", qPrintable(path));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failed
    // write leaves the previous mask as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(
               limitMaskText(*mask, {QStringLiteral("The analyzer's mask, set again at the next start.")}))
               < 0
        || !file.commit())
        std::fprintf(stderr, "spectrumscope: the alarms' mask could not be kept in %s: %s\n",
                     qPrintable(path), qPrintable(file.errorString()));
}

void MainWindow::ensureDataDirectory()
{
    if (directoryExists(m_dataDirectory))
        return;
    // mkdir() makes one level only, so the parent must exist. A failure is shown and does not stop
    // the start.
    if (m_dataDirectory.isEmpty() || !QDir().mkdir(m_dataDirectory))
        m_messages->showDuringStartUp(this, {applicationTitle(), DataDirectoryError});
}

// Refuses while a scan runs or the link is busy, however the close was asked for. Otherwise
// everything is shut down before the event is accepted.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_engine->scan().active() || !m_engine->link().isIdle()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

// Every step is attempted whatever the one before ran into; none of them
// can fail in a way that stops the next.
void MainWindow::unload()
{
    if (m_unloaded)
        return;
    // Set before the first step, because shutting the engine down may change the scan and link
    // states, which call closeOnceQuiet(); the flag keeps that from closing the window again.
    // load() also reads it after its message boxes.
    m_unloaded = true;
    // Nothing of the link or the scans goes on while the window shuts down:
    // no attempt and no request, the recording closed with every completed
    // pass on disk, the port closed.
    m_engine->shutdown();

    // Only a window that holds the stored settings may store its own: one
    // shut down before it applied them would overwrite them with defaults.
    if (m_settingsApplied)
        m_settings->saveDefaultSettings();
    if (m_analyzer) {
        // Whether the analyzer is visible must be read before it is destroyed; this is what opens
        // it again at the next start.
        storeAnalyzerSettings(m_analyzer->isVisible());
        m_analyzer.reset();
    }
    m_quitDialog.reset();
    m_namedSettings->shutdown();
    m_colorScheme->closeColorPalette();
    if (m_aboutBox) {
        // The box is told to give up before it is deleted, ahead of its normal end through
        // finished.
        m_aboutBox->abandon();
        delete m_aboutBox;
    }
    m_scanControls->shutdown();
}

void MainWindow::terminate()
{
    // Asks nothing and waits for no pass, unlike requestQuit(): it shuts down and ends the event
    // loop.
    unload();
    QCoreApplication::exit(0);
}

void MainWindow::showAbout()
{
    // One box at a time.
    if (m_aboutBox)
        return;
    m_aboutBox = new SplashScreen(m_time);
    connect(m_aboutBox, &SplashScreen::finished, this, [this] {
        // Enabled again before it is raised and activated, since a disabled window takes no input.
        setEnabled(true);
        raise();
        activateWindow();
        // The box is still emitting finished at this point, so its deletion waits for the event
        // loop.
        m_aboutBox->deleteLater();
    });
    bool aboutMode = true;
    m_aboutBox->load(aboutMode);
    setEnabled(false);
}

void MainWindow::requestQuit()
{
    // With no scan there is nothing to ask. closeEvent() still has the last word and refuses while
    // the link is busy.
    if (!m_engine->scan().active()) {
        close();
        return;
    }
    setEnabled(false);
    // Withdraws an earlier "Yes" while the question is open again, so a scan that ends meanwhile
    // does not close the window under the dialog.
    m_quitConfirmed = false;
    m_quitDialog = std::make_unique<QuitDialog>(this);
    // Acted on once the dialog's own handler is done.
    connect(m_quitDialog.get(), &QuitDialog::answered, this, &MainWindow::onQuitAnswered,
            Qt::QueuedConnection);
    m_quitDialog->show();
    m_quitDialog->centreOver(m_form.plot);
}

void MainWindow::onQuitAnswered(bool quit)
{
    // Relies on the queued connection in requestQuit(): called directly, this would destroy the
    // dialog in the middle of its own signal.
    m_quitDialog.reset();
    raise();
    activateWindow();
    // "No" means stay, also when the scan ended while the question was up.
    m_quitConfirmed = quit;
    if (!quit)
        return;
    // The pass under way is completed first; the state signals then lead to closeOnceQuiet().
    m_engine->stopAfterPass();
    // Checked at once as well, because the scan may have ended while the question was up, and then
    // no further signal need come.
    closeOnceQuiet();
}

void MainWindow::closeOnceQuiet()
{
    // Runs on every change of scan or link state, so it must do nothing unless a quit was
    // confirmed. The last two tests mirror those of closeEvent(), which would otherwise refuse the
    // close.
    if (m_quitConfirmed && !m_unloaded && !m_engine->scan().active() && m_engine->link().isIdle())
        close();
}
