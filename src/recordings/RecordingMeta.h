#pragma once

#include "model/Bands.h"
#include "model/Site.h"
#include "recordings/PlainFile.h"
#include "recordings/RecordingRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The time zone of the pass times from one pass on: the first pass's, then one more at every
// change of offset (the night the clocks change), so each pass's local time maps to one UTC time.
struct ZoneSpan {
    qint64 fromPass = 1;
    QDateTime fromUtc;      // when that pass began
    QString zone;           // the system's name of its zone, "Europe/Berlin"
    QString abbreviation;   // "CEST"
    int offsetSeconds = 0;  // local time minus UTC
    bool operator==(const ZoneSpan &) const = default;
};

using GroupSelection = std::array<bool, Band::ChannelGroups.size()>;

// The account of a recording, kept beside it in NAME.meta.json: where, with what and when it was
// made, and at the save its checksum.
struct RecordingMeta {
    static constexpr int CurrentFormat = 1;
    int format = CurrentFormat;
    QString recording;  // the recording's file name at the save
    QString programVersion;
    SiteDescription site;
    QString device;
    int lineSpeed = 0;  // bit/s
    int lowTenths = Band::GroupsStartTenths, highTenths = Band::HighestGroupTenths;
    GroupSelection groups{};  // measured
    int attenuationDb = 0;
    std::vector<ZoneSpan> zones;
    std::optional<QDateTime> firstPassUtc, lastPassUtc;
    QString firstPassLocal;  // the first pass's time as its record holds it, "2026-03-28T23:00:05"
    qint64 passes = 0;
    std::optional<QDateTime> savedUtc;
    QByteArray sha256;  // of the recording at the save; empty before

    // The zone in force at a pass; nullptr when the account has none.
    const ZoneSpan *zoneAt(qint64 pass) const;
    bool operator==(const RecordingMeta &) const = default;
};

QByteArray recordingMetaJson(const RecordingMeta &meta);

// What a reading of an account found. A key that is there but makes no sense (a latitude of
// 200, a checksum that is no SHA-256) is left out and said; text that is no JSON object at all
// leaves nothing to use.
struct MetaParse {
    std::optional<RecordingMeta> meta;
    QStringList problems;
};
MetaParse parseRecordingMeta(QByteArrayView json);

// An account read from beside a recording, never trusted blindly: missing, a link (not
// followed), not a file, over the cap, unreadable or damaged, each said.
struct MetaReading {
    enum class Status { Read, Missing, SymbolicLink, NotRegularFile, TooLarge, Unreadable, Damaged };
    static constexpr qint64 SizeCap = 1 << 20;
    Status status = Status::Missing;
    PlainFileStatus file;
    std::optional<RecordingMeta> meta;  // with Read, and with Damaged where some keys were usable
    QStringList problems;
    // One sentence for the user on what was found ("… is missing"), empty for a sound account.
    QString summary(const QString &metaPath) const;
};
MetaReading readRecordingMeta(const QString &metaPath);

// Whether an account can be of this recording, by what tells without reading it whole: the time
// of its first pass. Empty when nothing speaks against it; otherwise why not.
QString metaMismatch(const RecordingMeta &meta, QByteArrayView firstPassTime, qint64 recordCount);

// Keeps the account of the recording a scan writes: written when the scan starts, again at its
// first pass and at every change of the UTC offset, and completed at the save with the pass
// count and the checksum. Every write replaces the file whole. Each call returns an empty text
// or what failed; the scan records on either way.
class RecordingMetaWriter {
public:
    RecordingMetaWriter(QString metaPath, RecordingMeta meta);

    const QString &path() const { return m_path; }
    // Where the account lives from now on, once it was renamed with its recording.
    void setPath(const QString &metaPath) { m_path = metaPath; }
    const RecordingMeta &meta() const { return m_meta; }

    QString start();
    // Pass `pass` began at `startedAt`, in the zone the scan's local times are in.
    QString notePass(qint64 pass, const QDateTime &startedAt);
    // The recording at `recordingPath` is saved: its passes as the file holds them and its SHA-256.
    QString complete(const QString &recordingPath, const RunControl &control = {});

private:
    QString write();

    QString m_path;
    RecordingMeta m_meta;
};

// The account of a recording whose scan never saved it (a crash, a quit, a save that failed),
// completed as its passes are kept under their dated name: the passes the file holds, the last
// one's time, the checksum. An account that is missing, damaged or of another recording is left as
// it is, and so is one already complete. Returns an empty text or what failed.
QString completeKeptRecordingMeta(const QString &recordingPath);
