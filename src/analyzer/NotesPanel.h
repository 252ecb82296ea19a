#pragma once

#include "recordings/EventsFile.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// The notes of the open recording, in the order first written, each N1, N2 ... as the waterfall
// marks it: "Note..." takes one at the pass on show, a note selected is changed or withdrawn, and
// a double click shows its pass.
class NotesPanel : public QWidget {
    Q_OBJECT

public:
    explicit NotesPanel(QWidget *parent = nullptr);

    void showNotes(const std::vector<Note> &notes);
    // Why no note may be taken now; empty when one may.
    void setRefusal(const QString &why);
    // What went wrong with the last note written; empty once one was.
    void showProblem(const QString &problem);

signals:
    void noteAsked();
    void changeAsked(const QString &id);
    void withdrawAsked(const QString &id);
    void passRequested(qint64 pass);

private:
    QString selectedId() const;
    void refreshState();

    QLabel *m_state;
    QPushButton *m_noteButton, *m_changeButton, *m_withdrawButton;
    QTableWidget *m_table;
    QString m_refusal, m_problem;
    int m_count = 0;
};

// Asks for a note's text in a dialog over `parent` that leaves the window's other work running;
// `accepted` gets what was typed when the user says OK.
void askNoteText(QWidget *parent, const QString &title, const QString &text,
                 const std::function<void(const QString &)> &accepted);
