#pragma once

#include <QDateTime>
#include <QString>

// What a saved picture of the analyzer says about itself, above the plot: where its traces come
// from and when, and the level offset its figures carry.

// "SpectrumScope-2027-01-04_17-49-23.png": the name a save proposes, from the local time and the
// file's suffix.
QString proposedFileName(const QDateTime &now, const QString &suffix);

// The picture's first line. `recording` is the open recording's file name (empty: none),
// `shownPass` the pass looked back at (0: the live scan), `passTime` that pass's time, `taken`
// the time of the picture.
QString pictureTitle(const QString &recording, qint64 shownPass, qint64 passes, const QString &passTime,
                     const QDateTime &taken);

// The level offset as the legend names it: "level offset +2.5 dB"; empty for none.
QString levelOffsetText(double offsetDb);
