#include "SettingsSetDialog.h"

#include "Profile.h"
#include "platform/MessageService.h"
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
class SettingsSetDialog::SetList : public QListWidget {
public:
    using QListWidget::QListWidget;

    std::function<void(Qt::MouseButton)> released;
    std::function<void(Qt::MouseButton)> doubleClicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QListWidget::mouseReleaseEvent(event);
        if (released)
            released(event->button());
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QListWidget::mouseDoubleClickEvent(event);
        if (doubleClicked)
            doubleClicked(event->button());
    }
};

SettingsSetDialog::SettingsSetDialog(Mode mode, const Profile &profile, MessageService &messages,
                                     const TwipsLayout &twips, QWidget *mainWindow,
                                     CurrentValues currentValues)
    : QDialog(nullptr), m_mode(mode), m_profile(profile), m_messages(messages), m_mainWindow(mainWindow),
      m_currentValues(std::move(currentValues)),
      m_lblTitle(new QLabel(QStringLiteral("Restore Saved Setting's"), this)),
      m_lstSettings(new SetList(this)), m_txtSetName(new QLineEdit(this)),
      m_cmdOK(new QPushButton(QStringLiteral("Restore"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmDlgSettings"));
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lstSettings->setObjectName(QStringLiteral("lstSettings"));
    m_txtSetName->setObjectName(QStringLiteral("txtSetName"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    const bool saving = m_mode == Mode::Save;
    m_lblTitle->setText(saving ? QStringLiteral("Save Program Settings")
                               : QStringLiteral("Restore Program Settings"));
    m_cmdOK->setText(saving ? QStringLiteral("Save") : QStringLiteral("Restore"));
    setWindowTitle(m_lblTitle->text());

    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    m_lblTitle->setFont(titleFont);
    m_lblTitle->setAlignment(Qt::AlignCenter);
    m_lstSettings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_txtSetName->setMaxLength(SetNameLimit);
    m_cmdOK->setDefault(true);

    placeControls(twips);
    m_lstSettings->addItems(FillSettingsList(m_profile));

    m_lstSettings->installEventFilter(this);
    m_txtSetName->installEventFilter(this);
    m_lstSettings->released = [this](Qt::MouseButton button) { onListReleased(button); };
    m_lstSettings->doubleClicked = [this](Qt::MouseButton button) { onListDoubleClicked(button); };
    connect(m_cmdOK, &QPushButton::clicked, this, &SettingsSetDialog::onOkClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &SettingsSetDialog::reject);
}

void SettingsSetDialog::placeControls(const TwipsLayout &twips)
{
    setFixedSize(twips.pixelsX(InnerWidth), twips.pixelsY(InnerHeight));
    twips.place(m_lblTitle, {0, 0, InnerWidth, TitleHeight});
    twips.place(m_txtSetName, {Margin, NameTop, InnerWidth - 2 * Margin, NameHeight});
    const int buttonsLeft = (InnerWidth - 2 * ButtonWidth - ButtonGap) / 2;
    twips.place(m_cmdOK, {buttonsLeft, ButtonTop, ButtonWidth, ButtonHeight});
    twips.place(m_cmdCancel, {buttonsLeft + ButtonWidth + ButtonGap, ButtonTop, ButtonWidth, ButtonHeight});

    // The list fills the room between the title and the name box.
    const int listTop = TwipsLayout::rect(m_lblTitle).height;
    const int innerWidth = twips.twipsX(width());
    twips.place(m_lstSettings,
                {Margin, listTop, innerWidth - 2 * Margin, TwipsLayout::rect(m_txtSetName).top - listTop});
}

void SettingsSetDialog::showModeless()
{
    if (m_mainWindow) {
        const QRect over = m_mainWindow->frameGeometry();
        move(over.center() - rect().center());
    }
    show();
    if (m_mainWindow && m_mainWindow->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_mainWindow->windowHandle());
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    raise();
    activateWindow();
    if (m_mode == Mode::Save)
        m_txtSetName->setFocus(Qt::OtherFocusReason);
    else
        m_lstSettings->setFocus(Qt::OtherFocusReason);
}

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
        if (m_mode == Mode::Save && watched == m_lstSettings)
            m_txtSetName->setFocus(Qt::OtherFocusReason);
        else if (m_mode == Mode::Restore && watched == m_txtSetName)
            m_lstSettings->setFocus(Qt::OtherFocusReason);
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsSetDialog::onOkClicked()
{
    if (m_mode == Mode::Save) {
        const QString name = m_txtSetName->text();
        const SetNameCheck check = CheckSetName(name);
        if (check != SetNameCheck::Valid && check != SetNameCheck::Empty) {
            m_messages.show(this, ApplicationTitle(), SetNameRefusal(check), MessageButtons::Ok);
            m_txtSetName->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (check == SetNameCheck::Valid)
            SaveSettingsSet(m_profile, name, m_currentValues ? m_currentValues() : SettingsSetValues{});
    }
    finish();
}

QString SettingsSetDialog::singleSelection() const
{
    const QList<QListWidgetItem *> selected = m_lstSettings->selectedItems();
    if (m_lstSettings->count() == 0 || selected.size() != 1)
        return {};
    return selected.first()->text();
}

void SettingsSetDialog::onListReleased(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    if (const QString picked = singleSelection(); !picked.isEmpty())
        m_txtSetName->setText(picked);
}

void SettingsSetDialog::onListDoubleClicked(Qt::MouseButton button)
{
    if (m_mode != Mode::Restore || button != Qt::LeftButton)
        return;
    const QString picked = singleSelection();
    if (picked.isEmpty())
        return;
    m_txtSetName->setText(picked);
    // The exact text as stored, whatever the name box would make of it.
    m_settingsSetName = picked;
    finish();
    emit restoreChosen(m_settingsSetName);
}

void SettingsSetDialog::finish()
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    hide();
}
