#include "Profile.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView ByteOrderMark{"\xef\xbb\xbf"};

// One line of the file as it was read, so untouched lines are written back
// exactly, line ending included.
struct Line {
    QByteArray text;
    QByteArray ending;
};

QVector<Line> splitLines(const QByteArray &data)
{
    QVector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            lines.append({data.mid(start), {}});
            break;
        }
        qsizetype textEnd = end;
        if (textEnd > start && data.at(textEnd - 1) == '\r')
            --textEnd;
        lines.append({data.mid(start, textEnd - start), data.mid(textEnd, end + 1 - textEnd)});
        start = end + 1;
    }
    return lines;
}

// Section name of a header line, or a null array for any other line.
QByteArray sectionOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return {};
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return {};
    QByteArray name = trimmed.mid(1, close - 1).trimmed();
    return name.isNull() ? QByteArray("") : name;
}

bool isComment(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith(';');
}

// Key of a key=value line, or a null array when the line holds none.
QByteArray keyOf(const QByteArray &line)
{
    if (isComment(line))
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return {};
    QByteArray key = line.left(equals).trimmed();
    return key.isEmpty() ? QByteArray() : key;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return QString::fromLatin1(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

bool isLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; });
}

// A section or key name as the file spells it, without the white space
// around it; nothing for a name with characters the file cannot hold.
std::optional<QByteArray> nameInFile(const QString &name)
{
    if (!isLatin1(name))
        return std::nullopt;
    return name.toLatin1().trimmed();
}

struct Location {
    qsizetype sectionHeader = -1;
    qsizetype keyLine = -1;
    qsizetype lastEntry = -1;  // last non-blank line of the section
};

Location locate(const QVector<Line> &lines, const QByteArray &section, const QByteArray &key)
{
    Location where;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray header = sectionOf(lines[i].text);
        if (!header.isNull()) {
            if (inSection)
                break;
            if (sameName(header, section)) {
                inSection = true;
                where.sectionHeader = where.lastEntry = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].text.trimmed().isEmpty())
            where.lastEntry = i;
        const QByteArray lineKey = keyOf(lines[i].text);
        if (!lineKey.isNull() && sameName(lineKey, key)) {
            where.keyLine = i;
            break;
        }
    }
    return where;
}

// The file as read: the byte-order mark, when there is one, is not part of
// its first line.
struct Contents {
    QByteArray mark;
    QVector<Line> lines;
};

Contents parseContents(const QByteArray &data)
{
    if (!data.startsWith(ByteOrderMark))
        return {{}, splitLines(data)};
    return {ByteOrderMark.toByteArray(), splitLines(data.sliced(ByteOrderMark.size()))};
}

// One line on standard error about a profile, the first time its path
// meets this kind of problem.
void reportOnce(QSet<QString> &reported, const QString &path, const QByteArray &problem)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    if (reported.contains(path))
        return;
    reported.insert(path);
    QByteArray name = QFile::encodeName(path);
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    const QByteArray line = "spectrumscope: the profile " + name + ' ' + problem + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void reportUnusable(const QString &path, const char *reason)
{
    static QSet<QString> reported;
    reportOnce(reported, path, QByteArray(reason) + "; running with the default settings and storing none");
}

void reportNotStored(const QString &path, const QString &reason)
{
    static QSet<QString> reported;
    reportOnce(reported, path,
               "could not be written (" + reason.toLocal8Bit() + "); the setting was not stored");
}

enum class FileState { Read, Absent, Failed, Refused };

// Refuses anything but a regular file of a sane size before opening it, and
// opens without blocking, so that a FIFO put there in between cannot hold the
// program either.
FileState readProfileBytes(const QString &path, QByteArray &data)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Absent : FileState::Failed;
    const auto refuse = [&path](const struct stat &what) {
        reportUnusable(path, S_ISREG(what.st_mode) ? "is larger than 16 MiB" : "is not a regular file");
        return FileState::Refused;
    };
    if (!S_ISREG(info.st_mode) || info.st_size > Profile::SizeLimit)
        return refuse(info);

    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileState::Absent : FileState::Failed;
    const auto finish = [fd](FileState state) {
        ::close(fd);
        return state;
    };
    if (::fstat(fd, &info) != 0)
        return finish(FileState::Failed);
    if (!S_ISREG(info.st_mode) || info.st_size > Profile::SizeLimit)
        return finish(refuse(info));

    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return finish(FileState::Failed);
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // It grew while being read.
        if (bytes.size() > Profile::SizeLimit) {
            info.st_size = bytes.size();
            return finish(refuse(info));
        }
    }
    data = std::move(bytes);
    return finish(FileState::Read);
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QByteArray preferredEnding(const QVector<Line> &lines)
{
    for (const Line &line : lines)
        if (!line.ending.isEmpty())
            return line.ending;
    return "\n";
}

}  // namespace

QString Profile::readProfileValue(const QString &section, const QString &key) const
{
    return readValue(section, key, ValueLimit);
}

QString Profile::readWholeProfileValue(const QString &section, const QString &key) const
{
    return readValue(section, key, -1);
}

