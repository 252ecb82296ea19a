/*
 * Runs one dialog in two modes, saving the current settings under a typed name or picking a stored
 * set from a list. The constructor builds and fills the controls, and showModeless() opens the
 * window and sets the focus for the mode. Button and list handlers then do the work, and each way
 * of closing passes through finish(), which gives the main window back before it announces the
 * end. A set to restore has to be recorded before that point, because listeners read it once
 * finished() is emitted.
 */
#include "SettingsSetDialog.h"

#include "Profile.h"
#include "platform/ClickList.h"
#include "platform/MessageService.h"
#include "platform/ModelessDialog.h"
#include "platform/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace {

// The dialog's inner size and its controls, in twips.
constexpr int InnerWidth = 4680;
constexpr int InnerHeight = 4200;
constexpr int TitleHeight = 480;
constexpr int Margin = 60;
constexpr int NameTop = 3120;
constexpr int NameHeight = 330;
constexpr int ButtonTop = 3600;
constexpr int ButtonWidth = 1200;
constexpr int ButtonHeight = 420;
constexpr int ButtonGap = 120;

}  // namespace

// The list tells the dialog about button releases and double clicks after
// it has updated its own selection.
SettingsSetDialog::SettingsSetDialog(Mode mode, const Profile &profile, MessageService &messages,
                                     const TwipsLayout &twips, QWidget *mainWindow,
                                     CurrentValues currentValues)
    : QDialog(nullptr), m_mode(mode), m_profile(profile), m_messages(messages), m_mainWindow(mainWindow),
      m_currentValues(std::move(currentValues)),
      m_title(new QLabel(QStringLiteral("Restore Saved Setting's"), this)), m_setList(new ClickList(this)),
      m_nameBox(new QLineEdit(this)), m_okButton(new QPushButton(QStringLiteral("Restore"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmDlgSettings"));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_setList->setObjectName(QStringLiteral("lstSettings"));
    m_nameBox->setObjectName(QStringLiteral("txtSetName"));
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));

    const bool saving = m_mode == Mode::Save;
    m_title->setText(saving ? QStringLiteral("Save Program Settings")
                            : QStringLiteral("Restore Program Settings"));
    m_okButton->setText(saving ? QStringLiteral("Save") : QStringLiteral("Restore"));
    setWindowTitle(m_title->text());

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    // Several rows can be selected at once, which is why singleSelection() checks the count before
    // a name is used.
    m_setList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // QLineEdit also cuts text set from code to this length, so the box may hold less than the
    // list row it was filled from.
    m_nameBox->setMaxLength(SetNameLimit);
    m_okButton->setDefault(true);

    // The list is measured against the title and the name box, so placeControls() has to place
    // those two first.
    placeControls(twips);
    m_setList->addItems(fillSettingsList(m_profile));

    m_setList->installEventFilter(this);
    m_nameBox->installEventFilter(this);
    connect(m_setList, &ClickList::released, this,
            [this](Qt::MouseButton button) { onListReleased(button); });
    connect(m_setList, &ClickList::doubleClicked, this, &SettingsSetDialog::onListDoubleClicked);
    connect(m_okButton, &QPushButton::clicked, this, &SettingsSetDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsSetDialog::reject);
}

void SettingsSetDialog::placeControls(const TwipsLayout &twips)
{
    setFixedSize(twips.pixelsX(InnerWidth), twips.pixelsY(InnerHeight));
    twips.place(m_title, {0, 0, InnerWidth, TitleHeight});
    twips.place(m_nameBox, {Margin, NameTop, InnerWidth - 2 * Margin, NameHeight});
    // Centres the pair of buttons: (4680 - 2 * 1200 - 120) / 2 = 1080, so the second one starts at
    // 2400 and ends at 3600, leaving 1080 on the right as well.
    const int buttonsLeft = (InnerWidth - 2 * ButtonWidth - ButtonGap) / 2;
    twips.place(m_okButton, {buttonsLeft, ButtonTop, ButtonWidth, ButtonHeight});
    twips.place(m_cancelButton,
                {buttonsLeft + ButtonWidth + ButtonGap, ButtonTop, ButtonWidth, ButtonHeight});

    // The list fills the room between the title and the name box.
    const int listTop = TwipsLayout::rect(m_title).height;
    // Taken from the window's width in pixels after setFixedSize(), so the list follows the size
    // really in use, rounding included.
    const int innerWidth = twips.twipsX(width());
    twips.place(m_setList,
                {Margin, listTop, innerWidth - 2 * Margin, TwipsLayout::rect(m_nameBox).top - listTop});
}

void SettingsSetDialog::showModeless()
{
    showModelessOver(this, m_mainWindow);
    if (m_mode == Mode::Save)
        m_nameBox->setFocus(Qt::OtherFocusReason);
    else
        m_setList->setFocus(Qt::OtherFocusReason);
}

// QDialog sends Esc and the window frame here too. The base class still works on this object after
// finish() returns, so a slot that deleted the dialog during finished() would leave that call on a
// destroyed object.
void SettingsSetDialog::reject()
{
    finish();
    QDialog::reject();
}

bool SettingsSetDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Saving is typed into the name box, restoring is picked from the list:
    // the other control passes the focus on.
    if (event->type() == QEvent::FocusIn) {
        // Each mode passes the focus in one direction only, so the two controls cannot hand it
        // back and forth. The event itself still goes on to the base class.
        if (m_mode == Mode::Save && watched == m_setList)
            m_nameBox->setFocus(Qt::OtherFocusReason);
        else if (m_mode == Mode::Restore && watched == m_nameBox)
            m_setList->setFocus(Qt::OtherFocusReason);
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsSetDialog::onOkClicked()
{
    if (m_mode == Mode::Save) {
        const QString name = m_nameBox->text();
        const SetNameCheck check = checkSetName(name);
        // A refused name keeps the dialog open for correction, while an empty one closes it
        // without saving anything.
        if (check != SetNameCheck::Valid && check != SetNameCheck::Empty) {
            m_messages.show(this, {applicationTitle(), setNameRefusal(check)});
            m_nameBox->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The window's state is asked for at this moment, not when the dialog opened; without a
        // callback a default set of values is stored.
        if (check == SetNameCheck::Valid)
            saveSettingsSet(m_profile, name, m_currentValues ? m_currentValues() : SettingsSetValues{});
    }
    finish();
}

// Gives an empty text when no row or more than one is selected, which callers treat as nothing
// picked.
QString SettingsSetDialog::singleSelection() const
{
    const QList<QListWidgetItem *> selected = m_setList->selectedItems();
    if (m_setList->count() == 0 || selected.size() != 1)
        return {};
    return selected.first()->text();
}

void SettingsSetDialog::onListReleased(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // An unclear selection leaves whatever is already typed in the name box.
    if (const QString picked = singleSelection(); !picked.isEmpty())
        m_nameBox->setText(picked);
}

void SettingsSetDialog::onListDoubleClicked(Qt::MouseButton button)
{
    if (m_mode != Mode::Restore || button != Qt::LeftButton)
        return;
    const QString picked = singleSelection();
    if (picked.isEmpty())
        return;
    m_nameBox->setText(picked);
    // The exact text as stored, whatever the name box would make of it.
    m_settingsSetName = picked;
    finish();
}

void SettingsSetDialog::finish()
{
    // The pointer turns null if the main window is destroyed first. The window is enabled before
    // the dialog hides, since a disabled window cannot take over the activation.
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    hide();
    emit finished();
}
