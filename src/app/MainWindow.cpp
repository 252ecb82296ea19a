#include "MainWindow.h"

#include "MainWindowLayout.h"
#include "ModelAnalyzerSource.h"
#include "OptionsBinder.h"
#include "QuitDialog.h"
#include "SplashScreen.h"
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
#include "radio/LoginCheck.h"
#include "radio/PortSelection.h"
#include "radio/RadioConnection.h"
#include "radio/ReadingCycle.h"
#include "radio/SerialComm.h"
#include "radio/SerialDevices.h"
#include "scans/Playback.h"
#include "scans/RecordingExporter.h"
#include "scans/RecordingGrowth.h"
#include "scans/ReplayBar.h"
#include "scans/ScanController.h"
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

bool directoryExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

MainWindow::MainWindow(const AppEnvironment &environment)
    : m_environment(environment),
      m_dataDirectory(environment.dataDir.value_or(QDir(environment.installDir).filePath(DataDirectoryName))),
      m_twips(m_environment.twips), m_messages(environment.messages), m_time(environment.timeScale),
      m_engine(new ScanEngine(
          m_profile, m_options, m_dataDirectory, m_time,
          [this](int port) { return serialDevicePath(m_profile, port); }, this)),
      m_form(this, m_twips)
{
    setObjectName(QStringLiteral("frmRevoRe"));
    if (!m_messages) {
        m_ownMessages = std::make_unique<DialogMessageService>();
        m_messages = m_ownMessages.get();
    }
    createSubsystems();
    connectSubsystems();
}

MainWindow::~MainWindow()
{
    if (m_loaded)
        unload();
}

void MainWindow::createSubsystems()
{
    const MainForm &f = m_form;
    m_comm = &m_engine->transport();

    m_settings = new SettingsCatalogue(m_profile, m_options, m_link, this);
    m_namedSettings = new NamedSettings(
        m_profile, *m_settings, *m_messages, m_twips, this,
        [this] { return m_settings->currentValues(m_settings->storedAutoSave()); }, this);
    m_ports = new PortSelection(*m_comm, m_profile, m_link, m_scan, m_options, f.ports, this);
    m_connection = &m_engine->connection();
    m_connectionView =
        new ConnectionView(*m_connection, *m_ports, *m_messages, this, f.connectionButtons, this);
    m_terminal = new DiagnosticTerminal(*m_comm, f.terminal, this);
    m_readingCycle = &m_engine->readingCycle();
    m_replayBar = new ReplayBar(f.replayBar, m_scan, this);
    m_scans = &m_engine->scans();
    m_scanControls = new ScanControls(*m_scans, m_scan, m_link, m_options, m_captions, m_recording,
                                      *m_settings, m_twips, m_time, *m_messages, this, f.scanButtons, this);
    m_renderer = new SpectrumRenderer(m_twips, m_options, m_scan, m_readings, m_plotGeometry, m_plotColors,
                                      *f.plot, this);
    m_playback = new Playback(m_recording, *m_replayBar, m_scan, m_options, m_readings, m_plotGeometry,
                              m_captions, f.goToEndButton, this);
    m_recordingGrowth = new RecordingGrowth(m_recording, m_time, this);

    m_levelScale = new LevelScale(m_twips, m_options, m_plotGeometry, *f.plot, this, this);
    m_statusStrip = new StatusStrip(m_twips, f.plot, m_captions, f.statusStrip, this);
    m_bannerView = new StatusBannerView(m_banner, f.bannerBox, f.plot, m_time, this);
    m_frequencyAxis =
        new FrequencyAxis(m_twips, m_options, m_plotGeometry, m_readings, *f.plot, f.groupBoxes, this, this);
    m_readout = new ChannelReadout(m_twips, f.readout, this);
    m_legend = new Legend(m_options, f.legend, this);
    m_colorScheme = new ColorScheme(m_profile, m_twips, m_options, m_plotColors, this);
    m_analyzerSource =
        new ModelAnalyzerSource(m_options, m_readings, *m_playback, m_recording, m_plotColors, this);

    m_exporter = new RecordingExporter(m_banner, *m_messages, this, this);
    m_binder = new OptionsBinder(
        f, m_options, *m_settings, m_scan, m_link, [this] { return m_comm->portOpen(); },
        [this] { return m_exporter->running(); }, m_recording.hasDataDirectory(), m_readings, this);
}

