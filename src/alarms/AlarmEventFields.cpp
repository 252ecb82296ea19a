/*
 * Puts one alarm event into words twice: as name and value pairs for other programs, and as a
 * sentence for a reader. Both draw on the event's strongest reading and write its frequency and
 * mask level through the same helpers, so the two show the same figures.
 */
#include "alarms/AlarmEventFields.h"

#include "model/Bands.h"
#include "platform/Formats.h"
#include "recordings/SidecarFiles.h"

#include <cmath>

namespace {

QByteArray excessText(const MaskReading &reading)
{
    return shortestDecimal(std::round((reading.dbm - reading.maskDbm) * 10) / 10);
}

}  // namespace

EventFields alarmEventFields(const AlarmEvent &event, const QString &recording)
{
    return {
        {"SPECTRUMSCOPE_EVENT", alarmKindName(event.kind)},
        {"SPECTRUMSCOPE_GROUP", Band::groupKey(event.group)},
        {"SPECTRUMSCOPE_MHZ", Band::stepMHzText(event.strongest.step)},
        {"SPECTRUMSCOPE_DBM", QByteArray::number(event.strongest.dbm)},
        {"SPECTRUMSCOPE_MASK_DBM", shortestDecimal(event.strongest.maskDbm)},
        {"SPECTRUMSCOPE_TIME", event.time ? sidecarUtcText(*event.time).toLatin1() : QByteArray()},
        {"SPECTRUMSCOPE_RECORDING", recording.toUtf8()},
    };
}

QString alarmEventText(const AlarmEvent &event)
{
    // The group indexes the table unchecked, so it must be a valid one.
    const QString group = QString::fromLatin1(Band::ChannelGroups[static_cast<size_t>(event.group)].name);
    const QString reading = QStringLiteral("%1 MHz at %2 dBm, %3 dB above the mask's %4 dBm (passes %5-%6)")
                                .arg(QString::fromLatin1(Band::stepMHzText(event.strongest.step)))
                                .arg(event.strongest.dbm)
                                .arg(QString::fromLatin1(excessText(event.strongest)),
                                     QString::fromLatin1(shortestDecimal(event.strongest.maskDbm)))
                                .arg(event.firstPass)
                                .arg(event.lastPass);
    if (event.kind == AlarmEvent::Kind::Begin)
        return QStringLiteral("alarm in %1 begins: %2").arg(group, reading);
    // The leading space belongs to the optional part, so an end of unknown duration reads "ends:
    // strongest" without a gap.
    const QString after =
        event.durationSeconds
            ? QStringLiteral(" after %1").arg(formatElapsed(double(*event.durationSeconds)).trimmed())
            : QString();
    return QStringLiteral("alarm in %1 ends%2: strongest %3").arg(group, after, reading);
}
