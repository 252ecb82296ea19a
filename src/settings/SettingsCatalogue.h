#pragma once

#include <QObject>

class LinkStatus;
class Options;
class Profile;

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

    // The check marks the "Display" menu shows for the two automatic
    // switches, as the profile holds them.
    bool storedAutoSave() const;
    bool storedAutoStart() const;
    void storeAutoStart(bool on);

private:
    QString chooseSection(const QString &setName) const;

    const Profile &m_profile;
    Options &m_options;
    const LinkStatus &m_link;
};
