#pragma once

#include <QObject>
#include <functional>

struct MainForm;
class LinkStatus;
class Options;
class PassAccumulator;
class ScanStatus;
class SettingsCatalogue;

// Keeps the window's controls and the options in step both ways: a control
// the user changes writes its option, and an option changed by the program
// shows in its control. Display-only boxes show their option and take no
// typing.
class OptionsBinder : public QObject {
    Q_OBJECT
public:
    // Without a data directory no recording is opened or exported.
    OptionsBinder(const MainForm &form, Options &options, SettingsCatalogue &settings, const ScanStatus &scan,
                  const LinkStatus &link, std::function<bool()> portIsOpen,
                  std::function<bool()> exportRunning, bool hasDataDirectory, const PassAccumulator &readings,
                  QObject *parent = nullptr);

private:
    void bindLevels();
    void bindFrequencies();
    void bindSwitches();
    void bindMenus();
    void bindResets(const PassAccumulator &readings);
    void onDisplayMenuAboutToShow();

    const MainForm &m_form;
    Options &m_options;
    SettingsCatalogue &m_settings;
    const ScanStatus &m_scan;
    const LinkStatus &m_link;
    std::function<bool()> m_portIsOpen;
    std::function<bool()> m_exportRunning;
    bool m_hasDataDirectory;
};
