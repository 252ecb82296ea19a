#include "MessageService.h"

#include <QMessageBox>

QString applicationTitle()
{
    return QStringLiteral("SpectrumScope");
}

MessageAnswer DialogMessageService::show(QWidget *parent, const QString &title, const QString &text,
                                         MessageButtons buttons)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (buttons == MessageButtons::Ok) {
        QMessageBox::information(parent, title, shown, QMessageBox::Ok);
        return MessageAnswer::Ok;
    }
    const auto answer =
        QMessageBox::question(parent, title, shown, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}