// Every event that crosses from one subsystem to another is connected here,
// so data flows one way: radio, then scans, then display.
void MainWindow::connectSubsystems()
{
    const MainForm &f = m_form;

    connect(m_connection, &RadioConnection::attemptStarted, m_scanControls,
            &ScanControls::onConnectionStarted);
    connect(m_connection, &RadioConnection::attemptStarted, m_terminal, &DiagnosticTerminal::enableSetup);
    connect(m_connection, &RadioConnection::probeAwaitingAnswer, m_terminal,
            &DiagnosticTerminal::showConnecting);
    connect(m_connection, &RadioConnection::probeUnanswered, m_terminal, &DiagnosticTerminal::appendDots);
    connect(m_connection, &RadioConnection::loggedIn, m_settings, &SettingsCatalogue::saveDefaultSettings);
    connect(f.settingsMenu, &QMenu::aboutToShow, m_ports, &PortSelection::onSettingsMenuAboutToShow);

    // The engine connects its own parts; the plot shows what it kept.
    connect(m_readingCycle, &ReadingCycle::firstRequest, f.plot, &PlotCanvas::keepAsBackground);
    connect(m_readingCycle, &ReadingCycle::replyHandled, m_renderer, &SpectrumRenderer::drawPendingColumn);
    // No Part of the window has words for it; the count's tooltip says it too.
    connect(&m_engine->loginCheck(), &LoginCheck::firstReadingUnanswered, this, [](bool newOutage) {
        if (newOutage)
            std::fprintf(stderr, "spectrumscope: %s\n", qPrintable(LoginCheck::FirstReadingUnanswered));
    });

    connect(m_scans, &ScanController::readingTaken, m_renderer, &SpectrumRenderer::liveReadingTaken);
    connect(m_scans, &ScanController::stepNotMeasured, m_renderer, &SpectrumRenderer::plotSkippedStep);
    connect(m_scans, &ScanController::scanStarted, m_renderer, &SpectrumRenderer::clearDisplay);
    connect(m_scanControls, &ScanControls::attenuationReminder, f.attenuationText, &QWidget::setEnabled);
    connect(m_scanControls, &ScanControls::connectionAllowed, m_connection, &RadioConnection::allowStart);
    // "Scan" goes on on the open link, the radio still in its setup mode.
    connect(m_scanControls, &ScanControls::scanRequested, this, [this] {
        if (m_connection->resumeOnOpenLink())
            m_scans->startScan();
    });

    // Looking back at a pass of the open recording.
    connect(m_scans, &ScanController::scanStarted, m_playback, &Playback::onScanStarted);
    connect(m_scans, &ScanController::scanEnded, m_playback, &Playback::leaveReplay);
    connect(m_scans, &ScanController::passCompleted, m_playback, &Playback::onPassCompleted);
    connect(m_playback, &Playback::recordedAttenuationShown, m_binder,
            &OptionsBinder::showRecordedAttenuation);
    connect(m_scans, &ScanController::recordingOpened, m_playback,
            [this] { m_playback->showOpenedRecording(false); });
    // A survey another program records here grows on the replay bar.
    connect(m_scans, &ScanController::recordingOpened, m_recordingGrowth,
            &RecordingGrowth::onRecordingOpened);
    connect(m_recordingGrowth, &RecordingGrowth::grew, m_playback, &Playback::onRecordingGrew);
    connect(m_recordingGrowth, &RecordingGrowth::renamed, this, [this](const QString &name) {
        m_banner.setText(name);
        m_banner.show();
    });
    connect(f.openSavedScanAction, &QAction::triggered, m_scanControls, &ScanControls::openSavedScan);
    connect(f.exportRecordingAction, &QAction::triggered, m_exporter,
            [this] { m_exporter->exportRecording(m_recording.openPath(), m_dataDirectory); });
    connect(m_scans, &ScanController::recordingSaved, m_playback,
            [this] { m_playback->showOpenedRecording(true); });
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

    connect(m_colorScheme, &ColorScheme::colorsApplied, this, [this](const PlotColors &colors) {
        m_form.plot->setBackgroundColor(colors.BackgroundColor);
        m_legend->paintSwatches(colors);
        m_playback->redrawShownPass();
    });
    connect(m_frequencyAxis, &FrequencyAxis::axisRebuilt, m_playback, &Playback::redrawShownPass);
    connect(m_colorScheme, &ColorScheme::paletteOpened, this, [this] { setEnabled(false); });
    connect(m_colorScheme, &ColorScheme::paletteClosed, this, [this] { setEnabled(true); });
    connect(f.displayColorsAction, &QAction::triggered, this,
            [this] { m_colorScheme->showColorPalette(frameGeometry(), TwipsLayout::rect(m_form.plot).top); });

    // The readout follows the pointer over the plot and shows what the plot
    // shows: a replayed pass during a scan from its record.
    m_readout->setSource(
        {&m_plotGeometry,
         [this] {
             return ReadoutGate{m_scan.active(), m_scan.passCount(), m_recording.recordCount()};
         },
         [this](int step) { return m_playback->shownEntry(step); }});
    connect(f.plot, &PlotCanvas::mouseMoved, m_readout, &ChannelReadout::onPlotMouseMoved);
    connect(f.plot, &PlotCanvas::mouseReleased, m_readout, &ChannelReadout::onPlotMouseReleased);
    connect(m_readout, &ChannelReadout::displayMenuRequested, f.displayMenu,
            [this](QPoint global) { m_form.displayMenu->popup(global); });

    // The analyzer is a second view of the same readings, the same recording and the same pass on
    // show; a pass it asks for is shown in both windows, as the replay bar shows it.
    ModelAnalyzerSource *analyzer = m_analyzerSource;
    connect(m_scans, &ScanController::scanStarted, analyzer, &ModelAnalyzerSource::onScanStarted);
    connect(m_scans, &ScanController::readingTaken, analyzer, &ModelAnalyzerSource::onStepTaken);
    connect(m_scans, &ScanController::stepNotMeasured, analyzer, &ModelAnalyzerSource::onStepTaken);
    connect(m_scans, &ScanController::passCompleted, analyzer, &ModelAnalyzerSource::onPassCompleted);
    connect(m_scans, &ScanController::recordingOpened, analyzer, &ModelAnalyzerSource::onRecordingChanged);
    connect(m_scans, &ScanController::recordingSaved, analyzer, &ModelAnalyzerSource::onRecordingChanged);
    connect(m_playback, &Playback::shownPassChanged, analyzer, &ModelAnalyzerSource::onShownPassChanged);
    connect(m_colorScheme, &ColorScheme::colorsApplied, analyzer, &ModelAnalyzerSource::onDisplayChanged);
    for (auto change : {&Options::upperLevelLimitChanged, &Options::lowerLevelLimitChanged,
                        &Options::lowerFrequencyChoiceChanged, &Options::upperFrequencyChoiceChanged})
        connect(&m_options, change, analyzer, &ModelAnalyzerSource::onDisplayChanged);
    for (auto change : {&Options::groupSelectedChanged, &Options::lowBandSelectedChanged})
        connect(&m_options, change, analyzer, &ModelAnalyzerSource::onDisplayChanged);
    connect(f.analyzerAction, &QAction::triggered, this, &MainWindow::showAnalyzer);

    connect(f.saveSettingsAction, &QAction::triggered, m_namedSettings, &NamedSettings::showSaveDialog);
    connect(f.restoreSettingsAction, &QAction::triggered, m_namedSettings, &NamedSettings::showRestoreDialog);
    connect(f.aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(f.exitButton, &QPushButton::clicked, this, &MainWindow::requestQuit);
    connect(f.quitAction, &QAction::triggered, this, &MainWindow::requestQuit);
    // After "Yes", the window closes once the scan has ended and the link is idle.
    connect(&m_scan, &ScanStatus::activeChanged, this, &MainWindow::closeOnceQuiet);
    connect(&m_link, &LinkStatus::stateChanged, this, &MainWindow::closeOnceQuiet);
}

void MainWindow::load()
{
    if (m_loaded)
        return;
    m_loaded = true;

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

    for (const QString &problem : m_ports->detectSerialPorts())
        std::fprintf(stderr, "spectrumscope: %s\n", qPrintable(problem));
    m_settings->loadSettings(QString());
    m_settingsApplied = true;
    if (!m_ports->selectSavedPort(0)) {
        m_messages->showDuringStartUp(this, invalidSavedPortMessage());
        if (m_unloaded)
            return;
    }
    layoutMainWindow(m_form, *m_statusStrip, m_twips);
    m_levelScale->buildLevelScale();
    m_frequencyAxis->buildChannelGroups();
    m_colorScheme->applyDisplayColors();
    // Passes a quit or a crash left in the working file are listed among
    // the saved recordings from now on, not only after the next scan.
    m_recording.keepLeftoverAtStartUp();

    m_scanControls->startClock();
    if (m_options.runForever())
        m_connection->armWatchdog();

    // Open at the last shutdown: it opens with the main window.
    const AnalyzerSettings stored = storedAnalyzerSettings();
    if (stored.open) {
        makeAnalyzer(stored);
        m_analyzerOpensWithWindow = !isVisible();
        if (isVisible())
            m_analyzer->show();
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_analyzerOpensWithWindow, false))
        m_analyzer->show();
}