QString Profile::readValue(const QString &section, const QString &key, qsizetype limit) const
{
    const std::optional<QByteArray> sectionName = nameInFile(section);
    const std::optional<QByteArray> keyName = nameInFile(key);
    QByteArray data;
    if (m_path.isEmpty() || !sectionName || !keyName || readProfileBytes(m_path, data) != FileState::Read)
        return NotSet;
    const QVector<Line> lines = parseContents(data).lines;
    const Location where = locate(lines, *sectionName, *keyName);
    if (where.keyLine < 0)
        return NotSet;
    const QByteArray &line = lines[where.keyLine].text;
    const QString raw = QString::fromLatin1(line.mid(line.indexOf('=') + 1).trimmed());
    QString value = limit < 0 ? raw : raw.left(limit);
    while (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return value.isEmpty() ? NotSet : value;
}

namespace {

// A line break, a closing bracket in a section or an equals sign in a key
// would let one value rewrite other lines of the file.
bool storable(const QString &section, const QString &key, const QString &value)
{
    const std::optional<QByteArray> sectionName = nameInFile(section);
    const std::optional<QByteArray> keyName = nameInFile(key);
    return sectionName && keyName && !sectionName->isEmpty() && !keyName->isEmpty() && isLatin1(value)
           && !holdsLineBreak(section) && !holdsLineBreak(key) && !holdsLineBreak(value)
           && !sectionName->contains(']') && !keyName->contains('=');
}

QByteArray serialized(const Contents &contents)
{
    QByteArray bytes = contents.mark;
    for (const Line &line : contents.lines)
        bytes += line.text + line.ending;
    return bytes;
}

// Puts a storable key into the contents; false when its line would not read
// back as that key.
bool applyEntry(Contents &contents, const QByteArray &sectionName, const QByteArray &keyName,
                const QString &value)
{
    QVector<Line> &lines = contents.lines;
    const QByteArray ending = preferredEnding(lines);
    const Location where = locate(lines, sectionName, keyName);
    QByteArray entry = value.toLatin1();
    if (where.keyLine >= 0) {
        const QByteArray &old = lines[where.keyLine].text;
        entry.prepend(old.left(old.indexOf('=')).trimmed() + '=');
    } else {
        entry.prepend(keyName + '=');
    }
    // A key line the next read would take for a section header or a comment
    // would be stored but never found again.
    if (!sectionOf(entry).isNull() || !sameName(keyOf(entry), keyName))
        return false;

    if (where.keyLine >= 0) {
        lines[where.keyLine].text = entry;
    } else if (where.sectionHeader >= 0) {
        if (lines[where.lastEntry].ending.isEmpty())
            lines[where.lastEntry].ending = ending;
        lines.insert(where.lastEntry + 1, {entry, ending});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = ending;
        lines.append({'[' + sectionName + ']', ending});
        lines.append({entry, ending});
    }
    return true;
}

// The whole of bytes at the start of the file; errno tells why not.
bool writeFrom(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), off_t(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

// The profile changed where it lies, for a directory that takes no new file.
// The room for the new contents is taken before a byte changes, and a write
// that fails after that puts the old contents back, so that a full disk or a
// file size limit never leaves the profile cut short.
bool rewriteInPlace(const QString &path, const QByteArray &old, const QByteArray &bytes, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemErrorText(errno);
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular) {
        *reason = info.st_mode == 0 ? systemErrorText(errno) : QStringLiteral("not a regular file");
        ::close(fd);
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    int error = bytes.size() > old.size() ? ::posix_fallocate(fd, 0, off_t(bytes.size())) : 0;
    const bool reserved = error == 0;
    if (reserved
        && (!writeFrom(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0))
        error = errno;
    if (error != 0) {
        if (reserved)
            writeFrom(fd, old);
        // Room taken for nothing is given back as well.
        ::ftruncate(fd, off_t(old.size()));
        ::fdatasync(fd);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        *reason = systemErrorText(error);
    return error == 0;
}

// Through a new file renamed over the profile, so that a write that fails
// leaves the profile as it was; in place when the directory takes no new
// file. old is the profile as it is now, when there is one.
bool storeProfileBytes(const QString &path, const QByteArray *old, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    // Unbuffered, so that a write cut short shows in what write() returns:
    // the new file would otherwise be committed cut short.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        errno = 0;
        const bool whole = file.write(bytes) == bytes.size();
        const int error = errno;
        if (whole && file.commit())
            return true;
        if (file.error() != QFileDevice::NoError)
            *reason = file.errorString();
        else
            *reason = error != 0 ? systemErrorText(error) : QStringLiteral("written only in part");
        file.cancelWriting();
        return false;
    }
    *reason = file.errorString();
    return old && rewriteInPlace(path, *old, bytes, reason);
}

}  // namespace

bool Profile::writeProfileValue(const QString &section, const QString &key, const QString &value) const
{
    return writeProfileValues(section, {{key, value}}) == 1;
}

int Profile::writeProfileValues(const QString &section, const ProfileEntries &entries) const
{
    ProfileEntries storableEntries;
    for (const auto &[key, value] : entries)
        if (storable(section, key, value))
            storableEntries.append({key, value});
    if (m_path.isEmpty() || m_readOnly || storableEntries.isEmpty())
        return 0;

    QByteArray data;
    const FileState state = readProfileBytes(m_path, data);
    if (state != FileState::Read && state != FileState::Absent)
        return 0;
    Contents contents = parseContents(data);
    const QByteArray sectionName = *nameInFile(section);
    int stored = 0;
    for (const auto &[key, value] : storableEntries) {
        if (!applyEntry(contents, sectionName, *nameInFile(key), value))
            continue;
        ++stored;
        // Each key sees the file as a write of that key alone would find it.
        contents = parseContents(serialized(contents));
    }
    if (stored == 0)
        return 0;

    QString reason;
    if (!storeProfileBytes(m_path, state == FileState::Read ? &data : nullptr, serialized(contents),
                           &reason)) {
        reportNotStored(m_path, reason);
        return 0;
    }
    return stored;
}

double numericValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    QByteArray number;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        number.append(text.at(i++).toLatin1());
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            number.append(c.toLatin1());
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            number.append('.');
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    const double value = number.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

int numericInt(const QString &text)
{
    const double rounded = std::nearbyint(numericValue(text));
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(rounded, low, high));
}
