/*
 * Runs a recorder on a simulated radio, starts a real Prometheus server that scrapes it every
 * second, and checks what instant queries return. Values go from the recorder's /metrics page
 * through a scrape into Prometheus' storage and come back as JSON over its HTTP API. A change
 * therefore shows only after a later scrape, and values expected to change are polled with
 * waitUntil. Prometheus::start() must succeed before query(), as it chooses the port the queries
 * go to.
 */
#include "RawHttpClient.h"
#include "RecorderRig.h"
#include "ToolsAtHand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

// A port nobody listens on now, for a program that cannot be told to take any free one.
quint16 freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is 0 here, so bind() lets the kernel pick a free one and getsockname()
    // writes the pick back into address.
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Debian's prometheus, scraping one target every second, in a directory of its own.
class Prometheus {
public:
    ~Prometheus()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    bool start(quint16 target, const QString &directory)
    {
        const QString config = QDir(directory).filePath(QStringLiteral("prometheus.yml"));
        RecorderRig::writeFile(config, "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                       "scrape_configs:\n  - job_name: spectrumscope\n    static_configs:\n"
                                       "      - targets: ['127.0.0.1:"
                                           + QByteArray::number(target) + "']\n");
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(QDir(directory).filePath(QStringLiteral("prometheus.log")));
        // The port is free when it is looked at; one taken since is tried again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            m_process.start(
                QStringLiteral("prometheus"),
                {QStringLiteral("--config.file=") + config,
                 QStringLiteral("--storage.tsdb.path=") + QDir(directory).filePath(QStringLiteral("tsdb")),
                 QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                 QStringLiteral("--log.level=warn")});
            // The wait ends on exit or on readiness and the second ready() tells the two apart, so
            // a server that quits at once, as when its port is taken, does not cost the full wait.
            if (waitUntil([&] { return m_process.state() == QProcess::NotRunning || ready(); }) && ready())
                return true;
            // QProcess refuses to start while its process runs, so the failed one must be gone
            // before the next attempt.
            m_process.kill();
            m_process.waitForFinished();
        }
        return false;
    }
    // The value of an instant query's only series; nothing while it has none.
    std::optional<double> query(const QString &promql)
    {
        const QByteArray target = "/api/v1/query?query=" + QUrl::toPercentEncoding(promql);
        const QJsonObject answer = QJsonDocument::fromJson(fetch(m_port, "GET", target).body).object();
        const QJsonArray result =
            answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
        // A failed fetch or a metric not scraped yet gives an empty array here; a selector that
        // matches several series yields nothing too.
        if (result.size() != 1)
            return std::nullopt;
        // The API gives a sample as a pair of timestamp and string, so [1700000000, "3"] yields 3.
        return result[0].toObject().value(QStringLiteral("value")).toArray()[1].toString().toDouble();
    }

private:
    bool ready() { return fetch(m_port, "GET", "/-/ready").status == 200; }

    QProcess m_process;
    quint16 m_port = 0;
};

}  // namespace

// A real Prometheus scrapes the recorder as the survey goes on and as the radio goes away.
class PrometheusScrapeTest : public QObject {
    Q_OBJECT

private slots:
    void prometheusSeesPassesRiseAndTheLinkGo()
    {
        RecorderRig::Survey s;
        QVERIFY(s.start());
        RecorderRig::Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--listen"), QStringLiteral("0")}));
        QVERIFY2(recorder.waitForWebView(), qPrintable(recorder.log()));
        const quint16 port = recorder.webViewPort();

        // promtool reads the metrics as Prometheus' own linter reads them.
        QVERIFY(waitUntil(
            [&] { return fetch(port, "GET", "/metrics").body.contains("spectrumscope_link_up{"); }));
        QProcess promtool;
        promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
        promtool.write(fetch(port, "GET", "/metrics").body);
        // promtool reads standard input to its end, so without this it would go on waiting for
        // more.
        promtool.closeWriteChannel();
        QVERIFY(promtool.waitForFinished(30000));
        QVERIFY2(promtool.exitCode() == 0, promtool.readAll().constData());

        // Declared after s and so destroyed before it: the server stops while the directory that
        // holds its storage is still there.
        Prometheus prometheus;
        QVERIFY(prometheus.start(port, s.dir.path()));
        const QString device = QStringLiteral("{device=\"%1\"}").arg(s.link);
        std::optional<double> first;
        QVERIFY(waitUntil([&] {
            first = prometheus.query(QStringLiteral("spectrumscope_passes_total") + device);
            return first && *first >= 1;
        }));
        // The first count is at least 1 here, so a missing series, taken as 0, cannot pass; after
        // a first count of 3 it takes 4 or more.
        QVERIFY(waitUntil([&] {
            return prometheus.query(QStringLiteral("spectrumscope_passes_total")).value_or(0) > *first;
        }));
        QVERIFY(waitUntil([&] { return prometheus.query(QStringLiteral("spectrumscope_link_up")) == 1.0; }));
        QVERIFY(prometheus.query(QStringLiteral("spectrumscope_group_busy_ratio{group=\"Grp5\"}")) == 1.0);

        QVERIFY(s.radio.vanish());
        // An absent series is an empty optional, which is unequal to 0.0, so this holds only if
        // Prometheus still has the gauge and its value is 0.
        QVERIFY(waitUntil([&] { return prometheus.query(QStringLiteral("spectrumscope_link_up")) == 0.0; }));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    PrometheusScrapeTest test;
    return execWhereInstalled(test, argc, argv, {QStringLiteral("prometheus"), QStringLiteral("promtool")},
                              "the prometheus package");
}

#include "PrometheusScrapeTest.moc"
