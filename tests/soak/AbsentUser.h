#pragma once

#include "app/MainWindow.h"
#include "platform/MessageService.h"

#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

// Message boxes as they stand when nobody is at the desk: each runs its own
// event loop, as a modal box does, until the user comes back.
class AbsentUser : public MessageService {
public:
    int shown = 0;
    int open = 0;
    int mostOpen = 0;

    MessageAnswer show(QWidget *, const QString &, const QString &, MessageButtons buttons) override
    {
        ++shown;
        mostOpen = std::max(mostOpen, ++open);
        if (!m_back) {
            QEventLoop loop;
            m_loops.append(&loop);
            loop.exec();
            m_loops.removeOne(&loop);
        }
        --open;
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }

    // Every box still up is answered, the newest first.
    void comeBack()
    {
        m_back = true;
        for (QEventLoop *loop : std::as_const(m_loops))
            loop->quit();
    }

private:
    bool m_back = false;
    QList<QEventLoop *> m_loops;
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
