/*
 * Runs a command once per event as a child process, in the order the events came. run() queues an
 * event and startNext() starts the process for the front one; the process's signals then lead to
 * onFinished() or onFailedToStart(), and both pass through finishCurrent() to the next event.
 * m_process also marks that a hook is under way, so it must go back to null before another can
 * start. finish() sets a deadline over the whole queue, and callWhenIdle() answers it once nothing
 * is left.
 */
#include "alarms/AlarmHook.h"

#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

constexpr qsizetype ShownErrorLength = 200;

// The values are picked by name, so the order of the fields does not matter.
QString eventName(const EventFields &event)
{
    QByteArray kind, group;
    for (const auto &[name, value] : event) {
        if (name == "SPECTRUMSCOPE_EVENT")
            kind = value;
        else if (name == "SPECTRUMSCOPE_GROUP")
            group = value;
    }
    return QString::fromUtf8(kind + ' ' + group);
}

}  // namespace

AlarmHook::AlarmHook(QStringList command, ProgramTime time, QObject *parent)
    : QObject(parent), m_command(std::move(command)), m_time(time),
      m_timeLimit(m_time.createTimer(this, QStringLiteral("hookTimeLimit"), TimeLimitMs)),
      m_killTimer(m_time.createTimer(this, QStringLiteral("hookKill"), TermGraceMs)),
      m_finishTimer(m_time.createTimer(this, QStringLiteral("hookFinish"), TermGraceMs))
{
    m_timeLimit->setSingleShot(true);
    m_killTimer->setSingleShot(true);
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, [this] {
        // The running hook counts too: 3 events waiting and one running are said as 4.
        const size_t left = m_waiting.size() + (m_process ? 1 : 0);
        if (left > 0)
            emit problem(
                QStringLiteral("%1 alarm events were not run to their end by the hook: the program ends")
                    .arg(left));
        // The queue and the process must both be gone before callWhenIdle(), which does nothing
        // while busy() holds.
        m_waiting.clear();
        endProcess();
        callWhenIdle();
    });
    connect(m_timeLimit, &QTimer::timeout, this, &AlarmHook::onTimeLimit);
    connect(m_killTimer, &QTimer::timeout, this, [this] { signalHook(SIGKILL); });
}

// A hook still running when the program ends goes with it; its queue is dropped.
AlarmHook::~AlarmHook()
{
    endProcess();
}

void AlarmHook::endProcess()
{
    if (!m_process)
        return;
    // waitForFinished() can emit finished; still connected, that would reach onFinished() and move
    // on to the next event in the middle of the ending.
    disconnect(m_process, nullptr, this, nullptr);
    // The whole process group gets SIGTERM; kill() then ends the hook's own process without a
    // grace period, which keeps the wait short.
    signalHook(SIGTERM);
    m_process->kill();
    m_process->waitForFinished();
    delete m_process;
    m_process = nullptr;
}

void AlarmHook::finish(int withinMs, std::function<void()> done)
{
    m_whenIdle = std::move(done);
    // The timer starts before the idle check, because callWhenIdle() stops it again when there is
    // nothing to wait for.
    m_finishTimer->start(m_time.scaled(withinMs));
    callWhenIdle();
}

void AlarmHook::callWhenIdle()
{
    if (busy() || !m_whenIdle)
        return;
    m_finishTimer->stop();
    // m_whenIdle is emptied before the call, so the callback runs once even if it leads back here.
    std::exchange(m_whenIdle, {})();
}

void AlarmHook::run(const EventFields &event)
{
    if (m_command.isEmpty())
        return;
    // The running hook is not counted: with 100 events waiting the next is dropped. Only the first
    // drop is said here; finishCurrent() gives the total once the queue is empty.
    if (m_waiting.size() >= static_cast<size_t>(QueueLimit)) {
        if (m_dropped++ == 0)
            emit problem(
                QStringLiteral("%1 alarm events wait for the hook already; later ones are not handed to "
                               "it until it catches up")
                    .arg(QueueLimit));
        return;
    }
    m_waiting.push_back(event);
    if (!m_process)
        startNext();
}

