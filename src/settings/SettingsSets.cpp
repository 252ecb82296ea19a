/*
 * Keeps named sets of display settings in numbered profile sections, with slot 1 holding the
 * newest. A save checks and trims the name, looks for a slot that already carries it, and
 * otherwise shifts the stored slots up before writing slot 1. An empty slot is recognised by its
 * name reading back as Profile::NotSet, so the listing and the shift both test for that value. The
 * key list fixes the order of writing, and settingsEntries relies on the name standing first in
 * it.
 */
#include "SettingsSets.h"

#include "Profile.h"

namespace {

const QString NameKey = QStringLiteral("Name");

// Every slot holds these twelve keys, always written together and in this
// order.
const QStringList SetKeys = {
    NameKey,
    QStringLiteral("LUL"),
    QStringLiteral("LLL"),
    QStringLiteral("FUL"),
    QStringLiteral("FLL"),
    QStringLiteral("Mode"),
    QStringLiteral("Peak"),
    QStringLiteral("Average"),
    QStringLiteral("Spectrum"),
    QStringLiteral("Channel"),
    QStringLiteral("AutoSaveScan"),
    QStringLiteral("Legend"),
};

QString slotName(const Profile &profile, int slot)
{
    return profile.readProfileValue(settingsSetSection(slot), NameKey);
}

bool isControlCharacter(char16_t c)
{
    // Covers 0x00-0x1f, then 0x7f-0x9f: the delete character and the second control block, which
    // are within Latin-1 and would pass the 0xff test.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

QString settingsSetSection(int slot)
{
    return QStringLiteral("SavedSettings%1").arg(slot);
}

bool storedAutoSave(const Profile &profile)
{
    return numericValue(profile.readProfileValue(DefaultSettingsSection, QStringLiteral("AutoSaveScan"))) > 0;
}

QString settingsFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

ProfileEntries settingsEntries(const SettingsSetValues &values)
{
    const QStringList texts = {
        QString::number(values.LUL),       QString::number(values.LLL),   QString::number(values.FUL),
        QString::number(values.FLL),       settingsFlag(values.Mode),     settingsFlag(values.Peak),
        settingsFlag(values.Average),      settingsFlag(values.Spectrum), settingsFlag(values.Channel),
        settingsFlag(values.AutoSaveScan), settingsFlag(values.Legend),
    };
    ProfileEntries entries;
    // SetKeys starts with the name, so texts[i] belongs to key i + 1: i = 0 is LUL and i = 10 is
    // Legend. A new value has to go into both lists at matching places.
    for (qsizetype i = 0; i < texts.size(); ++i)
        entries.append({SetKeys.at(i + 1), texts.at(i)});
    return entries;
}

QStringList fillSettingsList(const Profile &profile)
{
    QStringList names;
    for (int slot = 1; slot <= SettingsSetSlots; ++slot) {
        const QString name = slotName(profile, slot);
        // Skipping empty slots means a position in the result is not a slot number: with slots 1
        // and 3 filled, slot 3's name is at index 1.
        if (name != Profile::NotSet)
            names.append(trimSetName(name));
    }
    return names;
}

QString trimSetName(const QString &name)
{
    qsizetype first = 0;
    qsizetype last = name.size();
    // Strips spaces alone, so a leading tab stays in the name and checkSetName can report it as a
    // control character.
    while (first < last && name.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && name.at(last - 1) == QLatin1Char(' '))
        --last;
    return name.mid(first, last - first);
}

SetNameCheck checkSetName(const QString &name)
{
    const QString trimmed = trimSetName(name);
    if (trimmed.isEmpty())
        return SetNameCheck::Empty;
    if (trimmed.compare(Profile::NotSet, Qt::CaseInsensitive) == 0)
        return SetNameCheck::Reserved;
    // Characters are checked before the length, so a name of 120 characters with a tab in it is
    // reported as ControlCharacter, not TooLong.
    for (const QChar c : trimmed) {
        if (isControlCharacter(c.unicode()))
            return SetNameCheck::ControlCharacter;
        if (c.unicode() > 0xff)
            return SetNameCheck::OutsideLatin1;
    }
    if (trimmed.size() > SetNameLimit)
        return SetNameCheck::TooLong;
    return SetNameCheck::Valid;
}

QString setNameRefusal(SetNameCheck check)
{
    switch (check) {
    case SetNameCheck::Reserved:
        return QStringLiteral("\"NOT SET\" marks an empty slot and cannot name a set.\r\n"
                              "Please choose another name.");
    case SetNameCheck::TooLong:
        return QStringLiteral("A set name can be at most %1 characters long.").arg(SetNameLimit);
    case SetNameCheck::ControlCharacter:
        return QStringLiteral("A set name cannot hold line breaks, tabs or other control characters.");
    case SetNameCheck::OutsideLatin1:
        return QStringLiteral("A set name can only hold Western European (Latin-1) letters,\r\n"
                              "digits and signs.");
    case SetNameCheck::Valid:
    case SetNameCheck::Empty: break;
    }
    return {};
}

int saveSettingsSet(const Profile &profile, const QString &name, const SettingsSetValues &values)
{
    if (checkSetName(name) != SetNameCheck::Valid)
        return 0;
    const QString trimmed = trimSetName(name);
    const QString wanted = trimmed.toUpper();

    int target = 0;
    for (int slot = SettingsSetSlots; slot >= 1 && target == 0; --slot)
        if (slotName(profile, slot).toUpper() == wanted)
            target = slot;

    if (target == 0) {
        // Runs from slot 9 down so that each slot is read before its lower neighbour is copied
        // over it; counting up would spread slot 1 through the following ones. Slot 9 lands on
        // slot 10, whose old set is lost.
        for (int slot = SettingsSetSlots - 1; slot >= 1; --slot) {
            if (slotName(profile, slot) == Profile::NotSet)
                continue;
            const QString from = settingsSetSection(slot);
            ProfileEntries moved;
            for (const QString &key : SetKeys)
                moved.append({key, profile.readProfileValue(from, key)});
            profile.writeProfileValues(settingsSetSection(slot + 1), moved);
        }
        target = 1;
    }

    profile.writeProfileValues(settingsSetSection(target),
                               ProfileEntries{{NameKey, trimmed}} + settingsEntries(values));
    return target;
}
