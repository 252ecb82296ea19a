// web-view-bench: the built recorder scanning radio-sim on a paced line (115200 bit/s) without
// its web view, with it and no client, with ten pages open and with fifty clients that stopped
// reading, one after the other in one run. It prints beside their targets the scan's rate
// against the run without the web view, the server thread's CPU per pass and per page, the
// recorder's resident memory, and how long a pass takes from the radio's last reply of it to
// an open page. The pages are clients that ask what the page asks (state, spectrum, events, the
// passes kept, then the live stream) and read the stream as it comes; a browser's own CPU would
// drown the server's.

#include "RadioSimTiming.h"
#include "RawHttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using namespace std::chrono;

// Turns counted readings into passes, and a pass's id into the place of its last reply in the
// timing log.
constexpr int StepsPerPass = 128;
// 3 * 128 = 384 replies from both recorders before measuring begins. It also keeps the first count
// above zero, which the indexing in SurveyRun::end() relies on.
constexpr int WarmUpPasses = 3;
constexpr int DefaultSeconds = 40;
constexpr int Pages = 10;
constexpr int StalledClients = 50;
constexpr double RateShareTarget = 0.99;          // of the rate without the web view
constexpr double TenPagesCoreShareTarget = 0.01;  // of one core, the server's thread
constexpr double ExtraResidentTargetMb = 20;      // with fifty stalled clients
constexpr double LatencyTargetMs = 100;           // median, the last reply of a pass to a page
constexpr milliseconds PollInterval(50);
constexpr milliseconds StartTimeout(60000);

