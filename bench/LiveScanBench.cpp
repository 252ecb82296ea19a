// The live scan as a user runs it: the built program scanning the simulated
// radio by itself ("Run Forever"), offscreen and on an X server (Xvfb), side
// by side with a bare client on the same radio. Rates and turnarounds come
// from radio-sim's timing log, CPU times from the processes' own clocks and
// the program's threads from /proc.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// With a start and a stop bit around eight data bits, a byte takes ten bit times, so the line
// carries 11520 bytes per second in one direction. A reading of 96 bytes would then allow 120
// readings per second.
constexpr double LineRate = 115200;
constexpr double BitsPerByte = 10;
constexpr int DefaultSpanSteps = 128;
constexpr int FullSpanSteps = 192;
// Both ends belong to the span: 159 - 32 + 1 = 128 steps, which has to agree with
// DefaultSpanSteps.
constexpr int FirstDefaultStep = 32;
constexpr int LastDefaultStep = 159;
// The elapsed time is shown after every tenth step's reading.
constexpr int ElapsedEverySteps = 10;
// Per screen and span this makes 2 x 5 = 10 windows. A window is 25 passes, so 3200 readings over
// the default span and 4800 over the full one.
constexpr int InstantScans = 2;
constexpr int InstantWindows = 5;
constexpr int InstantPasses = 25;
constexpr int PacedPasses = 20;
constexpr int WarmUpPasses = 2;
constexpr int FloorReadings = 2000;
// Divides the growth of the recording file to give a number of passes, so it has to change
// together with the size of what the program writes for a pass.
constexpr double RecordBytes = 604;
constexpr double IdleSeconds = 60;
constexpr double SettleSeconds = 5;
// The timing log reaches its file in batches; this is ample for the last.
constexpr milliseconds LogCatchUp(300);
constexpr milliseconds PollInterval(50);
// Used twice for a scan: for radio-sim's link to appear, and again for the warm-up passes, where
// it also has to cover the program's own delay before it connects.
constexpr milliseconds StartTimeout(60000);
// Limits one window. The 20 x 128 = 2560 readings of the paced window need a little over 14
// readings per second to fit, so more passes may need a longer limit.
constexpr milliseconds MeasureTimeout(180000);

constexpr double InstantTarget = 20;               // times the wire-limited rate
constexpr double ColumnCostTolerance = 0.10;       // 193 columns against 128, per reading
constexpr double ExtraCpuTarget = 25;              // us per reading above the bare client's
constexpr double InstantClientShareTarget = 0.90;  // of the bare client's rate, instant radio
constexpr double PacedClientShareTarget = 0.99;    // of the bare client's rate, paced line
constexpr double OtherThreadsTarget = 1;           // us per reading outside the main thread
constexpr double IdleCoreShareTarget = 0.005;      // of one core

// Seconds of CPU each thread of a process has used, by thread id.
std::vector<std::pair<long, double>> threadCpu(qint64 pid)
{
    std::vector<std::pair<long, double>> threads;
    // The kernel gives the times in /proc in clock ticks. At 100 ticks per second, 250 ticks are
    // 2.5 s.
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis: state is the
        // first, user and system time the 12th and 13th.
        const QByteArray line = stat.readAll();
        // The command name may itself hold spaces and parentheses, so the split starts after the
        // last parenthesis and the space behind it. A thread that ends between the listing and the
        // read gives too few fields and is left out by the size check.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            threads.emplace_back(tid.toLong(), (fields[11].toDouble() + fields[12].toDouble()) / ticks);
    }
    return threads;
}

// CPU of every thread but the main one.
double otherThreadsCpu(qint64 pid)
{
    double seconds = 0;
    // On Linux the main thread's id equals the process id, which is how it is told apart here.
    for (const auto &[tid, cpu] : threadCpu(pid))
        if (tid != pid)
            seconds += cpu;
    return seconds;
}

