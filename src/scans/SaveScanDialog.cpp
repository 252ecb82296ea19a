/*
 * Asks for a file name and turns Save, No or closing into one decision, without writing the scan
 * itself. A click on Save takes the text through the name rules and a search of the data
 * directory, and ends in a message, a question about replacing, or decide(). The end comes in two
 * steps: decide() stores the name, hides the dialog and emits decided(), while unload() later
 * stores the auto-save choice and enables the main window. The owner may call unload(), and the
 * destructor makes sure it has run.
 */
#include "SaveScanDialog.h"

#include "SaveNames.h"
#include "platform/MessageService.h"
#include "platform/ModelessDialog.h"
#include "settings/SettingsCatalogue.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Wide enough for the longest label on three lines.
constexpr int WidthInCharacters = 60;

}  // namespace

SaveScanDialog::SaveScanDialog(const QString &proposedName, const QString &dataDir,
                               SettingsCatalogue &settings, MessageService &messages, QWidget *mainWindow)
    : QDialog(nullptr), m_dataDir(dataDir), m_settings(settings), m_messages(messages),
      m_mainWindow(mainWindow),
      m_title(new QLabel(QStringLiteral("Do you want to save the last scan to a file ? You can edit the "
                                        "filename below, but the extension defaults to .dat."),
                         this)),
      m_whereLabel(new QLabel(QStringLiteral("All scan files are saved into the \\DATA directory in the "
                                             "Spectrum Analyzer install directory."),
                              this)),
      m_keptLabel(new QLabel(QStringLiteral("If you do not save, the data from the last scan will be "
                                            "available until another scan is started."),
                             this)),
      m_fileNameBox(new QLineEdit(QStringLiteral("Default File name here"), this)),
      m_autoSaveBox(new QCheckBox(QStringLiteral("Always Auto-Save Scans"), this)),
      m_saveButton(new QPushButton(QStringLiteral("Save"), this)),
      m_noSaveButton(new QPushButton(QStringLiteral("No"), this))
{
    setObjectName(QStringLiteral("frmDlgFileSave"));
    setWindowTitle(QStringLiteral("Save Last Scan"));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_whereLabel->setObjectName(QStringLiteral("Label1"));
    m_keptLabel->setObjectName(QStringLiteral("Label2"));
    m_fileNameBox->setObjectName(QStringLiteral("txtFileName"));
    m_autoSaveBox->setObjectName(QStringLiteral("chkAutoSave"));
    m_saveButton->setObjectName(QStringLiteral("cmdSave"));
    m_noSaveButton->setObjectName(QStringLiteral("cmdNoSave"));

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    for (QLabel *label : {m_title, m_whereLabel, m_keptLabel})
        label->setWordWrap(true);
    // Makes Enter in the name box act as Save.
    m_saveButton->setDefault(true);

    // Built without a parent; addLayout() below hands it to the dialog's layout, which then owns
    // it.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_autoSaveBox);
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_noSaveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_whereLabel);
    layout->addWidget(m_keptLabel);
    layout->addWidget(m_fileNameBox);
    layout->addLayout(buttons);
    // Measured in average characters, so the minimum width follows the dialog's font.
    setMinimumWidth(fontMetrics().averageCharWidth() * WidthInCharacters);

    m_fileNameBox->setText(proposedName);
    // Shows the stored choice; unload() writes the box back whatever the decision was, No
    // included.
    m_autoSaveBox->setChecked(m_settings.storedAutoSave());

    connect(m_saveButton, &QPushButton::clicked, this, &SaveScanDialog::onSaveClicked);
    connect(m_noSaveButton, &QPushButton::clicked, this, &SaveScanDialog::reject);
}

SaveScanDialog::~SaveScanDialog()
{
    // The check box can still be read here, because child widgets are deleted later, by the base
    // class destructor. The settings object must outlive the dialog for the same call.
    unload();
}

void SaveScanDialog::showModeless()
{
    // Fits the window to its wrapped labels before it appears.
    adjustSize();
    showModelessOver(this, m_mainWindow);
    keepNameBoxForEditing();
}

