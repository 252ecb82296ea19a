/*
 * Runs one modeless dialog at a time for saving or restoring a named set, and once it has finished
 * loads the set whose name it gives, if any.
 */
#include "NamedSettings.h"

#include "SettingsCatalogue.h"

NamedSettings::NamedSettings(const Profile &profile, SettingsCatalogue &settings, MessageService &messages,
                             const TwipsLayout &twips, QWidget *mainWindow, CurrentValues currentValues,
                             QObject *parent)
    : QObject(parent), m_profile(profile), m_settings(settings), m_messages(messages), m_twips(twips),
      m_mainWindow(mainWindow), m_currentValues(std::move(currentValues))
{}

NamedSettings::~NamedSettings() = default;

void NamedSettings::showSaveDialog()
{
    show(SettingsSetDialog::Mode::Save);
}

void NamedSettings::showRestoreDialog()
{
    show(SettingsSetDialog::Mode::Restore);
}

void NamedSettings::show(SettingsSetDialog::Mode mode)
{
    // While a dialog is open a further request is dropped, even one for the other mode.
    if (m_dialog)
        return;
    m_dialog = std::make_unique<SettingsSetDialog>(mode, m_profile, m_messages, m_twips, m_mainWindow,
                                                   m_currentValues);
    // Queued, because the slot deletes the dialog, which must first have returned from emitting
    // its own signal.
    connect(m_dialog.get(), &SettingsSetDialog::finished, this, &NamedSettings::onDialogFinished,
            Qt::QueuedConnection);
    m_dialog->showModeless();
}

void NamedSettings::onDialogFinished()
{
    // shutdown() may have deleted the dialog while the queued call was still waiting.
    if (!m_dialog)
        return;
    const QString name = m_dialog->settingsSetName();
    m_dialog.reset();
    if (!name.isEmpty())
        m_settings.loadSettings(name);
}

void NamedSettings::shutdown()
{
    m_dialog.reset();
}
