/*
 * Carries settings between the profile file and the live options. The constructor's connections
 * store three options the moment they change, while saveDefaultSettings gathers the values a set
 * holds through currentValues and writes them together. loadSettings goes the other way, once
 * chooseSection has settled which section to read. The free functions at the end read single
 * stored values and need no SettingsCatalogue. The profile, options and link are held by
 * reference, so they must outlive the object.
 */
#include "SettingsCatalogue.h"

#include "Profile.h"
#include "SettingsSets.h"
#include "model/LinkStatus.h"
#include "model/Options.h"

namespace {

using ProfileKeys::ProgramSection;
constexpr int HighestStoredPort = 14;

// Text after the number does not count: "1" and "1abc" are on, while "2" is off, and so is "NOT
// SET", which reads as 0.
bool isExactlyOne(const QString &text)
{
    return numericValue(text) == 1.0;
}

}  // namespace

SettingsCatalogue::SettingsCatalogue(const Profile &profile, Options &options, const LinkStatus &link,
                                     QObject *parent)
    : QObject(parent), m_profile(profile), m_options(options), m_link(link)
{
    // The section is fixed, so a change of this option or the legend that comes from loading a
    // named set is stored under DefaultSettings too.
    connect(&m_options, &Options::runForeverChanged, this, [this](bool on) {
        m_profile.writeProfileValue(DefaultSettingsSection, QStringLiteral("Forever"), settingsFlag(on));
    });
    connect(&m_options, &Options::legendShownChanged, this, [this](bool on) {
        m_profile.writeProfileValue(DefaultSettingsSection, QStringLiteral("Legend"), settingsFlag(on));
    });
    connect(&m_options, &Options::speedChoiceChanged, this, [this](int choice) {
        m_profile.writeProfileValue(ProgramSection, ProfileKeys::Speed, QString::number(choice));
    });
}

QString SettingsCatalogue::chooseSection(const QString &setName) const
{
    if (setName.isEmpty())
        return DefaultSettingsSection;
    // The lowest slot wins among equal names, and letter case must match. Each pass opens and
    // reads the profile again.
    for (int slot = 1; slot <= SettingsSetSlots; ++slot) {
        QString section = settingsSetSection(slot);
        if (m_profile.readProfileValue(section, QStringLiteral("Name")) == setName)
            return section;
    }
    return DefaultSettingsSection;
}

void SettingsCatalogue::loadSettings(const QString &setName)
{
    const QString section = chooseSection(setName);
    const auto read = [&](const char *key) {
        return m_profile.readProfileValue(section, QLatin1String(key));
    };
    Options &o = m_options;

    // A missing or non-numeric level reads as 0, and 0 leaves the option as it was.
    if (const int upper = numericInt(read("LUL")); upper != 0)
        o.setUpperLevelLimit(upper);
    if (const int lower = numericInt(read("LLL")); lower != 0)
        o.setLowerLevelLimit(lower);
    // Unlike the levels, a missing frequency choice goes back to the initial one, so the choice of
    // an earlier set does not carry over.
    const int high = numericInt(read("FUL"));
    o.setUpperFrequencyChoice(high != 0 ? high : Options::UpperFrequencyRange.initial);
    const int low = numericInt(read("FLL"));
    o.setLowerFrequencyChoice(low != 0 ? low : Options::LowerFrequencyRange.initial);

    // In this order: a set holding both mode switches ends in spectrum mode.
    if (isExactlyOne(read("Mode")))
        o.setLineView(true);
    if (isExactlyOne(read("Channel")))
        o.setChannelMode(true);
    if (isExactlyOne(read("Spectrum")))
        o.setSpectrumMode(true);
    if (isExactlyOne(read("Peak")))
        o.setShowPeaks(true);
    if (isExactlyOne(read("Average")))
        o.setShowAverages(true);
    if (isExactlyOne(read("AutoSaveScan")))
        o.setAutoSaveScans(true);
    // Set both ways, so a missing key hides the legend; the other switches are turned on by a 1
    // and otherwise left alone.
    o.setLegendShown(isExactlyOne(read("Legend")));
    if (isExactlyOne(read("Forever")))
        o.setRunForever(true);
}

void SettingsCatalogue::saveDefaultSettings()
{
    m_profile.writeProfileValues(DefaultSettingsSection,
                                 settingsEntries(currentValues(m_options.autoSaveScans())));
    // A stored port whose adapter is unplugged just now stays stored: it is
    // replaced only by a port that was selected or picked.
    if (m_link.comPortNumber() > 0)
        m_profile.writeProfileValue(ProgramSection, ProfileKeys::Port,
                                    QString::number(m_link.comPortNumber()));
}

// The auto-save switch comes from the caller instead of the options, so a set can be given a
// different one; saveDefaultSettings passes the option's own.
SettingsSetValues SettingsCatalogue::currentValues(bool autoSave) const
{
    const Options &o = m_options;
    SettingsSetValues values;
    values.LUL = o.upperLevelLimit();
    values.LLL = o.lowerLevelLimit();
    values.FUL = o.upperFrequencyChoice();
    values.FLL = o.lowerFrequencyChoice();
    values.Mode = o.lineView();
    values.Peak = o.showPeaks();
    values.Average = o.showAverages();
    values.Spectrum = o.spectrumMode();
    values.Channel = o.channelMode();
    values.AutoSaveScan = autoSave;
    values.Legend = o.legendShown();
    return values;
}

bool SettingsCatalogue::storedAutoSave() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return ::storedAutoSave(m_profile);
}

bool SettingsCatalogue::storedAutoStart() const
{
    // Any positive number counts as on here, so "2" does too, unlike in isExactlyOne.
    return numericValue(m_profile.readProfileValue(DefaultSettingsSection, QStringLiteral("AutoStartScan")))
           > 0;
}

void SettingsCatalogue::storeAutoSave(bool on)
{
    // The result of the write is not looked at: the option changes even when nothing could be
    // stored.
    m_profile.writeProfileValue(DefaultSettingsSection, QStringLiteral("AutoSaveScan"), settingsFlag(on));
    m_options.setAutoSaveScans(on);
}

void SettingsCatalogue::storeAutoStart(bool on)
{
    m_profile.writeProfileValue(DefaultSettingsSection, QStringLiteral("AutoStartScan"), settingsFlag(on));
}

QString ProfileKeys::serialDeviceKey(int port)
{
    return QStringLiteral("Com%1").arg(port);
}

QString ProfileKeys::maskRuleKey(char letter)
{
    return Mask + QLatin1Char(letter);
}

std::optional<int> storedPort(const Profile &profile)
{
    const QString stored = profile.readProfileValue(ProgramSection, ProfileKeys::Port);
    const double number = numericValue(stored);
    if (stored == Profile::NotSet || number <= 0 || number >= HighestStoredPort + 1)
        return std::nullopt;
    return numericInt(stored);
}

int storedSpeedChoice(const Profile &profile)
{
    const int speed = numericInt(profile.readProfileValue(ProgramSection, ProfileKeys::Speed));
    const ValueRange &range = Options::SpeedRange;
    // A number out of range is not moved to the nearest end: a stored 9 gives the initial choice,
    // not 4. A missing key reads as 0 and ends there too.
    return speed >= range.minimum && speed <= range.maximum ? speed : range.initial;
}

QString storedRadioPassword(const Profile &profile)
{
    return profile.readProfileValue(ProgramSection, ProfileKeys::RadioPassword);
}

QString storedSerialDevice(const Profile &profile, int port)
{
    return profile.readWholeProfileValue(ProfileKeys::SerialDevicesSection,
                                         ProfileKeys::serialDeviceKey(port));
}
