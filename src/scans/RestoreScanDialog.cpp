/*
 * Shows the saved recordings of the data directory and lets the user pick one to open or mark
 * several for deletion. Open, a double click, Cancel and closing the window end in decide(), which
 * stores the chosen file name, empty for none, gives the main window back, hides the dialog and
 * emits decided(). m_decided is the latch between these paths: menu picks and answers to questions
 * can still arrive after the decision and must then do nothing. Deleting goes from the list's menu
 * through a question that does not block to deleteScans(), and leaves the dialog open.
 */
#include "RestoreScanDialog.h"

#include "SaveNames.h"
#include "SavedScans.h"
#include "platform/ClickList.h"
#include "platform/MessageService.h"
#include "platform/ModelessDialog.h"
#include "platform/Twips.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace {

// The dialog's inner size and its controls, in twips.
constexpr int InnerWidth = 4680;
constexpr int InnerHeight = 4800;
constexpr int TitleHeight = 480;
constexpr int ListMargin = 120;
constexpr int PanelHeight = 660;
constexpr int ButtonTop = 120;
constexpr int ButtonWidth = 1200;
constexpr int ButtonHeight = 420;
constexpr int ButtonGap = 120;

const QString CrLf = QStringLiteral("\r\n");

// The file an entry stands for: its own name, or the working file for the
// entry of a scan another program records now.
QString fileNameOf(const QListWidgetItem *entry)
{
    // Only the entry that fillList() adds for a recording in progress carries Qt::UserRole data.
    // Its text has a suffix and is no file name, so the data must win over the text.
    const QVariant file = entry->data(Qt::UserRole);
    return file.isValid() ? file.toString() : entry->text();
}

bool isRecordingNow(const QListWidgetItem *entry)
{
    // The presence of the data is the mark, not its value: giving ordinary entries Qt::UserRole
    // data would keep them from being deleted.
    return entry->data(Qt::UserRole).isValid();
}

}  // namespace

// The list tells the dialog about button releases and double clicks after
// it has updated its own selection.
RestoreScanDialog::RestoreScanDialog(const QString &dataDir, MessageService &messages,
                                     const TwipsLayout &twips, QWidget *mainWindow,
                                     OpenRecordingPath openRecordingPath, bool recordingNow)
    : QDialog(nullptr), m_dataDir(dataDir), m_messages(messages), m_mainWindow(mainWindow),
      m_openRecordingPath(std::move(openRecordingPath)),
      m_title(new QLabel(QStringLiteral("Restore Saved Scan"), this)), m_scanList(new ClickList(this)),
      m_buttonPanel(new QWidget(this)), m_openButton(new QPushButton(QStringLiteral("Open"), m_buttonPanel)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), m_buttonPanel)),
      m_scanListMenu(new QMenu(this)),
      m_deleteScansAction(m_scanListMenu->addAction(QStringLiteral("Delete Scan(s)")))
{
    setObjectName(QStringLiteral("frmScanRestore"));
    setWindowTitle(m_title->text());
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_scanList->setObjectName(QStringLiteral("lstScans"));
    m_buttonPanel->setObjectName(QStringLiteral("picBack"));
    m_openButton->setObjectName(QStringLiteral("cmdOpenScan"));
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_scanListMenu->setObjectName(QStringLiteral("mnuScanList"));
    m_deleteScansAction->setObjectName(QStringLiteral("mnuDeleteScans"));

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    // Several entries can be marked for deletion, so the paths that open a recording must choose
    // one of them: see singleSelection() and entryToOpen().
    m_scanList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_openButton->setDefault(true);

    placeControls(twips);
    fillList(recordingNow);

    connect(m_scanList, &ClickList::released, this, &RestoreScanDialog::onListReleased);
    connect(m_scanList, &ClickList::doubleClicked, this, &RestoreScanDialog::onListDoubleClicked);
    connect(m_openButton, &QPushButton::clicked, this, &RestoreScanDialog::onOpenClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &RestoreScanDialog::reject);
    connect(m_deleteScansAction, &QAction::triggered, this, &RestoreScanDialog::onDeleteScansTriggered);
}

