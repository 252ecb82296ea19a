// Makes the README's pictures: the real main window scanning the simulated
// radio, grabbed once a few passes are drawn, and its analyzer window once its
// waterfall holds a few more; or checks such a picture.
//
//   window-screenshot OUTPUT.png [--analyzer ANALYZER.png] [RADIO-SIM-OPTION...]
//   window-screenshot --check PICTURE.png
//   window-screenshot --check-analyzer PICTURE.png

#include "RadioSimLaunch.h"
#include "analyzer/AnalyzerWindow.h"
#include "app/MainWindow.h"
#include "platform/TerminationSignals.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <set>
#include <string_view>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
// By then peaks and averages have settled.
constexpr int PassesDrawn = 4;
// Enough rows for the waterfall to show its carriers as lines.
constexpr int AnalyzerPassesDrawn = 24;
// The analyzer as a user would size it, marker 1 following the strongest peak and marker 2 a
// delta to it on the weaker carrier at 906.4 MHz.
constexpr QLatin1StringView
    AnalyzerProfile("[Analyzer]\nOpen=1\nLeft=0\nTop=0\nWidth=1000\nHeight=700\n"
                    "Marker1Step=96\nMarker1Track=2\nMarker2Step=53\nMarker2Delta=1\n");
constexpr int AnalyzerLeastWidth = 200;
constexpr int PollMs = 20;
constexpr int StartTimeoutMs = 10000;
// Run Forever connects ten seconds after start; the passes then take a few seconds.
constexpr int ScanTimeoutMs = 90000;
// The window is this wide on any screen.
constexpr int WindowWidth = 800;
constexpr int LeastHeight = 300;
constexpr int MostHeight = 1200;
// A window drawn at all has text, scale, bars and traces in far more colours than this.
constexpr size_t LeastColours = 16;

// Qt's notes about the session it runs in (no runtime directory, what the
// offscreen platform lacks) are no concern of the picture's.
void keepSeriousMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void printError(const QString &text)
{
    std::fprintf(stderr, "window-screenshot: %s\n", qPrintable(text));
}

size_t countColours(const QImage &rgb, size_t enough)
{
    std::set<QRgb> colours;
    for (int y = 0; y < rgb.height() && colours.size() < enough; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        colours.insert(line, line + rgb.width());
    }
    return colours.size();
}

int checkPicture(const QString &path, bool analyzer)
{
    if (!QFileInfo::exists(path)) {
        printError(QStringLiteral("%1 does not exist").arg(path));
        return ExitFailure;
    }
    QImageReader reader(path);
    if (reader.format() != "png") {
        printError(QStringLiteral("%1 is not a PNG picture").arg(path));
        return ExitFailure;
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        printError(QStringLiteral("%1: %2").arg(path, reader.errorString()));
        return ExitFailure;
    }
    if (analyzer ? picture.width() < AnalyzerLeastWidth
                 : picture.width() != WindowWidth || picture.height() < LeastHeight
                       || picture.height() > MostHeight) {
        printError(QStringLiteral("%1 is %2 x %3 pixels, not the window's %4 wide")
                       .arg(path)
                       .arg(picture.width())
                       .arg(picture.height())
                       .arg(WindowWidth));
        return ExitFailure;
    }
    const size_t colours = countColours(picture.convertToFormat(QImage::Format_RGB32), LeastColours);
    if (colours < LeastColours) {
        printError(QStringLiteral("%1 is blank: %2 colours").arg(path).arg(colours));
        return ExitFailure;
    }
    return 0;
}

