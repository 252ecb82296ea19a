#pragma once

#include "app/MainWindow.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Answers every message box with its first button, so start-up never waits.
class AnsweringMessages : public MessageService {
public:
    MessageAnswer show(QWidget *, const QString &, const QString &, MessageButtons buttons) override
    {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
    }
};

// The real main window, installed in a fresh temporary directory with an
// optional profile, loaded as at start-up on a screen of the given twips
// per pixel.
class LoadedWindow {
public:
    explicit LoadedWindow(double twipsPerPixel, const QByteArray &profile = {})
    {
        if (!profile.isEmpty()) {
            QFile file(m_dir.filePath(MainWindow::ProfileFileName));
            if (file.open(QIODevice::WriteOnly))
                file.write(profile);
        }
        AppEnvironment environment;
        environment.installDir = m_dir.path();
        environment.twips = TwipsLayout(twipsPerPixel, twipsPerPixel);
        environment.messages = &m_messages;
        m_window = std::make_unique<MainWindow>(environment);
        m_window->Load();
    }

    MainWindow *operator->() { return m_window.get(); }
    MainWindow *get() { return m_window.get(); }

    template <typename W>
    W *find(const QString &name)
    {
        return m_window->findChild<W *>(name);
    }

    QString profilePath() const { return m_dir.filePath(MainWindow::ProfileFileName); }
    QByteArray profileText() const
    {
        QFile file(profilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    AnsweringMessages m_messages;
    std::unique_ptr<MainWindow> m_window;
};