void RestoreScanDialog::placeControls(const TwipsLayout &twips)
{
    setFixedSize(twips.pixelsX(InnerWidth), twips.pixelsY(InnerHeight));
    twips.place(m_title, {0, 0, InnerWidth, TitleHeight});
    twips.place(m_buttonPanel, {0, InnerHeight - PanelHeight, InnerWidth, PanelHeight});
    // The pair of buttons is centred: (4680 - 2 * 1200 - 120) / 2 = 1080, so Open starts at 1080
    // and Cancel at 1080 + 1200 + 120 = 2400. Cancel ends at 3600, which leaves 1080 on the right
    // as well.
    const int buttonsLeft = (InnerWidth - 2 * ButtonWidth - ButtonGap) / 2;
    twips.place(m_openButton, {buttonsLeft, ButtonTop, ButtonWidth, ButtonHeight});
    twips.place(m_cancelButton,
                {buttonsLeft + ButtonWidth + ButtonGap, ButtonTop, ButtonWidth, ButtonHeight});

    // The list fills the room between the title and the button panel.
    const int listTop = TwipsLayout::rect(m_title).height;
    // The width is read back from the window and the other edges from the placed controls, so the
    // list follows what was really placed after rounding to pixels. The title and the panel must
    // therefore be placed first. Without rounding the list is 4680 - 240 = 4440 wide and 4140 -
    // 480 = 3660 high.
    const int innerWidth = twips.twipsX(width());
    twips.place(m_scanList, {ListMargin, listTop, innerWidth - 2 * ListMargin,
                             TwipsLayout::rect(m_buttonPanel).top - listTop});
}

void RestoreScanDialog::fillList(bool recordingNow)
{
    m_scanList->clear();
    if (recordingNow) {
        // An item constructed with the list as its parent appends itself, so this one comes before
        // the names added below. It reads "lastScan.dat (recording now)" while its data holds the
        // bare "lastScan.dat".
        auto *entry = new QListWidgetItem(SaveNames::WorkingFileName + RecordingNowSuffix, m_scanList);
        entry->setData(Qt::UserRole, SaveNames::WorkingFileName);
    }
    m_scanList->addItems(fillScanList(m_dataDir));
}

void RestoreScanDialog::showModeless()
{
    showModelessOver(this, m_mainWindow);
    m_scanList->setFocus(Qt::OtherFocusReason);
}

QStringList RestoreScanDialog::scanNames() const
{
    // These are the texts as shown: the entry of a recording in progress comes with its suffix and
    // cannot be used as a path.
    QStringList names;
    for (int row = 0; row < m_scanList->count(); ++row)
        names.append(m_scanList->item(row)->text());
    return names;
}

void RestoreScanDialog::reject()
{
    // Read before the base class runs, because QDialog::reject() emits signals whose slots may
    // change the state. Once a decision has been made, a further reject() only closes the dialog
    // and leaves the chosen name as it is.
    const bool deciding = !m_decided;
    QDialog::reject();
    if (deciding)
        decide(QString());
}

QString RestoreScanDialog::singleSelection() const
{
    // Empty for no selection and for several, so a double click that leaves more than one entry
    // selected opens nothing.
    const QList<QListWidgetItem *> selected = m_scanList->selectedItems();
    return selected.size() == 1 ? fileNameOf(selected.first()) : QString();
}

// The current entry, the one with the focus, when it is selected; else the
// topmost of those selected, never one the user left unselected.
QString RestoreScanDialog::entryToOpen() const
{
    if (const QListWidgetItem *current = m_scanList->currentItem(); current && current->isSelected())
        return fileNameOf(current);
    // Rows are walked in list order because selectedItems() promises none. With rows 2 and 5
    // selected and the focus on unselected row 4, row 2 is opened.
    for (int row = 0; row < m_scanList->count(); ++row)
        if (m_scanList->item(row)->isSelected())
            return fileNameOf(m_scanList->item(row));
    return {};
}

void RestoreScanDialog::onOpenClicked()
{
    // With nothing selected entryToOpen() is empty, and the dialog then ends just as Cancel ends
    // it.
    if (!m_decided)
        decide(entryToOpen());
}

