/*
 * Runs the radio simulator as a child process and lets a test wait on what it does. start()
 * returns once a DEVICE line has come over standard output; after that a slot on that output keeps
 * the device path and the announcement count current. Received bytes, trace and events travel
 * through files in a temporary directory and are read afresh at each call. The waits poll this
 * state through waitUntil(), so they run the caller's event loop.
 */
#include "RadioSimProcess.h"
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView DevicePrefix = "DEVICE ";
constexpr int StepCount = 192;

// A file that cannot be opened reads as empty, so polling before the sim has created it counts as
// nothing seen yet.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString RadioSimProcess::programPath()
{
    return QStringLiteral(RADIO_SIM_PROGRAM);
}

QList<int> RadioSimProcess::stepLevels(const QStringList &options)
{
    QProcess process;
    process.start(programPath(), QStringList{QStringLiteral("--print-levels")} + options);
    if (!process.waitForFinished(DefaultTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    QList<int> levels;
    // A wanted line has two fields, so "895.8 -110" yields -110. The empty piece after the last
    // newline has one field, leaves ok false and is skipped.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        bool ok = false;
        const int level = fields.size() == 2 ? fields[1].toInt(&ok) : 0;
        if (ok)
            levels.append(level);
    }
    // Callers index the list by step, so a short list is dropped whole rather than returned with
    // its indexes shifted.
    return levels.size() == StepCount ? levels : QList<int>();
}

RadioSimProcess::RadioSimProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes must not leave its sim running.
    const pid_t test = ::getpid();
    // Runs in the child between fork and exec. The death signal setting survives the exec.
    m_process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test died before prctl() took effect, no signal would ever come; a changed parent
        // shows that case.
        if (::getppid() != test)
            ::_exit(1);
    });
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { readAnnouncements(); });
}

// Ends the sim while the directory it writes to still exists.
RadioSimProcess::~RadioSimProcess()
{
    stop();
}

bool RadioSimProcess::start(const QStringList &options)
{
    if (!m_directory.isValid())
        return false;
    m_process.start(programPath(),
                    options
                        + QStringList{QStringLiteral("--log"), logPath(), QStringLiteral("--trace"),
                                      tracePath(), QStringLiteral("--events"), eventsPath()});
    if (!m_process.waitForStarted(DefaultTimeoutMs))
        return false;

    const QDeadlineTimer deadline(DefaultTimeoutMs);
    // waitForReadyRead() emits the signal that runs readAnnouncements(), so the count is current
    // when it returns. Half a line leaves it at 0 and the loop waits on.
    while (m_devicesAnnounced == 0) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return true;
}

void RadioSimProcess::readAnnouncements()
{
    // One signal may bring several lines, or part of one; the part stays buffered until its
    // newline arrives.
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith(DevicePrefix)) {
            m_devicePath = QString::fromLocal8Bit(line.sliced(DevicePrefix.size()));
            ++m_devicesAnnounced;
        }
    }
}

QByteArray RadioSimProcess::receivedBytes() const
{
    return fileContents(logPath());
}

QStringList RadioSimProcess::traceLines() const
{
    return QString::fromLatin1(fileContents(tracePath())).split(u'\n', Qt::SkipEmptyParts);
}

QList<RadioSimEvent> RadioSimProcess::events() const
{
    QList<RadioSimEvent> events;
    for (const QByteArray &line : fileContents(eventsPath()).split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const qsizetype point = line.indexOf('.');
        // Both separators must be there, the point before the space, or the slices below would get
        // negative lengths.
        if (space < 0 || point < 0 || point > space)
            continue;
        const QByteArray fraction = line.sliced(point + 1, space - point - 1);
        bool secondsOk = false;
        bool fractionOk = false;
        const qint64 seconds = line.first(point).toLongLong(&secondsOk);
        const qint64 micro = fraction.toLongLong(&fractionOk);
        // Six digits make the fraction microseconds: "12.000345 garble truncate" becomes 12000345
        // with the kind "garble truncate", whereas "12.5" would wrongly add 5.
        if (secondsOk && fractionOk && fraction.size() == 6)
            events.append({seconds * 1'000'000 + micro, QString::fromLatin1(line.sliced(space + 1))});
    }
    return events;
}

QStringList RadioSimProcess::eventKinds() const
{
    QStringList kinds;
    for (const RadioSimEvent &event : events())
        kinds.append(event.kind);
    return kinds;
}

int RadioSimProcess::eventCount(const QString &kind) const
{
    int count = 0;
    for (const QString &each : eventKinds()) {
        // The added space keeps "garble" from counting a kind such as "garbled".
        if (each == kind || each.startsWith(kind + u' '))
            ++count;
    }
    return count;
}

// Searches the whole log from the start, so bytes that came before the call satisfy it at once.
bool RadioSimProcess::waitForReceived(const QByteArray &expected, int timeoutMs) const
{
    return waitUntil([&] { return receivedBytes().contains(expected); }, timeoutMs);
}

bool RadioSimProcess::waitForEvent(const QString &kind, int count, int timeoutMs) const
{
    return waitUntil([&] { return eventCount(kind) >= count; }, timeoutMs);
}

bool RadioSimProcess::waitForDevices(int count, int timeoutMs)
{
    return waitUntil([&] { return m_devicesAnnounced >= count; }, timeoutMs);
}

bool RadioSimProcess::waitForExit(int timeoutMs)
{
    return waitUntil([&] { return !isRunning(); }, timeoutMs);
}

bool RadioSimProcess::vanish(int timeoutMs)
{
    // Counted before the signal goes out, since waitForEvent() takes a total: after one earlier
    // vanish it must wait for 2.
    const int vanished = eventCount(QStringLiteral("vanish"));
    // isRunning() has to come first: without a process the id is 0, and kill() with 0 signals the
    // test's own process group.
    return isRunning() && ::kill(static_cast<pid_t>(processId()), SIGUSR1) == 0
           && waitForEvent(QStringLiteral("vanish"), vanished + 1, timeoutMs);
}

bool RadioSimProcess::reappear(int timeoutMs)
{
    const int announced = m_devicesAnnounced;
    return isRunning() && ::kill(static_cast<pid_t>(processId()), SIGUSR2) == 0
           && waitForDevices(announced + 1, timeoutMs);
}

void RadioSimProcess::stop()
{
    if (!isRunning())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(DefaultTimeoutMs)) {
        m_process.kill();
        // Collects the killed child, so the QProcess is not destroyed while it still runs.
        m_process.waitForFinished();
    }
}

QString RadioSimProcess::logPath() const
{
    return m_directory.filePath(QStringLiteral("received.bin"));
}

QString RadioSimProcess::tracePath() const
{
    return m_directory.filePath(QStringLiteral("trace.txt"));
}

QString RadioSimProcess::eventsPath() const
{
    return m_directory.filePath(QStringLiteral("events.txt"));
}
