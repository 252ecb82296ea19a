#include "MainForm.h"

#include "display/PlotSurface.h"
#include "platform/AutoSizeLabel.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"
#include "platform/UpDown.h"

#include <spanbar/Factory.h>
#include <spanbar/ScrollLong.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Design sizes of the controls, in twips.
constexpr int ButtonHeight = 375;
constexpr int TextHeight = 285;
constexpr int CheckHeight = 255;
constexpr int UpDownWidth = 240;
constexpr int DesignPointSize = 8;

class FormBuilder {
public:
    FormBuilder(QWidget *window, const TwipsLayout &twips) : m_window(window), m_twips(twips) {}

    template <typename W> W *sized(W *widget, const QString &name, int width, int height) const
    {
        widget->setObjectName(name);
        m_twips.resize(widget, width, height);
        return widget;
    }

    QPushButton *button(const QString &name, const QString &caption, int width,
                        QWidget *parent = nullptr) const
    {
        return sized(new QPushButton(caption, parent ? parent : m_window), name, width, ButtonHeight);
    }

    QCheckBox *check(const QString &name, const QString &caption, int width, bool checked) const
    {
        auto *box = sized(new QCheckBox(caption, m_window), name, width, CheckHeight);
        box->setChecked(checked);
        return box;
    }

    QLineEdit *text(const QString &name, const QString &content, int width, QWidget *parent = nullptr) const
    {
        return sized(new QLineEdit(content, parent ? parent : m_window), name, width, TextHeight);
    }

    QLabel *label(const QString &name, const QString &caption, int width, QWidget *parent = nullptr) const
    {
        return sized(new QLabel(caption, parent ? parent : m_window), name, width, CheckHeight);
    }

    UpDown *upDown(const QString &name, int value, int step, int minimum, int maximum) const
    {
        return sized(new UpDown(name, value, step, minimum, maximum, m_window), name, UpDownWidth,
                     TextHeight - 30);
    }

    QFrame *frame(const QString &name, QWidget *parent, int width, int height) const
    {
        return sized(new QFrame(parent), name, width, height);
    }

    AutoSizeLabel *statusLabel(const QString &name, const QString &caption, QWidget *strip) const
    {
        auto *label = new AutoSizeLabel(m_twips, name, caption, strip);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
        return label;
    }

private:
    QWidget *m_window;
    const TwipsLayout &m_twips;
};

QAction *menuEntry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QMenu *subMenu(QMenu *menu, const QString &name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    return sub;
}

void separator(QMenu *menu, const QString &name)
{
    menu->addSeparator()->setObjectName(name);
}

void hide(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets)
        widget->hide();
}

}  // namespace

