#pragma once

#include "display/ChannelReadout.h"
#include "display/FrequencyAxis.h"
#include "display/Legend.h"
#include "display/StatusStrip.h"
#include "radio/ConnectionView.h"
#include "radio/DiagnosticTerminal.h"
#include "radio/PortSelection.h"
#include "scans/ScanControls.h"

class AutoSizeLabel;
class PlotCanvas;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;
class TwipsLayout;
class UpDown;
namespace SpanBar {
class ScrollLong;
}

// The controls of the main window as it is designed, before any subsystem
// adds the controls it builds at run time. Each widget's objectName is the
// control's name; the controls a subsystem owns are handed to it as one
// group, the others the binder keeps in step with the options.
struct MainForm {
    MainForm(QWidget *window, const TwipsLayout &twips);

    QWidget *window;

    GroupBoxes groupBoxes;
    PlotCanvas *plot;
    ReadoutControls readout;
    LegendControls legend;
    QLineEdit *bannerBox;
    StatusStripControls statusStrip;
    // The long scroll bar of the SpanBar library; null should the library
    // refuse to make one, and the window then does without.
    SpanBar::ScrollLong *replayBar;

    QLineEdit *lowerLevelText;
    UpDown *lowerLevelSpin;
    QLineEdit *upperLevelText;
    UpDown *upperLevelSpin;
    QLineEdit *attenuationText;
    UpDown *attenuationSpin;
    QLabel *attenuationLabel;

    QLineEdit *lowerFrequencyText;
    UpDown *lowerFrequencySpin;
    QLineEdit *upperFrequencyText;
    UpDown *upperFrequencySpin;

    QPushButton *resetAveragesButton;
    QPushButton *resetPeaksButton;
    QPushButton *goToEndButton;
    ScanButtons scanButtons;
    ConnectionButtons connectionButtons;
    PortControls ports;

    QLineEdit *radioModelText;
    QLabel *radioModelLabel;
    QLineEdit *serialNumberText;
    QLabel *serialNumberLabel;
    QLineEdit *radioMessageText;
    QLabel *radioMessageLabel;

    QCheckBox *showPeaksBox;
    QCheckBox *showAveragesBox;
    QCheckBox *lineViewBox;
    QCheckBox *spectrumModeBox;
    QCheckBox *channelModeBox;
    QLineEdit *channelNumberText;
    UpDown *channelNumberSpin;
    QCheckBox *runForeverBox;
    QLineEdit *foreverFileNameText;
    QLabel *speedLabel;
    QScrollBar *speedBar;
    QPushButton *exitButton;

    TerminalControls terminal;

    QMenu *displayMenu;
    QAction *openSavedScanAction;
    QAction *exportRecordingAction;
    QAction *analyzerAction;
    QMenu *hiddenDisplayMenu;
    QAction *clearDisplayAction;
    QMenu *settingsMenu;
    QAction *saveSettingsAction;
    QAction *restoreSettingsAction;
    QAction *autoStartAction;
    QAction *autoSaveAction;
    QAction *showLegendAction;
    QAction *displayColorsAction;
    QAction *aboutAction;
    QAction *quitAction;
};
