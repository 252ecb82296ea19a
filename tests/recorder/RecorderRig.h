#pragma once

// The built recorder as a child of a test, the simulated radio it records
// and the data directory it records into.

#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace RecorderRig {

// Carriers at their own steps, so a level recorded at the wrong step shows.
inline const QStringList LevelOptions{QStringLiteral("--signal"), QStringLiteral("903.0:-52"),
                                      QStringLiteral("--signal"), QStringLiteral("915.0:-45:2"),
                                      QStringLiteral("--signal"), QStringLiteral("926.4:-88:0.6")};
inline const QStringList Paced{QStringLiteral("--line-rate"), QStringLiteral("auto")};
inline constexpr int StepsPerPass = 128;
// A whole pass is the request of its last step followed by that of the
// next pass's first.
inline const QByteArray PassWrap = "RX 927.6\rRSSI!\rRX 902.2\rRSSI!\r";
inline const QRegularExpression DatedName(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));
// A reconnection waits 1 s and 5 s and logs in again in about 2 s more.
inline constexpr int ReconnectedMs = 40000;
inline constexpr int ExitMs = 10000;

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// spectrumscope-record as a child of the test, with no display of any
// kind, its standard error in a file.
class Recorder {
public:
    Recorder()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "JOURNAL_STREAM"})
            environment.remove(QLatin1String(name));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("out")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("err")));
        const pid_t test = ::getpid();
        m_process.setChildProcessModifier([test] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
        });
    }
    ~Recorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        for (const int end : m_blockedPipe)
            if (end >= 0)
                ::close(end);
    }

    void setEnvironment(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
    }
    // Every file the recorder writes ends at this many bytes.
    void limitFileSize(qint64 bytes)
    {
        const pid_t test = ::getpid();
        m_process.setChildProcessModifier([test, bytes] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
            const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // Standard error into a pipe that is full and that nobody reads.
    bool blockStandardError()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        m_blockedPipe = {ends[0], ends[1]};
        const int flags = ::fcntl(ends[1], F_GETFL);
        ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const QByteArray block(4096, 'x');
        while (::write(ends[1], block.constData(), size_t(block.size())) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, flags);
        const pid_t test = ::getpid();
        const int writeEnd = ends[1];
        m_process.setChildProcessModifier([test, writeEnd] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
            ::dup2(writeEnd, STDERR_FILENO);
        });
        return true;
    }
    QProcessEnvironment processEnvironment() const { return m_process.processEnvironment(); }

    bool start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(RECORDER_PATH), arguments);
        return m_process.waitForStarted();
    }
    // The recorder runs once a line can be read from the FIFO, so that
    // several of them start at the very same moment.
    bool startAtGate(const QString &fifo, const QStringList &arguments)
    {
        m_process.start(QStringLiteral("/bin/sh"),
                        QStringList{QStringLiteral("-c"), QStringLiteral(R"(read line < "$0" && exec "$@")"),
                                    fifo, QStringLiteral(RECORDER_PATH)}
                            + arguments);
        return m_process.waitForStarted();
    }
    // Runs to its end, for arguments that end it at once.
    int run(const QStringList &arguments)
    {
        if (!start(arguments) || !waitForExit())
            return -1;
        return exitCode();
    }

    QString log() const { return QString::fromUtf8(contents(m_dir.filePath(QStringLiteral("err")))); }
    QStringList logLines() const { return log().split(u'\n', Qt::SkipEmptyParts); }
    int linesWith(const QString &text) const { return int(logLines().filter(text).size()); }
    QString output() const { return QString::fromUtf8(contents(m_dir.filePath(QStringLiteral("out")))); }
    bool waitForLines(const QString &text, int count = 1, int timeoutMs = GenerousWaitMs) const
    {
        return waitUntil([&] { return linesWith(text) >= count; }, timeoutMs);
    }

    // With --listen: until the log says where the web view is served, and the port it names
    // for one of its addresses, 0 while it names none.
    bool waitForWebView() const { return waitForLines(QStringLiteral("serving the web view at http://")); }
    quint16 webViewPort(const QString &address = QStringLiteral("127.0.0.1")) const
    {
        const QString prefix = QStringLiteral("http://%1:").arg(address);
        const qsizetype at = log().indexOf(prefix);
        return at < 0 ? 0 : quint16(log().mid(at + prefix.size()).section(u'/', 0, 0).toUInt());
    }

    qint64 processId() const { return m_process.processId(); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool waitForExit(int timeoutMs = ExitMs)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    std::array<int, 2> m_blockedPipe{-1, -1};
};

// A simulated radio at a link of its own, and a data directory.
struct Survey {
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("radio"));
    QString data = dir.filePath(QStringLiteral("data"));
    RadioSimProcess radio;
    Soak::StepMagnitudes levels{};

    bool start(const QStringList &faults = {})
    {
        const std::optional<Soak::StepMagnitudes> magnitudes =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        if (!magnitudes)
            return false;
        levels = *magnitudes;
        return dir.isValid()
               && radio.start(LevelOptions + Paced + QStringList{QStringLiteral("--link"), link} + faults);
    }

    QStringList recorderArguments() const
    {
        return {QStringLiteral("--device"), link, QStringLiteral("--data"), data};
    }
    QString working() const { return QDir(data).filePath(QStringLiteral("lastScan.dat")); }
    QStringList dated() const
    {
        return QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name).filter(DatedName);
    }
    qint64 recordsIn(const QString &name) const
    {
        return QFileInfo(QDir(data).filePath(name)).size() / ScanRecord::Size;
    }
    qint64 requests() const { return radio.receivedBytes().count("RSSI!"); }
    // The passes the radio saw complete: the last step asked for, then the first.
    qint64 passesCompleted() const { return radio.receivedBytes().count(PassWrap); }
    bool waitForRequests(qint64 count) const
    {
        return waitUntil([&] { return requests() >= count; });
    }

    // Every recording in the data directory whole, numbered 1 ... n, and
    // the radio's own level at every step.
    QString unsoundRecording() const
    {
        for (const QString &name : dated()) {
            const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), levels);
            if (!check.sound())
                return check.problems.join(u'\n');
        }
        return {};
    }
};

}  // namespace RecorderRig
