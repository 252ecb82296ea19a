#pragma once

#include "SettingsSets.h"

#include <QObject>
#include <QString>
#include <optional>

class LinkStatus;
class Options;

// The keys the program keeps outside the named sets and the colours, as the
// profile spells them.
namespace ProfileKeys {
inline const QString ProgramSection = QStringLiteral("Program");
inline const QString Port = QStringLiteral("Port");
inline const QString Speed = QStringLiteral("Speed");
inline const QString RadioPassword = QStringLiteral("RadioPassword");
// Port n's device: key "Com" + n.
inline const QString SerialDevicesSection = QStringLiteral("SerialDevices");
QString serialDeviceKey(int port);
// The recorder's own.
inline const QString RecorderSection = QStringLiteral("Recorder");
inline const QString Listen = QStringLiteral("Listen");
inline const QString TokenFile = QStringLiteral("TokenFile");
// Its alarms: the mask file, the rule's keys over the file's, and the hook with its arguments.
inline const QString Mask = QStringLiteral("Mask");
QString maskRuleKey(char letter);  // "MaskK" ... "MaskH"
inline const QString OnAlarm = QStringLiteral("OnAlarm");
}  // namespace ProfileKeys

// The port stored last time, as far as the profile may hold one: 1-14.
// Nothing for a missing key, a text that is no number, or one outside.
std::optional<int> storedPort(const Profile &profile);
// The speed choice stored last time, 1-4; the default for anything else.
int storedSpeedChoice(const Profile &profile);
// As stored, whole, or Profile::NotSet.
QString storedRadioPassword(const Profile &profile);
QString storedSerialDevice(const Profile &profile, int port);

// Applies a section of the profile to the options, stores the options back,
// and writes the keys that are stored the moment their option changes.
class SettingsCatalogue : public QObject {
    Q_OBJECT
public:
    SettingsCatalogue(const Profile &profile, Options &options, const LinkStatus &link,
                      QObject *parent = nullptr);

    // An empty name applies "DefaultSettings"; any other name the saved set
    // of exactly that name, or "DefaultSettings" when there is none.
    void loadSettings(const QString &setName);
    void saveDefaultSettings();
    // The options as a set keeps them, with the given auto-save switch.
    SettingsSetValues currentValues(bool autoSave) const;

    // The check marks the "Display" menu shows for the two automatic
    // switches, as the profile holds them.
    bool storedAutoSave() const;
    bool storedAutoStart() const;
    // The one place the auto-save switch is stored: the profile and the
    // option at once.
    void storeAutoSave(bool on);
    void storeAutoStart(bool on);

private:
    QString chooseSection(const QString &setName) const;

    const Profile &m_profile;
    Options &m_options;
    const LinkStatus &m_link;
};
