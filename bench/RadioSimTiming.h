#pragma once

// What the benchmarks that run the recorder on radio-sim read back: radio-sim's timing log and the
// monotonic clock it writes, which this process reads too.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <time.h>
#include <vector>

inline double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// radio-sim's timing log: the monotonic second at which the reply to each reading request went.
inline std::vector<double> replyTimes(const QString &path)
{
    std::vector<double> written;
    for (const QByteArray &line : contents(path).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 5)
            written.push_back(fields[2].toDouble());
    }
    return written;
}
