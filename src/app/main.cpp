#include "MainWindow.h"
#include "Manifest.h"
#include "SplashScreen.h"
#include "platform/MessageService.h"
#include "platform/TerminationSignals.h"
#include "settings/StorageLocation.h"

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
    // Settings that cannot be kept are reported once below, not again at
    // every write that fails.
    environment.profilePath = storage.settings.problem.isEmpty() ? storage.profilePath : QString();
    environment.dataDir = storage.dataDir;
    environment.twips = TwipsLayout::fromScreen();

    MainWindow window(environment);
    const ProgramTime splashTime(environment.timeScale);
    SplashScreen splash(splashTime);
    // A signal during the splash leaves no window behind.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &splash,
                     &SplashScreen::abandon);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &MainWindow::terminate);
    QObject::connect(&splash, &SplashScreen::finished, &window, [&window] {
        window.show();
        window.setEnabled(true);
    });
    for (const QString &line : storageProblems(storage))
        std::fprintf(stderr, "%s\n", qPrintable(line));

    bool aboutMode = false;
    splash.load(aboutMode, [&window] {
        // A manifest written just now takes effect in the new instance.
        if (restartForManifest(programManifestEnvironment()))
            return false;
        window.load();
        return !window.hasShutDown();
    });
    if (window.hasShutDown() || (splash.isClosed() && !splash.hasFinished()))
        return 0;
    return application.exec();
}
