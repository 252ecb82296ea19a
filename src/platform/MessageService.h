#pragma once

#include <QString>

class QWidget;

// The title of the program's own message boxes.
QString applicationTitle();

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// The one way the program asks or tells the user something in a box. Texts
// keep their CR LF line breaks; presenting them is the service's business.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MessageAnswer show(QWidget *parent, const QString &title, const QString &text,
                               MessageButtons buttons) = 0;
};

class DialogMessageService : public MessageService {
public:
    MessageAnswer show(QWidget *parent, const QString &title, const QString &text,
                       MessageButtons buttons) override;
};
