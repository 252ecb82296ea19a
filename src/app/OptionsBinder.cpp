/*
 * Wires controls to options with Qt connections made once, in the constructor; after that the
 * signals do the work. The helpers copy the option into the control first and connect afterwards,
 * so that filling in a control does not write to its option. The scan's state greys out some
 * controls through ScanStatus signals, while the display menu's entries are worked out afresh each
 * time the menu is about to show. The lambdas keep references to the form and the options, so both
 * must outlive the connections.
 */
#include "OptionsBinder.h"

#include "MainForm.h"
#include "display/PlotCanvas.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "platform/DisplayOnlyText.h"
#include "platform/Formats.h"
#include "platform/UpDown.h"
#include "settings/SettingsCatalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A spinner and its option, each following the other.
template <typename Changed>
void bindSpin(UpDown *spin, Options &options, int (Options::*get)() const, void (Options::*set)(int),
              Changed changed)
{
    // The two connections below form a loop: a new value travels to the other side and back. It
    // ends only where a setter handed the value it already holds emits nothing, a rule that
    // setValue() and the option setters passed in have to keep.
    spin->setValue((options.*get)());
    QObject::connect(spin, &UpDown::valueChanged, &options, set);
    QObject::connect(&options, changed, spin, &UpDown::setValue);
}

template <typename Changed>
void bindCheck(QCheckBox *box, Options &options, bool (Options::*get)() const, void (Options::*set)(bool),
               Changed changed)
{
    // The loop between box and option ends at the box, since QCheckBox emits toggled only when its
    // state really changes.
    box->setChecked((options.*get)());
    QObject::connect(box, &QCheckBox::toggled, &options, set);
    QObject::connect(&options, changed, box, &QCheckBox::setChecked);
}

// A display-only box showing a text that follows its option.
template <typename Changed>
void bindText(QLineEdit *box, QWidget *focusTarget, Options &options, Changed changed,
              const std::function<QString()> &shown)
{
    box->setText(shown());
    makeDisplayOnly(box, focusTarget, shown);
    // The lambda takes its own copy of the callback, because the parameter refers to a temporary
    // that is gone after the call. The signal's value is ignored and the text built anew, so a box
    // can print something other than the value that changed.
    QObject::connect(&options, changed, box, [box, shown] { box->setText(shown()); });
}

}  // namespace

OptionsBinder::OptionsBinder(const MainForm &form, Options &options, SettingsCatalogue &settings,
                             const ScanStatus &scan, const LinkStatus &link, std::function<bool()> portIsOpen,
                             std::function<bool()> exportRunning, bool hasDataDirectory,
                             const PassAccumulator &readings, QObject *parent)
    : QObject(parent), m_form(form), m_options(options), m_settings(settings), m_scan(scan), m_link(link),
      m_portIsOpen(std::move(portIsOpen)), m_exportRunning(std::move(exportRunning)),
      m_hasDataDirectory(hasDataDirectory)
{
    // The binders read the members set above. readings is passed on and not kept, as only
    // bindResets() connects to it.
    bindLevels();
    bindFrequencies();
    bindSwitches();
    bindMenus();
    bindResets(readings);
}

void OptionsBinder::bindLevels()
{
    const MainForm &f = m_form;
    Options &o = m_options;
    bindSpin(f.upperLevelSpin, o, &Options::upperLevelLimit, &Options::setUpperLevelLimit,
             &Options::upperLevelLimitChanged);
    bindSpin(f.lowerLevelSpin, o, &Options::lowerLevelLimit, &Options::setLowerLevelLimit,
             &Options::lowerLevelLimitChanged);
    bindSpin(f.attenuationSpin, o, &Options::attenuation, &Options::setAttenuation,
             &Options::attenuationChanged);
    // The box listens to the option and not to the spinner, so it follows a change from either
    // side.
    bindText(f.upperLevelText, f.plot, o, &Options::upperLevelLimitChanged,
             [&o] { return QString::number(o.upperLevelLimit()); });
    bindText(f.lowerLevelText, f.plot, o, &Options::lowerLevelLimitChanged,
             [&o] { return QString::number(o.lowerLevelLimit()); });
    bindText(f.attenuationText, f.plot, o, &Options::attenuationChanged,
             [&o] { return QString::number(o.attenuation()); });
}

void OptionsBinder::bindFrequencies()
{
    const MainForm &f = m_form;
    Options &o = m_options;
    bindSpin(f.lowerFrequencySpin, o, &Options::lowerFrequencyChoice, &Options::setLowerFrequencyChoice,
             &Options::lowerFrequencyChoiceChanged);
    bindSpin(f.upperFrequencySpin, o, &Options::upperFrequencyChoice, &Options::setUpperFrequencyChoice,
             &Options::upperFrequencyChoiceChanged);
    // The spinner carries a choice, while the box prints the limit in tenths, so the text is asked
    // of the options.
    bindText(f.lowerFrequencyText, f.plot, o, &Options::lowerFrequencyChoiceChanged,
             [&o] { return formatTenths(o.freqLowTenths()); });
    bindText(f.upperFrequencyText, f.plot, o, &Options::upperFrequencyChoiceChanged,
             [&o] { return formatTenths(o.freqHighTenths()); });

    const auto applyEditable = [&f](bool editable) {
        for (QWidget *control :
             {static_cast<QWidget *>(f.lowerFrequencySpin), static_cast<QWidget *>(f.upperFrequencySpin),
              static_cast<QWidget *>(f.attenuationSpin)})
            control->setEnabled(editable);
    };
    // The frequency limits and the attenuation stay put while a scan runs.
    applyEditable(!m_scan.active());
    connect(&m_scan, &ScanStatus::activeChanged, this,
            [applyEditable](bool active) { applyEditable(!active); });
}

