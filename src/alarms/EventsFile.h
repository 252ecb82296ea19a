#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The events file beside a recording: NAME.events.jsonl for NAME.dat.
QString eventsFilePath(const QString &recordingPath);

// Reads an events file line by line, in bounded memory whatever its size, and hands every event
// (a JSON object with a `kind` of lower-case letters, digits and hyphens) to `take`, which says
// what is wrong with an event it cannot use, or nothing. Lines that are no event, too long or
// refused by `take` are said in the warnings with their numbers and left out. A file that is a
// symbolic link or no plain file is not read.
struct EventsFileReading {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Read;
    QString error;  // why it was refused
    QStringList warnings;
};
using EventTaker = std::function<QString(const QJsonObject &event)>;
EventsFileReading readEventsFile(const QString &path, const EventTaker &take);
