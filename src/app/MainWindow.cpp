#include "MainWindow.h"

#include "MainWindowLayout.h"
#include "QuitDialog.h"
#include "display/FrequencyAxis.h"
#include "display/LevelScale.h"
#include "display/PlotSurface.h"
#include "display/StatusStrip.h"
#include "platform/AutoSizeLabel.h"
#include "platform/MessageService.h"
#include "radio/DiagnosticTerminal.h"
#include "radio/PortSelection.h"
#include "radio/RadioConnection.h"
#include "radio/SerialComm.h"
#include "radio/SerialDevices.h"
#include "scans/ScanController.h"
#include "settings/ColorScheme.h"
#include "settings/SettingsCatalogue.h"

#include <spanbar/ScrollLong.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <iterator>

namespace {

const QString Caption = QStringLiteral("ARDENO Corporation Carrylink SS Spectrum Analyzer v");

const QString DataDirectoryError = QStringLiteral("Error creating data sub-directory.\r\n"
                                                  "\r\n"
                                                  "Be sure you have permission\r\n"
                                                  "to write to the install directory.");

// Shutdown goes on step by step whatever one step runs into.
template <typename Step> void attempt(Step &&step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

}  // namespace

bool DirectoryExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

MainWindow::MainWindow(const AppEnvironment &environment)
    : m_environment(environment), m_twips(m_environment.twips), m_messages(environment.messages),
      m_time(environment.timeScale), m_form(this, m_twips)
{
    setObjectName(QStringLiteral("frmRevoRe"));
    if (!m_messages) {
        m_ownMessages = std::make_unique<DialogMessageService>();
        m_messages = m_ownMessages.get();
    }
    m_comm = new SerialComm([this](int port) { return SerialDevicePath(m_profile, port); }, this);
    m_comm->setObjectName(QStringLiteral("msComm"));
    createTimers();
    connectHandlers();
}

MainWindow::~MainWindow()
{
    if (m_loaded)
        Unload();
}

void MainWindow::createTimers()
{
    m_tmrConnect = m_time.createTimer(this, QStringLiteral("tmrConnect"), 10000);
    m_tmrRSSI = m_time.createTimer(this, QStringLiteral("tmrRSSI"), 2000);
    m_timeTimer = m_time.createTimer(this, QStringLiteral("timeTimer"), 500);
    m_tmrScanQuit = m_time.createTimer(this, QStringLiteral("tmrScanQuit"), 250);
    m_tmrSettingsRestore = m_time.createTimer(this, QStringLiteral("tmrSettingsRestore"), 250);
    m_tmrFileSave = m_time.createTimer(this, QStringLiteral("tmrFileSave"), 250);
    m_tmrFlash = m_time.createTimer(this, QStringLiteral("tmrFlash"), 750);
    m_tmrRestoreFileCheck = m_time.createTimer(this, QStringLiteral("tmrRestoreFileCheck"), 200);
}

void MainWindow::connectHandlers()
{
    const MainForm &f = m_form;
    const SettingsControls settingsControls{
        f.udULimit,        f.udLLimit,           f.udFULimit,
        f.udFLLimit,       f.txtFULimit,         f.txtFLLimit,
        f.chkLine,         f.chkChannel,         f.chkSpectrum,
        f.chkShowPeaks,    f.chkShowAverages,    f.chkRunForever,
        f.picLegend,       f.mnuShowLegend,      f.mnuAutoSave,
        f.mnuAutoStart,    f.mnuOpenSavedScan,   f.mnuDisplayColor,
        f.mnuSaveSettings, f.mnuRestoreSettings, f.mnuSerialPort->menuAction(),
        f.scrlSpeed,
    };
    m_settings = new SettingsCatalogue(
        m_profile, m_state, settingsControls, [this] { return m_comm->PortOpen(); }, this);
    m_scans = new ScanController(m_state,
                                 {f.cmdConnect, f.cmdScan, f.cmdPauseTest, f.cmdStopTest, f.Command5,
                                  f.scrlSpeed, f.txtRestoredScan, m_tmrFlash},
                                 this);
    m_levelScale = new LevelScale(
        m_twips, m_state, m_plotGeometry,
        {this, f.frDisplay, f.udULimit, f.txtULimit, f.udLLimit, f.txtLLimit, f.udAtten, f.txtAtten}, this);
    m_statusStrip =
        new StatusStrip(m_twips,
                        {this, f.frDisplay, f.frTextDisplay, f.lblCurrentTime, f.lblStatus, f.lblCount,
                         f.lblElapsed, f.lblDisplayTime, f.scrollBarBorder, f.scrollTime},
                        this);
    m_frequencyAxis = new FrequencyAxis(m_twips, m_state, m_plotGeometry, m_spectrum, *m_statusStrip,
                                        {this, f.frDisplay, f.txtStatBox, f.frScan, f.chkChGroup0, f.chkLB1,
                                         f.chkLB2, f.udFLLimit, f.txtFLLimit, f.udFULimit, f.txtFULimit,
                                         f.chkSpectrum, f.chkChannel, f.udChanNum, f.txtUDChanNum},
                                        this);
    m_colorScheme = new ColorScheme(m_profile, m_twips, m_plotColors,
                                    {this, f.chkLine, f.frDisplay, f.clrPickerLast, f.clrPickerPeak,
                                     f.clrPickerAverage, f.clrPickerBackBox, f.mnuDisplayColor},
                                    this);

    PortControls portControls{this, {}, f.mnuSerialPort->menuAction(), f.lblCurrentComPort, f.scrlSpeed};
    std::copy(std::begin(f.mnuCom), std::end(f.mnuCom), portControls.mnuCom);
    m_ports = new PortSelection(*m_comm, m_profile, m_state, *m_messages, portControls, this);
    m_link = new RadioConnection(*m_comm, *m_ports, m_profile, m_state, m_time, *m_messages,
                                 {this, f.cmdConnect, f.cmdSetup, f.cmdStopTest, f.cmdPauseTest,
                                  f.chkRunForever, f.scrlSpeed, f.txtRestoredScan, f.txtTerm,
                                  f.mnuSerialPort->menuAction(), m_tmrConnect, m_tmrFlash},
                                 this);
    m_terminal = new DiagnosticTerminal(*m_comm, {f.txtTerm, f.txtTerm2, f.cmdSetup, f.Command8}, this);

    connect(f.cmdConnect, &QPushButton::clicked, m_link, &RadioConnection::cmdConnect_Click);
    connect(f.cmdConnect1, &QPushButton::clicked, m_link, &RadioConnection::cmdConnect1_Click);
    connect(f.mnuSettings, &QMenu::aboutToShow, m_ports, &PortSelection::mnuSettings_Click);
    // The banner blinks while a notice is up.
    connect(m_tmrFlash, &QTimer::timeout, this,
            [this] { m_form.txtRestoredScan->setHidden(!m_form.txtRestoredScan->isHidden()); });
    connect(f.mnuDisplay, &QMenu::aboutToShow, m_settings, &SettingsCatalogue::mnuDisplay_Click);
    connect(f.frDisplay, &PlotSurface::mouseReleased, this,
            [this](Qt::MouseButton button, QPoint, QPoint globalPosition) {
                if (button == Qt::RightButton)
                    showDisplayMenu(globalPosition);
            });
    connect(f.cmdClose, &QPushButton::clicked, this, &MainWindow::cmdClose_Click);
    connect(f.mnuQuit, &QAction::triggered, this, &MainWindow::cmdClose_Click);
    connect(m_tmrScanQuit, &QTimer::timeout, this, &MainWindow::tmrScanQuit_Timer);
}

void MainWindow::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;