void MainWindow::showAnalyzer()
{
    if (!m_analyzer)
        makeAnalyzer(storedAnalyzerSettings());
    m_analyzer->show();
    m_analyzer->raise();
    m_analyzer->activateWindow();
}

AnalyzerSettings MainWindow::storedAnalyzerSettings() const
{
    return readAnalyzerSettings(
        [this](const QString &key) { return m_profile.readProfileValue(AnalyzerSection, key); });
}

// Connected here rather than with the rest, as it is made only once it is asked for.
void MainWindow::makeAnalyzer(const AnalyzerSettings &settings)
{
    m_analyzer = std::make_unique<AnalyzerWindow>(m_analyzerSource);
    m_analyzer->setAttribute(Qt::WA_QuitOnClose, false);
    m_analyzer->openBeside(this);
    m_analyzer->applySettings(settings);
    connect(m_analyzer.get(), &AnalyzerWindow::passRequested, m_playback, [this](qint64 pass) {
        m_playback->showPass(static_cast<int32_t>(std::clamp<qint64>(pass, 1, INT32_MAX)));
    });
    connect(m_analyzer.get(), &AnalyzerWindow::closed, this, [this] { storeAnalyzerSettings(false); });
}

// Like the window's own settings, only once the stored ones were applied.
void MainWindow::storeAnalyzerSettings(bool open)
{
    if (!m_analyzer || !m_settingsApplied)
        return;
    AnalyzerSettings settings = m_analyzer->settings();
    settings.open = open;
    m_profile.writeProfileValues(AnalyzerSection, analyzerProfileValues(settings));
}

