#pragma once

#include "SurveyHistory.h"

#include <QByteArray>
#include <QJsonObject>

// The JSON documents of the web view's API and the messages of its live stream. Levels are dBm,
// null for a step that was not measured; times are ISO 8601, with their offset from UTC.
namespace SurveyDocuments {

// /api/state: the link, the scan, the counters, the recording, the groups' occupancy over the
// last ten minutes and the alarms.
QJsonObject state(const SurveyHistory &history);
// /api/spectrum: every step's MHz and the four traces of the latest pass.
QJsonObject spectrum(const SurveyHistory &history);
// One pass as recorded, as /api/passes lists them.
QJsonObject pass(const SurveyPass &pass);
// /api/events: the events, oldest first, each as it was given.
QJsonObject events(const SurveyHistory &history);

QByteArray compact(const QJsonObject &object);

// ISO 8601 with milliseconds: a UTC time ends in "Z", a local one carries its offset, so a
// reader far away reads it right.
QString isoTime(const QDateTime &time);

// One message of an event stream: "event: KIND", "id: ID" when there is one, and the data.
QByteArray streamMessage(QByteArrayView kind, const QJsonObject &data, qint64 id = 0);
// What the stream sends as a pass ends: the pass, the spectrum and the state.
QByteArray passMessage(const SurveyHistory &history, const SurveyPass &pass);

}  // namespace SurveyDocuments
