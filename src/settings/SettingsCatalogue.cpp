#include "SettingsCatalogue.h"

#include "Profile.h"
#include "app/AppState.h"
#include "platform/Formats.h"
#include "platform/UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>

namespace {

const QString DefaultSection = QStringLiteral("DefaultSettings");
const QString ProgramSection = QStringLiteral("Program");
constexpr int SavedSetCount = 10;

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool isExactlyOne(const QString &text)
{
    return NumericValue(text) == 1.0;
}

}  // namespace

SettingsCatalogue::SettingsCatalogue(const Profile &profile, AppState &state,
                                     const SettingsControls &controls, std::function<bool()> portIsOpen,
                                     QObject *parent)
    : QObject(parent), m_profile(profile), m_state(state), m_controls(controls),
      m_portIsOpen(std::move(portIsOpen))
{
    connect(m_controls.chkRunForever, &QCheckBox::toggled, this, &SettingsCatalogue::chkRunForever_Click);
    connect(m_controls.mnuAutoSave, &QAction::triggered, this, &SettingsCatalogue::mnuAutoSave_Click);
    connect(m_controls.mnuAutoStart, &QAction::triggered, this, &SettingsCatalogue::mnuAutoStart_Click);
    connect(m_controls.scrlSpeed, &QScrollBar::valueChanged, this, &SettingsCatalogue::scrlSpeed_Change);
}

QString SettingsCatalogue::chooseSection(const QString &setName)
{
    if (setName.isEmpty())
        return DefaultSection;
    const QString wanted = setName;
    m_state.SettingsSetName.clear();
    for (int i = 1; i <= SavedSetCount; ++i) {
        const QString section = QStringLiteral("SavedSettings%1").arg(i);
        if (m_profile.ReadProfileValue(section, QStringLiteral("Name")) == wanted)
            return section;
    }
    return DefaultSection;
}

void SettingsCatalogue::LoadSettings(const QString &setName)
{
    const QString section = chooseSection(setName);
    const auto read = [&](const char *key) {
        return m_profile.ReadProfileValue(section, QLatin1String(key));
    };
    const SettingsControls &c = m_controls;

    if (const int upper = NumericInt(read("LUL")); upper != 0)
        c.udULimit->setValue(upper);
    if (const int lower = NumericInt(read("LLL")); lower != 0)
        c.udLLimit->setValue(lower);

    const int high = NumericInt(read("FUL"));
    c.udFULimit->setValue(high != 0 ? high : 1);
    c.txtFULimit->setText(FormatTenths(m_state.FreqHighTenths));
    const int low = NumericInt(read("FLL"));
    c.udFLLimit->setValue(low != 0 ? low : 3);
    c.txtFLLimit->setText(FormatTenths(m_state.FreqLowTenths));

    const std::pair<const char *, QCheckBox *> switches[] = {
        {"Mode", c.chkLine},      {"Channel", c.chkChannel},      {"Spectrum", c.chkSpectrum},
        {"Peak", c.chkShowPeaks}, {"Average", c.chkShowAverages},
    };
    for (const auto &[key, box] : switches)
        if (isExactlyOne(read(key)))
            box->setChecked(true);

    if (isExactlyOne(read("AutoSaveScan")))
        m_state.AutoSaveScans = true;

    const bool legend = isExactlyOne(read("Legend"));
    c.mnuShowLegend->setChecked(legend);
    c.picLegend->setHidden(!legend);

    if (isExactlyOne(read("Forever")))
        c.chkRunForever->setChecked(true);
}

void SettingsCatalogue::SaveDefaultSettings()
{
    const SettingsControls &c = m_controls;
    const auto write = [&](const char *key, const QString &value) {
        m_profile.WriteProfileValue(DefaultSection, QLatin1String(key), value);
    };
    write("LUL", QString::number(c.udULimit->value()));
    write("LLL", QString::number(c.udLLimit->value()));
    write("FUL", QString::number(c.udFULimit->value()));
    write("FLL", QString::number(c.udFLLimit->value()));
    write("Mode", flag(c.chkLine->isChecked()));
    write("Peak", flag(c.chkShowPeaks->isChecked()));
    write("Average", flag(c.chkShowAverages->isChecked()));
    write("Spectrum", flag(c.chkSpectrum->isChecked()));
    write("Channel", flag(c.chkChannel->isChecked()));
    write("AutoSaveScan", flag(m_state.AutoSaveScans));
    write("Legend", flag(!c.picLegend->isHidden()));
    m_profile.WriteProfileValue(ProgramSection, QStringLiteral("Port"),
                                QString::number(m_state.ComPortNumber));
}

void SettingsCatalogue::chkRunForever_Click()
{
    m_profile.WriteProfileValue(DefaultSection, QStringLiteral("Forever"),
                                flag(m_controls.chkRunForever->isChecked()));
}

void SettingsCatalogue::mnuAutoSave_Click()
{
    m_state.AutoSaveScans = m_controls.mnuAutoSave->isChecked();
    m_profile.WriteProfileValue(DefaultSection, QStringLiteral("AutoSaveScan"), flag(m_state.AutoSaveScans));
}

void SettingsCatalogue::mnuAutoStart_Click()
{
    m_profile.WriteProfileValue(DefaultSection, QStringLiteral("AutoStartScan"),
                                flag(m_controls.mnuAutoStart->isChecked()));
}

void SettingsCatalogue::mnuDisplay_Click()
{
    const SettingsControls &c = m_controls;
    c.mnuAutoSave->setChecked(
        NumericValue(m_profile.ReadProfileValue(DefaultSection, QStringLiteral("AutoSaveScan"))) > 0);
    c.mnuAutoStart->setChecked(
        NumericValue(m_profile.ReadProfileValue(DefaultSection, QStringLiteral("AutoStartScan"))) > 0);
    for (QAction *entry : {c.mnuOpenSavedScan, c.mnuDisplayColor, c.mnuSaveSettings, c.mnuRestoreSettings})
        entry->setEnabled(!m_state.ScanActive);
    c.mnuSerialPort->setEnabled(!m_portIsOpen());
}

void SettingsCatalogue::scrlSpeed_Change()
{
    m_profile.WriteProfileValue(ProgramSection, QStringLiteral("Speed"),
                                QString::number(m_controls.scrlSpeed->value()));
}