void AlarmHook::startNext()
{
    // A start queued by finishCurrent() arrives later through the event loop; by then run() may
    // have started a hook, or the finish timer may have emptied the queue.
    if (m_process || m_waiting.empty())
        return;
    const EventFields event = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_currentEvent = eventName(event);
    m_errorTail.clear();
    m_endedForTime = false;

    // The hook inherits the program's environment, and an event field replaces an inherited
    // variable of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : event)
        environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    m_process = new QProcess(this);
    m_process->setProgram(m_command.front());
    m_process->setArguments(m_command.mid(1));
    m_process->setProcessEnvironment(environment);
    // A hook that reads its input meets the end of file at once instead of waiting for it.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that ending a hook that hangs also ends what it started.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errorTail += m_process->readAllStandardError();
        // The oldest bytes go first: 4096 kept and 100 new ones drop the first 100.
        if (m_errorTail.size() > KeptErrorBytes)
            m_errorTail.remove(0, m_errorTail.size() - KeptErrorBytes);
    });
    connect(m_process, &QProcess::started, this, &AlarmHook::onStarted);
    // A crash raises this signal as well as finished, while a failed start raises no finished.
    // Taking only the failed start here lets each hook be completed once.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart();
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        onFinished(exitCode, status == QProcess::CrashExit);
    });
    m_process->start();
}

void AlarmHook::onStarted()
{
    m_startFailing = false;
    m_timeLimit->start();
}

void AlarmHook::onFailedToStart()
{
    // Only the first of a row of failures is said. The event is not tried again; the next one gets
    // its own attempt.
    if (!m_startFailing)
        emit problem(QStringLiteral("the alarm hook %1 cannot be run (%2): %3")
                         .arg(m_command.front(), m_currentEvent, m_process->errorString()));
    m_startFailing = true;
    finishCurrent();
}

void AlarmHook::onFinished(int exitCode, bool crashed)
{
    const QString error = lastErrorLine();
    const QString said = error.isEmpty() ? QString() : QStringLiteral(": ") + error;
    // The time limit is asked first, since a hook that dies of its SIGTERM also arrives as crashed
    // and would be reported as ended by some signal.
    if (m_endedForTime)
        emit problem(QStringLiteral("the alarm hook %1 still ran after %2 s and was ended (%3)%4")
                         .arg(m_command.front())
                         .arg(TimeLimitMs / 1000)
                         .arg(m_currentEvent, said));
    else if (crashed)
        emit problem(QStringLiteral("the alarm hook %1 was ended by a signal (%2)%3")
                         .arg(m_command.front(), m_currentEvent, said));
    else if (exitCode != 0)
        emit problem(QStringLiteral("the alarm hook %1 ended with exit code %2 (%3)%4")
                         .arg(m_command.front())
                         .arg(exitCode)
                         .arg(m_currentEvent, said));
    else
        emit reported(QStringLiteral("the alarm hook %1 ended with exit code 0 (%2)")
                          .arg(m_command.front(), m_currentEvent));
    finishCurrent();
}

void AlarmHook::onTimeLimit()
{
    // This only asks the hook to end. If it does so in time, finishCurrent() stops m_killTimer;
    // otherwise SIGKILL follows.
    m_endedForTime = true;
    signalHook(SIGTERM);
    m_killTimer->start();
}

void AlarmHook::signalHook(int signal)
{
    if (!m_process || m_process->state() != QProcess::Running)
        return;
    const pid_t process = static_cast<pid_t>(m_process->processId());
    // The child made itself a group leader, so its process id is also the group's, and the minus
    // sign addresses the group. If that fails, the process alone is signalled. An id of 0 would
    // mean the program's own group.
    if (process > 0 && ::kill(-process, signal) != 0)
        ::kill(process, signal);
}

void AlarmHook::finishCurrent()
{
    // A timer left running would strike the next hook.
    m_timeLimit->stop();
    m_killTimer->stop();
    m_process->disconnect(this);
    // This runs inside a signal of the process itself, so the object may only be deleted later.
    m_process->deleteLater();
    m_process = nullptr;
    if (!m_waiting.empty()) {
        // Going through the event loop keeps a row of failing starts from nesting one call in
        // another. The waiting events keep busy() true meanwhile.
        QMetaObject::invokeMethod(this, &AlarmHook::startNext, Qt::QueuedConnection);
        return;
    }
    if (m_dropped > 0)
        emit problem(QStringLiteral("%1 alarm events were not handed to the hook: more than %2 waited for it")
                         .arg(m_dropped)
                         .arg(QueueLimit));
    // From zero, the next overflow is announced anew.
    m_dropped = 0;
    callWhenIdle();
}

QString AlarmHook::lastErrorLine() const
{
    // Read from the back, because output usually ends in a line break: "a\nfailed\n" splits into
    // "a", "failed" and an empty part, and gives "failed".
    const QList<QByteArray> lines = m_errorTail.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString text = QString::fromUtf8(line->trimmed());
        if (text.isEmpty())
            continue;
        // Control characters, such as those of terminal sequences, must not reach the log.
        for (QChar &character : text)
            if (character.category() == QChar::Other_Control)
                character = QLatin1Char('?');
        return text.size() > ShownErrorLength ? text.left(ShownErrorLength) + QStringLiteral("...") : text;
    }
    return {};
}
