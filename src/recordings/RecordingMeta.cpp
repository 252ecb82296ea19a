/*
 * Turns the account kept beside a recording into JSON and back, and keeps it up to date from the
 * first pass of a scan to the save. Reading is lenient: a key that makes no sense becomes a line
 * in a list of problems and its field keeps a default, while text that is no JSON object yields no
 * account. During a scan the writer holds the account in memory and writes it out whole at the
 * start, at the first pass, at each change of offset and on completion. Completing a kept
 * recording joins both halves: read the account, check it against the first pass, then hash and
 * write.
 */
#include "recordings/RecordingMeta.h"

#include "recordings/RecordingChecksum.h"
#include "recordings/RecordingReader.h"
#include "recordings/ReportText.h"
#include "recordings/ScanRecord.h"
#include "recordings/SidecarFiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr int MaxAttenuationDb = 100;
// A double, so that mhzOf() divides with fractions: 8958 tenths become 895.8, where an int divisor
// would give 895.
constexpr double TenthsPerMHz = 10;

// Drops the zone and the fraction of a second: 23:00:05.120 becomes 23:00:05. metaMismatch()
// compares this text with that of isoWallClock() character by character, so both must keep the
// same form.
QString wallClockText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

double mhzOf(int tenths)
{
    return tenths / TenthsPerMHz;
}

// Reads the keys of an account one by one; what makes no sense is said and left out.
class MetaFields {
public:
    MetaFields(const QJsonObject &object, QStringList &problems) : m_object(object), m_problems(problems) {}

    // A key that is absent or null gives nullopt without a word, as optional keys may be missing;
    // a value of another type gives nullopt and a problem. The other readers keep to the same
    // split.
    std::optional<QString> text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            return fault(key, QStringLiteral("is no text"));
        return value.toString();
    }

    std::optional<double> number(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fault(key, QStringLiteral("is no number"));
        return value.toDouble();
    }

    // Both bounds are allowed, and 2.5 is refused because it differs from its floor. The range is
    // checked while the value is still a double, since converting one that doesn't fit into an
    // integer is undefined. The callers' bounds lie within 32 bits, which a double holds exactly.
    std::optional<qint64> whole(const QString &key, qint64 minimum, qint64 maximum)
    {
        // number() has already noted a wrong type, so nothing is added here; a second problem for
        // the same key would only repeat it.
        const std::optional<double> value = number(key);
        if (!value)
            return std::nullopt;
        if (*value != std::floor(*value) || *value < double(minimum) || *value > double(maximum))
            return fault(key, QStringLiteral("is no whole number from %1 to %2").arg(minimum).arg(maximum));
        return qint64(*value);
    }

    std::optional<QDateTime> utc(const QString &key)
    {
        const std::optional<QString> value = text(key);
        if (!value)
            return std::nullopt;
        if (auto time = parseSidecarUtc(*value))
            return time;
        return fault(key, QStringLiteral("is no time with its zone"));
    }

    // Returns nullopt so that a reader can note the problem and leave in one statement, whatever
    // type its optional holds.
    std::nullopt_t fault(const QString &key, const QString &what)
    {
        m_problems << QStringLiteral("%1 %2").arg(key, what);
        return std::nullopt;
    }

private:
    // Both are references: the object and the list must outlive this reader, so callers keep them
    // in named variables and don't pass temporaries.
    const QJsonObject &m_object;
    QStringList &m_problems;
};

// Converts MHz to tenths if the value lies on the band's grid, else nullopt. The product may miss
// a whole number by a rounding error, so it is rounded first and then compared with a small
// tolerance: 895.8 gives 8958, while 895.83 gives 8958.3, is 0.3 off and is refused.
std::optional<int> stepTenthsOf(double mhz)
{
    const auto tenths = std::lround(mhz * TenthsPerMHz);
    // The step is counted from Band::FirstTenths, not from zero, and the range check comes first
    // so that the remainder is never taken of a negative difference.
    if (std::abs(double(tenths) - mhz * TenthsPerMHz) > 1e-6 || tenths < Band::FirstTenths
        || tenths > Band::LastTenths || (tenths - Band::FirstTenths) % Band::StepTenths != 0)
        return std::nullopt;
    return int(tenths);
}

