#include "MainWindow.h"
#include "StorageLocation.h"
#include "platform/MessageService.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(SPECTRUMSCOPE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("spectrumscope"));
    // First, so that a signal arriving while the window is being made waits
    // for the event loop instead of killing the program.
    TerminationSignals termination;
    // A file size limit makes a write of the recording fail, which the
    // recording reports and survives, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    const QString programDir = QCoreApplication::applicationDirPath();
    StorageLocation storage = chooseStorageLocation(StorageFacts::ofThisProcess(programDir));
    createStorageDirectories(storage);

    AppEnvironment environment;
    environment.installDir = programDir;
    environment.profilePath = storage.profilePath;
    environment.dataDir = storage.dataDir;
    environment.twips = TwipsLayout::fromScreen();

    MainWindow window(environment);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &MainWindow::terminate);
    for (const QString &line : storageProblems(storage))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    window.load();
    if (window.hasShutDown())
        return 0;
    window.show();
    return application.exec();
}
