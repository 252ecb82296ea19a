/*
 * Builds the controls and menus of the main window in one constructor and leaves pointers to them
 * in the members of MainForm. FormBuilder creates, names and sizes a control in one expression,
 * and small helpers do the same for menu entries. Each object gets a Qt parent, which owns and
 * deletes it, so the stored pointers are valid only as long as the window. The font must be set
 * first, since caption widths are measured with it, and a container must exist before its
 * children. No signals are connected here, and only the parts of the legend are given a position.
 */
#include "MainForm.h"

#include "display/PlotCanvas.h"
#include "model/Options.h"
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
#include <algorithm>

namespace {

// Design sizes of the controls, in twips.
constexpr int ButtonHeight = 375;
// A twip is 1/1440 inch, so a text box is about 0.2 inch tall whatever the pixel density.
constexpr int TextHeight = 285;
constexpr int CheckHeight = 255;
constexpr int UpDownWidth = 240;
constexpr int DesignPointSize = 8;

// Makes child controls with the design heights above, so that callers give only a name, a content
// and a width. It holds no controls itself: the parent widget owns what it returns.
class FormBuilder {
public:
    FormBuilder(QWidget *window, const TwipsLayout &twips) : m_window(window), m_twips(twips) {}

    // Returns the widget it was given, with its own type, so that creation, naming and sizing fit
    // in one expression. The object name is what a lookup such as findChild() goes by, so it
    // should stay unique within the window.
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

    // At least as wide as its caption needs.
    QCheckBox *check(const QString &name, const QString &caption, int width, bool checked) const
    {
        auto *box = new QCheckBox(caption, m_window);
        box->setChecked(checked);
        // The size hint is in pixels and is converted before the comparison. A design width of 855
        // with a hint worth 960 twips gives 960, so a wider font does not cut the caption off; a
        // hint of 700 leaves 855.
        return sized(box, name, std::max(width, m_twips.twipsX(box->sizeHint().width())), CheckHeight);
    }

    QLineEdit *text(const QString &name, const QString &content, int width, QWidget *parent = nullptr) const
    {
        return sized(new QLineEdit(content, parent ? parent : m_window), name, width, TextHeight);
    }

    QLabel *label(const QString &name, const QString &caption, int width, QWidget *parent = nullptr) const
    {
        return sized(new QLabel(caption, parent ? parent : m_window), name, width, CheckHeight);
    }

    UpDown *upDown(const QString &name, const ValueRange &range) const
    {
        // The spin buttons are 30 twips lower than a text box (255 against 285), so they fit
        // inside its border.
        return sized(new UpDown(name, range.initial, range.step, range.minimum, range.maximum, m_window),
                     name, UpDownWidth, TextHeight - 30);
    }

    // Unlike the other makers this one has no fallback to the window: a null parent would make the
    // frame a top-level window of its own.
    QFrame *frame(const QString &name, QWidget *parent, int width, int height) const
    {
        return sized(new QFrame(parent), name, width, height);
    }

    AutoSizeLabel *statusLabel(const QString &name, const QString &caption, QWidget *strip) const
    {
        // Does not go through sized(), as there is no design width to apply; the label receives
        // the layout and its name directly.
        return new AutoSizeLabel(m_twips, name, caption, strip);
    }

private:
    // The parent of a control when the caller names none.
    QWidget *m_window;
    // Held by reference, so the layout must outlive the builder.
    const TwipsLayout &m_twips;
};

QAction *menuEntry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// The menu and the action that opens it are two objects, and both get the name: a lookup by name
// finds either one, depending on the type asked for.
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

// Hides explicitly, which Qt remembers: a child that was merely not shown yet would appear
// together with the window.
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
    // Before any control is made: check() measures size hints and the legend measures text in this
    // font, so a later change would leave their widths wrong.
    designFont.setPointSize(DesignPointSize);
    window->setFont(designFont);
    const FormBuilder make(window, twips);

