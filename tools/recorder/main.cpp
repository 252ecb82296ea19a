/*
 * Runs the recorder as a console program. The arguments and the files they name are checked first,
 * then the data directory is made, the objects are connected, and the event loop runs until the
 * recorder has finished. SurveyAdapter passes the recorder's state on to the service notifier and,
 * when there is one, the web server. The connections are made before recorder.start(), so signals
 * emitted during the start already reach their receivers.
 */
#include "AlarmOptions.h"
#include "Recorder.h"
#include "RecorderAlarms.h"
#include "RecorderArguments.h"
#include "RecorderLog.h"
#include "ServiceNotifier.h"
#include "SurveyAdapter.h"
#include "WebViewOptions.h"
#include "alarms/AlarmJournal.h"
#include "platform/SystemError.h"
#include "platform/TerminationSignals.h"
#include "server/AccessToken.h"
#include "server/WebServer.h"
#include "settings/Profile.h"
#include "settings/StorageLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text is passed as an argument and not as the format, so a percent sign in a path prints as
// it stands.
void printError(const QString &text)
{
    std::fprintf(stderr, "spectrumscope-record: %s\n", qPrintable(text));
}

// The directory given, which is made when only it is missing; else the
// window's own below the user's data home, made as the window makes it.
struct DataDirectory {
    QString path;
    // Filled only when no --data was given; makeDataDirectory() then works from it instead of from
    // path.
    StorageDirectory userDirectory;
    bool given = false;
};

// Works out the path without making the directory, because the Recorder is built and checked with
// this path before makeDataDirectory() runs.
DataDirectory plannedDataDirectory(const RecorderArguments &arguments)
{
    if (arguments.dataDirectory)
        return {*arguments.dataDirectory, {}, true};
    StorageDirectory directory =
        userDataDirectory(StorageFacts::ofThisProcess(QCoreApplication::applicationDirPath()));
    return {directory.path, directory, false};
}

