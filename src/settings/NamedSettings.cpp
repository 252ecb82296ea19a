#include "NamedSettings.h"

#include "SettingsCatalogue.h"
#include "platform/ProgramTime.h"

#include <QTimer>

namespace {
constexpr int PollMs = 250;
}

NamedSettings::NamedSettings(const Profile &profile, SettingsCatalogue &settings, MessageService &messages,
                             const TwipsLayout &twips, const ProgramTime &time, QWidget *mainWindow,
                             CurrentValues currentValues, QObject *parent)
    : QObject(parent), m_profile(profile), m_settings(settings), m_messages(messages), m_twips(twips),
      m_mainWindow(mainWindow), m_currentValues(std::move(currentValues)),
      m_settingsRestorePoll(time.createTimer(this, QStringLiteral("tmrSettingsRestore"), PollMs))
{
    connect(m_settingsRestorePoll, &QTimer::timeout, this, &NamedSettings::onSettingsRestorePoll);
}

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
    if (m_dialog)
        return;
    m_dialog = std::make_unique<SettingsSetDialog>(mode, m_profile, m_messages, m_twips, m_mainWindow,
                                                   m_currentValues);
    m_dialog->showModeless();
    m_settingsRestorePoll->start();
}

void NamedSettings::onSettingsRestorePoll()
{
    if (!m_dialog || m_dialog->isVisible())
        return;
    m_settingsRestorePoll->stop();
    const QString name = m_dialog->settingsSetName();
    m_dialog.reset();
    if (!name.isEmpty())
        m_settings.loadSettings(name);
}

void NamedSettings::shutdown()
{
    m_settingsRestorePoll->stop();
    m_dialog.reset();
}