    m_state.ProfilePath =
        m_environment.profilePath.value_or(QDir(m_environment.installDir).filePath(ProfileFileName));
    m_profile.setPath(m_state.ProfilePath);
    setWindowTitle(Caption + QStringLiteral(SPECTRUMSCOPE_VERSION));
    ensureDataDirectory();

    m_form.frDisplay->setBackgroundColor(QColor(240, 240, 240));
    QPalette fileNamePalette = m_form.txtForeverFileName->palette();
    fileNamePalette.setColor(QPalette::Base, QColor(230, 230, 230));
    m_form.txtForeverFileName->setPalette(fileNamePalette);

    m_state.FreqLowTenths = 9022;
    m_state.FreqHighTenths = 9276;

    m_ports->DetectSerialPorts();
    m_settings->LoadSettings(QString());
    m_ports->SelectSavedPort(0);
    LayoutMainWindow(m_form, *m_statusStrip, m_twips);
    m_levelScale->BuildLevelScale();
    m_statusStrip->LayoutStatusStrip();
    m_frequencyAxis->BuildChannelGroups();
    m_colorScheme->ApplyDisplayColors();

    m_timeTimer->start();
    if (m_form.chkRunForever->isChecked())
        m_tmrConnect->start();
}

void MainWindow::ensureDataDirectory()
{
    const QString data =
        m_environment.dataDir.value_or(QDir(m_environment.installDir).filePath(DataDirectoryName));
    if (DirectoryExists(data))
        return;
    if (!QDir().mkdir(data))
        m_messages->show(this, ApplicationTitle(), DataDirectoryError, MessageButtons::Ok);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_state.ScanActive || m_state.LinkState != AppState::LinkIdle) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void MainWindow::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_link->shutdown();

    attempt([&] { m_settings->SaveDefaultSettings(); });
    attempt([&] { m_quitDialog.reset(); });
    attempt([&] { m_colorScheme->CloseColorPalette(); });
    attempt([&] { m_scans->Command5_Click(); });
    attempt([&] { m_plotColors.ReleaseBrushes(); });
    // Every timer stops, not only the display ones, so nothing reopens the
    // port once it is closed below.
    attempt([&] {
        for (QTimer *timer : {m_timeTimer, m_tmrFlash, m_tmrFileSave, m_tmrRestoreFileCheck, m_tmrScanQuit,
                              m_tmrConnect, m_tmrRSSI, m_tmrSettingsRestore})
            timer->stop();
    });
    attempt([&] {
        if (m_comm->PortOpen())
            m_comm->setPortOpen(false);
    });
    m_time.abandonWaits();
}

void MainWindow::terminate()
{
    Unload();
    QCoreApplication::exit(0);
}

void MainWindow::cmdClose_Click()
{
    if (!m_state.ScanActive) {
        close();
        return;
    }
    setEnabled(false);
    m_quitDialog = std::make_unique<QuitDialog>(this);
    connect(m_quitDialog.get(), &QuitDialog::answered, this,
            [this](bool quit) { m_state.QuitConfirmed = quit; });
    m_quitDialog->show();
    m_quitDialog->centreOver(m_form.frDisplay);
    m_tmrScanQuit->start();
}

void MainWindow::tmrScanQuit_Timer()
{
    if (m_quitDialog && m_quitDialog->isVisible())
        return;
    if (!m_state.ScanActive) {
        close();
        return;
    }
    // Brought to the front once, when the dialog goes, not on every tick
    // while the pass runs to its end.
    if (m_quitDialog) {
        m_quitDialog.reset();
        raise();
        activateWindow();
    }
    if (m_state.QuitConfirmed)
        m_scans->cmdStopTest_Click();
    else
        m_tmrScanQuit->stop();
}

void MainWindow::showDisplayMenu(const QPoint &globalPosition)
{
    m_form.mnuDisplay->popup(globalPosition);
}
