#pragma once

#include "Profile.h"

#include <QString>
#include <QStringList>

// What a named set keeps besides its name: the window's state when it is
// saved, under the profile keys of the same names.
struct SettingsSetValues {
    int LUL = -40;
    int LLL = -120;
    int FUL = 1;
    int FLL = 3;
    bool Mode = false;
    bool Peak = true;
    bool Average = true;
    bool Spectrum = true;
    bool Channel = false;
    bool AutoSaveScan = false;
    bool Legend = false;
};

constexpr int SettingsSetSlots = 10;
// The profile gives back no more than this, so a longer name could never
// be restored.
constexpr int SetNameLimit = 99;

// The window's own settings, the same keys as a set's: applied at start-up
// and stored at the end.
inline const QString DefaultSettingsSection = QStringLiteral("DefaultSettings");

// "Always Auto-Save Scans" as the profile holds it.
bool storedAutoSave(const Profile &profile);

// "SavedSettings1" (the newest) up to "SavedSettings10".
QString settingsSetSection(int slot);

// A switch as the profile keeps it.
QString settingsFlag(bool on);

// Every value of a set but its name, under its key, in the order a set is written.
ProfileEntries settingsEntries(const SettingsSetValues &values);

// The names of the stored sets, newest first; empty slots are left out.
QStringList fillSettingsList(const Profile &profile);

enum class SetNameCheck {
    Valid,
    Empty,             // nothing but spaces: nothing is saved
    Reserved,          // "NOT SET" in any letter case marks an empty slot
    TooLong,           // more than SetNameLimit characters
    ControlCharacter,  // line breaks, tabs and the other control characters
    OutsideLatin1,     // the profile file holds 8-bit text only
};

// The name without leading and trailing spaces, as it is stored.
QString trimSetName(const QString &name);

// Whether the profile can keep the name and give it back unchanged.
SetNameCheck checkSetName(const QString &name);

// Why a name is refused, for the user; empty for Valid and Empty.
QString setNameRefusal(SetNameCheck check);

// Saves the values under the name: over the stored set of the same name in
// any letter case (the highest slot among duplicates), or else as the
// newest set, moving the others one slot on and dropping the tenth. Returns
// the slot written, or 0 when the name is not valid and nothing was saved.
int saveSettingsSet(const Profile &profile, const QString &name, const SettingsSetValues &values);