// A box is what went wrong; nobody is there to answer it.
const QMessageBox *shownBox()
{
    for (const QWidget *widget : QApplication::allWidgets())
        if (const auto *box = qobject_cast<const QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

bool savePicture(const QImage &picture, const QString &path)
{
    // An interrupted run leaves the picture before it in place.
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    // The least file: the picture is kept in the repository.
    writer.setQuality(0);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(picture) || !file.commit()) {
        printError(QStringLiteral("%1: %2").arg(
            path, file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString()));
        return false;
    }
    return true;
}

int makePictures(const QString &output, const QString &analyzerOutput, const QStringList &radioOptions)
{
    TerminationSignals termination;
    QTemporaryDir installDir;
    QProcess radio;
    const QString device =
        installDir.isValid() ? startRadioSim(
            radio, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("radio-sim")),
            radioOptions, StartTimeoutMs)
                             : QString();
    if (device.isEmpty()) {
        printError(QStringLiteral("the simulated radio did not start"));
        return ExitFailure;
    }
    // The demo's profile: port 1 is the simulated radio, and Run Forever
    // starts the scan by itself.
    QFile profile(QDir(installDir.path()).filePath(MainWindow::ProfileFileName));
    if (!profile.open(QIODevice::WriteOnly)
        || profile.write(
               (QStringLiteral("[Program]\nPort=1\n[SerialDevices]\nCom1=%1\n[DefaultSettings]\nForever=1\n")
                    .arg(device)
                + (analyzerOutput.isEmpty() ? QString() : QString(AnalyzerProfile)))
                   .toLocal8Bit())
               < 0) {
        printError(QStringLiteral("%1: %2").arg(profile.fileName(), profile.errorString()));
        return ExitFailure;
    }
    profile.close();

    AppEnvironment environment;
    environment.installDir = installDir.path();
    environment.twips = TwipsLayout::fromScreen();
    MainWindow window(environment);

    int result = ExitFailure;
    const auto finish = [&](int exitCode) {
        result = exitCode;
        window.terminate();
    };
    // Once the scan moves on from the last pass wanted, that pass stands whole in the window.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     [&] { finish(ExitFailure); });
    QObject::connect(
        &window.engine(), &ScanEngine::passCompleted, &window, [&](const CompletedPass &completed) {
            const int32_t pass = completed.number;
            if (pass == PassesDrawn)
                QTimer::singleShot(0, &window, [&] {
                    if (!savePicture(window.grab().toImage(), output))
                        finish(ExitFailure);
                    else if (analyzerOutput.isEmpty())
                        finish(0);
                });
            if (pass == AnalyzerPassesDrawn && !analyzerOutput.isEmpty())
                QTimer::singleShot(0, &window, [&] {
                    AnalyzerWindow *analyzer = window.analyzer();
                    if (!analyzer)
                        printError(QStringLiteral("the analyzer window did not open"));
                    finish(analyzer && savePicture(analyzer->grab().toImage(), analyzerOutput) ? 0
                                                                                               : ExitFailure);
                });
        });
    const QDeadlineTimer deadline(ScanTimeoutMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (const QMessageBox *box = shownBox()) {
            printError(QStringLiteral("the window showed \"%1\": %2 %3")
                           .arg(box->windowTitle(), box->text(), box->informativeText()));
            finish(ExitFailure);
        } else if (deadline.hasExpired()) {
            printError(QStringLiteral("%1 passes were not drawn in %2 s")
                           .arg(analyzerOutput.isEmpty() ? PassesDrawn : AnalyzerPassesDrawn)
                           .arg(ScanTimeoutMs / 1000));
            finish(ExitFailure);
        }
    });
    poll.start(PollMs);

    window.load();
    if (window.hasShutDown())
        return ExitFailure;
    window.show();
    QApplication::exec();
    radio.terminate();
    radio.waitForFinished(StartTimeoutMs);
    return result;
}

}  // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(keepSeriousMessages);
    // Checking a picture needs no screen.
    if (argc == 3
        && (std::string_view(argv[1]) == "--check" || std::string_view(argv[1]) == "--check-analyzer")) {
        QCoreApplication application(argc, argv);
        return checkPicture(QCoreApplication::arguments().at(2),
                            std::string_view(argv[1]) == "--check-analyzer");
    }
    if (argc < 2 || argv[1][0] == '-'
        || (argc >= 3 && std::string_view(argv[2]) == "--analyzer" && argc < 4)) {
        std::fputs("usage: window-screenshot OUTPUT.png [--analyzer ANALYZER.png] [RADIO-SIM-OPTION...]\n"
                   "       window-screenshot --check PICTURE.png\n"
                   "       window-screenshot --check-analyzer PICTURE.png\n",
                   stderr);
        return ExitUsage;
    }
    // The picture is the same with or without a display, and in CI there is none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString output = arguments.takeFirst();
    QString analyzerOutput;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--analyzer")) {
        arguments.removeFirst();
        analyzerOutput = arguments.takeFirst();
    }
    return makePictures(output, analyzerOutput, arguments);
}
