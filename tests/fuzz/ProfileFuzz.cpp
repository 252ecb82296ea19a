#include "FuzzInput.h"

#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace {

struct Setting {
    QString section, key;
};

// Keys the program reads, a few with odd spellings of their names.
const std::array<Setting, 7> ReadSettings{{
    {QStringLiteral("DefaultSettings"), QStringLiteral("LUL")},
    {QStringLiteral("defaultsettings"), QStringLiteral("mode")},
    {QStringLiteral("Program"), QStringLiteral("Port")},
    {QStringLiteral("Program"), QStringLiteral("RadioPassword")},
    {QStringLiteral("SavedSettings1"), QStringLiteral("Name")},
    {QStringLiteral("DisplayColors"), QStringLiteral("BBack")},
    {QStringLiteral("SerialDevices"), QStringLiteral("Com1")},
}};

QString stripSpaces(QString text)
{
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// What a read gives back after `value` was written: the value without white space around it.
QString readBack(const QString &value, qsizetype limit)
{
    const QString whole = QString::fromLatin1(value.toLatin1().trimmed());
    const QString text = stripSpaces(limit < 0 ? whole : whole.left(limit));
    return text.isEmpty() ? Profile::NotSet : text;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::fromLatin1(a.toLatin1().trimmed())
               .compare(QString::fromLatin1(b.toLatin1().trimmed()), Qt::CaseInsensitive)
           == 0;
}

bool sameSetting(const Setting &a, const Setting &b)
{
    return sameName(a.section, b.section) && sameName(a.key, b.key);
}

// The reads agree with each other, whatever the file holds.
QString checkedRead(const Profile &profile, const Setting &setting)
{
    const QString whole = profile.readWholeProfileValue(setting.section, setting.key);
    const QString cut = profile.readProfileValue(setting.section, setting.key);
    FUZZ_CHECK(!whole.isEmpty() && !cut.isEmpty());
    FUZZ_CHECK(cut.size() <= Profile::ValueLimit);
    FUZZ_CHECK(cut == (whole == Profile::NotSet ? Profile::NotSet : readBack(whole, Profile::ValueLimit)));
    return whole;
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// The headers of a section, counted as an editor shows them: after a byte-order mark, one a line.
qsizetype headerCount(const QString &path, const QString &section)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    qsizetype count = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        const qsizetype close = text.indexOf(']');
        if (text.startsWith('[') && close > 0
            && sameName(QString::fromLatin1(text.mid(1, close - 1)), section))
            ++count;
    }
    return count;
}

std::unique_ptr<QTemporaryDir> scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Memory, where the machine has it: every input writes the file twice.
    const QString shm = QStringLiteral("/dev/shm");
    scratch = std::make_unique<QTemporaryDir>(
        QFileInfo(shm).isWritable() ? shm + QStringLiteral("/spectrumscope-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/spectrumscope-fuzz-XXXXXX"));
    return scratch->isValid() ? 0 : 1;
}

// A section, a key and a value (each a length byte and UTF-8 text), then the profile's bytes.
// The file is read, the value written, read back and written again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const Setting written{QString::fromUtf8(input.piece()), QString::fromUtf8(input.piece())};
    const QString value = QString::fromUtf8(input.piece());
    const QByteArray contents = input.rest().toByteArray();

    const QString path = scratch->filePath(QStringLiteral("ArdenoRevoRe.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(contents) == contents.size());
    }
    const Profile profile(path);

    std::array<QString, ReadSettings.size()> before;
    for (size_t i = 0; i < ReadSettings.size(); ++i)
        before[i] = checkedRead(profile, ReadSettings[i]);
    checkedRead(profile, written);
    const qsizetype headers = headerCount(path, written.section);

    if (!profile.writeProfileValue(written.section, written.key, value)) {
        FUZZ_CHECK(fileSize(path) == contents.size());
        return 0;
    }
    FUZZ_CHECK(headerCount(path, written.section) == qMax<qsizetype>(headers, 1));
    FUZZ_CHECK(checkedRead(profile, written) == readBack(value, -1));
    for (size_t i = 0; i < ReadSettings.size(); ++i)
        if (!sameSetting(ReadSettings[i], written))
            FUZZ_CHECK(checkedRead(profile, ReadSettings[i]) == before[i]);

    // Once the key exists, a write replaces it where it stands: the file grows by the
    // longer value alone, so no second section or key ever appears.
    const qint64 afterFirst = fileSize(path);
    const QString longer = QStringLiteral("x") + value;
    FUZZ_CHECK(profile.writeProfileValue(written.section, written.key, longer));
    FUZZ_CHECK(fileSize(path) - afterFirst == longer.toLatin1().size() - value.toLatin1().size());
    FUZZ_CHECK(checkedRead(profile, written) == readBack(longer, -1));
    return 0;
}
