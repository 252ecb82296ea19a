#pragma once

#include "SettingsSets.h"

#include <QObject>

class LinkStatus;
class Options;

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
