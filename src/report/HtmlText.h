#pragma once

#include <QByteArray>
#include <QString>

// Texts of the HTML report, in UTF-8 and the C locale.

// Text from outside the program (a site's name, a note, a file name) fit for an element's text
// or an attribute's value: & < > " ' become character references, so it can never open a tag,
// end an attribute or start a script; control characters but line ends are dropped.
QByteArray htmlText(const QString &text);
// The same, with its line breaks kept as <br>.
QByteArray htmlLines(const QString &text);

QByteArray groupedNumber(qint64 value);   // 1200000 -> "1,200,000"
QByteArray percentText(double percent);   // "12.34 %"
QByteArray durationText(qint64 seconds);  // "45 s", "12 min 5 s", "2 h 14 min", "3 d 4 h"
QByteArray dbmValueText(double dbm);      // "-90", "-97.5"
