#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The title of the program's own message boxes.
QString applicationTitle();

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// What a box says. The text is fixed for each kind of message; the detail
// below it says what the system reported and what the user can do.
struct Message {
    Message(QString boxTitle, QString boxText, QString boxDetail = {},
            MessageButtons boxButtons = MessageButtons::Ok)
        : title(std::move(boxTitle)), text(std::move(boxText)), detail(std::move(boxDetail)),
          buttons(boxButtons)
    {}

    QString title;
    QString text;
    QString detail;
    MessageButtons buttons;
};

// A box on screen. Its answer comes once, from the event loop, after the
// box is gone; a box that is never answered never delivers.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    void deliver(MessageAnswer answer);

signals:
    void answered(MessageAnswer answer);
};

// The one way the program asks or tells the user something in a box. Texts
// keep their CR LF line breaks; presenting them is the service's business.
// Nothing waits for a box: show() returns at once, and whoever cares about
// the answer connects to it.
class MessageService {
public:
    virtual ~MessageService();

    // A box whose title and text are on screen already is not stacked a
    // second time: the one that is open answers both.
    PendingAnswer *show(QWidget *parent, const Message &message);

    // Only for the start-up sequence, before the event loop runs: the
    // answer is waited for in the box's own loop.
    virtual MessageAnswer showDuringStartUp(QWidget *parent, const Message &message) = 0;

    // Boxes shown and not answered yet.
    int openCount() const;

protected:
    // Puts the box up; the answer goes to pending->deliver() later.
    virtual void present(QWidget *parent, const Message &message, PendingAnswer *pending) = 0;

private:
    QHash<QString, QPointer<PendingAnswer>> m_open;
};

class DialogMessageService : public MessageService {
public:
    MessageAnswer showDuringStartUp(QWidget *parent, const Message &message) override;

protected:
    void present(QWidget *parent, const Message &message, PendingAnswer *pending) override;
};