// Returns true once the directory exists, whether it was there before or is made here. Of a path
// given with --data only the last part is made: for a/b/c with a/b missing, mkdir fails and the
// reason goes into problem.
bool makeDataDirectory(DataDirectory &directory, QString *problem)
{
    if (!directory.given) {
        createStorageDirectory(directory.userDirectory);
        if (directory.userDirectory.problem.isEmpty())
            return true;
        *problem = QStringLiteral("no data directory to record into: %1; give one with --data DIR")
                       .arg(directory.userDirectory.problem);
        return false;
    }
    const QByteArray name = QFile::encodeName(directory.path);
    const QString shown = QDir::toNativeSeparators(directory.path);
    // stat follows symbolic links, so a link that leads to a directory is accepted as one.
    const auto isDirectory = [&name] {
        struct stat info {};
        return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    struct stat entry {};
    // lstat looks at the entry itself, so a link whose target is gone is caught here and gets its
    // own message; mkdir would only say that the name exists.
    if (::lstat(name.constData(), &entry) == 0) {
        if (isDirectory())
            return true;
        // QFileInfo::exists() follows the link, so false means that the target is missing.
        const QFileInfo link(directory.path);
        if (S_ISLNK(entry.st_mode))
            *problem = QStringLiteral("--data %1 is a symbolic link to %2, which %3")
                           .arg(shown, QDir::toNativeSeparators(link.symLinkTarget()),
                                link.exists() ? QStringLiteral("is no directory")
                                              : QStringLiteral("does not exist"));
        else
            *problem = QStringLiteral("--data %1 is no directory").arg(shown);
        return false;
    }
    // Another program starting at the same moment may have made it first.
    if (::mkdir(name.constData(), 0777) == 0 || (errno == EEXIST && isDirectory()))
        return true;
    *problem = QStringLiteral("--data: cannot create %1: %2").arg(shown, systemErrorText());
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Has to exist before arguments() and applicationDirPath() are used below.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("spectrumscope-record"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SPECTRUMSCOPE_VERSION));
    // First, so that a signal while the recorder starts waits for the
    // event loop instead of ending it half way.
    TerminationSignals termination(TerminationSignals::HangUp::Separate);
    // A file size limit or a closed standard error makes a write fail,
    // which the recorder reports and survives, instead of ending it.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    const ParsedRecorderArguments parsed = parseRecorderArguments(QCoreApplication::arguments().mid(1));
    switch (parsed.request) {
    case ParsedRecorderArguments::Request::Help:
        std::fputs(qPrintable(recorderHelp()), stdout);
        return RecorderExit::Done;
    case ParsedRecorderArguments::Request::Version:
        std::printf("spectrumscope-record %s\n", SPECTRUMSCOPE_VERSION);
        return RecorderExit::Done;
    case ParsedRecorderArguments::Request::Record: break;
    }
    // A request to record without arguments is a failed parse, and error holds the reason.
    if (!parsed.arguments) {
        printError(parsed.error + QStringLiteral(" (see --help)"));
        return RecorderExit::BadArguments;
    }
    const RecorderArguments &arguments = *parsed.arguments;

    if (arguments.profilePath) {
        const QFileInfo profile(*arguments.profilePath);
        const QString shown = QDir::toNativeSeparators(*arguments.profilePath);
        // isFile() is false for a missing path and for a directory, so both end here along with a
        // file that may not be read.
        if (!profile.isFile() || !profile.isReadable()) {
            printError(QStringLiteral("--profile %1 is no profile that can be read").arg(shown));
            return RecorderExit::BadArguments;
        }
        if (profile.size() > Profile::SizeLimit) {
            printError(QStringLiteral("--profile %1 is larger than %2 MiB, which no profile is")
                           .arg(shown)
                           .arg(Profile::SizeLimit / (qint64(1024) * 1024)));
            return RecorderExit::BadArguments;
        }
    }
    QString problem;
    std::optional<QByteArray> password;
    if (arguments.passwordFile) {
        password = readPasswordFile(*arguments.passwordFile, &problem);
        if (!password) {
            printError(problem);
            return RecorderExit::BadArguments;
        }
    }
    QString webViewProblem;
    const std::optional<WebViewOptions> webView = webViewOptions(arguments, &webViewProblem);
    // An empty webView alone may just mean that none is wanted; only the text marks a failure. The
    // alarm options below are told apart in the same way.
    if (!webViewProblem.isEmpty()) {
        printError(webViewProblem);
        return RecorderExit::BadArguments;
    }
    // Stays empty with a web view only when it listens on this machine alone, since
    // webViewOptions() demands a token file for other addresses.
    std::optional<QByteArray> token;
    if (webView && webView->tokenFile) {
        token = AccessToken::readTokenFile(*webView->tokenFile, &problem);
        if (!token) {
            printError(problem);
            return RecorderExit::BadArguments;
        }
    }
    QString alarmsProblem;
    const std::optional<AlarmOptions> alarms = alarmOptions(arguments, &alarmsProblem);
    if (!alarmsProblem.isEmpty()) {
        printError(alarmsProblem);
        return RecorderExit::BadArguments;
    }
    DataDirectory dataDirectory = plannedDataDirectory(arguments);
    RecorderLog log(STDERR_FILENO, RecorderLog::styleOf(STDERR_FILENO), arguments.quiet, &sendJournalEntry);
    Recorder recorder(arguments, password, dataDirectory.path, log);
    // Nothing is made or touched before the arguments are known to be sound.
    if (const QString unusable = recorder.setupProblem(); !unusable.isEmpty()) {
        printError(unusable);
        return RecorderExit::BadArguments;
    }
    if (!makeDataDirectory(dataDirectory, &problem)) {
        printError(problem);
        return RecorderExit::BadArguments;
    }
    // A termination signal does not leave the event loop by itself: it asks the recorder to end,
    // and the loop is left through Recorder::finished below.
    QObject::connect(
        &termination, &TerminationSignals::terminationRequested, &recorder, [&recorder](int signalNumber) {
            recorder.terminate(
                QStringLiteral("asked to end by %1").arg(TerminationSignals::nameOf(signalNumber)));
        });
    // A hang-up starts a new recording rather than ending the program, which is why the signals
    // were set up with HangUp::Separate.
    QObject::connect(&termination, &TerminationSignals::hangUpReceived, &recorder,
                     &Recorder::startNewRecording);
    SurveyAdapter survey(recorder, log);
    // Built in place inside the optional, whose address stays fixed, so the connections below may
    // keep a pointer or a reference to it.
    std::optional<RecorderAlarms> recorderAlarms;
    if (alarms)
        recorderAlarms.emplace(recorder, log, *alarms);
    ServiceNotifier service;
    QObject::connect(&survey, &SurveyAdapter::statusChanged, &service, &ServiceNotifier::setStatus);
    WebServer web;
    if (webView) {
        bool addressInUse = false;
        if (!web.start({webView->address, token, 1.0}, &problem, &addressInUse)) {
            printError(problem);
            // Another program on the port may be gone by the next start.
            return addressInUse ? RecorderExit::Failed : RecorderExit::BadArguments;
        }
        QStringList pages;
        for (const QString &endpoint : web.endpoints())
            pages.append(QStringLiteral("http://%1/").arg(endpoint));
        log.info(QStringLiteral("serving the web view at %1").arg(pages.join(QStringLiteral(" and "))));
        QObject::connect(&survey, &SurveyAdapter::statusChanged, &survey,
                         [&web](const SurveyStatus &status) { web.publishStatus(status); });
        QObject::connect(&survey, &SurveyAdapter::passRecorded, &survey,
                         [&web](const SurveyPass &pass) { web.publishPass(pass); });
        if (recorderAlarms)
            QObject::connect(&*recorderAlarms, &RecorderAlarms::eventAnnounced, &survey,
                             [&web](const QJsonObject &event) { web.publishEvent(event); });
        // Gives the web view the present status at once, as it would otherwise have none until the
        // next statusChanged.
        web.publishStatus(survey.status());
    }
    // Connected before the handler that exits: slots run in the order of their connection, so the
    // service manager is told of the stop first.
    QObject::connect(&recorder, &Recorder::finished, &service, &ServiceNotifier::stopping);
    QObject::connect(&recorder, &Recorder::finished, &application, [&recorderAlarms](int exitCode) {
        if (!recorderAlarms) {
            QCoreApplication::exit(exitCode);
            return;
        }
        // The exit waits for the alarms' callback. The code is captured by value because the
        // callback may run after this handler has returned.
        recorderAlarms->finish([exitCode] { QCoreApplication::exit(exitCode); });
    });
    // A refused start returns its exit code before ready() is called and without entering the
    // event loop.
    if (const std::optional<int> refused = recorder.start())
        return *refused;
    service.setStatus(survey.status());
    service.ready();
    // Returns the code handed to QCoreApplication::exit() in the handler above.
    return QCoreApplication::exec();
}