    groupBoxes.firstGroup = make.check(QStringLiteral("chkChGroup_0"), QStringLiteral("Grp 1"), 855, true);
    groupBoxes.firstGroup->setToolTip(QStringLiteral("902.2 mHz - 905.2 mHz"));
    groupBoxes.lowBand1 = make.check(QStringLiteral("chkLB1"), QStringLiteral("Lo 1"), 855, true);
    groupBoxes.lowBand1->setToolTip(QStringLiteral("895.8 mHz - 898.8 mHz"));
    groupBoxes.lowBand2 = make.check(QStringLiteral("chkLB2"), QStringLiteral("Lo 2"), 855, true);
    groupBoxes.lowBand2->setToolTip(QStringLiteral("899.0 mHz - 902.0 mHz"));
    // Hidden but still checked, so code that reads their state sees both as on.
    hide({groupBoxes.lowBand1, groupBoxes.lowBand2});

    plot = new PlotCanvas(twips, window);
    twips.resize(plot, 10000, 4800);

    // A child of the plot, so it lies over the drawing and its position counts from the plot's
    // corner.
    readout.box = make.sized(new QPlainTextEdit(plot), QStringLiteral("txtStatBox"), 1395, 855);
    readout.box->setReadOnly(true);
    // Opaque, so the plot's frames pass it by.
    readout.box->setAutoFillBackground(true);
    readout.box->setPlainText(QStringLiteral("Freq:\r\nLast:\r\nPeak:\r\nAve:\r\n"));
    readout.box->setToolTip(QStringLiteral("Click to hide Channel Readout"));
    readout.box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *legendPanel = make.frame(QStringLiteral("picLegend"), plot, 3495, 435);
    legend.panel = legendPanel;
    legendPanel->setFrameShape(QFrame::Box);
    legendPanel->setAutoFillBackground(true);
    // The runs of spaces leave room for the swatches. The words are looked up below, so each must
    // be unique in the caption and not occur inside an earlier word.
    const QString legendCaption = QStringLiteral("Last         Peak        Average       Back");
    constexpr int legendMargin = 360;
    constexpr int swatch = 165;
    legend.caption = make.label(QStringLiteral("lblLegend"), legendCaption,
                                twips.textWidth(window->font(), legendCaption), legendPanel);
    legend.caption->setToolTip(QStringLiteral("Click to Hide Legend"));
    twips.move(legend.caption, legendMargin, (435 - CheckHeight) / 2);
    // Replaces the design width of 3495 by what the caption needs: a caption 3,000 twips wide
    // gives 360 + 3000 + 120 = 3480.
    twips.resize(legendPanel, legendMargin + TwipsLayout::rect(legend.caption).width + 120, 435);
    // In the order of the caption's words, one swatch per word. The loop below runs over the
    // words, so a fifth word without an entry here would read past the end of the array.
    const std::pair<QWidget **, const char *> swatches[] = {{&legend.lastSwatch, "clrPickerLast"},
                                                            {&legend.peakSwatch, "clrPickerPeak"},
                                                            {&legend.averageSwatch, "clrPickerAverage"},
                                                            {&legend.backgroundSwatch, "clrPickerBackBox"}};
    // Each swatch stands just left of its word of the caption.
    const QStringList words = legendCaption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QFrame *box = make.frame(QLatin1String(swatches[i].second), legendPanel, swatch, swatch);
        box->setFrameShape(QFrame::Box);
        box->setAutoFillBackground(true);
        // The width of the text before the word is where the word begins within the caption.
        const int wordLeft =
            twips.textWidth(window->font(), legendCaption.left(legendCaption.indexOf(words[i])));
        // The swatch ends 75 twips before its word. For a word that begins 1,000 twips into the
        // caption, the left edge is 360 + 1000 - 165 - 75 = 1120; the top is (435 - 165) / 2 =
        // 135, which centres it.
        twips.move(box, legendMargin + wordLeft - swatch - 75, (435 - swatch) / 2);
        *swatches[i].first = box;
    }

    bannerBox = make.text(QStringLiteral("txtRestoredScan"), QString(), 3495, plot);
    bannerBox->setReadOnly(true);
    bannerBox->setAutoFillBackground(true);
    bannerBox->setAlignment(Qt::AlignCenter);
    bannerBox->hide();

    // The labels that follow are children of this strip and move and hide with it.
    auto *strip = make.frame(QStringLiteral("frTextDisplay"), window, 10000, 255);
    strip->setFrameShape(QFrame::Box);
    statusStrip.strip = strip;
    statusStrip.clock =
        make.statusLabel(QStringLiteral("lblCurrentTime"), QStringLiteral("CurrentTime"), strip);
    statusStrip.status = make.statusLabel(QStringLiteral("lblStatus"), QStringLiteral("Stopped"), strip);
    statusStrip.passCount = make.statusLabel(QStringLiteral("lblCount"), QStringLiteral("Count:"), strip);
    statusStrip.elapsed = make.statusLabel(QStringLiteral("lblElapsed"), QStringLiteral("Elapsed:"), strip);
    statusStrip.shownPassTime = make.statusLabel(QStringLiteral("lblDisplayTime"), QString(), strip);

    readout.levelMarker = new LineShape(twips, QStringLiteral("lineVertLevel"), window);
    // Shown once the pointer gives it a place.
    readout.levelMarker->hide();
    // The frame and the replay bar are siblings, both children of the window. The frame is made
    // first, so the bar is stacked above it and is not covered.
    auto *replayBarFrame = make.frame(QStringLiteral("scrollBarBorder"), window, 10000, 300);
    replayBarFrame->setFrameShape(QFrame::Box);
    statusStrip.replayBarFrame = replayBarFrame;
    // Made by name through a factory, so the result is tested before use. A null goes on into
    // statusStrip.replayBar, and whoever uses either pointer has to test it too.
    replayBar = SpanBar::CreateControl(QStringLiteral("SpanBars.HScrollLong"), window);
    if (replayBar) {
        replayBar->setObjectName(QStringLiteral("scrollTime"));
        twips.resize(replayBar, 3000, 270);
    }
    statusStrip.replayBar = replayBar;

    // Text and spin buttons take their start from the same range, so they agree from the
    // beginning. The two must keep using one range.
    lowerLevelText =
        make.text(QStringLiteral("txtLLimit"), QString::number(Options::LowerLevelRange.initial), 735);
    lowerLevelSpin = make.upDown(QStringLiteral("udLLimit"), Options::LowerLevelRange);
    upperLevelText =
        make.text(QStringLiteral("txtULimit"), QString::number(Options::UpperLevelRange.initial), 735);
    upperLevelSpin = make.upDown(QStringLiteral("udULimit"), Options::UpperLevelRange);
    attenuationText =
        make.text(QStringLiteral("txtAtten"), QString::number(Options::AttenuationRange.initial), 735);
    attenuationSpin = make.upDown(QStringLiteral("udAtten"), Options::AttenuationRange);
    attenuationLabel = make.label(QStringLiteral("lblAtten"), QStringLiteral("Atten."), 735);
    // The frequency texts are literals in MHz. They match the 9022 and 9276 tenths that AppState
    // starts with, so a change to one needs the same change to the other.
    lowerFrequencyText = make.text(QStringLiteral("txtFLLimit"), QStringLiteral("902.2"), 855);
    lowerFrequencySpin = make.upDown(QStringLiteral("udFLLimit"), Options::LowerFrequencyRange);
    upperFrequencyText = make.text(QStringLiteral("txtFULimit"), QStringLiteral("927.6"), 855);
    upperFrequencySpin = make.upDown(QStringLiteral("udFULimit"), Options::UpperFrequencyRange);
    for (QLineEdit *box :
         {lowerLevelText, upperLevelText, attenuationText, lowerFrequencyText, upperFrequencyText})
        box->setAlignment(Qt::AlignRight);
    // The margin is as wide as the spin buttons and keeps the digits clear of that edge: on the
    // right for the lower frequency, on the left for the other four.
    lowerFrequencyText->setTextMargins(0, 0, twips.pixelsX(UpDownWidth), 0);
    for (QLineEdit *box : {lowerLevelText, upperLevelText, attenuationText, upperFrequencyText})
        box->setTextMargins(twips.pixelsX(UpDownWidth), 0, 0, 0);

    resetAveragesButton =
        make.button(QStringLiteral("cmdClearAverages"), QStringLiteral("Reset Averages"), 1455);
    resetPeaksButton = make.button(QStringLiteral("cmdClearPeaks"), QStringLiteral("Reset Peaks"), 1215);
    goToEndButton = make.button(QStringLiteral("cmdGotoEnd"), QStringLiteral(">>"), 375);
    scanButtons.stop = make.button(QStringLiteral("cmdStopTest"), QStringLiteral("Stop"), 675);
    scanButtons.stop->setToolTip(QStringLiteral("Stops the test after the current loop."));
    scanButtons.pause = make.button(QStringLiteral("cmdPauseTest"), QStringLiteral("Pause"), 675);
    scanButtons.pause->setToolTip(
        QStringLiteral("Pauses the display of RSSI reading's only......the test continues."));
    scanButtons.scan = make.button(QStringLiteral("cmdScan"), QStringLiteral("Scan"), 675);
    // Disabled from the start, in line with AppState, which begins with an idle link and no active
    // scan.
    for (QPushButton *button : {scanButtons.scan, scanButtons.pause, scanButtons.stop, goToEndButton})
        button->setEnabled(false);
    connectionButtons.start = make.button(QStringLiteral("cmdConnect"), QStringLiteral("Start"), 735);
    terminal.setupButton = make.button(QStringLiteral("cmdSetup"), QStringLiteral("Setup"), 735);
    terminal.setupButton->setEnabled(false);
    // Wide enough for the longest caption it shows.
    ports.portLabel =
        make.label(QStringLiteral("lblCurrentComPort"), QStringLiteral("Current Port"),
                   std::max(1695, twips.textWidth(window->font(), QStringLiteral("Current Port: COM 00"))));

    radioModelText = make.text(QStringLiteral("txtOWname"), QString(), 1935);
    radioModelLabel = make.label(QStringLiteral("lblOWName"), QStringLiteral("Radio Model"), 975);
    serialNumberText = make.text(QStringLiteral("txtSerialNumber"), QString(), 1455);
    serialNumberLabel = make.label(QStringLiteral("lblSerialNumber"), QStringLiteral("S/N:"), 375);
    radioMessageText = make.text(QStringLiteral("txtOWmsg"), QString(), 3255);
    radioMessageLabel = make.label(QStringLiteral("lblOWmsg"), QStringLiteral("Message"), 735);
    // These stay hidden until other code shows them; their texts can be filled meanwhile.
    hide({radioModelText, radioModelLabel, serialNumberText, serialNumberLabel, radioMessageText,
          radioMessageLabel});
    scanButtons.exitMode = make.button(QStringLiteral("Command5"), QStringLiteral("Exit Mode"), 1095);

    showPeaksBox = make.check(QStringLiteral("chkShowPeaks"), QStringLiteral("Show Peaks"), 1275, true);
    showAveragesBox =
        make.check(QStringLiteral("chkShowAverages"), QStringLiteral("Show Averages"), 1515, true);
    lineViewBox = make.check(QStringLiteral("chkLine"), QStringLiteral("Line"), 855, false);
    spectrumModeBox = make.check(QStringLiteral("chkSpectrum"), QStringLiteral("Spectrum"), 1095, true);
    channelModeBox = make.check(QStringLiteral("chkChannel"), QStringLiteral("Channel"), 1095, false);
    channelNumberText = make.text(QStringLiteral("txtUDChanNum"), QStringLiteral("1"), 615);
    channelNumberSpin = make.upDown(QStringLiteral("udChanNum"), Options::ChannelNumberRange);
    // The channel number goes with channel mode, and its box starts unchecked, so both parts of
    // the number start disabled.
    channelNumberSpin->setEnabled(false);
    channelNumberText->setEnabled(false);
    hide({spectrumModeBox, channelModeBox, channelNumberText, channelNumberSpin});

    runForeverBox = make.check(QStringLiteral("chkRunForever"), QStringLiteral("Run Forever"), 1455, false);
    foreverFileNameText = make.text(QStringLiteral("txtForeverFileName"), QString(), 2415);
    foreverFileNameText->setReadOnly(true);
    // Read-only alone would still let the box take the keyboard focus; this keeps Tab and clicks
    // from moving it here.
    foreverFileNameText->setFocusPolicy(Qt::NoFocus);
    speedLabel = make.label(QStringLiteral("lblSpeed"), QStringLiteral("Scan Speed"), 1095);
    speedBar =
        make.sized(new QScrollBar(Qt::Horizontal, window), QStringLiteral("scrlSpeed"), 1335, CheckHeight);
    // The range comes before the value: a scroll bar clamps its value to the current range, which
    // is 0 to 99 until set.
    speedBar->setRange(Options::SpeedRange.minimum, Options::SpeedRange.maximum);
    // A click beside the handle moves one speed step instead of Qt's default of 10.
    speedBar->setPageStep(1);
    speedBar->setValue(Options::SpeedRange.initial);
    exitButton = make.button(QStringLiteral("cmdClose"), QStringLiteral("Exit"), 855);

    terminal.progressBox = make.text(QStringLiteral("txtTerm"), QString(), 4335);
    terminal.progressBox->setReadOnly(true);
    terminal.progressBox->setFocusPolicy(Qt::NoFocus);
    terminal.keyboardBox = make.text(QStringLiteral("txtTerm2"), QString(), 2415);
    terminal.clearButton = make.button(QStringLiteral("Command8"), QStringLiteral("cls"), 615);
    connectionButtons.connect = make.button(QStringLiteral("cmdConnect1"), QStringLiteral("Connect"), 855);

    // The window owns the menu, and the menu owns the entries and submenus added to it.
    displayMenu = new QMenu(QStringLiteral("Display"), window);
    displayMenu->setObjectName(QStringLiteral("mnuDisplay"));
    openSavedScanAction =
        menuEntry(displayMenu, QStringLiteral("mnuOpenSavedScan"), QStringLiteral("Open Saved Scan"));
    exportRecordingAction =
        menuEntry(displayMenu, QStringLiteral("mnuExportRecording"), QStringLiteral("Export Recording..."));
    analyzerAction = menuEntry(displayMenu, QStringLiteral("mnuAnalyzer"), QStringLiteral("Analyzer..."));
    hiddenDisplayMenu = subMenu(displayMenu, QStringLiteral("mnuDisplay2"), QStringLiteral("Display"));
    // Hiding the action that opens the submenu takes the whole submenu out of the menu, while its
    // entries still exist for code that uses them.
    hiddenDisplayMenu->menuAction()->setVisible(false);
    clearDisplayAction =
        menuEntry(hiddenDisplayMenu, QStringLiteral("mnuDisplayClear"), QStringLiteral("Clear Display"));
    separator(displayMenu, QStringLiteral("mnuSep2"));
    settingsMenu = subMenu(displayMenu, QStringLiteral("mnuSettings"), QStringLiteral("Setting's"));
    saveSettingsAction =
        menuEntry(settingsMenu, QStringLiteral("mnuSaveSettings"), QStringLiteral("Save Settings"));
    restoreSettingsAction =
        menuEntry(settingsMenu, QStringLiteral("mnuRestoreSettings"), QStringLiteral("Restore Settings"));
    autoStartAction =
        menuEntry(settingsMenu, QStringLiteral("mnuAutoStart"), QStringLiteral("AutoStart Scan"));
    autoStartAction->setVisible(false);
    autoSaveAction = menuEntry(settingsMenu, QStringLiteral("mnuAutoSave"), QStringLiteral("AutoSave Scans"));
    showLegendAction =
        menuEntry(settingsMenu, QStringLiteral("mnuShowLegend"), QStringLiteral("Show Legend"));
    // Checkable entries start unchecked, which for AutoSave Scans agrees with the false in
    // AppState. AutoStart Scan is included although it is hidden.
    for (QAction *entry : {autoStartAction, autoSaveAction, showLegendAction})
        entry->setCheckable(true);
    separator(settingsMenu, QStringLiteral("mnuSep4"));
    ports.serialPortMenu =
        subMenu(settingsMenu, QStringLiteral("mnuSerialPort"), QStringLiteral("Serial Port"));
    // Port numbers start at 1 and the array at 0, so Com 3 is kept at index 2. portEntries needs
    // room for PortCount entries.
    for (int n = 1; n <= PortSelection::PortCount; ++n) {
        QAction *entry = menuEntry(ports.serialPortMenu, QStringLiteral("mnuCom%1").arg(n),
                                   QStringLiteral("Com %1").arg(n));
        // No action group ties the ports together here, so checking one does not by itself uncheck
        // another.
        entry->setCheckable(true);
        // An entry can be chosen only after other code has enabled it.
        entry->setEnabled(false);
        ports.portEntries[static_cast<size_t>(n - 1)] = entry;
    }
    displayColorsAction =
        menuEntry(settingsMenu, QStringLiteral("mnuDisplayColor"), QStringLiteral("Display Color's"));
    separator(displayMenu, QStringLiteral("mnuSep3"));
    aboutAction = menuEntry(displayMenu, QStringLiteral("mnuAbout"), QStringLiteral("About"));
    quitAction = menuEntry(displayMenu, QStringLiteral("mnuQuit"), QStringLiteral("Quit"));
}
