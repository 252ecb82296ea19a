#include "MainWindow.h"
#include "platform/MessageService.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(SPECTRUMSCOPE_VERSION));

    AppEnvironment environment;
    environment.installDir = QCoreApplication::applicationDirPath();
    environment.twips = TwipsLayout::fromScreen();

    MainWindow window(environment);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &MainWindow::terminate);
    window.load();
    if (window.hasShutDown())
        return 0;
    window.show();
    return application.exec();
}
