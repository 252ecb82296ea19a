/*
 * Shows messages in boxes and hands each answer back through a PendingAnswer. show() looks for an
 * open box with the same title and text, and otherwise registers a new PendingAnswer and lets
 * present() put up the box. When the box finishes, deliver() emits the answer, which also clears
 * the entry. The start-up variant bypasses this register and returns the answer directly.
 */
#include "MessageService.h"

#include <QMessageBox>
#include <QTimer>

namespace {

QString withoutCarriageReturns(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QMessageBox *makeBox(QWidget *parent, const Message &message)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(message.title);
    box->setText(withoutCarriageReturns(message.text));
    if (!message.detail.isEmpty())
        box->setInformativeText(withoutCarriageReturns(message.detail));
    if (message.buttons == MessageButtons::Ok) {
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
    } else {
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        // Closed by its frame or Esc, a question is answered No.
        box->setEscapeButton(QMessageBox::No);
    }
    return box;
}

MessageAnswer answerOf(const Message &message, int result)
{
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // Every result other than Yes counts as No.
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

QString applicationTitle()
{
    return QStringLiteral("SpectrumScope");
}

void PendingAnswer::deliver(MessageAnswer answer)
{
    emit answered(answer);
    // Deleted later, not here, because this object's own method is still running.
    deleteLater();
}

MessageService::~MessageService()
{
    // Deleting emits no answer, so the hash does not change during the loop. Connections and
    // timers with the PendingAnswer as context end with it, so a box that is still open delivers
    // nothing afterwards.
    for (const QPointer<PendingAnswer> &pending : std::as_const(m_open))
        delete pending.data();
}

PendingAnswer *MessageService::show(QWidget *parent, const Message &message)
{
    // The null character keeps title and text apart, so "AB" with "C" differs from "A" with "BC".
    // Detail and buttons are not in the key: a message that differs only there gets the box
    // already open.
    const QString kind = message.title + QChar(0) + message.text;
    if (const QPointer<PendingAnswer> open = m_open.value(kind))
        return open;
    auto *pending = new PendingAnswer;
    m_open.insert(kind, pending);
    // Connected before present() and the caller get the object, so the entry is gone when their
    // slots run and the same message can be shown again from there.
    QObject::connect(pending, &PendingAnswer::answered, pending, [this, kind] { m_open.remove(kind); });
    present(parent, message, pending);
    return pending;
}

int MessageService::openCount() const
{
    int count = 0;
    // An entry whose PendingAnswer was deleted without an answer holds null and is not counted.
    for (const QPointer<PendingAnswer> &pending : m_open)
        count += pending ? 1 : 0;
    return count;
}

MessageAnswer DialogMessageService::showDuringStartUp(QWidget *parent, const Message &message)
{
    QMessageBox *box = makeBox(parent, message);
    const int result = box->exec();
    delete box;
    return answerOf(message, result);
}

void DialogMessageService::present(QWidget *parent, const Message &message, PendingAnswer *pending)
{
    QMessageBox *box = makeBox(parent, message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The message is captured by copy because the box finishes after show() has returned. The box
    // itself is not captured, since it may be deleted before the timer fires.
    QObject::connect(box, &QMessageBox::finished, pending, [pending, message](int result) {
        // After the box's own handling, so the answer never runs inside it.
        QTimer::singleShot(0, pending,
                           [pending, message, result] { pending->deliver(answerOf(message, result)); });
    });
    box->open();
}
