#pragma once

#include <QDialog>
#include <QPointer>

class MessageService;
class SettingsCatalogue;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Offers to save the scan that has just ended under a name of the user's
// choice. It never blocks: the main window is disabled while it is open,
// and the dialog hides itself once the user has decided, leaving the name
// in scanSaveName() for the main window's poll. It is a window of its own,
// not a child of the main window, so disabling the main window leaves it
// usable. Closing it by its frame or with Esc is No.
class SaveScanDialog : public QDialog {
    Q_OBJECT
public:
    // proposedName is the name the scan would be saved under; dataDir is
    // where recordings are kept.
    SaveScanDialog(const QString &proposedName, const QString &dataDir, SettingsCatalogue &settings,
                   MessageService &messages, QWidget *mainWindow);
    // Unloads first, should that not have happened.
    ~SaveScanDialog() override;

    // Shows the dialog over the main window without blocking, and disables
    // the main window until the dialog is unloaded.
    void showModeless();

    bool hasDecided() const { return m_decided; }
    // The file name (no directory) to save the scan under, ".dat" included,
    // in the data directory; empty when the scan is not to be saved.
    QString scanSaveName() const { return m_scanSaveName; }
    // The user agreed to replace the recording of that name.
    bool replacesExisting() const { return m_replacesExisting; }

    // Keeps the "Always Auto-Save Scans" choice in the profile and the
    // options and gives the main window back. Runs once.
    void unload();

    // No, Esc and the window frame.
    void reject() override;

signals:
    // The user has decided; the dialog is hidden now. Empty: not saved.
    // The dialog is still inside its own handler: unload it from the
    // poll, a queued connection or deleteLater(), never right here.
    void decided(const QString &scanSaveName);

private:
    void onSaveClicked();
    void decide(const QString &scanSaveName);
    void keepNameBoxForEditing();

    QString m_dataDir;
    SettingsCatalogue &m_settings;
    MessageService &m_messages;
    QPointer<QWidget> m_mainWindow;
    QString m_scanSaveName;
    bool m_replacesExisting = false;
    // Asked whether to replace a recording; Save waits for the answer.
    bool m_replaceQuestionOpen = false;
    bool m_decided = false;
    bool m_unloaded = false;

    QLabel *m_title;
    QLabel *m_whereLabel;
    QLabel *m_keptLabel;
    QLineEdit *m_fileNameBox;
    QCheckBox *m_autoSaveBox;
    QPushButton *m_saveButton;
    QPushButton *m_noSaveButton;
};
