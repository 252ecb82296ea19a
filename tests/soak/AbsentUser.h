#pragma once

#include "app/MainWindow.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

// Message boxes as they stand when nobody is at the desk: shown, and never
// answered until the user comes back.
class AbsentUser : public MessageService {
public:
    int shown = 0;
    int mostOpen = 0;

    MessageAnswer showDuringStartUp(QWidget *, const Message &message) override
    {
        ++shown;
        return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }

    // Every box still up is answered, the oldest first, and every box after it as it comes: a
    // fault that goes on (a full disk) may put up the next before the test looks again.
    void comeBack()
    {
        m_back = true;
        const QList<QPointer<PendingAnswer>> open = std::exchange(m_open, {});
        for (const QPointer<PendingAnswer> &pending : open)
            if (pending)
                pending->deliver(MessageAnswer::No);
    }

protected:
    void present(QWidget *, const Message &, PendingAnswer *pending) override
    {
        ++shown;
        if (m_back) {
            QTimer::singleShot(0, pending, [pending] { pending->deliver(MessageAnswer::No); });
            return;
        }
        m_open.append(pending);
        mostOpen = std::max(mostOpen, openCount());
    }

private:
    QList<QPointer<PendingAnswer>> m_open;
    bool m_back = false;
};

// The real window run from a temporary install directory while nobody is
// at the desk.
struct UnattendedWindow {
    QTemporaryDir installDir;
    AbsentUser user;
    std::unique_ptr<MainWindow> window;

    UnattendedWindow(const QByteArray &profile, double timeScale)
    {
        QFile file(installDir.filePath(MainWindow::ProfileFileName));
        if (file.open(QIODevice::WriteOnly))
            file.write(profile);
        file.close();
        AppEnvironment environment;
        environment.installDir = installDir.path();
        environment.twips = TwipsLayout(15, 15);
        environment.timeScale = timeScale;
        environment.messages = &user;
        window = std::make_unique<MainWindow>(environment);
    }
};
