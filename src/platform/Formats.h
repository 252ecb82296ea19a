#pragma once

#include <QByteArray>
#include <QString>

class QDateTime;

// A frequency in MHz with at least three whole digits and one decimal,
// as every caption and radio request writes it: 902.2 -> "902.2".
QString formatMHz(double mhz);

// Tenths of a MHz in the same form: 9022 -> "902.2".
QString formatTenths(int tenths);

// A date and time as captions and recordings write them, whatever the
// locale: "10-30-2009  16:48:49" (month, day, year, two spaces, 24-hour time).
QString formatCaptionTime(const QDateTime &time);

// Whole seconds as captions show an elapsed time: "1m 30s", "1h " (the
// trailing space stays), "1d 1m 1s"; "0s" for no time or less; parts that
// are 0 are left out, so a fraction of a second alone gives "".
QString formatElapsed(double seconds);

// The shortest text that reads back as the same number, in the C locale and never with an
// exponent: -87.5 -> "-87.5", -90.0 -> "-90".
QByteArray shortestDecimal(double value);