void RestoreScanDialog::onListReleased(Qt::MouseButton button, const QPoint &globalPosition)
{
    // popup() returns at once, where exec() would wait here. The action therefore arrives later,
    // in onDeleteScansTriggered(), and the selection is read only then.
    if (button == Qt::RightButton && m_scanList->count() > 0 && !m_scanList->selectedItems().isEmpty())
        m_scanListMenu->popup(globalPosition);
}

void RestoreScanDialog::onListDoubleClicked(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || m_decided)
        return;
    if (const QString picked = singleSelection(); !picked.isEmpty())
        decide(picked);
}

void RestoreScanDialog::onDeleteScansTriggered()
{
    // The menu may have been opened just before the dialog was decided.
    if (m_decided)
        return;
    // Another program's scan is never deleted under its feet.
    QStringList marked;
    for (int row = 0; row < m_scanList->count(); ++row)
        if (const QListWidgetItem *entry = m_scanList->item(row);
            entry->isSelected() && !isRecordingNow(entry))
            marked.append(entry->text());
    // Reached when only the entry of a recording in progress was selected: no question is asked
    // about an empty list.
    if (marked.isEmpty())
        return;
    const QString question = QStringLiteral("You have marked the following files for deletion:") + CrLf + CrLf
                             + marked.join(CrLf) + CrLf + CrLf + QStringLiteral("Delete ?");
    const Message confirmation{QStringLiteral("Confirm Deletion"), question, {}, MessageButtons::YesNo};
    // What was asked about is deleted, whatever the list shows by the time
    // the answer comes.
    connect(m_messages.show(this, confirmation), &PendingAnswer::answered, this,
            [this, marked](MessageAnswer answer) {
                // The dialog may have been decided while the question was up; a late Yes then
                // deletes nothing.
                if (answer == MessageAnswer::Yes && !m_decided)
                    deleteScans(marked);
            });
}

void RestoreScanDialog::deleteScans(const QStringList &names)
{
    // Asked for at the moment of deleting, not when the dialog was built, so it names the
    // recording open now. Calling an empty std::function would throw, hence the test.
    const QString openRecording = m_openRecordingPath ? m_openRecordingPath() : QString();
    QStringList failures;
    // Names are taken from last to first and each failure is put in front, so the message lists
    // them in the order of the list: if A and C fail out of A, B, C, C is entered first and A ends
    // up above it. One failure does not stop the rest.
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const DeleteResult result = deleteSavedScan(m_dataDir, *name, openRecording);
        switch (result.outcome) {
        case DeleteOutcome::Deleted: break;
        case DeleteOutcome::Vanished:
            failures.prepend(QStringLiteral("%1 was no longer in the data directory.").arg(*name));
            break;
        case DeleteOutcome::OpenRecording:
            failures.prepend(QStringLiteral("%1 is the recording open now and was not deleted.").arg(*name));
            break;
        case DeleteOutcome::Refused:
            failures.prepend(QStringLiteral("%1 could not be deleted: %2").arg(*name, result.reason));
            break;
        }
        // Separate from the outcome: the recording itself may be gone while a file beside it
        // stays, so one name can add two lines to the message.
        if (!result.sidecarProblem.isEmpty())
            failures.prepend(QStringLiteral("%1 was deleted, but not everything beside it: %2")
                                 .arg(*name, result.sidecarProblem));
        // The list keeps exactly the files that are still there.
        if (result.outcome == DeleteOutcome::Deleted || result.outcome == DeleteOutcome::Vanished)
            for (QListWidgetItem *item : m_scanList->findItems(*name, Qt::MatchExactly))
                delete m_scanList->takeItem(m_scanList->row(item));
    }
    if (!failures.isEmpty())
        m_messages.show(this, {QStringLiteral("Filesystem Error"), failures.join(CrLf)});
}

void RestoreScanDialog::decide(const QString &pendingRestoreName)
{
    // Set before anything else, so that whatever hiding the windows or the signal sets off already
    // finds the dialog decided.
    m_decided = true;
    m_pendingRestoreName = pendingRestoreName;
    // The main window is enabled before the dialog hides; otherwise the window system would find
    // it disabled when it looks for the next window to activate, and could bring another program
    // to the front. The QPointer is null if the main window is already gone.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    m_scanListMenu->hide();
    hide();
    // Emitted last, when the name, the windows and the latch are all in their final state for the
    // slots.
    emit decided(m_pendingRestoreName);
}
