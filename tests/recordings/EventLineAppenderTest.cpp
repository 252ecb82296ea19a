/*
 * Runs the appender against real files in a temporary directory that each test makes for itself,
 * then compares the bytes on disk and the outcome of each append. An outcome tells two things
 * apart: whether the line was written, and whether there is a problem to report now. Some tests
 * keep one appender across failure and recovery, because what it reports depends on the appends
 * before. Failures are real ones from the system, such as a file size limit, a missing directory,
 * a link, a FIFO or a directory.
 */
#include "recordings/EventLineAppender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened yields a marker text instead of empty bytes, so a comparison can
// tell a missing file from an empty one.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file size limit for the test's own process, lifted again when it goes.
class FileSizeLimit {
public:
    // The order matters: the signal is ignored before the limit drops, so no write can meet the
    // low limit while SIGXFSZ still ends the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // Past the limit a write fails instead of ending the process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        // Only the soft limit is lowered. Had the hard limit gone down too, an unprivileged
        // process could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the old limit returns first, then the old signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};

}  // namespace

class EventLineAppenderTest : public QObject {
    Q_OBJECT

private slots:
    void linesAreAppendedWhole()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("scan.events.jsonl"));
        EventLineAppender appender(path);
        // The event is handed over without a line end, which append adds. The first call also has
        // to create the file, as the directory is still empty.
        QVERIFY(appender.append("{\"kind\":\"alarm-begin\"}").written);
        QVERIFY(appender.append("{\"kind\":\"alarm-end\"}").written);
        QCOMPARE(contentsOf(path), QByteArray("{\"kind\":\"alarm-begin\"}\n{\"kind\":\"alarm-end\"}\n"));
    }

    void aLineLeftUnfinishedIsEndedFirst()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("scan.events.jsonl"));
        QVERIFY(writeFile(path, "{\"kind\":\"note\",\"te"));
        // This appender is new and knows nothing of the torn line, so it must find the missing
        // line end in the file itself. The fragment then spoils only its own line and the new
        // event stays readable.
        QVERIFY(EventLineAppender(path).append("{\"kind\":\"alarm-end\"}").written);
        QCOMPARE(contentsOf(path), QByteArray("{\"kind\":\"note\",\"te\n{\"kind\":\"alarm-end\"}\n"));
    }

    void aLineThatDoesNotFitIsTakenBack()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("scan.events.jsonl"));
        const QByteArray first = "{\"kind\":\"alarm-begin\"}\n";
        QVERIFY(writeFile(path, first));
        EventLineAppender appender(path);
        {
            // The first line takes 23 bytes, so the file may grow to 33. The next one needs 36
            // with its line end: 10 bytes fit, and the rest fails after a part is already in the
            // file.
            const FileSizeLimit limit(static_cast<rlim_t>(first.size() + 10));
            const EventLineAppender::Outcome outcome =
                appender.append("{\"kind\":\"alarm-end\",\"group\":\"Grp3\"}");
            QVERIFY(!outcome.written);
            QVERIFY2(outcome.problemToReport.startsWith(path + QStringLiteral(": cannot be written: ")),
                     qPrintable(outcome.problemToReport));
        }
        // None of the 10 bytes that did fit may remain. The limit is lifted by now, and the same
        // appender must work again without being made anew.
        QCOMPARE(contentsOf(path), first);
        QVERIFY(appender.append("{\"kind\":\"alarm-end\"}").written);
        QCOMPARE(contentsOf(path), first + "{\"kind\":\"alarm-end\"}\n");
    }

    void aFileThatCannotBeWrittenIsSaidOnceAnOutage()
    {
        QTemporaryDir directory;
        const QString data = directory.filePath(QStringLiteral("Data"));
        const QString path = data + QStringLiteral("/scan.events.jsonl");
        const QString missing = path + QStringLiteral(": cannot be opened: No such file or directory");
        // One appender serves the whole test, since it has to remember that the outage was already
        // reported.
        EventLineAppender appender(path);
        const EventLineAppender::Outcome first = appender.append("{}");
        QVERIFY(!first.written);
        QCOMPARE(first.problemToReport, missing);
        const EventLineAppender::Outcome second = appender.append("{}");
        QVERIFY(!second.written);
        QCOMPARE(second.problemToReport, QString());

        QVERIFY(QDir().mkdir(data));
        // A successful append ends the outage. Removing the directory then starts a new one, which
        // is reported again with the same text.
        QVERIFY(appender.append("{}").written);
        QVERIFY(QDir(data).removeRecursively());
        QCOMPARE(appender.append("{}").problemToReport, missing);
    }

    void neverWritesThroughALinkOrIntoWhatIsNoFile()
    {
        QTemporaryDir directory;
        const QString target = directory.filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(target, "kept\n"));
        const QString link = directory.filePath(QStringLiteral("scan.events.jsonl"));
        QVERIFY(QFile::link(target, link));
        const EventLineAppender::Outcome throughLink = EventLineAppender(link).append("{}");
        QVERIFY(!throughLink.written);
        QVERIFY(throughLink.problemToReport.startsWith(link + QStringLiteral(": cannot be opened: ")));
        QCOMPARE(contentsOf(target), QByteArray("kept\n"));

        // Writing into a FIFO that nobody reads would wait for ever.
        const QString fifo = directory.filePath(QStringLiteral("fifo.events.jsonl"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(EventLineAppender(fifo).append("{}").problemToReport,
                 fifo + QStringLiteral(": is not a plain file"));

        // The system itself refuses to open a directory for writing, so its reason ends the
        // message, while the FIFO is turned down in the appender's own words.
        QCOMPARE(EventLineAppender(directory.path()).append("{}").problemToReport,
                 directory.path() + QStringLiteral(": cannot be opened: Is a directory"));
    }
};

QTEST_GUILESS_MAIN(EventLineAppenderTest)
#include "EventLineAppenderTest.moc"