// Empty texts and unset coordinates are left out, and siteOf() reads a missing key back as just
// that. A coordinate of 0 is written, because the test is whether the optional holds a value, not
// whether it is nonzero.
QJsonObject siteJson(const SiteDescription &site)
{
    QJsonObject object;
    const auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            object.insert(QLatin1String(key), value);
    };
    put("name", site.name);
    put("antenna", site.antenna);
    put("radio", site.radio);
    put("notes", site.notes);
    if (site.latitude)
        object.insert(QLatin1String("latitude"), *site.latitude);
    if (site.longitude)
        object.insert(QLatin1String("longitude"), *site.longitude);
    return object;
}

SiteDescription siteOf(const QJsonObject &object, QStringList &problems)
{
    // Problems go to a list of their own first, so that each can get its prefix below: "latitude
    // is no number" reaches the caller as "site.latitude is no number".
    QStringList siteProblems;
    MetaFields fields(object, siteProblems);
    SiteDescription site;
    site.name = fields.text(QStringLiteral("name")).value_or(QString());
    site.antenna = fields.text(QStringLiteral("antenna")).value_or(QString());
    site.radio = fields.text(QStringLiteral("radio")).value_or(QString());
    site.notes = fields.text(QStringLiteral("notes")).value_or(QString());
    // The limit itself is still allowed. Each coordinate is judged alone, so a bad latitude is
    // dropped while a good longitude stays.
    const auto coordinate = [&](const char *key, double limit) -> std::optional<double> {
        const auto value = fields.number(QLatin1String(key));
        if (value && std::abs(*value) > limit)
            return fields.fault(QLatin1String(key), QStringLiteral("lies outside -%1 to %1").arg(limit));
        return value;
    };
    site.latitude = coordinate("latitude", LatitudeLimit);
    site.longitude = coordinate("longitude", LongitudeLimit);
    for (const QString &problem : siteProblems)
        problems << QStringLiteral("site.") + problem;
    return site;
}

// Keeps the entries that have a pass, a time and an offset and whose from_pass rises strictly; the
// others are skipped with a problem and the rest is still read. zoneAt() relies on that order.
std::vector<ZoneSpan> zonesOf(const QJsonValue &value, QStringList &problems)
{
    std::vector<ZoneSpan> zones;
    if (value.isUndefined() || value.isNull())
        return zones;
    if (!value.isArray()) {
        problems << QStringLiteral("time_zones is no list");
        return zones;
    }
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QStringList spanProblems;
        // An entry that is no object becomes an empty object here, so the reads below find
        // nothing; the isObject() test further down then rejects it.
        const QJsonObject object = list[i].toObject();
        MetaFields fields(object, spanProblems);
        ZoneSpan span;
        const auto fromPass =
            fields.whole(QStringLiteral("from_pass"), 1, std::numeric_limits<qint32>::max());
        const auto fromUtc = fields.utc(QStringLiteral("from_utc"));
        const auto offsetText = fields.text(QStringLiteral("utc_offset"));
        // An absent offset and one that can't be parsed both end as nullopt, but just the second
        // gets its own problem text; either way the entry is refused below.
        const auto offset = offsetText ? parseUtcOffset(*offsetText) : std::nullopt;
        if (offsetText && !offset)
            spanProblems << QStringLiteral("utc_offset is no offset such as +01:00");
        span.zone = fields.text(QStringLiteral("zone")).value_or(QString());
        span.abbreviation = fields.text(QStringLiteral("abbreviation")).value_or(QString());
        // Compares with the last entry kept, not the last one listed. With passes 1, 500, 500 the
        // third is dropped; with 1, 900, 500 the third is dropped too, as 900 was kept.
        const bool inOrder = zones.empty() || (fromPass && *fromPass > zones.back().fromPass);
        if (!list[i].isObject() || !fromPass || !fromUtc || !offset || !inOrder) {
            // Entries are numbered from 1 for the reader of the message, so index 0 is "entry 1".
            problems << QStringLiteral("time_zones entry %1 is incomplete or out of order%2")
                            .arg(i + 1)
                            .arg(spanProblems.isEmpty()
                                     ? QString()
                                     : QStringLiteral(": ") + spanProblems.join(QStringLiteral("; ")));
            continue;
        }
        span.fromPass = *fromPass;
        span.fromUtc = *fromUtc;
        span.offsetSeconds = *offset;
        zones.push_back(span);
    }
    return zones;
}

}  // namespace