void OptionsBinder::bindSwitches()
{
    const MainForm &f = m_form;
    Options &o = m_options;
    bindCheck(f.lineViewBox, o, &Options::lineView, &Options::setLineView, &Options::lineViewChanged);
    bindCheck(f.showPeaksBox, o, &Options::showPeaks, &Options::setShowPeaks, &Options::showPeaksChanged);
    bindCheck(f.showAveragesBox, o, &Options::showAverages, &Options::setShowAverages,
              &Options::showAveragesChanged);
    bindCheck(f.runForeverBox, o, &Options::runForever, &Options::setRunForever, &Options::runForeverChanged);

    bindCheck(f.spectrumModeBox, o, &Options::spectrumMode, &Options::setSpectrumMode,
              &Options::spectrumModeChanged);
    // Bound by hand, since after the start this box shows the opposite of spectrumMode and follows
    // no signal of its own option.
    f.channelModeBox->setChecked(o.channelMode());
    connect(f.channelModeBox, &QCheckBox::toggled, &o, &Options::setChannelMode);
    const auto showChannelMode = [&f](bool spectrum) {
        f.channelModeBox->setChecked(!spectrum);
        f.channelNumberSpin->setEnabled(!spectrum);
        f.channelNumberText->setEnabled(!spectrum);
    };
    // This has to come after the connection above: if the two modes disagree at the start,
    // spectrumMode wins, the box flips and its toggled signal writes the matching channelMode.
    showChannelMode(o.spectrumMode());
    connect(&o, &Options::spectrumModeChanged, this, showChannelMode);
    bindSpin(f.channelNumberSpin, o, &Options::channelNumber, &Options::setChannelNumber,
             &Options::channelNumberChanged);
    bindText(f.channelNumberText, f.plot, o, &Options::channelNumberChanged,
             [&o] { return QString::number(o.channelNumber()); });

    // A scroll bar bounds a value to its own range; setting it before connecting keeps a bounded
    // value from being written to the option.
    f.speedBar->setValue(o.speedChoice());
    connect(f.speedBar, &QScrollBar::valueChanged, &o, &Options::setSpeedChoice);
    connect(&o, &Options::speedChoiceChanged, f.speedBar, &QScrollBar::setValue);
    // The speed stays put from a stop until the scan has ended.
    const auto applySpeedEditable = [this, &f] {
        // Both conditions count: a running scan leaves the bar usable, and so does a stop request
        // with no scan active. Either may change on its own, so both signals below lead here and
        // the current state is read again.
        f.speedBar->setEnabled(!(m_scan.active() && m_scan.stopRequested()));
    };
    applySpeedEditable();
    connect(&m_scan, &ScanStatus::activeChanged, this, applySpeedEditable);
    connect(&m_scan, &ScanStatus::stopRequestedChanged, this, applySpeedEditable);
}

void OptionsBinder::bindMenus()
{
    const MainForm &f = m_form;
    Options &o = m_options;
    f.showLegendAction->setChecked(o.legendShown());
    // Unlike toggled, triggered is not emitted by setChecked(), so showing the option's state in
    // the entry does not write it back.
    connect(f.showLegendAction, &QAction::triggered, &o, &Options::setLegendShown);
    connect(&o, &Options::legendShownChanged, f.showLegendAction, &QAction::setChecked);
    connect(f.autoSaveAction, &QAction::triggered, &m_settings, &SettingsCatalogue::storeAutoSave);
    connect(f.autoStartAction, &QAction::triggered, &m_settings, &SettingsCatalogue::storeAutoStart);
    connect(f.displayMenu, &QMenu::aboutToShow, this, &OptionsBinder::onDisplayMenuAboutToShow);
}

// A reset asked for shows in its button until the pass's end carries it
// out; a trace switched off has no reset to ask for.
void OptionsBinder::bindResets(const PassAccumulator &readings)
{
    const MainForm &f = m_form;
    // A pending reset disables its button, so it cannot be asked for twice; the same signal with
    // false frees it again.
    connect(&readings, &PassAccumulator::peakResetPendingChanged, f.resetPeaksButton,
            [&f](bool pending) { f.resetPeaksButton->setEnabled(!pending); });
    connect(&readings, &PassAccumulator::averageResetPendingChanged, f.resetAveragesButton,
            [&f](bool pending) { f.resetAveragesButton->setEnabled(!pending); });
    connect(&m_options, &Options::showPeaksChanged, f.resetPeaksButton, &QWidget::setEnabled);
    connect(&m_options, &Options::showAveragesChanged, f.resetAveragesButton, &QWidget::setEnabled);
}

void OptionsBinder::onDisplayMenuAboutToShow()
{
    const MainForm &f = m_form;
    // The ticks are read from the stored settings at each opening. setChecked() emits no
    // triggered, so nothing is stored by it.
    f.autoSaveAction->setChecked(m_settings.storedAutoSave());
    f.autoStartAction->setChecked(m_settings.storedAutoStart());
    for (QAction *entry : {f.displayColorsAction, f.saveSettingsAction, f.restoreSettingsAction})
        entry->setEnabled(!m_scan.active());
    // Opening a recording closes the one the link may be about to write.
    f.openSavedScanAction->setEnabled(m_hasDataDirectory && !m_scan.active() && m_link.isIdle()
                                      && !m_link.attemptInProgress());
    // Unlike opening a recording, exporting needs one open already and does not depend on the
    // link. The callback runs last, and only if the other conditions hold.
    f.exportRecordingAction->setEnabled(m_hasDataDirectory && !m_scan.active() && m_scan.recordingOpen()
                                        && !m_exportRunning());
    f.ports.serialPortMenu->menuAction()->setEnabled(!m_portIsOpen());
}
