#pragma once

#include "SettingsSetDialog.h"
#include "SettingsSets.h"

#include <QObject>
#include <functional>
#include <memory>

class MessageService;
class Profile;
class QWidget;
class SettingsCatalogue;
class TwipsLayout;

// "Save Settings" and "Restore Settings": the named settings sets, through
// a dialog that never blocks. Once it is decided, a set picked for
// restoring is applied.
class NamedSettings : public QObject {
    Q_OBJECT
public:
    using CurrentValues = SettingsSetDialog::CurrentValues;

    NamedSettings(const Profile &profile, SettingsCatalogue &settings, MessageService &messages,
                  const TwipsLayout &twips, QWidget *mainWindow, CurrentValues currentValues,
                  QObject *parent = nullptr);
    ~NamedSettings() override;

    void showSaveDialog();
    void showRestoreDialog();
    // Closes an open dialog unanswered.
    void shutdown();

private:
    void show(SettingsSetDialog::Mode mode);
    void onDialogFinished();

    const Profile &m_profile;
    SettingsCatalogue &m_settings;
    MessageService &m_messages;
    const TwipsLayout &m_twips;
    QWidget *m_mainWindow;
    CurrentValues m_currentValues;
    std::unique_ptr<SettingsSetDialog> m_dialog;
};
