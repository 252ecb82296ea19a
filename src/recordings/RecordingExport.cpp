#include "recordings/RecordingExport.h"

#include "platform/SystemError.h"
#include "recordings/Occupancy.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a plain file at an export's name is replaced, and never the recording
// itself by another of its names: a link would have the export written to
// wherever it leads, anywhere on the system.
QString refusalOf(const QString &target, const QString &recordingPath)
{
    if (sameFile(target, recordingPath))
        return QStringLiteral("%1: would replace the recording").arg(target);
    struct stat entry {};
    if (::lstat(QFile::encodeName(target).constData(), &entry) != 0)
        return {};
    const QString refused = QStringLiteral("%1 is not a saved scan and cannot be replaced: %2");
    if (S_ISLNK(entry.st_mode))
        return refused.arg(target, QStringLiteral("it is a symbolic link"));
    if (!S_ISREG(entry.st_mode))
        return refused.arg(target, QStringLiteral("it is not a plain file"));
    return {};
}

// Said before anything is read or written; the system would only find the
// directory missing. A name that long is too long for a line of the message
// as well: its middle gives way, so that its start and its end show.
QString nameTooLong(const QString &target)
{
    constexpr qsizetype KeptEachEnd = 24;
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype length = QFile::encodeName(name).size();
    const long limit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    const qsizetype most = limit > 0 ? limit : NAME_MAX;
    if (length <= most)
        return {};
    const QString shortened = name.size() <= 2 * KeptEachEnd
                                  ? name
                                  : name.first(KeptEachEnd) + QChar(0x2026) + name.last(KeptEachEnd);
    return QStringLiteral("%1: the name is %2 bytes long, and the file system takes at most %3")
        .arg(QDir(info.path()).filePath(shortened))
        .arg(length)
        .arg(most);
}

// One of the three files, written to a new temporary file beside its name,
// which takes the name only once all three are complete. A rename replaces
// the entry at the name itself, never what a link there leads to. The
// temporary name is short, so any name the file system takes will do.
class ExportFile {
public:
    explicit ExportFile(QString target)
        : m_target(std::move(target)),
          m_temporary(QFileInfo(m_target).dir().filePath(QStringLiteral(".export-XXXXXX")))
    {}

    bool open() { return m_temporary.open(); }
    QIODevice *device() { return &m_temporary; }
    QString errorString() const { return m_temporary.errorString(); }

    bool commit(QString *error)
    {
        if (!m_temporary.flush() || ::fsync(m_temporary.handle()) != 0) {
            *error =
                m_temporary.error() != QFileDevice::NoError ? m_temporary.errorString() : systemErrorText();
            return false;
        }
        const QString temporary = m_temporary.fileName();
        m_temporary.close();
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_target).constData())
            != 0) {
            *error = systemErrorText();
            return false;
        }
        m_temporary.setAutoRemove(false);
        return true;
    }

private:
    QString m_target;
    // Removed unless it took the name.
    QTemporaryFile m_temporary;
};

}  // namespace

bool sameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

RecordingExportPaths recordingExportPaths(const QString &recordingPath, const QString &outputDirectory)
{
    const QDir dir(outputDirectory);
    // Only the last suffix is dropped: "site.a.bin" becomes "site.a.csv", "site.a-waterfall.png"
    // and "site.a-occupancy.csv".
    const QString name = QFileInfo(recordingPath).completeBaseName();
    return {dir.filePath(name + QStringLiteral(".csv")),
            dir.filePath(name + QStringLiteral("-waterfall.png")),
            dir.filePath(name + QStringLiteral("-occupancy.csv"))};
}

RecordingExportResult exportRecording(const QString &recordingPath, const QString &outputDirectory,
                                      const RunControl &control)
{
    using Status = RecordingExportResult::Status;
    RecordingExportResult result;
    auto fail = [&](Status status, const QString &error) {
        result.status = status;
        result.error = error;
        return result;
    };

    // An empty directory would be the current one.
    if (outputDirectory.isEmpty())
        return fail(Status::OutputFailed, QStringLiteral("There is no data directory to export into."));
    RecordingReader reader;
    if (reader.open(recordingPath) != RecordingReader::OpenError::None)
        return fail(Status::InputFailed, QStringLiteral("%1: %2").arg(recordingPath, reader.errorString()));

    const RecordingExportPaths paths = recordingExportPaths(recordingPath, outputDirectory);
    const QStringList targets = {paths.csv, paths.waterfall, paths.occupancy};
    std::vector<std::unique_ptr<ExportFile>> files;
    for (const QString &target : targets)
        if (const QString refusal = nameTooLong(target); !refusal.isEmpty())
            return fail(Status::OutputFailed, refusal);
    for (const QString &target : targets) {
        if (const QString refusal = refusalOf(target, recordingPath); !refusal.isEmpty())
            return fail(Status::OutputFailed, refusal);
        auto file = std::make_unique<ExportFile>(target);
        if (!file->open())
            return fail(Status::OutputFailed, QStringLiteral("%1: %2").arg(target, file->errorString()));
        files.push_back(std::move(file));
    }

    CsvExport csv(files[0]->device());
    WaterfallOptions options;
    options.title = QFileInfo(recordingPath).fileName();
    Waterfall waterfall(files[1]->device(), options);
    OccupancyExport occupancy(files[2]->device(), DefaultOccupancyThresholdDbm, OccupancyExport::Format::Csv);
    const RunResult run = runRecording(reader, {&csv, &waterfall, &occupancy}, control);
    result.records = run.records;
    result.warnings = run.warnings;
    switch (run.status) {
    case RunResult::Status::Done: break;
    case RunResult::Status::Cancelled: return fail(Status::Cancelled, run.error);
    case RunResult::Status::ReadFailed:
        return fail(Status::InputFailed, QStringLiteral("%1: %2").arg(recordingPath, run.error));
    case RunResult::Status::WriteFailed: return fail(Status::OutputFailed, run.error);
    }
    // A name may have become a link while the files were written: all three
    // are looked at again before the first takes its name, each once more
    // right before it does.
    for (const QString &target : targets)
        if (const QString refusal = refusalOf(target, recordingPath); !refusal.isEmpty())
            return fail(Status::OutputFailed, refusal);
    for (size_t i = 0; i < files.size(); ++i) {
        const QString &target = targets[qsizetype(i)];
        QString error = refusalOf(target, recordingPath);
        if (!error.isEmpty())
            return fail(Status::OutputFailed, error);
        if (!files[i]->commit(&error)) {
            // The files committed before stay: they are complete, only the set is not.
            return fail(Status::OutputFailed, QStringLiteral("%1: %2").arg(target, error));
        }
        result.files << target;
    }
    return result;
}

RecordingExportJob::RecordingExportJob(QObject *parent, ProgressPace pace)
    : QObject(parent), m_job(nullptr, pace)
{}

bool RecordingExportJob::start(const QString &recordingPath, const QString &outputDirectory)
{
    if (m_job.isRunning())
        return false;
    m_job.start<RecordingExportResult>(
        [recordingPath, outputDirectory](const BackgroundJob::Run &run) {
            return exportRecording(recordingPath, outputDirectory, RunControl{run.progress, run.cancel});
        },
        [this](const RecordingExportResult &result) { emit finished(result); },
        [this](qint64 done, qint64 total) { emit progressChanged(done, total); });
    return true;
}
