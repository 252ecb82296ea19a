#pragma once

#include "SettingsSets.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class ClickList;
class MessageService;
class Profile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TwipsLayout;

// Saves the window's settings as a named set, or picks a stored set to
// restore. It never blocks: the main window is disabled while it is open,
// and the dialog hides itself once the user has decided, leaving a set
// picked for restoring in settingsSetName() for the main window's poll.
// It is a window of its own, not a child of the main window, so disabling
// the main window leaves it usable. Closing it by its frame or with Esc is
// Cancel.
class SettingsSetDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Save, Restore };
    using CurrentValues = std::function<SettingsSetValues()>;

    // currentValues gives the window's state at the moment a set is saved.
    SettingsSetDialog(Mode mode, const Profile &profile, MessageService &messages, const TwipsLayout &twips,
                      QWidget *mainWindow, CurrentValues currentValues);

    Mode mode() const { return m_mode; }

    // Shows the dialog over the main window without blocking, and disables
    // the main window until the user has decided.
    void showModeless();

    // The name of the set to restore, exactly as stored; empty unless one
    // was picked by a double click.
    QString settingsSetName() const { return m_settingsSetName; }

    // Cancel, Esc and the window frame.
    void reject() override;

signals:
    // The user has decided and the dialog is hidden; settingsSetName() says
    // which set, if any, to restore. Still inside the dialog's own handler:
    // unload it from a queued connection, never right here.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeControls(const TwipsLayout &twips);
    void onOkClicked();
    void onListReleased(Qt::MouseButton button);
    void onListDoubleClicked(Qt::MouseButton button);
    QString singleSelection() const;
    void finish();

    Mode m_mode;
    const Profile &m_profile;
    MessageService &m_messages;
    QPointer<QWidget> m_mainWindow;
    CurrentValues m_currentValues;
    QString m_settingsSetName;

    QLabel *m_title;
    ClickList *m_setList;
    QLineEdit *m_nameBox;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
