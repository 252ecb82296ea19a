/*
 * Words the texts of a saved picture from values passed in, with no clock or state of its own; a
 * pass looked back at takes precedence over the live scan.
 */
#include "analyzer/PictureCaption.h"

#include <cmath>

QString proposedFileName(const QDateTime &now, const QString &suffix)
{
    return now.toString(QStringLiteral("'SpectrumScope-'yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('.') + suffix;
}

QString pictureTitle(const QString &recording, qint64 shownPass, qint64 passes, const QString &passTime,
                     const QDateTime &taken)
{
    const QString when = taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Passes count from 1 here, so 0 falls through to the live titles.
    if (shownPass > 0) {
        return QStringLiteral("SpectrumScope Analyzer: pass %1 of %2 of %3%4")
            .arg(shownPass)
            .arg(passes)
            .arg(recording, passTime.isEmpty() ? QString() : QStringLiteral(", ") + passTime);
    }
    if (recording.isEmpty())
        return QStringLiteral("SpectrumScope Analyzer: live, %1").arg(when);
    return QStringLiteral("SpectrumScope Analyzer: live, %1, recording %2 (%3)")
        .arg(when, recording,
             passes == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(passes));
}

QString levelOffsetText(double offsetDb)
{
    // With one decimal, 0.04 would read "+0.0", so it counts as no offset. A minus comes with the
    // number itself.
    if (std::abs(offsetDb) < 0.05)
        return {};
    return QStringLiteral("level offset %1%2 dB")
        .arg(offsetDb > 0 ? QStringLiteral("+") : QString())
        .arg(QString::number(offsetDb, 'f', 1));
}
