#pragma once

#include <QObject>
#include <functional>

struct AppState;
class Profile;
class QAction;
class QCheckBox;
class QLineEdit;
class QScrollBar;
class QWidget;
class UpDown;

// The controls whose state the profile keeps.
struct SettingsControls {
    UpDown *udULimit;
    UpDown *udLLimit;
    UpDown *udFULimit;
    UpDown *udFLLimit;
    QLineEdit *txtFULimit;
    QLineEdit *txtFLLimit;
    QCheckBox *chkLine;
    QCheckBox *chkChannel;
    QCheckBox *chkSpectrum;
    QCheckBox *chkShowPeaks;
    QCheckBox *chkShowAverages;
    QCheckBox *chkRunForever;
    QWidget *picLegend;
    QAction *mnuShowLegend;
    QAction *mnuAutoSave;
    QAction *mnuAutoStart;
    QAction *mnuOpenSavedScan;
    QAction *mnuDisplayColor;
    QAction *mnuSaveSettings;
    QAction *mnuRestoreSettings;
    QAction *mnuSerialPort;
    QScrollBar *scrlSpeed;
};

// Applies a section of the profile to the window, stores the window's state
// back, and writes the single keys that some controls store the moment the
// user changes them.
class SettingsCatalogue : public QObject {
    Q_OBJECT
public:
    SettingsCatalogue(const Profile &profile, AppState &state, const SettingsControls &controls,
                      std::function<bool()> portIsOpen, QObject *parent = nullptr);

    // An empty name applies "DefaultSettings"; any other name the saved set
    // of exactly that name, or "DefaultSettings" when there is none.
    void LoadSettings(const QString &setName);
    void SaveDefaultSettings();

    // The "Display" menu is opening.
    void mnuDisplay_Click();

private:
    QString chooseSection(const QString &setName);
    void chkRunForever_Click();
    void mnuAutoSave_Click();
    void mnuAutoStart_Click();
    void scrlSpeed_Change();

    const Profile &m_profile;
    AppState &m_state;
    SettingsControls m_controls;
    std::function<bool()> m_portIsOpen;
};