// CPU time of the calling thread alone. The bare client runs its loop in this thread, so the
// difference of two calls is what its requests, polls and reads cost.
double threadSeconds()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// On Linux the steady clock is the monotonic clock, the one the timing log's stamps come from.
// That is why these values can be compared directly with the arrived and written times of an
// Exchange.
qint64 nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Reads another process's CPU clock, which covers all its threads. It gives NaN when the process
// is gone; NaN carries through the differences and makes every target comparison false, so such a
// figure cannot pass as met.
double cpuSeconds(qint64 pid)
{
    clockid_t clock;
    timespec time{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || clock_gettime(clock, &time) != 0)
        return std::nan("");
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// One line of radio-sim's timing log: a reading's request and its reply.
struct Exchange {
    int request = 0;
    qint64 arrived = 0;  // microseconds of the monotonic clock
    qint64 written = 0;
    int bytes = 0;  // request and reply
};

// Turns "12.000345" into 12 x 1000000 + 345 = 12000345. Whole and fraction are parsed as integers,
// so no rounding enters the turnarounds, which are small differences of large times.
std::optional<qint64> microsecondsOf(const QByteArray &seconds)
{
    const qsizetype point = seconds.indexOf('.');
    // Exactly six digits have to follow the point, as the fraction is taken as a count of
    // microseconds: "12.5" would otherwise read as 12 s and 5 us.
    if (point < 0 || seconds.size() - point - 1 != 6)
        return std::nullopt;
    bool wholeOk = false;
    bool fractionOk = false;
    const qint64 whole = seconds.first(point).toLongLong(&wholeOk);
    const qint64 fraction = seconds.sliced(point + 1).toLongLong(&fractionOk);
    if (!wholeOk || !fractionOk)
        return std::nullopt;
    return whole * 1'000'000 + fraction;
}

// Reads the lines radio-sim has added to its timing log since the last look.
class TimingLog {
public:
    // The file is not opened here, since radio-sim may not have created it yet. exchanges() tries
    // at each call until it opens.
    explicit TimingLog(const QString &path) : m_file(path) {}

    const std::vector<Exchange> &exchanges()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return m_exchanges;
        // The file stays open at its last position, so a read returns just what was appended
        // since. The last line may be cut off in the middle; it waits in m_pending until its
        // newline comes.
        m_pending += m_file.readAll();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = m_pending.first(end).split(' ');
            // The line is taken out before it is checked, so a malformed one is dropped and cannot
            // hold up the loop.
            m_pending.remove(0, end + 1);
            // Five fields: the request's number, its arrival, the time its reply was written, and
            // two byte counts that are added up.
            if (fields.size() != 5)
                continue;
            const std::optional<qint64> arrived = microsecondsOf(fields[1]);
            const std::optional<qint64> written = microsecondsOf(fields[2]);
            if (arrived && written)
                m_exchanges.push_back(
                    {fields[0].toInt(), *arrived, *written, fields[3].toInt() + fields[4].toInt()});
        }
        return m_exchanges;
    }

    // The exchanges whose reply went out in [from, to].
    std::vector<Exchange> between(qint64 from, qint64 to)
    {
        // The choice goes by the reply's time alone, both ends included: a reading whose request
        // came in before from still counts if its reply went out after it. The result is a copy in
        // the log's order.
        std::vector<Exchange> window;
        for (const Exchange &exchange : exchanges())
            if (exchange.written >= from && exchange.written <= to)
                window.push_back(exchange);
        return window;
    }

private:
    QFile m_file;
    QByteArray m_pending;
    std::vector<Exchange> m_exchanges;
};