void MainWindow::ensureDataDirectory()
{
    if (directoryExists(m_dataDirectory))
        return;
    if (m_dataDirectory.isEmpty() || !QDir().mkdir(m_dataDirectory))
        m_messages->showDuringStartUp(this, {applicationTitle(), DataDirectoryError});
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_scan.active() || !m_link.isIdle()) {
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
    m_unloaded = true;
    m_connection->shutdown();

    // Only a window that holds the stored settings may store its own: one
    // shut down before it applied them would overwrite them with defaults.
    if (m_settingsApplied)
        m_settings->saveDefaultSettings();
    if (m_analyzer) {
        storeAnalyzerSettings(m_analyzer->isVisible());
        m_analyzer.reset();
    }
    m_quitDialog.reset();
    m_namedSettings->shutdown();
    m_colorScheme->closeColorPalette();
    if (m_aboutBox) {
        m_aboutBox->abandon();
        delete m_aboutBox;
    }
    m_scanControls->shutdown();
    // Every timer stops, so nothing reopens the port once it is closed below;
    // the recording closes with every completed pass on disk.
    m_engine->shutdown();
}

void MainWindow::terminate()
{
    unload();
    QCoreApplication::exit(0);
}

void MainWindow::showAbout()
{
    if (m_aboutBox)
        return;
    m_aboutBox = new SplashScreen(m_time);
    connect(m_aboutBox, &SplashScreen::finished, this, [this] {
        setEnabled(true);
        raise();
        activateWindow();
        m_aboutBox->deleteLater();
    });
    bool aboutMode = true;
    m_aboutBox->load(aboutMode);
    setEnabled(false);
}

void MainWindow::requestQuit()
{
    if (!m_scan.active()) {
        close();
        return;
    }
    setEnabled(false);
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
    m_quitDialog.reset();
    raise();
    activateWindow();
    // "No" means stay, also when the scan ended while the question was up.
    m_quitConfirmed = quit;
    if (!quit)
        return;
    if (m_scan.active())
        m_scans->stopAfterPass();
    closeOnceQuiet();
}

void MainWindow::closeOnceQuiet()
{
    if (m_quitConfirmed && !m_unloaded && !m_scan.active() && m_link.isIdle())
        close();
}