void SaveScanDialog::reject()
{
    // Taken before the base call, which emits signals of its own. Once a name has been decided on,
    // a late close neither clears the box nor replaces that name with an empty one.
    const bool deciding = !m_decided;
    if (deciding)
        m_fileNameBox->clear();
    QDialog::reject();
    if (deciding)
        decide(QString());
}

void SaveScanDialog::onSaveClicked()
{
    // While the replace question is open, another click would raise a second question, perhaps
    // about a different name.
    if (m_decided || m_replaceQuestionOpen)
        return;
    const QString typed = m_fileNameBox->text();
    const SaveNames::Check check = SaveNames::checkSaveName(typed);
    // An emptied name box means the same as No, so no message is shown.
    if (check == SaveNames::Check::Empty) {
        decide(QString());
        return;
    }
    if (check != SaveNames::Check::Valid) {
        m_messages.show(this, {applicationTitle(), SaveNames::refusal(check)});
        keepNameBoxForEditing();
        return;
    }
    QString fileName = SaveNames::withExtension(typed);
    // Searched with the extension added: typing "Scan1" looks for "Scan1.dat" and also finds
    // "scan1.dat".
    const SaveNames::ExistingEntry existing = SaveNames::findExisting(m_dataDir, fileName);
    // A directory or a link holds the name, so replacing is not offered and the user has to pick
    // another.
    if (existing.kind == SaveNames::Existing::NotARecording) {
        m_messages.show(this,
                        {applicationTitle(),
                         QStringLiteral("\"%1\" in the data directory is not a saved scan and cannot be "
                                        "replaced; please choose another name.")
                             .arg(existing.fileName)});
        keepNameBoxForEditing();
        return;
    }
    if (existing.kind == SaveNames::Existing::Recording) {
        m_replaceQuestionOpen = true;
        const Message question{applicationTitle(),
                               QStringLiteral("A saved scan named \"%1\" already exists.\r\n\r\nReplace it ?")
                                   .arg(existing.fileName),
                               {},
                               MessageButtons::YesNo};
        // The call returns before the user answers, so the decision is left to this handler. It
        // keeps its own copy of the name as the directory spells it.
        connect(m_messages.show(this, question), &PendingAnswer::answered, this,
                [this, name = existing.fileName](MessageAnswer answer) {
                    // Cleared before the early returns, or Save would stay blocked after an answer
                    // of No.
                    m_replaceQuestionOpen = false;
                    // The dialog may have been closed while the question was open; that decision
                    // stands and the answer is dropped.
                    if (m_decided)
                        return;
                    if (answer != MessageAnswer::Yes) {
                        keepNameBoxForEditing();
                        return;
                    }
                    // Names that differ in letter case only are one recording.
                    m_replacesExisting = true;
                    // With "scan1.dat" on disk and "Scan1" typed, the result is "scan1.dat", so a
                    // file system that respects letter case does not end up with two files.
                    m_fileNameBox->setText(name);
                    decide(name);
                });
        return;
    }
    m_fileNameBox->setText(fileName);
    decide(fileName);
}

void SaveScanDialog::decide(const QString &scanSaveName)
{
    // Set first, so that handlers run while hiding already see the decision. The main window stays
    // disabled until unload().
    m_decided = true;
    m_scanSaveName = scanSaveName;
    hide();
    emit decided(m_scanSaveName);
}

// The whole text is selected, so typing replaces a refused name at once while the arrow keys still
// allow a small correction.
void SaveScanDialog::keepNameBoxForEditing()
{
    m_fileNameBox->setFocus(Qt::OtherFocusReason);
    m_fileNameBox->selectAll();
}

void SaveScanDialog::unload()
{
    if (m_unloaded)
        return;
    // The destructor calls this again after an explicit unload. A second run could enable the main
    // window while another dialog holds it disabled, and would store the choice over a newer one.
    m_unloaded = true;
    m_settings.storeAutoSave(m_autoSaveBox->isChecked());
    // The QPointer is null if the main window has been destroyed before the dialog.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}