// A child process ended by SIGTERM, as a user's desktop ends it.
class Child {
public:
    // What the program says of its ports does not belong among the figures.
    Child() { m_process.setStandardErrorFile(QProcess::nullDevice()); }
    // An owner that goes out of scope takes its process with it. Objects the process depends on,
    // such as its directory, therefore have to be declared before the Child, so that they are
    // destroyed after it.
    ~Child() { stop(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // True means that the process runs, not that it is ready. Callers wait for a sign of readiness
    // of their own: radio-sim's link, the X server's socket or lines in the timing log.
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &workingDirectory)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    qint64 pid() const { return m_process.processId(); }
    // No event loop runs in the benchmark, so state() alone would go on saying Running after the
    // child has ended. The wait of zero milliseconds lets QProcess notice the end without
    // blocking.
    bool running() { return m_process.state() == QProcess::Running && !m_process.waitForFinished(0); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        // The child gets 20 seconds to end by itself after SIGTERM; then it is killed, and the
        // second wait collects it.
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

// Checks done before the deadline, so a condition that already holds returns without a sleep, and
// one that comes true during the last sleep still counts. The answer can be late by one
// PollInterval.
template <typename Condition> bool waitFor(Condition done, milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

// Nearest rank: the result is one of the values, never a mean of two. Of four values, a share of
// 0.5 gives rank 2 and 0.99 gives ceil(3.96) = 4, the largest. The vector is taken by value
// because it gets sorted.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
    // The clamp makes a share of 0 rank 1, the least value, which spreadOf relies on.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// NaN for no values, like percentile, so an empty group prints as nan and not as a time of zero.
double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? std::nan("") : sum / double(values.size());
}

// Bytes of request and reply together, since both have to cross the line before a reading is
// complete.
double meanBytes(const std::vector<Exchange> &exchanges)
{
    std::vector<double> bytes;
    for (const Exchange &exchange : exchanges)
        bytes.push_back(exchange.bytes);
    return mean(bytes);
}

struct Turnarounds {
    double median = std::nan("");
    double p99 = std::nan("");
    double mean = std::nan("");
    double max = std::nan("");
    std::size_t count = 0;
};

// The step a request asked for, over the default span with every group
// measured: request n (counted from 1) asks for step 32 + (n - 1) mod 128.
int defaultSpanStepOf(int request)
{
    // Request 1 gives step 32, request 128 gives 32 + 127 = 159, and request 129 starts again at
    // 32. This needs the numbers of the log, which count from the radio's start, not positions
    // within a window.
    return FirstDefaultStep + (request - 1) % DefaultSpanSteps;
}

// Microseconds from each reply's last byte out to the next request's last
// byte in, for requests that follow one another and whose first keep takes.
template <typename Keep> Turnarounds turnaroundsOf(const std::vector<Exchange> &exchanges, Keep keep)
{
    std::vector<double> values;
    // Starts at the second exchange, as each value needs the one before it. A window of n
    // exchanges thus gives at most n - 1 turnarounds.
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        const Exchange &reply = exchanges[i - 1];
        // A gap in the numbers, as a dropped log line leaves it, would join unrelated readings, so
        // that pair is skipped. keep gets the earlier number: if reply 5 went out at 1000 us and
        // request 6 came in at 1085 us, the 85 us count as the program's work on reading 5.
        if (exchanges[i].request == reply.request + 1 && keep(reply.request))
            values.push_back(double(exchanges[i].arrived - reply.written));
    }
    return {percentile(values, 0.5), percentile(values, 0.99), mean(values), percentile(values, 1),
            values.size()};
}

Turnarounds turnaroundsOf(const std::vector<Exchange> &exchanges)
{
    return turnaroundsOf(exchanges, [](int) { return true; });
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The program copied with its library into a directory of its own, its
// profile beside it, its home in the directory too.
class Installation {
public:
    // Has to be checked before use: the temporary directory may not have been created, or one of
    // the copies may have failed.
    bool valid() const { return m_directory.isValid() && m_installed; }
    QString root() const { return m_directory.path(); }
    QString path(const QString &name) const { return m_directory.filePath(name); }

    // Beside the benchmark, on its disk: a recording is synced to a real
    // disk, as in use, not to memory.
    Installation()
        : m_directory(QDir(QStringLiteral(BENCH_WORK_DIRECTORY)).filePath(QStringLiteral("live-scan-XXXXXX")))
    {
        // Both paths are fixed when the benchmark is built: the program's here, the work
        // directory's above.
        const QFileInfo built(QStringLiteral(SPECTRUMSCOPE_PROGRAM));
        m_installed = QFile::copy(built.filePath(), path(built.fileName()));
        // QFile::copy follows symbolic links, so every name a library goes by becomes a file of
        // its own here. One failed copy keeps m_installed false through the rest of the
        // constructor.
        for (const QFileInfo &library : QDir(built.path()).entryInfoList({QStringLiteral("lib*.so*")}))
            m_installed = m_installed && QFile::copy(library.filePath(), path(library.fileName()));
        // XDG_RUNTIME_DIR is expected to be open to its owner alone, hence the permissions. mkpath
        // creates home on the way.
        m_installed = m_installed && QDir(m_directory.path()).mkpath(QStringLiteral("home/runtime"))
                      && QFile::setPermissions(path(QStringLiteral("home/runtime")),
                                               QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner);
    }

    // Port 1 is the radio, every other port names a device that is not there.
    bool writeProfile(const QString &radioDevice, const QByteArray &defaultSettings)
    {
        // The caller's settings are appended below their section heading as they are, so
        // defaultSettings has to consist of whole lines, each with its newline, or be empty.
        QByteArray text = "[Program]\nPort=1\nSpeed=4\n[SerialDevices]\n";
        // All ten ports are named, so none is left for the program to fill in by itself. The
        // absent names lie in the installation's directory, where nothing creates them. With an
        // empty radioDevice, port 1 is absent too, as the idle part needs it.
        for (int port = 1; port <= 10; ++port) {
            const QString device = port == 1 && !radioDevice.isEmpty()
                                       ? radioDevice
                                       : path(QStringLiteral("absent%1").arg(port));
            text += "Com" + QByteArray::number(port) + '=' + QFile::encodeName(device) + '\n';
        }
        text += "[DefaultSettings]\n" + defaultSettings;
        QFile file(path(QStringLiteral("ArdenoRevoRe.ini")));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // On the offscreen platform, or on the X server of display when one is given.
    bool startProgram(Child &program, const QString &display = {})
    {
        // Starts from the caller's environment and replaces what would lead the program to the
        // user's own files or screen. The XDG variables are set besides HOME because they take
        // precedence over it where the caller has them set.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = path(QStringLiteral("home"));
        if (display.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        // The working directory is the installation itself, where the profile lies and where
        // recordedBytes() looks for the recording.
        return program.start(path(QFileInfo(QStringLiteral(SPECTRUMSCOPE_PROGRAM)).fileName()), {},
                             environment, m_directory.path());
    }

    // Zero as long as there is no recording. A new QFileInfo at each call avoids a size remembered
    // from an earlier one.
    qint64 recordedBytes() const { return QFileInfo(path(QStringLiteral("Data/lastScan.dat"))).size(); }

private:
    // Removes the directory with everything in it on destruction, so the processes that use it
    // have to be stopped first.
    QTemporaryDir m_directory;
    bool m_installed = false;
};

// radio-sim on a pseudo-terminal behind the link radio.tty in directory, with
// the demo's carriers, its timing log beside the link.
bool startRadio(Child &radio, const QString &directory, const QStringList &options)
{
    const QString link = directory + QStringLiteral("/radio.tty");
    // The program and the bare client get the same seed, jitter and carriers, so that their
    // figures compare like with like. The options of the single measurement come last.
    const QStringList arguments =
        QStringList{"--link",   link,        "--timing", directory + QStringLiteral("/timing.txt"),
                    "--seed",   "7",         "--jitter", "3",
                    "--signal", "906.4:-72", "--signal", "915.0:-58",
                    "--signal", "921.6:-80"}
        + options;
    // radio-sim runs before its terminal is there; the link's appearance tells that the device can
    // be opened. When this fails, the caller's Child still stops the process.
    return radio.start(QStringLiteral(RADIO_SIM_PROGRAM), arguments, QProcessEnvironment::systemEnvironment(),
                       directory)
           && waitFor([&] { return QFileInfo(link).isSymLink(); }, StartTimeout);
}

// settings goes into the profile's default settings, steps is the number of readings in a pass,
// and columns appears in the report alone.
struct Span {
    const char *name;
    QByteArray settings;
    int steps;
    int columns;
};

// In steps of 0.2 MHz, 902.2 to 927.6 is 127 intervals and so 128 readings; 895.8 to 934.0 below
// is 191 intervals and 192 readings. The settings, the step count and the printed range have to be
// changed together.
const Span DefaultSpan{"902.2-927.6 MHz", "FLL=3\nFUL=1\n", DefaultSpanSteps, 128};
const Span FullSpan{"895.8-934.0 MHz", "FLL=1\nFUL=3\n", FullSpanSteps, 193};

// A scan of span running by itself against a radio with these options:
// the program, the radio and what they have exchanged.
struct ScanRun {
    // The order matters at the end: members are destroyed from the last to the first, so the
    // program stops before the radio, and both before the directory is removed.
    Installation dir;
    Child radio;
    Child program;
    // Empty until both processes have started. measure() uses it unchecked, so error has to be
    // looked at before a run is measured.
    std::optional<TimingLog> log;
    QString error;

    ScanRun(const Span &span, const QStringList &radioOptions, const QString &display = {})
    {
        // The radio comes first: the program's profile names its link, which should exist by the
        // time the program opens the port.
        if (!dir.valid() || !startRadio(radio, dir.root(), radioOptions)) {
            error = QStringLiteral("radio-sim did not start");
            return;
        }
        if (!dir.writeProfile(dir.path(QStringLiteral("radio.tty")), "Forever=1\n" + span.settings)
            || !dir.startProgram(program, display)) {
            error = QStringLiteral("the program did not start");
            return;
        }
        // The log counts from the radio's start, so the wait below ends after 2 x 128 = 256
        // exchanges over the default span, or 2 x 192 = 384 over the full one.
        log.emplace(dir.path(QStringLiteral("timing.txt")));
        // "Run Forever" connects ten seconds after the start; the first
        // passes are left out, as is the start-up.
        if (!waitFor([&] { return log->exchanges().size() >= std::size_t(WarmUpPasses * span.steps); },
                     StartTimeout))
            error = QStringLiteral("no scan within %1 s").arg(StartTimeout.count() / 1000);
    }
};

// What was used between the two ends of a measurement. The bare client fills in the exchanges, the
// time and its own CPU; its other figures stay zero. With an error set, exchanges is empty and the
// rest is not to be used.
struct Window {
    std::vector<Exchange> exchanges;
    double seconds = 0;
    double programCpu = 0;
    double otherThreadsCpu = 0;
    std::size_t threads = 0;
    double radioCpu = 0;
    qint64 recordedBytes = 0;
    QString error;
};

// Measures from now until readings readings have gone by.
Window measure(ScanRun &run, int readings)
{
    Window window;
    // The clock is read first and the counters after it, here and at the end of the window, so the
    // small delay between them largely cancels out.
    const qint64 from = nowMicroseconds();
    const double programCpu = cpuSeconds(run.program.pid());
    const double otherCpu = otherThreadsCpu(run.program.pid());
    const double radioCpu = cpuSeconds(run.radio.pid());
    const qint64 recorded = run.dir.recordedBytes();
    // Also ends when the program does, so that a crash is reported at once and not after the full
    // timeout. The check further down tells the two cases apart.
    const bool done = waitFor(
        [&] {
            // The log lags behind and is looked at every 50 ms, so a window usually holds more
            // than the readings asked for. Later figures therefore divide by the exchanges found,
            // not by this number.
            return !run.program.running()
                   || run.log->between(from, nowMicroseconds()).size() >= std::size_t(readings);
        },
        MeasureTimeout);
    const qint64 to = nowMicroseconds();
    window.programCpu = cpuSeconds(run.program.pid()) - programCpu;
    window.otherThreadsCpu = otherThreadsCpu(run.program.pid()) - otherCpu;
    window.threads = threadCpu(run.program.pid()).size();
    window.radioCpu = cpuSeconds(run.radio.pid()) - radioCpu;
    window.recordedBytes = run.dir.recordedBytes() - recorded;
    window.seconds = double(to - from) / 1e6;
    if (!done || !run.program.running()) {
        window.error = QStringLiteral("the scan stopped");
        return window;
    }
    // The window's end is already fixed: the pause lets its last lines reach the file, and the
    // filter by time leaves out what the scan adds meanwhile.
    std::this_thread::sleep_for(LogCatchUp);
    window.exchanges = run.log->between(from, to);
    return window;
}

// Opens the radio's device as a program would, raw at 115200 bit/s.
int openRadioDevice(const QString &path)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the benchmark's controlling terminal. The
    // caller closes the descriptor returned.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    // tcgetattr also fails for a path that is not a terminal; the descriptor is closed then, so
    // that -1 leaves nothing open.
    if (fd < 0 || ::tcgetattr(fd, &settings) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Reads until the reply ends; false when it does not come within two seconds.
bool readReply(int fd, QByteArray &buffer)
{
    // The reading's unit and the prompt after it. Waiting for the prompt means the next request
    // goes out once the whole reply is in.
    constexpr QByteArrayView End = "dBm\r\nSETUP>";
    buffer.clear();
    // A reply may arrive in several pieces that split the ending, so the whole buffer is tested
    // and not the last piece.
    while (!buffer.endsWith(End)) {
        pollfd ready{fd, POLLIN, 0};
        // The two seconds start anew with every piece: they limit the silence, not the length of
        // the reply.
        const int polled = ::poll(&ready, 1, 2000);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char bytes[256];
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count <= 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (count > 0)
            buffer.append(bytes, count);
    }
    return true;
}

// A client that asks for the next step the moment a reply is in, over the
// default span: what radio-sim and the pseudo-terminal alone cost a reading.
Window directClient(const QStringList &radioOptions, int readings)
{
    Window window;
    // Declared before the radio, so that radio-sim is stopped before its directory is removed.
    QTemporaryDir dir;
    Child radio;
    // This client begins with readings and sends nothing to log in or set up, hence the additional
    // option.
    if (!dir.isValid() || !startRadio(radio, dir.path(), QStringList{"--already-setup"} + radioOptions)) {
        window.error = QStringLiteral("radio-sim did not start");
        return window;
    }
    const int fd = openRadioDevice(dir.filePath(QStringLiteral("radio.tty")));
    if (fd < 0) {
        window.error = QStringLiteral("the radio's device did not open");
        return window;
    }
    QByteArray reply;
    const qint64 from = nowMicroseconds();
    const double cpu = threadSeconds();
    for (int i = 0; i < readings && window.error.isEmpty(); ++i) {
        // Counts in tenths of a MHz to keep the frequencies exact: i = 0 gives 9022, sent as
        // "902.2", i = 127 gives 9276, sent as "927.6", and i = 128 is back at the start.
        const int tenths = 9022 + 2 * (i % DefaultSpanSteps);
        const QByteArray request =
            "RX " + QByteArray::number(tenths / 10) + '.' + QByteArray::number(tenths % 10) + "\rRSSI!\r";
        // A partial write counts as a failure too, as the radio would be left with half a request
        // and no reply would end the wait.
        if (::write(fd, request.constData(), std::size_t(request.size())) != request.size()
            || !readReply(fd, reply))
            window.error = QStringLiteral("radio-sim did not answer");
    }
    const qint64 to = nowMicroseconds();
    window.programCpu = threadSeconds() - cpu;
    ::close(fd);
    window.seconds = double(to - from) / 1e6;
    std::this_thread::sleep_for(LogCatchUp);
    // One look at the finished log is enough here. The window is cut by the same rule as the
    // program's, so the two rates are comparable.
    window.exchanges = TimingLog(dir.filePath(QStringLiteral("timing.txt"))).between(from, to);
    return window;
}

void printFailure(const char *what, const QString &error)
{
    std::printf("%s: %s\n", what, qPrintable(error));
}

// The median of what each window gives, and its spread.
struct Spread {
    double median = std::nan("");
    double least = std::nan("");
    double most = std::nan("");
};

// Each figure gets its own median, so the medians in a report may come from different windows. Of
// ten windows it is the fifth smallest value, not the mean of the middle two.
template <typename Value> Spread spreadOf(const std::vector<Window> &windows, Value value)
{
    std::vector<double> values;
    for (const Window &window : windows)
        values.push_back(value(window));
    return {percentile(values, 0.5), percentile(values, 0), percentile(values, 1)};
}

// The bare client on the same radio: its rate and what a reading costs it.
struct ClientFigures {
    double rate = std::nan("");
    double cpuPerReading = std::nan("");
    Window window;
};

ClientFigures measureClient(const QStringList &radioOptions)
{
    ClientFigures client;
    client.window = directClient(radioOptions, FloorReadings);
    if (client.window.error.isEmpty()) {
        // Counted from the log as in the program's windows. 0.05 s of CPU over 2000 readings would
        // make 25 us each.
        const double readings = double(client.window.exchanges.size());
        client.rate = readings / client.window.seconds;
        client.cpuPerReading = client.window.programCpu / readings * 1e6;
    }
    return client;
}

// Where the program shows its window: the offscreen platform, or an X
// server.
struct Screen {
    const char *name;
    // Empty stands for the offscreen platform; startProgram() chooses by that.
    QString display;
};

// An X server of its own for the program to show its window on, when Xvfb
// is there.
class VirtualScreen {
public:
    VirtualScreen()
    {
        // Tries the displays :90 to :99 and passes over those whose socket exists, as another
        // server may own them. Without Xvfb every start fails and m_display stays empty, which
        // main() takes as offscreen only.
        for (int number = 90; number < 100 && m_display.isEmpty(); ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            const QString display = QStringLiteral(":%1").arg(number);
            // An X server resets when its last client leaves; -noreset prevents that, as the
            // programs of several runs connect here one after another. The socket's appearance
            // shows that the server accepts them.
            if (m_server.start(QStringLiteral("Xvfb"),
                               {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                               QProcessEnvironment::systemEnvironment(), QDir::tempPath())
                && waitFor(
                    [&] { return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); },
                    milliseconds(10000)))
                m_display = display;
            else
                m_server.stop();
        }
    }
    QString display() const { return m_display; }

private:
    // The server lives as long as this object, which therefore has to outlast every program shown
    // on it.
    Child m_server;
    QString m_display;
};

struct InstantResult {
    double cpuPerReading = std::nan("");  // the median window's
    double leastCpuPerReading = std::nan("");
    // True when all four targets reported for the span are met. The comparison between the spans
    // is made by the caller.
    bool met = false;
};

// Adds the windows of one scan of span; false when the scan failed.
bool measureInstant(const Span &span, const Screen &screen, std::vector<Window> &windows)
{
    // A new installation, radio and program for each scan, so differences between starts show in
    // the spread as well as those between windows.
    ScanRun run(span, {"--latency", "0"}, screen.display);
    if (!run.error.isEmpty()) {
        printFailure("  failed", run.error);
        return false;
    }
    for (int i = 0; i < InstantWindows; ++i) {
        // The window is added before its error is looked at, so after a failure the last entry is
        // not usable; the caller gives up the part then.
        windows.push_back(measure(run, InstantPasses * span.steps));
        if (!windows.back().error.isEmpty()) {
            printFailure("  failed", windows.back().error);
            return false;
        }
    }
    return true;
}

InstantResult reportInstant(const Span &span, const Screen &screen, const std::vector<Window> &windows,
                            const ClientFigures &client)
{
    std::printf("\nInstant radio (no reply latency), %s, %s, %d columns, %zu windows of %d passes from %d "
                "scans:\n",
                screen.name, span.name, span.columns, windows.size(), InstantPasses, InstantScans);
    const auto readings = [](const Window &w) { return double(w.exchanges.size()); };
    const Spread rate = spreadOf(windows, [&](const Window &w) { return readings(w) / w.seconds; });
    const Spread cpu = spreadOf(windows, [&](const Window &w) { return w.programCpu / readings(w) * 1e6; });
    const Spread other =
        spreadOf(windows, [&](const Window &w) { return w.otherThreadsCpu / readings(w) * 1e6; });
    // Covers all threads of the program, so it could go above 100 %.
    const Spread core = spreadOf(windows, [&](const Window &w) { return 100 * w.programCpu / w.seconds; });
    const Spread radioCpu =
        spreadOf(windows, [&](const Window &w) { return w.radioCpu / readings(w) * 1e6; });
    // File growth to passes, then per pass scanned: 15100 bytes are 15100 / 604 = 25 records, and
    // over 3200 readings of 128 steps 25 / 3200 x 128 = 1.00.
    const Spread recorded = spreadOf(windows, [&](const Window &w) {
        return double(w.recordedBytes) / RecordBytes / readings(w) * span.steps;
    });
    const Spread threads = spreadOf(windows, [&](const Window &w) { return double(w.threads); });
    // Needs at least one window. The length of a reading hardly depends on the window, so the
    // first one stands for all.
    const double bytes = meanBytes(windows.front().exchanges);
    const double wireRate = LineRate / BitsPerByte / bytes;
    const double ratio = rate.median / wireRate;
    const double share = rate.median / client.rate;
    // What the program spends beyond the bare exchange with the radio. It may be negative, which
    // meets the target.
    const double extraCpu = cpu.median - client.cpuPerReading;
    std::printf("  readings per second, median %6.0f   windows %.0f-%.0f\n", rate.median, rate.least,
                rate.most);
    std::printf("  wire-limited rate at 115200 bit/s %.1f (%.0f bytes a reading)\n", wireRate, bytes);
    // The printed ratio is figure over target: for a lower limit like this one, 1 or more is good,
    // while for the CPU limits below it is 1 or less.
    std::printf("  times the wire rate         %6.1f   target >= %.0f   ratio %.2f   %s\n", ratio,
                InstantTarget, ratio / InstantTarget, verdict(ratio >= InstantTarget));
    std::printf("  share of the bare client's rate %.2f   target >= %.2f   ratio %.2f   %s\n", share,
                InstantClientShareTarget, share / InstantClientShareTarget,
                verdict(share >= InstantClientShareTarget));
    std::printf(
        "  program CPU per reading     %6.1f us median, least %.1f us, most %.1f us; %.0f %% of a core\n",
        cpu.median, cpu.least, cpu.most, core.median);
    std::printf("  above the bare client's %.1f us: %.1f us   target <= %.0f us   ratio %.2f   %s\n",
                client.cpuPerReading, extraCpu, ExtraCpuTarget, extraCpu / ExtraCpuTarget,
                verdict(extraCpu <= ExtraCpuTarget));
    std::printf("  threads %.0f; CPU outside the main thread %.2f us per reading   target <= %.0f us   %s\n",
                threads.median, other.median, OtherThreadsTarget,
                verdict(other.median <= OtherThreadsTarget));
    std::printf("  radio-sim CPU per reading   %6.1f us\n", radioCpu.median);
    std::printf("  passes recorded per pass scanned %.2f\n", recorded.median);
    return {cpu.median, cpu.least,
            ratio >= InstantTarget && share >= InstantClientShareTarget && extraCpu <= ExtraCpuTarget
                && other.median <= OtherThreadsTarget};
}

bool instantRadio(const std::vector<Screen> &screens)
{
    // Measured once, ahead of the scans, and used as the yardstick for both spans on every screen.
    const ClientFigures client = measureClient({"--latency", "0"});
    if (!client.window.error.isEmpty()) {
        printFailure("\nThe bare client: failed", client.window.error);
        return false;
    }
    std::printf("\nA bare client that asks again the moment a reply is in, instant radio: %.0f readings per "
                "second, %.1f us of CPU per reading (%.0f times the wire rate)\n",
                client.rate, client.cpuPerReading,
                client.rate / (LineRate / BitsPerByte / meanBytes(client.window.exchanges)));
    bool met = true;
    for (const Screen &screen : screens) {
        std::vector<Window> narrow;
        std::vector<Window> wide;
        // The spans take turns, so a machine that gets busier favours neither.
        for (int scan = 0; scan < InstantScans; ++scan) {
            // Any failed scan ends the whole part as not met, without a report from the windows
            // gathered so far.
            if (!measureInstant(DefaultSpan, screen, narrow) || !measureInstant(FullSpan, screen, wide))
                return false;
        }
        const InstantResult narrowResult = reportInstant(DefaultSpan, screen, narrow, client);
        const InstantResult wideResult = reportInstant(FullSpan, screen, wide, client);
        // Other work on the machine makes single windows vary; the medians of
        // interleaved scans are compared, the least costs shown beside them.
        const double ratio = wideResult.cpuPerReading / narrowResult.cpuPerReading;
        // The tolerance works both ways: 43 us against 40 us is 1.075 and passes, while 1.125
        // misses, and so would 0.85.
        const bool same = std::abs(ratio - 1) <= ColumnCostTolerance;
        std::printf("\n%s: CPU per reading, 193 columns against 128: %.2f (least costs: %.2f)   target 1 +- "
                    "%.2f   %s\n",
                    screen.name, ratio, wideResult.leastCpuPerReading / narrowResult.leastCpuPerReading,
                    ColumnCostTolerance, verdict(same));
        met = met && narrowResult.met && wideResult.met && same;
    }
    return met;
}

bool pacedLine(const std::vector<Screen> &screens)
{
    // The split by steps further down counts in the default span, so another span here would need
    // its own mapping from request to step.
    const Span &span = DefaultSpan;
    const ClientFigures client = measureClient({"--line-rate", "115200"});
    if (!client.window.error.isEmpty()) {
        printFailure("\nThe bare client on a paced line: failed", client.window.error);
        return false;
    }
    bool met = true;
    for (const Screen &screen : screens) {
        std::printf("\nA line paced at 115200 bit/s, %s, %s, %d columns, %d passes:\n", screen.name,
                    span.name, span.columns, PacedPasses);
        ScanRun run(span, {"--line-rate", "115200"}, screen.display);
        if (!run.error.isEmpty()) {
            printFailure("  failed", run.error);
            return false;
        }
        // One long window instead of several, as this part looks at the distribution of single
        // turnarounds.
        const Window window = measure(run, PacedPasses * span.steps);
        if (!window.error.isEmpty()) {
            printFailure("  failed", window.error);
            return false;
        }
        const double readings = double(window.exchanges.size());
        const double rate = readings / window.seconds;
        const double share = rate / client.rate;
        // The time the bytes alone take on the line: 96 bytes are 960 bits, so 8333 us.
        const double wire = meanBytes(window.exchanges) * BitsPerByte / LineRate * 1e6;
        const Turnarounds turnaround = turnaroundsOf(window.exchanges);
        const Turnarounds least = turnaroundsOf(client.window.exchanges);
        std::printf(
            "  %.0f readings per second, the bare client %.0f: share %.3f   target >= %.2f   ratio %.3f   "
            "%s\n",
            rate, client.rate, share, PacedClientShareTarget, share / PacedClientShareTarget,
            verdict(share >= PacedClientShareTarget));
        // The share of the bare client's rate is the one target of this part; the figures that
        // follow explain it and do not change the result.
        met = met && share >= PacedClientShareTarget;
        std::printf("  program CPU per reading %.1f us (the bare client's %.1f us); threads %zu, CPU outside "
                    "the main thread %.2f us per reading\n",
                    window.programCpu / readings * 1e6, client.cpuPerReading, window.threads,
                    window.otherThreadsCpu / readings * 1e6);
        std::printf("  wire time of a reading            %6.0f us\n", wire);
        std::printf("  turnaround, reply out to request in, at radio-sim's end of the pseudo-terminal:\n");
        std::printf(
            "    the program                     median %4.0f us, 99th percentile %4.0f us, mean %4.0f "
            "us, max %5.0f us\n",
            turnaround.median, turnaround.p99, turnaround.mean, turnaround.max);
        std::printf(
            "    the bare client                 median %4.0f us, 99th percentile %4.0f us, mean %4.0f "
            "us, max %5.0f us\n",
            least.median, least.p99, least.mean, least.max);
        std::printf("  the program's turnaround after the reading of\n");
        // The groups do not overlap, as 159 is no multiple of ten. Of the 128 steps in a pass, 1
        // is the last, 12 show the time (40, 50 and so on to 150) and 115 remain.
        for (const auto &[name, keep] : std::initializer_list<std::pair<const char *, bool (*)(int)>>{
                 {"the last step, which ends the pass",
                  [](int r) { return defaultSpanStepOf(r) == LastDefaultStep; }},
                 {"a step that shows the elapsed time",
                  [](int r) { return defaultSpanStepOf(r) % ElapsedEverySteps == 0; }},
                 {"any other step", [](int r) {
                      const int step = defaultSpanStepOf(r);
                      return step != LastDefaultStep && step % ElapsedEverySteps != 0;
                  }}}) {
            const Turnarounds part = turnaroundsOf(window.exchanges, keep);
            std::printf("    %-35s median %4.0f us, 99th percentile %4.0f us, mean %4.0f us (%zu readings)\n",
                        name, part.median, part.p99, part.mean, part.count);
        }
        std::printf("  efficiency = wire / (wire + turnaround):\n");
        for (const auto &[name, value] :
             {std::pair{"median", turnaround.median}, std::pair{"99th percentile", turnaround.p99},
              std::pair{"mean", turnaround.mean}}) {
            // A wire time of 8333 us and a turnaround of 85 us give 8333 / 8418 = 0.990.
            const double efficiency = wire / (wire + value);
            std::printf("    at the %-24s %.3f\n", name, efficiency);
        }
        std::printf(
            "    of the bare client, at its median %.3f   (what the pseudo-terminal and radio-sim leave)\n",
            wire / (wire + least.median));
    }
    return met;
}

// The program waiting: no port, or "Run Forever" against a radio that never answers.
bool idle()
{
    std::printf("\nIdle, %.0f s each, both at once:\n", IdleSeconds);
    // Two installations, so the programs share neither profile nor home. Both are declared before
    // the processes that run in them, which are thus stopped first.
    Installation noPort;
    Child noPortProgram;
    Installation retrying;
    Child mute;
    Child retryingProgram;
    if (!noPort.valid() || !noPort.writeProfile(QString(), {}) || !noPort.startProgram(noPortProgram)) {
        printFailure("  failed", QStringLiteral("the program did not start"));
        return false;
    }
    if (!retrying.valid()
        || !startRadio(mute, retrying.root(), {"--mute", "--log", retrying.path("received.bin")})
        || !retrying.writeProfile(retrying.path(QStringLiteral("radio.tty")), "Forever=1\n")
        || !retrying.startProgram(retryingProgram)) {
        printFailure("  failed", QStringLiteral("the program or radio-sim did not start"));
        return false;
    }
    // Counts the escape characters in what the radio has logged as received, taking one for each
    // attempt. The file may not exist yet, which counts as none.
    const auto loginAttempts = [&] {
        QFile file(retrying.path(QStringLiteral("received.bin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\x1b') : 0;
    };
    // Lets the start-up pass, so that its CPU time stays out of the measured minute.
    std::this_thread::sleep_for(std::chrono::duration<double>(SettleSeconds));
    const double noPortCpu = cpuSeconds(noPortProgram.pid());
    const double retryingCpu = cpuSeconds(retryingProgram.pid());
    const qsizetype attempts = loginAttempts();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(IdleSeconds));
    // The time that really passed, as a sleep may last longer than asked.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Checked before the CPU times are read, as the clock of an ended process would give NaN
    // instead of a clear message.
    if (!noPortProgram.running() || !retryingProgram.running()) {
        printFailure("  failed", QStringLiteral("the program ended"));
        return false;
    }
    bool met = true;
    // Both differences are taken as the list is built, before anything is printed, so the output
    // adds nothing to the second.
    for (const auto &[name, cpu] :
         {std::pair{"no port          ", cpuSeconds(noPortProgram.pid()) - noPortCpu},
          std::pair{"Run Forever, mute", cpuSeconds(retryingProgram.pid()) - retryingCpu}}) {
        // 0.3 s of CPU in 60 s is 0.005 of a core, just at the target.
        const double share = cpu / seconds;
        met = met && share <= IdleCoreShareTarget;
        std::printf("  %s  CPU %.3f s in %.0f s = %.3f %% of a core   target <= %.1f %%   ratio %.2f   %s\n",
                    name, cpu, seconds, share * 100, IdleCoreShareTarget * 100, share / IdleCoreShareTarget,
                    verdict(share <= IdleCoreShareTarget));
    }
    std::printf("  login attempts against the mute radio meanwhile: %lld\n",
                static_cast<long long>(loginAttempts() - attempts));
    return met;
}

}  // namespace

int main(int argc, char *argv[])
{
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    if (parts.isEmpty())
        parts = {"instant", "paced", "idle"};
    // All names are checked before anything starts, so a typing error does not surface after
    // minutes of measuring.
    for (const QString &part : parts) {
        if (part != u"instant" && part != u"paced" && part != u"idle") {
            std::fprintf(stderr, "usage: live-scan-bench [instant] [paced] [idle]\n");
            return 2;
        }
    }

    // Offscreen, and on an X server when Xvfb is there.
    VirtualScreen xvfb;
    std::vector<Screen> screens{{"offscreen", {}}};
    if (!xvfb.display().isEmpty())
        screens.push_back({"Xvfb", xvfb.display()});
    else
        std::printf("Xvfb is not there: offscreen only.\n");
    std::printf("Recordings go to %s.\n", BENCH_WORK_DIRECTORY);

    // The call stands before met in the lines below: with met first, a missed target would skip
    // the remaining parts. They run in this order, and once each, however they were named on the
    // command line.
    bool met = true;
    if (parts.contains(u"instant"))
        met = instantRadio(screens) && met;
    if (parts.contains(u"paced"))
        met = pacedLine(screens) && met;
    if (parts.contains(u"idle"))
        met = idle() && met;
    std::printf("\n%s\n", met ? "All targets met." : "Some targets MISSED.");
    // 0 when all targets are met, 1 when one is missed or a measurement failed, and 2 above for
    // wrong arguments.
    return met ? 0 : 1;
}
