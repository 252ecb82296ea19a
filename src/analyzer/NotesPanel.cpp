/*
 * Lists a recording's notes and turns the user's clicks into signals; it changes no note itself.
 * Its owner answers through showNotes, setRefusal and showProblem, which all end in refreshState,
 * the one place that enables the buttons and writes the status line. The label cell of each row
 * carries the note's id, so a selection is passed on as an id and not as a row number. askNoteText
 * stands apart from the panel: it opens a dialog and hands the typed text to a callback.
 */
#include "analyzer/NotesPanel.h"

#include "analyzer/RecordingNotes.h"
#include "analyzer/TableItems.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the headers given to setUpAnalyzerTable, since these values are used as
// column numbers.
enum Column { Label, Pass, PassTime, Text, Written };

QString writtenText(const Note &note)
{
    // Shown at the UTC offset stored with the note, so the text does not depend on the time zone
    // of the computer showing it.
    const QDateTime local = note.lastWritten.toOffsetFromUtc(note.utcOffsetSeconds);
    const QString when = local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return note.versions > 1 ? QObject::tr("%1 (changed)").arg(when) : when;
}

}  // namespace

NotesPanel::NotesPanel(QWidget *parent)
    : QWidget(parent), m_state(new QLabel), m_noteButton(new QPushButton(tr("Note..."))),
      m_changeButton(new QPushButton(tr("Change..."))), m_withdrawButton(new QPushButton(tr("Withdraw"))),
      m_table(new QTableWidget)
{
    m_state->setObjectName(QStringLiteral("lblNotes"));
    m_noteButton->setObjectName(QStringLiteral("cmdNote"));
    m_changeButton->setObjectName(QStringLiteral("cmdChangeNote"));
    m_withdrawButton->setObjectName(QStringLiteral("cmdWithdrawNote"));
    m_table->setObjectName(QStringLiteral("tblNotes"));
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noteButton->setToolTip(tr("A note at the pass on show, or at the last pass; it is kept in the "
                                "recording's events file with the time it was written"));
    m_withdrawButton->setToolTip(tr("The events file keeps what the note said and when it was withdrawn"));
    // The widgets were created without a parent. They become children of the panel, which then
    // deletes them, when the layouts are put together below.
    auto *controls = new QHBoxLayout;
    controls->addWidget(m_noteButton);
    controls->addWidget(m_changeButton);
    controls->addWidget(m_withdrawButton);
    controls->addWidget(m_state, 1);
    setUpAnalyzerTable(m_table, {tr("Mark"), tr("Pass"), tr("Pass time"), tr("Note"), tr("Written")});
    // The note's text takes the width the other columns leave.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(Text, QHeaderView::Stretch);
    m_table->setWordWrap(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(m_table);

    connect(m_noteButton, &QPushButton::clicked, this, &NotesPanel::noteAsked);
    connect(m_changeButton, &QPushButton::clicked, this, [this] {
        // The id is looked up at the click, and an empty one is not sent on, so a receiver of
        // changeAsked gets the id of a listed note.
        if (const QString id = selectedId(); !id.isEmpty())
            emit changeAsked(id);
    });
    connect(m_withdrawButton, &QPushButton::clicked, this, [this] {
        if (const QString id = selectedId(); !id.isEmpty())
            emit withdrawAsked(id);
    });
    // Change and Withdraw depend on the selection, so each change of it has to update them.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &NotesPanel::refreshState);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // Reads the number stored in the pass cell, whichever column was double-clicked. This
        // relies on showNotes filling that cell in every row.
        emit passRequested(m_table->item(row, Pass)->data(Qt::UserRole).toLongLong());
    });
    refreshState();
}

void NotesPanel::showNotes(const std::vector<Note> &notes)
{
    // Must be read before the cells are replaced below: the id is what finds the same note again
    // if its row has changed.
    const QString selected = selectedId();
    m_table->setRowCount(int(notes.size()));
    for (int row = 0; row < int(notes.size()); ++row) {
        const Note &note = notes[size_t(row)];
        auto *label = new SortableItem(QStringLiteral("N%1").arg(row + 1), row);
        label->setData(Qt::UserRole, note.id);
        m_table->setItem(row, Label, label);
        auto *pass = new SortableItem(QString::number(note.pass), double(note.pass));
        pass->setData(Qt::UserRole, note.pass);
        m_table->setItem(row, Pass, pass);
        // Works on a copy, since replace changes the string in place and the note is const. The T
        // between date and time becomes a space.
        m_table->setItem(row, PassTime, new SortableItem(QString(note.passTime).replace(u'T', u' ')));
        // One line in the table; the whole text in its tooltip.
        auto *text = new SortableItem(QString(note.text).replace(u'\n', u' '));
        text->setToolTip(note.text);
        m_table->setItem(row, Text, text);
        m_table->setItem(row, Written, new SortableItem(writtenText(note)));
        // Selecting a row can run refreshState through itemSelectionChanged while m_count still
        // holds the old number; the call at the end puts the text right.
        if (note.id == selected)
            m_table->selectRow(row);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(Text, QHeaderView::Stretch);
    // Set before refreshState, which chooses between "No notes yet." and the count by it.
    m_count = int(notes.size());
    refreshState();
}

void NotesPanel::setRefusal(const QString &why)
{
    m_refusal = why;
    refreshState();
}

// A problem takes the status line until an empty string clears it, but it does not disable the
// buttons; only a refusal does.
void NotesPanel::showProblem(const QString &problem)
{
    m_problem = problem;
    refreshState();
}

QString NotesPanel::selectedId() const
{
    // Any selected cell will do: its row leads to the label cell, where the id is stored. The
    // result is empty when nothing is selected.
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    return selected.isEmpty() ? QString()
                              : m_table->item(selected.first()->row(), Label)->data(Qt::UserRole).toString();
}

void NotesPanel::refreshState()
{
    const bool open = m_refusal.isEmpty();
    const bool selected = !selectedId().isEmpty();
    m_noteButton->setEnabled(open);
    m_changeButton->setEnabled(open && selected);
    m_withdrawButton->setEnabled(open && selected);
    // The first that applies wins: a problem, then a refusal, then the number of notes. With three
    // notes and a refusal set, the refusal is shown and the count is not.
    QString text = !m_problem.isEmpty() ? m_problem
                   : !open              ? m_refusal
                   : m_count == 0       ? tr("No notes yet.")
                                  : tr("%n note(s); double-click one to show its pass.", nullptr, m_count);
    m_state->setText(text);
}

void askNoteText(QWidget *parent, const QString &title, const QString &text,
                 const std::function<void(const QString &)> &accepted)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dlgNote"));
    dialog->setWindowTitle(title);
    // The dialog outlives this function, so it is created on the heap and deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(QStringLiteral("txtNote"));
    // Tab moves on to the buttons instead of typing a tab into the note.
    edit->setTabChangesFocus(true);
    auto *limit = new QLabel(QObject::tr("At most %1 characters.").arg(NoteTextLimit));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(edit);
    layout->addWidget(limit);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The callback is captured by copy, because the reference passed in may be gone by the time
    // the user answers. The edit field belongs to the dialog and still exists when accepted is
    // emitted. Cancel calls nothing.
    QObject::connect(dialog, &QDialog::accepted, dialog, [edit, accepted] { accepted(edit->toPlainText()); });
    // At least 420 by 220, and larger where the contents ask for more.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(420, 220)));
    // open() returns at once, so the caller goes on before there is any text; what depends on the
    // text belongs in the callback.
    dialog->open();
    edit->setFocus();
}