// Tests the condition before the deadline, so one that already holds returns without a sleep. It
// does not run Qt's events while it waits: the conditions passed to it read files that other
// processes change.
template <typename Condition> bool waitFor(Condition done, milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (!done()) {
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

// Seconds on a CPU of the process's thread of that name (schedstat counts nanoseconds).
std::optional<double> threadCpu(qint64 pid, const QByteArray &name)
{
    // The kernel lists each thread as a directory whose comm file holds its name and a newline,
    // hence the trimming. The first field of schedstat is the time spent on a CPU: 2500000000
    // becomes 2.5 s. Gives nothing when no thread bears the name.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (contents(tasks.filePath(tid + QStringLiteral("/comm"))).trimmed() == name)
            return contents(tasks.filePath(tid + QStringLiteral("/schedstat"))).split(' ').value(0).toDouble()
                   / 1e9;
    return std::nullopt;
}

double processCpu(qint64 pid)
{
    // The CPU clock of another process covers its threads together, the server's included. A
    // failure gives NaN, which carries through the differences made from it.
    clockid_t clock;
    timespec time{};
    if (::clock_getcpuclockid(pid_t(pid), &clock) != 0 || ::clock_gettime(clock, &time) != 0)
        return std::nan("");
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// A line "VmRSS: 20480 kB" gives 20 MB. Without such a line the result is NaN, and since a
// comparison with NaN is false, the target then counts as missed.
double residentMb(qint64 pid)
{
    for (const QByteArray &line : contents(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return std::nan("");
}

// Takes its own copy to sort. Of ten values a share of 0.5 picks index 5, the sixth smallest; a
// share of 1.0 would give index 10 and is held to 9, the maximum. No values give NaN, which misses
// a target.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// A page: what it asks as it loads, then its live stream, read as it comes; the monotonic second
// each pass's id arrived.
class Page {
public:
    Page(quint16 port, const std::atomic<bool> &stop) : m_thread([this, port, &stop] { run(port, stop); }) {}
    // The thread ends when the stop flag is set or the stream closes, so the owner sets the flag
    // before destroying a page; otherwise this join could wait without end.
    ~Page() { m_thread.join(); }
    // A copy made under the lock, as the thread may still be appending.
    std::vector<std::pair<qint64, double>> arrivals()
    {
        const std::lock_guard lock(m_lock);
        return m_arrivals;
    }

private:
    void run(quint16 port, const std::atomic<bool> &stop)
    {
        // The answers are dropped: what counts is that the server has to produce them.
        for (const char *target : {"/api/state", "/api/spectrum", "/api/events", "/api/passes?since=0"})
            fetch(port, "GET", target);
        RawHttpClient stream(port);
        stream.send("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // How far the received bytes have been searched. The buffer keeps growing, so each round
        // goes on from here and does not count an id twice.
        qsizetype parsed = 0;
        while (!stop.load() && !stream.closed()) {
            // Waits for bytes beyond those already there, for at most one poll interval, so that
            // the loop gets to look at the stop flag on a silent stream.
            const qsizetype had = stream.received().size();
            stream.readUntil([&](const QByteArray &received) { return received.size() > had || stop.load(); },
                             int(PollInterval.count()));
            // Taken right after the wait, before the parsing and the lock, and shared by the ids
            // found in this round. It is the clock of radio-sim's timing log, so the two can be
            // subtracted.
            const double now = monotonicSeconds();
            const QByteArray &received = stream.received();
            qsizetype at = 0;
            while ((at = received.indexOf("\nid: ", parsed)) >= 0) {
                const qsizetype end = received.indexOf('\n', at + 5);
                // The number is cut off by the end of what has arrived. The search position stays
                // put, so the id is found again, whole, with later bytes.
                if (end < 0)
                    break;
                const std::lock_guard lock(m_lock);
                m_arrivals.emplace_back(received.mid(at + 5, end - at - 5).toLongLong(), now);
                // Stops on the newline rather than after it, since that newline may itself begin
                // the next match. With a match at 100 and the id 42, the digits are at 105 and 106
                // and the search resumes at 107.
                parsed = end;
            }
        }
    }

    std::mutex m_lock;
    std::vector<std::pair<qint64, double>> m_arrivals;
    // Declared last: members are built in this order, and the thread uses the lock and the list as
    // soon as it starts.
    std::thread m_thread;
};

// Clients that opened the live stream and never read; one the server closed opens it again, as a
// browser's stream does.
class StalledStreams {
public:
    StalledStreams(quint16 port, int count, const std::atomic<bool> &stop)
        : m_thread([this, port, count, &stop] {
              // The clients belong to the thread and go when it ends. The pointers start out null,
              // so the first round opens every stream; later rounds replace those that were
              // closed.
              std::vector<std::unique_ptr<RawHttpClient>> clients(static_cast<size_t>(count));
              while (!stop.load()) {
                  for (auto &client : clients) {
                      if (client && !client->closedWithin(0))
                          continue;
                      client = std::make_unique<RawHttpClient>(port, false, 4096);
                      client->send("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                      // Counts reopened streams too, so the total can exceed the number of
                      // clients.
                      ++m_opened;
                  }
                  // Also the time the destructor may have to wait, as the stop flag is looked at
                  // between rounds.
                  std::this_thread::sleep_for(seconds(1));
              }
          })
    {}
    ~StalledStreams() { m_thread.join(); }
    int opened() const { return m_opened.load(); }

private:
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// Pages and stalled clients need listen set: without it no port is read and they would be given
// port 0.
struct Setup {
    const char *name;
    bool listen;
    int pages;
    int stalled;
};

// What end() makes of one measured stretch. The CPU times and readings are differences since
// begin(); the resident memory is one reading at the end, and the streams opened count from the
// clients' start.
struct Figures {
    double rate = 0;  // readings per second
    double seconds = 0;
    qint64 passes = 0;
    qint64 readings = 0;
    double processCpu = 0;
    double serverCpu = 0;
    double residentMb = 0;
    int streamsOpened = 0;
    std::vector<double> latenciesMs;
};

// One recorder on a radio-sim of its own, with the clients its setup asks for.
class SurveyRun {
public:
    // Starts things in the order they depend on each other: the radio, the recorder on its link,
    // then the clients once the port is known. A failure leaves a message in error() and stops
    // there, so the caller must look at it before begin().
    explicit SurveyRun(const Setup &setup)
        : m_work(QStringLiteral(BENCH_WORK_DIRECTORY "/web-view-XXXXXX")),
          m_timing(m_work.filePath(QStringLiteral("timing")))
    {
        const QString link = m_work.filePath(QStringLiteral("radio"));
        const QString log = m_work.filePath(QStringLiteral("log"));
        m_radio.setStandardOutputFile(QProcess::nullDevice());
        m_radio.start(QStringLiteral(RADIO_SIM_PROGRAM),
                      {"--link", link, "--line-rate", "115200", "--signal", "906.4:-72", "--signal",
                       "915.0:-58", "--seed", "7", "--jitter", "3", "--timing", m_timing});
        if (!m_radio.waitForStarted() || !waitFor([&] { return QFileInfo::exists(link); }, StartTimeout)) {
            m_error = QStringLiteral("radio-sim did not start");
            return;
        }
        m_recorder.setStandardErrorFile(log);
        QStringList arguments{"--device", link,     "--speed",
                              "115200",   "--data", m_work.filePath(QStringLiteral("data"))};
        // Asked for port 0, the recorder names the port it really serves on in its log, where the
        // expression below finds it.
        if (setup.listen)
            arguments += {"--listen", "0"};
        m_recorder.start(QStringLiteral(RECORDER_PROGRAM), arguments);
        static const QRegularExpression where(
            QStringLiteral("serving the web view at http://127\\.0\\.0\\.1:(\\d+)/"));
        quint16 port = 0;
        const auto listening = [&] {
            // As long as the line is not in the log the capture is empty and converts to 0, which
            // means not listening yet.
            port = quint16(where.match(QString::fromUtf8(contents(log))).captured(1).toUInt());
            return port != 0;
        };
        if (!m_recorder.waitForStarted() || (setup.listen && !waitFor(listening, StartTimeout))) {
            m_error = QStringLiteral("the recorder did not start: ") + QString::fromUtf8(contents(log));
            return;
        }
        m_pid = m_recorder.processId();
        for (int i = 0; i < setup.pages; ++i)
            m_pages.push_back(std::make_unique<Page>(port, m_stop));
        if (setup.stalled > 0)
            m_stalled.emplace(port, setup.stalled, m_stop);
    }
    ~SurveyRun()
    {
        // The flag comes first because the next two lines join threads that watch it. The clients
        // are gone before the recorder is told to end, and the recorder ends before the radio it
        // reads from.
        m_stop = true;
        m_pages.clear();
        m_stalled.reset();
        for (QProcess *process : {&m_recorder, &m_radio}) {
            // A process that never started has the id 0, and a signal sent to 0 would reach the
            // bench's own process group.
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(process->processId()), SIGTERM);
            if (!process->waitForFinished(20000))
                process->kill();
        }
    }

    const QString &error() const { return m_error; }
    // The number of replies logged so far. It reads the whole log again at each call.
    qint64 requests() const { return qint64(replyTimes(m_timing).size()); }

    void begin()
    {
        // The start of the stretch is a number of replies, not a time: end() looks up the moment
        // of that reply in the log.
        m_firstRequest = requests();
        m_cpuBefore = processCpu(m_pid);
        // A recorder without a thread of that name gives 0 here and in end(), hence a server time
        // of 0.
        m_serverBefore = threadCpu(m_pid, "web-server").value_or(0);
    }

    Figures end()
    {
        Figures figures;
        // Fixes the end of the stretch. The log is read once more below and may have grown by
        // then; replies past this count are not used.
        const qint64 lastRequest = requests();
        figures.processCpu = processCpu(m_pid) - m_cpuBefore;
        figures.serverCpu = threadCpu(m_pid, "web-server").value_or(0) - m_serverBefore;
        figures.residentMb = residentMb(m_pid);
        if (m_stalled)
            figures.streamsOpened = m_stalled->opened();
        std::vector<std::pair<qint64, double>> arrivals;
        for (const auto &page : m_pages) {
            const auto seen = page->arrivals();
            arrivals.insert(arrivals.end(), seen.begin(), seen.end());
        }
        const std::vector<double> replies = replyTimes(m_timing);
        figures.readings = lastRequest - m_firstRequest;
        // Reply k is at index k - 1. From 384 replies to 984 the time is replies[983] -
        // replies[383], exactly 600 intervals for 600 readings, so the rate does not depend on how
        // long the bench really slept.
        figures.seconds = replies[size_t(lastRequest - 1)] - replies[size_t(m_firstRequest - 1)];
        figures.rate = double(figures.readings) / figures.seconds;
        // Whole passes, rounded down: 600 readings count as 4.
        figures.passes = figures.readings / StepsPerPass;
        // Pass n ends with the reply to request n * 128: no fault interrupts a scan here.
        for (const auto &[pass, arrived] : arrivals) {
            const qint64 lastOfPass = pass * StepsPerPass;
            // Leaves out passes that ended before or after the stretch, such as kept ones. After
            // 384 replies pass 3, ending at 384, is skipped, and pass 4 is timed from
            // replies[511]. Each page that saw a pass adds a latency of its own.
            if (lastOfPass > m_firstRequest && lastOfPass <= lastRequest)
                figures.latenciesMs.push_back((arrived - replies[size_t(lastOfPass - 1)]) * 1000.0);
        }
        return figures;
    }

private:
    // Built first, since the timing path is made from it, and destroyed last, after the processes
    // writing into it.
    QTemporaryDir m_work;
    QString m_timing;
    QString m_error;
    QProcess m_radio;
    QProcess m_recorder;
    qint64 m_pid = 0;
    // Declared before the clients, whose threads hold a reference to it.
    std::atomic<bool> m_stop{false};
    // Held by pointer because a page's thread keeps the page's address, which must not change as
    // the vector grows.
    std::vector<std::unique_ptr<Page>> m_pages;
    std::optional<StalledStreams> m_stalled;
    qint64 m_firstRequest = 0;
    double m_cpuBefore = 0;
    double m_serverBefore = 0;
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // At least 5 s; text that is not a number converts to 0 and so also gives 5. The variable
    // hides the chrono type of the same name, which is why the sleep below spells it out in full.
    const int seconds = argc > 1 ? std::max(5, QByteArray(argv[1]).toInt()) : DefaultSeconds;
    std::printf("The recorder on a line paced at 115200 bit/s, %d steps a pass, each setup beside a recorder "
                "without the web view, both at once on radios of their own, %d s measured:\n",
                StepsPerPass, seconds);
    const Setup bareSetup{"without the web view", false, 0, 0};
    const Setup setups[] = {{"serving, no client", true, 0, 0},
                            {"ten pages open", true, Pages, 0},
                            {"fifty stalled clients", true, 0, StalledClients}};
    std::vector<std::pair<Figures, Figures>> pairs;
    for (const Setup &setup : setups) {
        // The two run at the same time, so load on the machine falls on both, and the comparison
        // is made within the pair. Both are ended before the next setup starts.
        SurveyRun bare(bareSetup);
        SurveyRun served(setup);
        for (const SurveyRun *run : {&bare, &served}) {
            if (!run->error().isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", setup.name, qPrintable(run->error()));
                return 1;
            }
        }
        // The slower of the two decides, so neither is measured before its warm-up is over.
        if (!waitFor(
                [&] {
                    return std::min(bare.requests(), served.requests())
                           >= qint64{WarmUpPasses} * StepsPerPass;
                },
                StartTimeout)) {
            std::fprintf(stderr, "%s: no pass came\n", setup.name);
            return 1;
        }
        bare.begin();
        served.begin();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // The order in which the two end does not matter to the rates: each is worked out from its
        // own replies.
        pairs.emplace_back(bare.end(), served.end());
        for (const auto &[name, f] :
             {std::pair{bareSetup.name, pairs.back().first}, std::pair{setup.name, pairs.back().second}})
            std::printf(
                "  %-22s %6.1f readings/s, %3lld passes, recorder CPU %5.1f us a reading, server thread "
                "%6.3f s, resident %5.1f MB\n",
                name, f.rate, static_cast<long long>(f.passes), f.processCpu / double(f.readings) * 1e6,
                f.serverCpu, f.residentMb);
    }
    bool met = true;

    std::printf("\nThe scan's rate against the recorder without the web view beside it (target >= %.2f):\n",
                RateShareTarget);
    // The share is the served recorder's rate over that of the bare one beside it: 99 readings a
    // second against 100 give 0.99, which just meets the target.
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double share = pairs[i].second.rate / pairs[i].first.rate;
        std::printf("  %-22s share %.4f   ratio to the target %.3f   %s\n", setups[i].name, share,
                    share / RateShareTarget, verdict(share >= RateShareTarget));
        met = met && share >= RateShareTarget;
    }

    // These indexes follow the order of the setups above; a change there has to be made here too.
    const Figures &quiet = pairs[0].second;
    const Figures &tenPages = pairs[1].second;
    const Figures &stalled = pairs[2].second;
    const double perPass = quiet.serverCpu / double(quiet.passes) * 1e6;
    // The cost of a pass without clients is taken off before dividing: 300 us a pass with ten
    // pages and 100 us without give 20 us a page.
    const double perPage = (tenPages.serverCpu / double(tenPages.passes) * 1e6 - perPass) / Pages;
    // Server CPU seconds over measured seconds: 0.2 s in 40 s is 0.005 of a core.
    const double coreShare = tenPages.serverCpu / tenPages.seconds;
    std::printf("\nThe server's thread:\n");
    std::printf("  per pass, no client            %7.1f us\n", perPass);
    std::printf("  per pass and page              %7.1f us\n", perPage);
    std::printf("  with ten pages open            %7.4f of a core   target <= %.2f   ratio %.3f   %s\n",
                coreShare, TenPagesCoreShareTarget, coreShare / TenPagesCoreShareTarget,
                verdict(coreShare <= TenPagesCoreShareTarget));
    met = met && coreShare <= TenPagesCoreShareTarget;

    // Set against the bare recorder that ran beside the stalled setup, not against the one serving
    // no client.
    const double extraMb = stalled.residentMb - pairs[2].first.residentMb;
    std::printf("\nResident memory with %d stalled clients (%d streams opened): %.1f MB, %.1f MB more than "
                "without the web view   target <= %.0f MB   ratio %.3f   %s\n",
                StalledClients, stalled.streamsOpened, stalled.residentMb, extraMb, ExtraResidentTargetMb,
                extraMb / ExtraResidentTargetMb, verdict(extraMb <= ExtraResidentTargetMb));
    met = met && extraMb <= ExtraResidentTargetMb;

    // Pools the arrivals at all ten pages. If none fell in the stretch the median is NaN and the
    // target is missed.
    const double median = percentile(tenPages.latenciesMs, 0.5);
    std::printf(
        "\nA pass from the radio's last reply of it to an open page, %zu arrivals: median %.1f ms, 90th "
        "percentile %.1f ms, max %.1f ms   target median <= %.0f ms   ratio %.3f   %s\n",
        tenPages.latenciesMs.size(), median, percentile(tenPages.latenciesMs, 0.9),
        percentile(tenPages.latenciesMs, 1.0), LatencyTargetMs, median / LatencyTargetMs,
        verdict(median <= LatencyTargetMs));
    met = met && median <= LatencyTargetMs;
    std::printf("\n%s\n", met ? "All targets met." : "Some targets MISSED.");
    // One missed target is enough for exit status 1, but the figures have all been printed by
    // then.
    return met ? 0 : 1;
}
