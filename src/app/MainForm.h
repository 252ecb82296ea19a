#pragma once

#include <QString>

class AutoSizeLabel;
class LineShape;
class PlotSurface;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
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
// control's name.
struct MainForm {
    MainForm(QWidget *window, const TwipsLayout &twips);

    QWidget *window;

    QCheckBox *chkChGroup0;
    QCheckBox *chkLB1;
    QCheckBox *chkLB2;

    PlotSurface *frDisplay;
    QPlainTextEdit *txtStatBox;
    QFrame *picLegend;
    QLabel *lblLegend;
    QFrame *clrPickerLast;
    QFrame *clrPickerPeak;
    QFrame *clrPickerAverage;
    QFrame *clrPickerBackBox;
    QFrame *frScan;
    QLineEdit *txtRestoredScan;

    QFrame *frTextDisplay;
    AutoSizeLabel *lblCurrentTime;
    AutoSizeLabel *lblStatus;
    AutoSizeLabel *lblCount;
    AutoSizeLabel *lblElapsed;
    AutoSizeLabel *lblDisplayTime;
    LineShape *lineVertLevel;
    QFrame *scrollBarBorder;
    // The long scroll bar of the SpanBar library; null should the library
    // refuse to make one, and the window then does without.
    SpanBar::ScrollLong *scrollTime;

    QLineEdit *txtLLimit;
    UpDown *udLLimit;
    QLineEdit *txtULimit;
    UpDown *udULimit;
    QLineEdit *txtAtten;
    UpDown *udAtten;
    QLabel *lblAtten;

    QLineEdit *txtFLLimit;
    UpDown *udFLLimit;
    QLineEdit *txtFULimit;
    UpDown *udFULimit;

    QPushButton *cmdClearAverages;
    QPushButton *cmdClearPeaks;
    QPushButton *cmdGotoEnd;
    QPushButton *cmdStopTest;
    QPushButton *cmdPauseTest;
    QPushButton *cmdScan;
    QPushButton *cmdConnect;
    QPushButton *cmdSetup;
    QLabel *lblCurrentComPort;

    QLineEdit *txtOWname;
    QLabel *lblOWName;
    QLineEdit *txtSerialNumber;
    QLabel *lblSerialNumber;
    QLineEdit *txtOWmsg;
    QLabel *lblOWmsg;
    QPushButton *Command5;

    QCheckBox *chkShowPeaks;
    QCheckBox *chkShowAverages;
    QCheckBox *chkLine;
    QCheckBox *chkSpectrum;
    QCheckBox *chkChannel;
    QLineEdit *txtUDChanNum;
    UpDown *udChanNum;
    QCheckBox *chkRunForever;
    QLineEdit *txtForeverFileName;
    QLabel *lblSpeed;
    QScrollBar *scrlSpeed;
    QPushButton *cmdClose;

    QLineEdit *txtTerm;
    QLineEdit *txtTerm2;
    QPushButton *Command8;
    QPushButton *cmdConnect1;

    QMenu *mnuDisplay;
    QAction *mnuOpenSavedScan;
    QMenu *mnuDisplay2;
    QAction *mnuDisplayClear;
    QMenu *mnuSettings;
    QAction *mnuSaveSettings;
    QAction *mnuRestoreSettings;
    QAction *mnuAutoStart;
    QAction *mnuAutoSave;
    QAction *mnuShowLegend;
    QMenu *mnuSerialPort;
    QAction *mnuCom[10];
    QAction *mnuDisplayColor;
    QAction *mnuAbout;
    QAction *mnuQuit;
};