// Takes the last span that starts at or before the pass: with spans from 1 and 500, pass 499 gets
// the first and pass 500 the second. A pass before the first span gets the first one. The pointer
// leads into `zones` and ends with any change to that vector.
const ZoneSpan *RecordingMeta::zoneAt(qint64 pass) const
{
    const ZoneSpan *found = zones.empty() ? nullptr : &zones.front();
    for (const ZoneSpan &span : zones) {
        if (span.fromPass <= pass)
            found = &span;
    }
    return found;
}

// Times that aren't known yet, an empty first pass time and an empty checksum are left out, so a
// missing key means "not yet". The other keys are written even at their defaults. QJsonObject
// sorts its keys, so the order of the inserts doesn't show in the text.
QByteArray recordingMetaJson(const RecordingMeta &meta)
{
    QJsonObject object;
    object.insert(QLatin1String("format"), meta.format);
    object.insert(QLatin1String("recording"), meta.recording);
    object.insert(QLatin1String("program_version"), meta.programVersion);
    object.insert(QLatin1String("site"), siteJson(meta.site));
    object.insert(QLatin1String("device"), meta.device);
    object.insert(QLatin1String("line_speed"), meta.lineSpeed);
    object.insert(QLatin1String("low_mhz"), mhzOf(meta.lowTenths));
    object.insert(QLatin1String("high_mhz"), mhzOf(meta.highTenths));
    QJsonArray groups;
    // Flag g belongs to entry g of Band::ChannelGroups. The file holds names instead of positions,
    // and parsing looks them up again, so a reordered table still reads older accounts correctly.
    for (size_t g = 0; g < meta.groups.size(); ++g) {
        if (meta.groups[g])
            groups.append(QLatin1String(Band::ChannelGroups[g].name));
    }
    object.insert(QLatin1String("groups"), groups);
    object.insert(QLatin1String("attenuation_db"), meta.attenuationDb);
    QJsonArray zones;
    for (const ZoneSpan &span : meta.zones) {
        zones.append(QJsonObject{{QLatin1String("from_pass"), span.fromPass},
                                 {QLatin1String("from_utc"), sidecarUtcText(span.fromUtc)},
                                 {QLatin1String("zone"), span.zone},
                                 {QLatin1String("abbreviation"), span.abbreviation},
                                 {QLatin1String("utc_offset"), utcOffsetText(span.offsetSeconds)}});
    }
    object.insert(QLatin1String("time_zones"), zones);
    const auto putTime = [&](const char *key, const std::optional<QDateTime> &time) {
        if (time)
            object.insert(QLatin1String(key), sidecarUtcText(*time));
    };
    putTime("first_pass_utc", meta.firstPassUtc);
    if (!meta.firstPassLocal.isEmpty())
        object.insert(QLatin1String("first_pass_local"), meta.firstPassLocal);
    putTime("last_pass_utc", meta.lastPassUtc);
    object.insert(QLatin1String("passes"), meta.passes);
    putTime("saved_utc", meta.savedUtc);
    // completeKeptRecordingMeta() takes an account without a checksum as one whose recording still
    // has to be completed.
    if (!meta.sha256.isEmpty())
        object.insert(QLatin1String("sha256"), QString::fromLatin1(meta.sha256));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The account is handed over at the very end, so the two early returns leave `meta` empty, which
// readRecordingMeta() reports as Damaged. Past them a bad key costs no more than its own field. An
// empty object gives an account of defaults without any problem.
MetaParse parseRecordingMeta(QByteArrayView json)
{
    MetaParse parse;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        parse.problems << QStringLiteral("no JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
        return parse;
    }
    if (!document.isObject()) {
        parse.problems << QStringLiteral("no JSON object");
        return parse;
    }
    const QJsonObject object = document.object();
    MetaFields fields(object, parse.problems);
    RecordingMeta meta;
    // A missing or senseless format counts as the current one. The upper bound is what makes the
    // narrowing to int lossless, here and for line_speed.
    meta.format = int(fields.whole(QStringLiteral("format"), 1, std::numeric_limits<qint32>::max())
                          .value_or(RecordingMeta::CurrentFormat));
    if (meta.format > RecordingMeta::CurrentFormat)
        parse.problems << QStringLiteral("format %1 is newer than this program's %2; read as far as known")
                              .arg(meta.format)
                              .arg(RecordingMeta::CurrentFormat);
    meta.recording = fields.text(QStringLiteral("recording")).value_or(QString());
    meta.programVersion = fields.text(QStringLiteral("program_version")).value_or(QString());
    if (const QJsonValue site = object.value(QLatin1String("site")); site.isObject())
        meta.site = siteOf(site.toObject(), parse.problems);
    else if (!site.isUndefined() && !site.isNull())
        parse.problems << QStringLiteral("site is no object");
    meta.device = fields.text(QStringLiteral("device")).value_or(QString());
    meta.lineSpeed =
        int(fields.whole(QStringLiteral("line_speed"), 0, std::numeric_limits<qint32>::max()).value_or(0));
    // Falls back to the given default both when the key is missing and when its value is off the
    // grid, but notes a problem just for the second. The range in the message is written out, so
    // it has to change along with the band's limits.
    const auto limit = [&](const char *key, int fallback) {
        const auto mhz = fields.number(QLatin1String(key));
        if (!mhz)
            return fallback;
        if (const auto tenths = stepTenthsOf(*mhz))
            return *tenths;
        fields.fault(QLatin1String(key), QStringLiteral("is no step of 895.8-934.0 MHz"));
        return fallback;
    };
    meta.lowTenths = limit("low_mhz", meta.lowTenths);
    meta.highTenths = limit("high_mhz", meta.highTenths);
    if (const QJsonValue groups = object.value(QLatin1String("groups")); groups.isArray()) {
        // An unknown name is reported and the other names still count; a name listed twice sets
        // the same flag again.
        for (const auto &name : groups.toArray()) {
            const auto found =
                std::find_if(Band::ChannelGroups.begin(), Band::ChannelGroups.end(),
                             [&](const auto &group) { return name.toString() == QLatin1String(group.name); });
            if (found == Band::ChannelGroups.end())
                parse.problems << QStringLiteral("groups: \"%1\" is no channel group").arg(name.toString());
            else
                meta.groups[size_t(found - Band::ChannelGroups.begin())] = true;
        }
    } else if (!groups.isUndefined() && !groups.isNull()) {
        parse.problems << QStringLiteral("groups is no list");
    }
    meta.attenuationDb = int(fields.whole(QStringLiteral("attenuation_db"), 0, MaxAttenuationDb).value_or(0));
    meta.zones = zonesOf(object.value(QLatin1String("time_zones")), parse.problems);
    meta.firstPassUtc = fields.utc(QStringLiteral("first_pass_utc"));
    meta.firstPassLocal = fields.text(QStringLiteral("first_pass_local")).value_or(QString());
    meta.lastPassUtc = fields.utc(QStringLiteral("last_pass_utc"));
    meta.passes = fields.whole(QStringLiteral("passes"), 0, std::numeric_limits<qint32>::max()).value_or(0);
    meta.savedUtc = fields.utc(QStringLiteral("saved_utc"));
    // The text is checked before it is stored, so a malformed checksum leaves the field empty, as
    // if none had been saved, with the problem telling the two cases apart.
    if (const auto sha256 = fields.text(QStringLiteral("sha256"))) {
        if (isSha256Text(sha256->toLatin1()))
            meta.sha256 = sha256->toLatin1();
        else
            parse.problems << QStringLiteral("sha256 is no SHA-256 checksum");
    }
    parse.meta = meta;
    return parse;
}

QString MetaReading::summary(const QString &metaPath) const
{
    const QString name = QFileInfo(metaPath).fileName();
    const QString details = problems.join(QStringLiteral("; "));
    // There is no default label, so a compiler can warn when a new Status has no sentence here.
    switch (status) {
    case Status::Read:
        return problems.isEmpty() ? QString() : QStringLiteral("%1: left out: %2").arg(name, details);
    case Status::Missing:
    case Status::SymbolicLink:
    case Status::NotRegularFile:
    case Status::Unreadable: return QStringLiteral("%1 %2").arg(name, file.text());
    case Status::TooLarge:
        // The cap is 1 << 20 bytes, so the message says 1024 kB.
        return QStringLiteral("%1 is larger than %2 kB: no account of this program")
            .arg(name)
            .arg(SizeCap / 1024);
    case Status::Damaged: return QStringLiteral("%1 is damaged: %2").arg(name, details);
    }
    return {};
}

MetaReading readRecordingMeta(const QString &metaPath)
{
    MetaReading reading;
    const PlainFileContents file = readPlainFile(metaPath, MetaReading::SizeCap);
    reading.file = file.status;
    switch (file.status.kind) {
    case PlainFileStatus::Kind::Readable: break;
    case PlainFileStatus::Kind::Missing: reading.status = MetaReading::Status::Missing; return reading;
    case PlainFileStatus::Kind::SymbolicLink:
        reading.status = MetaReading::Status::SymbolicLink;
        return reading;
    case PlainFileStatus::Kind::NotRegularFile:
        reading.status = MetaReading::Status::NotRegularFile;
        return reading;
    case PlainFileStatus::Kind::Unreadable: reading.status = MetaReading::Status::Unreadable; return reading;
    }
    // Has to come before parsing: a text cut off at the cap would fail as JSON and be reported as
    // damaged instead of too large.
    if (file.cut) {
        reading.status = MetaReading::Status::TooLarge;
        return reading;
    }
    MetaParse parse = parseRecordingMeta(file.bytes);
    reading.meta = std::move(parse.meta);
    reading.problems = std::move(parse.problems);
    // Keys that were left out don't make an account Damaged: it is Read, with the problems beside
    // it. Code that sees Read may therefore use `meta` without testing it.
    reading.status = reading.meta ? MetaReading::Status::Read : MetaReading::Status::Damaged;
    return reading;
}

// Both sides are compared as local wall clock text, so no zone is needed. Without a noted first
// pass or without records there is nothing to compare, and that counts as no mismatch. A first
// pass whose time can't be parsed does count as one, worded as "no time".
QString metaMismatch(const RecordingMeta &meta, QByteArrayView firstPassTime, qint64 recordCount)
{
    if (!meta.firstPassLocal.isEmpty() && recordCount > 0) {
        const auto clock = parseWallClock(firstPassTime);
        const QString recorded = clock ? QString::fromLatin1(isoWallClock(*clock)) : QString();
        if (recorded != meta.firstPassLocal)
            return QStringLiteral("its first pass began at %1, the recording's at %2")
                .arg(meta.firstPassLocal, recorded.isEmpty() ? QStringLiteral("no time") : recorded);
    }
    return {};
}

RecordingMetaWriter::RecordingMetaWriter(QString metaPath, RecordingMeta meta)
    : m_path(std::move(metaPath)), m_meta(std::move(meta))
{}

QString RecordingMetaWriter::write()
{
    return writeSidecarFile(m_path, recordingMetaJson(m_meta));
}

QString RecordingMetaWriter::start()
{
    return write();
}

// Passes must come in rising order, since a span that doesn't start later than the one before is
// dropped when the account is read again. The offset and the local text are taken from
// `startedAt`, because its UTC copy has offset 0.
QString RecordingMetaWriter::notePass(qint64 pass, const QDateTime &startedAt)
{
    const QDateTime utc = startedAt.toUTC();
    m_meta.passes = std::max(m_meta.passes, pass);
    m_meta.lastPassUtc = utc;
    const int offset = startedAt.offsetFromUtc();
    const bool first = !m_meta.firstPassUtc;
    if (first) {
        m_meta.firstPassUtc = utc;
        m_meta.firstPassLocal = wallClockText(startedAt);
        // The zone the scan began in gives way to the first pass's own.
        m_meta.zones.clear();
    }
    // Most passes would change nothing but the count and the last time, so those stay in memory
    // and the file isn't rewritten. Just the offset is compared: going from 3600 to 7200 seconds
    // at pass 900 adds a span from 900, while a new zone name with the same offset doesn't.
    if (!first && !m_meta.zones.empty() && m_meta.zones.back().offsetSeconds == offset)
        return {};
    m_meta.zones.push_back(
        {pass, utc, QString::fromUtf8(startedAt.timeZone().id()), startedAt.timeZoneAbbreviation(), offset});
    return write();
}

// The recording must have its final content and name before this call, since both go into the
// account. The account is written even when the checksum failed, so the name and the save time are
// kept, and the checksum's error is then returned ahead of one from the write.
QString RecordingMetaWriter::complete(const QString &recordingPath, const RunControl &control)
{
    const FileChecksum checksum = fileSha256(recordingPath, control);
    m_meta.recording = QFileInfo(recordingPath).fileName();
    m_meta.sha256 = checksum.sha256;
    // The division drops a partial record at the end: ten records and a few bytes more count as
    // 10. If the file couldn't be read through, the count from notePass() stands.
    if (checksum.error.isEmpty())
        m_meta.passes = checksum.bytes / ScanRecord::Size;
    m_meta.savedUtc = QDateTime::currentDateTimeUtc();
    const QString written = write();
    return checksum.error.isEmpty() ? written : checksum.error;
}

QString completeKeptRecordingMeta(const QString &recordingPath)
{
    const QString metaPath = sidecarPaths(recordingPath).meta;
    const MetaReading reading = readRecordingMeta(metaPath);
    // A checksum already there means the account was completed, and completing it again would
    // replace the saved checksum with that of the file as it is now.
    if (reading.status != MetaReading::Status::Read || !reading.meta->sha256.isEmpty())
        return {};
    RecordingReader reader;
    if (reader.open(recordingPath) != RecordingReader::OpenError::None || reader.recordCount() < 1)
        return {};
    const std::optional<ScanRecord> first = reader.readRecord(1);
    const std::optional<ScanRecord> last = reader.readRecord(reader.recordCount());
    // Both ends must be readable before anything changes: the first pass shows that the account
    // belongs to this recording, the last one supplies the end time.
    if (!first || !last || !metaMismatch(*reading.meta, first->PassTime, reader.recordCount()).isEmpty())
        return {};
    RecordingMeta meta = *reading.meta;
    // The account was last written at the first pass or a change of offset; the last pass's own
    // time, in the zone then in force, says when the recording ended.
    const std::optional<WallClock> clock = parseWallClock(last->PassTime);
    // The record count is also the number of the last pass, so it finds the zone then in force.
    // With an offset of 3600 seconds, 01:30:00 becomes 00:30:00 UTC. Without a valid time or a
    // zone, the last time noted in the account stays.
    if (const ZoneSpan *zone = meta.zoneAt(reader.recordCount()); clock && zone)
        meta.lastPassUtc =
            QDateTime(clock->date(), clock->time(), Qt::OffsetFromUTC, zone->offsetSeconds).toUTC();
    // The reader is finished with by now; complete() goes through the file on its own for the
    // checksum, and sets the save time to the moment of this call.
    reader.close();
    return RecordingMetaWriter(metaPath, meta).complete(recordingPath);
}