MainForm::MainForm(QWidget *win, const TwipsLayout &twips) : window(win)
{
    // The window was designed for an 8-point face; its sizes fit that.
    QFont designFont = window->font();
    designFont.setPointSize(DesignPointSize);
    window->setFont(designFont);
    const FormBuilder make(window, twips);

    chkChGroup0 = make.check(QStringLiteral("chkChGroup_0"), QStringLiteral("Grp 1"), 855, true);
    chkChGroup0->setToolTip(QStringLiteral("902.2 mHz - 905.2 mHz"));
    chkLB1 = make.check(QStringLiteral("chkLB1"), QStringLiteral("Lo 1"), 855, true);
    chkLB1->setToolTip(QStringLiteral("895.8 mHz - 898.8 mHz"));
    chkLB2 = make.check(QStringLiteral("chkLB2"), QStringLiteral("Lo 2"), 855, true);
    chkLB2->setToolTip(QStringLiteral("899.0 mHz - 902.0 mHz"));
    hide({chkLB1, chkLB2});

    frDisplay = new PlotSurface(twips, window);
    twips.resize(frDisplay, 10000, 4800);

    txtStatBox = make.sized(new QPlainTextEdit(frDisplay), QStringLiteral("txtStatBox"), 1395, 855);
    txtStatBox->setReadOnly(true);
    txtStatBox->setPlainText(QStringLiteral("Freq:\r\nLast:\r\nPeak:\r\nAve:\r\n"));
    txtStatBox->setToolTip(QStringLiteral("Click to hide Channel Readout"));
    txtStatBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    picLegend = make.frame(QStringLiteral("picLegend"), frDisplay, 3495, 435);
    picLegend->setFrameShape(QFrame::Box);
    picLegend->setAutoFillBackground(true);
    const QString legendCaption = QStringLiteral("Last         Peak        Average       Back");
    constexpr int legendMargin = 360;
    constexpr int swatch = 165;
    lblLegend = make.label(QStringLiteral("lblLegend"), legendCaption,
                           twips.textWidth(window->font(), legendCaption), picLegend);
    lblLegend->setToolTip(QStringLiteral("Click to Hide Legend"));
    twips.move(lblLegend, legendMargin, (435 - CheckHeight) / 2);
    twips.resize(picLegend, legendMargin + TwipsLayout::rect(lblLegend).width + 120, 435);
    clrPickerLast = make.frame(QStringLiteral("clrPickerLast"), picLegend, swatch, swatch);
    clrPickerPeak = make.frame(QStringLiteral("clrPickerPeak"), picLegend, swatch, swatch);
    clrPickerAverage = make.frame(QStringLiteral("clrPickerAverage"), picLegend, swatch, swatch);
    clrPickerBackBox = make.frame(QStringLiteral("clrPickerBackBox"), picLegend, swatch, swatch);
    // Each swatch stands just left of its word of the caption.
    const QList<QFrame *> swatches{clrPickerLast, clrPickerPeak, clrPickerAverage, clrPickerBackBox};
    const QStringList words = legendCaption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < swatches.size(); ++i) {
        const int wordLeft =
            twips.textWidth(window->font(), legendCaption.left(legendCaption.indexOf(words[i])));
        swatches[i]->setFrameShape(QFrame::Box);
        swatches[i]->setAutoFillBackground(true);
        twips.move(swatches[i], legendMargin + wordLeft - swatch - 75, (435 - swatch) / 2);
    }
    picLegend->hide();

    frScan = make.frame(QStringLiteral("frScan"), frDisplay, 84, 4800);
    frScan->setFrameShape(QFrame::Box);
    frScan->hide();

    txtRestoredScan = make.text(QStringLiteral("txtRestoredScan"), QString(), 3495, frDisplay);
    txtRestoredScan->setReadOnly(true);
    txtRestoredScan->setAlignment(Qt::AlignCenter);
    txtRestoredScan->hide();

    frTextDisplay = make.frame(QStringLiteral("frTextDisplay"), window, 10000, 255);
    frTextDisplay->setFrameShape(QFrame::Box);
    lblCurrentTime =
        make.statusLabel(QStringLiteral("lblCurrentTime"), QStringLiteral("CurrentTime"), frTextDisplay);
    lblStatus = make.statusLabel(QStringLiteral("lblStatus"), QStringLiteral("Stopped"), frTextDisplay);
    lblCount = make.statusLabel(QStringLiteral("lblCount"), QStringLiteral("Count:"), frTextDisplay);
    lblElapsed = make.statusLabel(QStringLiteral("lblElapsed"), QStringLiteral("Elapsed:"), frTextDisplay);
    lblDisplayTime = make.statusLabel(QStringLiteral("lblDisplayTime"), QString(), frTextDisplay);

    lineVertLevel = new LineShape(twips, QStringLiteral("lineVertLevel"), window);
    scrollBarBorder = make.frame(QStringLiteral("scrollBarBorder"), window, 10000, 300);
    scrollBarBorder->setFrameShape(QFrame::Box);
    scrollTime = SpanBar::CreateControl(QStringLiteral("SpanBars.HScrollLong"), window);
    if (scrollTime) {
        scrollTime->setObjectName(QStringLiteral("scrollTime"));
        twips.resize(scrollTime, 3000, 270);
    }

    txtLLimit = make.text(QStringLiteral("txtLLimit"), QStringLiteral("-120"), 735);
    udLLimit = make.upDown(QStringLiteral("udLLimit"), -120, 5, -120, -105);
    txtULimit = make.text(QStringLiteral("txtULimit"), QStringLiteral("-40"), 735);
    udULimit = make.upDown(QStringLiteral("udULimit"), -40, 5, -100, -35);
    txtAtten = make.text(QStringLiteral("txtAtten"), QStringLiteral("0"), 735);
    udAtten = make.upDown(QStringLiteral("udAtten"), 0, 1, 0, 100);
    lblAtten = make.label(QStringLiteral("lblAtten"), QStringLiteral("Atten."), 735);
    txtFLLimit = make.text(QStringLiteral("txtFLLimit"), QStringLiteral("902.2"), 855);
    udFLLimit = make.upDown(QStringLiteral("udFLLimit"), 3, 1, 1, 3);
    txtFULimit = make.text(QStringLiteral("txtFULimit"), QStringLiteral("927.6"), 855);
    udFULimit = make.upDown(QStringLiteral("udFULimit"), 1, 1, 1, 3);
    for (QLineEdit *box : {txtLLimit, txtULimit, txtAtten, txtFLLimit, txtFULimit})
        box->setAlignment(Qt::AlignRight);
    txtFLLimit->setTextMargins(0, 0, twips.pixelsX(UpDownWidth), 0);
    for (QLineEdit *box : {txtLLimit, txtULimit, txtAtten, txtFULimit})
        box->setTextMargins(twips.pixelsX(UpDownWidth), 0, 0, 0);

    cmdClearAverages =
        make.button(QStringLiteral("cmdClearAverages"), QStringLiteral("Reset Averages"), 1455);
    cmdClearPeaks = make.button(QStringLiteral("cmdClearPeaks"), QStringLiteral("Reset Peaks"), 1215);
    cmdGotoEnd = make.button(QStringLiteral("cmdGotoEnd"), QStringLiteral(">>"), 375);
    cmdStopTest = make.button(QStringLiteral("cmdStopTest"), QStringLiteral("Stop"), 675);
    cmdStopTest->setToolTip(QStringLiteral("Stops the test after the current loop."));
    cmdPauseTest = make.button(QStringLiteral("cmdPauseTest"), QStringLiteral("Pause"), 675);
    cmdPauseTest->setToolTip(
        QStringLiteral("Pauses the display of RSSI reading's only......the test continues."));
    cmdScan = make.button(QStringLiteral("cmdScan"), QStringLiteral("Scan"), 675);
    for (QPushButton *button : {cmdScan, cmdPauseTest, cmdStopTest, cmdGotoEnd})
        button->setEnabled(false);
    cmdConnect = make.button(QStringLiteral("cmdConnect"), QStringLiteral("Start"), 735);
    cmdSetup = make.button(QStringLiteral("cmdSetup"), QStringLiteral("Setup"), 735);
    cmdSetup->setEnabled(false);
    lblCurrentComPort = make.label(QStringLiteral("lblCurrentComPort"), QStringLiteral("Current Port"), 1695);

    txtOWname = make.text(QStringLiteral("txtOWname"), QString(), 1935);
    lblOWName = make.label(QStringLiteral("lblOWName"), QStringLiteral("Radio Model"), 975);
    txtSerialNumber = make.text(QStringLiteral("txtSerialNumber"), QString(), 1455);
    lblSerialNumber = make.label(QStringLiteral("lblSerialNumber"), QStringLiteral("S/N:"), 375);
    txtOWmsg = make.text(QStringLiteral("txtOWmsg"), QString(), 3255);
    lblOWmsg = make.label(QStringLiteral("lblOWmsg"), QStringLiteral("Message"), 735);
    hide({txtOWname, lblOWName, txtSerialNumber, lblSerialNumber, txtOWmsg, lblOWmsg});
    Command5 = make.button(QStringLiteral("Command5"), QStringLiteral("Exit Mode"), 1095);

    chkShowPeaks = make.check(QStringLiteral("chkShowPeaks"), QStringLiteral("Show Peaks"), 1275, true);
    chkShowAverages =
        make.check(QStringLiteral("chkShowAverages"), QStringLiteral("Show Averages"), 1515, true);
    chkLine = make.check(QStringLiteral("chkLine"), QStringLiteral("Line"), 855, false);
    chkSpectrum = make.check(QStringLiteral("chkSpectrum"), QStringLiteral("Spectrum"), 1095, true);
    chkChannel = make.check(QStringLiteral("chkChannel"), QStringLiteral("Channel"), 1095, false);
    txtUDChanNum = make.text(QStringLiteral("txtUDChanNum"), QStringLiteral("1"), 615);
    udChanNum = make.upDown(QStringLiteral("udChanNum"), 1, 1, 1, 128);
    udChanNum->setEnabled(false);
    txtUDChanNum->setEnabled(false);
    hide({chkSpectrum, chkChannel, txtUDChanNum, udChanNum});

    chkRunForever = make.check(QStringLiteral("chkRunForever"), QStringLiteral("Run Forever"), 1455, false);
    txtForeverFileName = make.text(QStringLiteral("txtForeverFileName"), QString(), 2415);
    txtForeverFileName->setReadOnly(true);
    txtForeverFileName->setFocusPolicy(Qt::NoFocus);
    lblSpeed = make.label(QStringLiteral("lblSpeed"), QStringLiteral("Scan Speed"), 1095);
    scrlSpeed =
        make.sized(new QScrollBar(Qt::Horizontal, window), QStringLiteral("scrlSpeed"), 1335, CheckHeight);
    scrlSpeed->setRange(1, 4);
    scrlSpeed->setPageStep(1);
    scrlSpeed->setValue(4);
    cmdClose = make.button(QStringLiteral("cmdClose"), QStringLiteral("Exit"), 855);

    txtTerm = make.text(QStringLiteral("txtTerm"), QString(), 4335);
    txtTerm->setReadOnly(true);
    txtTerm->setFocusPolicy(Qt::NoFocus);
    txtTerm2 = make.text(QStringLiteral("txtTerm2"), QString(), 2415);
    Command8 = make.button(QStringLiteral("Command8"), QStringLiteral("cls"), 615);
    cmdConnect1 = make.button(QStringLiteral("cmdConnect1"), QStringLiteral("Connect"), 855);

    mnuDisplay = new QMenu(QStringLiteral("Display"), window);
    mnuDisplay->setObjectName(QStringLiteral("mnuDisplay"));
    mnuOpenSavedScan =
        menuEntry(mnuDisplay, QStringLiteral("mnuOpenSavedScan"), QStringLiteral("Open Saved Scan"));
    mnuDisplay2 = subMenu(mnuDisplay, QStringLiteral("mnuDisplay2"), QStringLiteral("Display"));
    mnuDisplay2->menuAction()->setVisible(false);
    mnuDisplayClear =
        menuEntry(mnuDisplay2, QStringLiteral("mnuDisplayClear"), QStringLiteral("Clear Display"));
    separator(mnuDisplay, QStringLiteral("mnuSep2"));
    mnuSettings = subMenu(mnuDisplay, QStringLiteral("mnuSettings"), QStringLiteral("Setting's"));
    mnuSaveSettings =
        menuEntry(mnuSettings, QStringLiteral("mnuSaveSettings"), QStringLiteral("Save Settings"));
    mnuRestoreSettings =
        menuEntry(mnuSettings, QStringLiteral("mnuRestoreSettings"), QStringLiteral("Restore Settings"));
    mnuAutoStart = menuEntry(mnuSettings, QStringLiteral("mnuAutoStart"), QStringLiteral("AutoStart Scan"));
    mnuAutoStart->setVisible(false);
    mnuAutoSave = menuEntry(mnuSettings, QStringLiteral("mnuAutoSave"), QStringLiteral("AutoSave Scans"));
    mnuShowLegend = menuEntry(mnuSettings, QStringLiteral("mnuShowLegend"), QStringLiteral("Show Legend"));
    for (QAction *entry : {mnuAutoStart, mnuAutoSave, mnuShowLegend})
        entry->setCheckable(true);
    separator(mnuSettings, QStringLiteral("mnuSep4"));
    mnuSerialPort = subMenu(mnuSettings, QStringLiteral("mnuSerialPort"), QStringLiteral("Serial Port"));
    for (int n = 1; n <= 10; ++n) {
        QAction *entry =
            menuEntry(mnuSerialPort, QStringLiteral("mnuCom%1").arg(n), QStringLiteral("Com %1").arg(n));
        entry->setCheckable(true);
        entry->setEnabled(false);
        mnuCom[n - 1] = entry;
    }
    mnuDisplayColor =
        menuEntry(mnuSettings, QStringLiteral("mnuDisplayColor"), QStringLiteral("Display Color's"));
    separator(mnuDisplay, QStringLiteral("mnuSep3"));
    mnuAbout = menuEntry(mnuDisplay, QStringLiteral("mnuAbout"), QStringLiteral("About"));
    mnuQuit = menuEntry(mnuDisplay, QStringLiteral("mnuQuit"), QStringLiteral("Quit"));
}
