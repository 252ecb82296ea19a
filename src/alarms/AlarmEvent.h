#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A reading against the mask: the step, its level and the mask's level there.
struct MaskReading {
    int step = 0;
    int dbm = 0;
    double maskDbm = 0.0;
    bool operator==(const MaskReading &) const = default;
};

// A channel group's alarm beginning or ending. The time is the pass time of the pass that
// decided it (the K-th pass above the mask, the C-th quiet one), so the scan and a later
// reading of its recording give the same events.
struct AlarmEvent {
    enum class Kind { Begin, End };

    Kind kind = Kind::Begin;
    int group = 0;
    // The strongest reading above the mask: over the passes that began the alarm, and at its
    // end over the whole alarm.
    MaskReading strongest;
    // The first pass above the mask and the last pass that was not quiet.
    qint64 firstPass = 0;
    qint64 lastPass = 0;
    std::optional<QDateTime> time;  // nullopt: the pass time is no date
    // The end's: from the first pass's start to the start of the first quiet pass.
    std::optional<qint64> durationSeconds;

    bool operator==(const AlarmEvent &) const = default;
};

// "alarm-begin", "alarm-end": the event's `kind` in the events file.
QByteArray alarmKindName(AlarmEvent::Kind kind);

// "2024-05-01T10:00:00Z" and "+02:00".
QByteArray utcTimeText(const QDateTime &time);
QByteArray utcOffsetText(const QDateTime &time);

// The event as one line of the events file: a JSON object without its line end, `kind` first.
QByteArray alarmEventJson(const AlarmEvent &event);

// An event read back from the events file; nullopt with `problem` set when the object is an
// alarm's but not a whole one, nullopt with `problem` empty when it is of another kind.
std::optional<AlarmEvent> alarmEventFromJson(const QJsonObject &object, QString *problem);

// The event as named fields, for a hook's environment and the journal: SPECTRUMSCOPE_EVENT,
// _GROUP, _MHZ, _DBM, _MASK_DBM, _TIME (empty when unknown) and _RECORDING.
using EventFields = QList<std::pair<QByteArray, QByteArray>>;
EventFields alarmEventFields(const AlarmEvent &event, const QString &recording);

// The log's line of the event, for a reader:
// "alarm in Grp 3 begins: 915.0 MHz at -70 dBm, 20 dB above the mask's -90 dBm (passes 4-5)".
QString alarmEventText(const AlarmEvent &event);
