#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class ClickList;
class MessageService;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TwipsLayout;

// Lists the saved recordings of the data directory so that one can be
// opened for replay or several deleted. It never blocks: the main window is
// disabled while it is open, and the dialog hides itself once the user has
// decided, leaving the recording to open in pendingRestoreName() for the
// main window's poll. It is a window of its own, not a child of the main
// window, so disabling the main window leaves it usable. Closing it by its
// frame or with Esc is Cancel.
class RestoreScanDialog : public QDialog {
    Q_OBJECT
public:
    // The full path of the recording open now, empty when none is; that
    // one is never deleted.
    using OpenRecordingPath = std::function<QString()>;

    // The entry of another program's working file, listed first while it
    // records into the data directory; it opens for reading only and is
    // never deleted.
    static inline const QString RecordingNowSuffix = QStringLiteral(" (recording now)");

    RestoreScanDialog(const QString &dataDir, MessageService &messages, const TwipsLayout &twips,
                      QWidget *mainWindow, OpenRecordingPath openRecordingPath, bool recordingNow = false);

    // Shows the dialog over the main window without blocking, and disables
    // the main window until the user has decided.
    void showModeless();

    // The names listed, top to bottom.
    QStringList scanNames() const;

    bool hasDecided() const { return m_decided; }
    // The file name (no directory) of the recording to open from the data
    // directory; empty when none is to be opened.
    QString pendingRestoreName() const { return m_pendingRestoreName; }

    // Cancel, Esc and the window frame.
    void reject() override;

signals:
    // The user has decided; the dialog is hidden and the main window
    // enabled. Empty: nothing to open.
    // The dialog is still inside its own handler: unload it from the
    // poll, a queued connection or deleteLater(), never right here.
    void decided(const QString &pendingRestoreName);

private:
    void placeControls(const TwipsLayout &twips);
    void fillList(bool recordingNow);
    QString singleSelection() const;
    QString entryToOpen() const;
    void onOpenClicked();
    void onListReleased(Qt::MouseButton button, const QPoint &globalPosition);
    void onListDoubleClicked(Qt::MouseButton button);
    void onDeleteScansTriggered();
    void deleteScans(const QStringList &names);
    void decide(const QString &pendingRestoreName);

    QString m_dataDir;
    MessageService &m_messages;
    QPointer<QWidget> m_mainWindow;
    OpenRecordingPath m_openRecordingPath;
    QString m_pendingRestoreName;
    bool m_decided = false;

    QLabel *m_title;
    ClickList *m_scanList;
    QWidget *m_buttonPanel;
    QPushButton *m_openButton;
    QPushButton *m_cancelButton;
    QMenu *m_scanListMenu;
    QAction *m_deleteScansAction;
};
