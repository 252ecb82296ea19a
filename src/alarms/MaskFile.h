#pragma once

#include "alarms/LimitMask.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What is wrong with a mask file: its name as given, the line (from 1; 0 for the file as a
// whole) and what.
struct MaskFileError {
    QString fileName;
    int line = 0;
    QString what;

    // "mask.txt:4: ..." or "mask.txt: ..."
    QString text() const;
};

struct MaskFileResult {
    std::optional<LimitMask> mask;  // nullopt: see error
    MaskFileError error;
};

// A limit mask as text, one item a line, `#` to the end of a line a comment:
//   MHZ DBM            a point of the mask's line
//   group NAME DBM     a group's level ("Grp3" or "Grp 3", any case)
//   K 2, M 3, C 3, H 3 the alarm rule (AlarmRule); left out, its default
// Refused, with the line: anything else, a frequency outside the band, a level outside
// -200 to 0 dBm, points not in rising frequency, a group or key given twice, a key's value out
// of its range, K above M, and a file that watches nothing.
MaskFileResult parseLimitMask(QByteArrayView contents, const QString &fileName);

// The same of a file, opened as PlainFile opens it (a symbolic link is not followed), of at most
// MaskFileLimit bytes.
constexpr qint64 MaskFileLimit = qint64{1024} * 1024;
MaskFileResult readLimitMaskFile(const QString &path);

// The keys of the rule that a command line or a profile sets over those of a mask file, in
// the order given.
using RuleValues = std::vector<std::pair<AlarmRule::Key, double>>;
// The key that "--mask-k" ... "--mask-h" sets; nullopt for any other option.
std::optional<AlarmRule::Key> ruleKeyOfOption(QStringView option);
// A key's value as given: the number, or nullopt and what is wrong with it.
std::optional<double> ruleValueOf(AlarmRule::Key key, const QString &text, QString *problem);
// A mask file with those keys over its own. A rule they make unsound is refused with the file's
// name and how they were given: "north.mask with the --mask options given: K (4) is more ...".
MaskFileResult readLimitMaskFile(const QString &path, const RuleValues &values, const QString &givenAs);

// The mask as parseLimitMask() reads it back equal: the rule, the points, the groups' levels,
// below the given lines of comment.
QByteArray limitMaskText(const LimitMask &mask, const QStringList &comments = {});
