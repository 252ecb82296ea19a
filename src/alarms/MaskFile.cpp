/*
 * Reads limit masks from text, writes them back, and lays rule values from elsewhere over those of
 * a file. The text is split into lines and fed to a MaskParser, which sorts each line into a
 * point, a group level or a rule key and remembers where it stood, so that a later clash can name
 * the earlier line. The first refused line ends the parse. What only the whole file can show, K
 * above M or nothing to watch, is checked in finish(), which then builds the LimitMask.
 */
#include "alarms/MaskFile.h"

#include "platform/Formats.h"
#include "recordings/PlainFile.h"

#include <QRegularExpression>

#include <cmath>
#include <map>

namespace {

constexpr qsizetype QuotedLineLength = 60;
// A frequency less than this far outside the band still counts as lying on its edge.
constexpr double FrequencyToleranceMhz = 1e-6;
constexpr double LowestMhz = Band::FirstTenths / 10.0;
constexpr double HighestMhz = Band::LastTenths / 10.0;

std::optional<double> numberOf(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

std::optional<AlarmRule::Key> ruleKeyOf(const QString &word)
{
    for (const AlarmRule::Key key :
         {AlarmRule::Key::K, AlarmRule::Key::M, AlarmRule::Key::C, AlarmRule::Key::H})
        if (word.compare(QLatin1Char(ruleKeyLetter(key)), Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}

QString quoted(const QString &line)
{
    const QString shown =
        line.size() > QuotedLineLength ? line.left(QuotedLineLength) + QStringLiteral("...") : line;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString levelProblem(double dbm)
{
    if (dbm >= LimitMask::WeakestDbm && dbm <= LimitMask::StrongestDbm)
        return {};
    return QStringLiteral("the level %1 dBm lies outside %2 to %3 dBm")
        .arg(QString::fromLatin1(shortestDecimal(dbm)))
        .arg(LimitMask::WeakestDbm)
        .arg(LimitMask::StrongestDbm);
}

QString groupNames()
{
    QStringList names;
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group)
        names << QString::fromLatin1(Band::groupKey(static_cast<int>(group)));
    return names.join(QStringLiteral(", "));
}

// The parse of one file, line by line.
class MaskParser {
public:
    explicit MaskParser(const QString &fileName) : m_fileName(fileName) {}

    // False with error() set when the line is refused.
    bool addLine(int number, const QString &text);
    // To be called once, after addLine() has accepted every line, because it moves the points out
    // of the parser.
    MaskFileResult finish();
    MaskFileResult failure() const { return {std::nullopt, m_error}; }

private:
    // Returns false so that a caller can record the error and refuse the line in one statement.
    bool fail(int line, const QString &what)
    {
        m_error = {m_fileName, line, what};
        return false;
    }
    bool addPoint(int line, const QString &mhzText, const QString &dbmText);
    bool addGroup(int line, const QStringList &words);
    bool addKey(int line, AlarmRule::Key key, const QStringList &words);

    QString m_fileName;
    MaskFileError m_error;
    std::vector<MaskPoint> m_points;
    int m_lastPointLine = 0;
    GroupMaskLevels m_groupLevels{};
    // The line that gave each group its level. Lines count from 1, so 0 means that the group has
    // none yet.
    std::array<int, Band::ChannelGroups.size()> m_groupLines{};
    AlarmRule m_rule;
    // Holds only the keys the file gave; one that is absent here still has its default in m_rule.
    std::map<AlarmRule::Key, int> m_keyLines;
};

bool MaskParser::addLine(int number, const QString &text)
{
    // Without a '#' indexOf() gives -1, for which left() returns the whole text. Trimming also
    // drops the '\r' of a Windows line ending, so "905 -85 # north\r" becomes "905 -85".
    const QString line = text.left(text.indexOf(QLatin1Char('#'))).trimmed();
    if (line.isEmpty())
        return true;
    const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
    // The first word alone decides for a group or a key, so a malformed line of either kind gets a
    // message about that kind and not the general one below.
    if (words.front().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
        return addGroup(number, words);
    if (const std::optional<AlarmRule::Key> key = ruleKeyOf(words.front()))
        return addKey(number, *key, words);
    if (words.size() == 2 && numberOf(words[0]) && numberOf(words[1]))
        return addPoint(number, words[0], words[1]);
    return fail(number, QStringLiteral("%1 is no point (MHZ DBM), no group level (group NAME DBM) and no "
                                       "key of the rule (K, M, C or H and its value)")
                            .arg(quoted(line)));
}

bool MaskParser::addPoint(int line, const QString &mhzText, const QString &dbmText)
{
    // Both texts must already have passed numberOf(), as addLine() sees to, since the results are
    // used unchecked.
    const double mhz = *numberOf(mhzText), dbm = *numberOf(dbmText);
    if (mhz < LowestMhz - FrequencyToleranceMhz || mhz > HighestMhz + FrequencyToleranceMhz)
        return fail(
            line,
            QStringLiteral("the frequency %1 MHz lies outside the band, 895.8 to 934.0 MHz").arg(mhzText));
    if (const QString problem = levelProblem(dbm); !problem.isEmpty())
        return fail(line, problem);
    // Equal frequencies are refused as well: the line between two points is worked out by dividing
    // by the distance between them.
    if (!m_points.empty() && mhz <= m_points.back().mhz)
        return fail(line,
                    QStringLiteral("the point at %1 MHz does not lie above the point before it, at %2 MHz "
                                   "on line %3: points go in rising frequency")
                        .arg(mhzText, QString::fromLatin1(shortestDecimal(m_points.back().mhz)))
                        .arg(m_lastPointLine));
    m_points.push_back({mhz, dbm});
    m_lastPointLine = line;
    return true;
}

bool MaskParser::addGroup(int line, const QStringList &words)
{
    // The words between "group" and the last one are the name, so a name may hold spaces: "group
    // Grp 3 -85" gives "Grp 3" and -85.
    const QString name = words.mid(1, words.size() - 2).join(QLatin1Char(' '));
    const std::optional<double> dbm = words.size() >= 3 ? numberOf(words.back()) : std::nullopt;
    const int group = Band::groupNamed(name);
    if (!dbm || group < 0) {
        // This has to come before the other messages. In "group Grp 3" the 3 was read as the level
        // and "Grp" as the name, but all the words after "group" together name a group, so it is
        // the level that was left out.
        if (words.size() >= 2 && Band::groupNamed(words.mid(1).join(QLatin1Char(' '))) >= 0)
            return fail(line, QStringLiteral("the group %1 has no level: group NAME DBM")
                                  .arg(words.mid(1).join(QLatin1Char(' '))));
        if (!dbm)
            return fail(
                line, QStringLiteral("a group's level is written group NAME DBM, as in \"group Grp3 -85\""));
        return fail(line,
                    QStringLiteral("\"%1\" is no channel group; the groups are %2").arg(name, groupNames()));
    }
    const size_t index = static_cast<size_t>(group);
    if (m_groupLines[index] != 0)
        return fail(line, QStringLiteral("the group %1 has a level already, on line %2")
                              .arg(QString::fromLatin1(Band::groupKey(group)))
                              .arg(m_groupLines[index]));
    const double level = dbm.value_or(0.0);
    if (const QString problem = levelProblem(level); !problem.isEmpty())
        return fail(line, problem);
    m_groupLevels[index] = level;
    m_groupLines[index] = line;
    return true;
}

bool MaskParser::addKey(int line, AlarmRule::Key key, const QStringList &words)
{
    const QChar letter = QLatin1Char(ruleKeyLetter(key));
    // A second value is refused even if it equals the first, so the order of the lines never
    // decides which one counts.
    if (const auto given = m_keyLines.find(key); given != m_keyLines.end())
        return fail(line, QStringLiteral("%1 is given already, on line %2").arg(letter).arg(given->second));
    const std::optional<double> value = words.size() == 2 ? numberOf(words[1]) : std::nullopt;
    if (!value)
        return fail(line, QStringLiteral("%1 takes one number, as in \"%1 3\"").arg(letter));
    // Only the key's own range is judged here. K may stand above M for the moment, as M can follow
    // on a later line.
    if (const QString problem = ruleValueProblem(key, *value); !problem.isEmpty())
        return fail(line, problem);
    setRuleValue(m_rule, key, *value);
    m_keyLines[key] = line;
    return true;
}

MaskFileResult MaskParser::finish()
{
    if (const QString problem = ruleProblem(m_rule); !problem.isEmpty()) {
        // Only K above M is left: it belongs to whichever of the two came last.
        int line = 0;
        for (const AlarmRule::Key key : {AlarmRule::Key::K, AlarmRule::Key::M})
            if (const auto given = m_keyLines.find(key); given != m_keyLines.end())
                line = std::max(line, given->second);
        fail(line, problem);
        return failure();
    }
    LimitMask mask(std::move(m_points), m_groupLevels, m_rule);
    // Keys of the rule alone do not make a mask: at least one point or group level is needed.
    if (mask.watchesNothing()) {
        fail(0, QStringLiteral("the mask has no points and no group levels, so it watches nothing"));
        return failure();
    }
    return {std::move(mask), {}};
}

}  // namespace

QString MaskFileError::text() const
{
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what);
    return QStringLiteral("%1: %2").arg(fileName, what);
}

MaskFileResult parseLimitMask(QByteArrayView contents, const QString &fileName)
{
    if (contents.startsWith("\xEF\xBB\xBF"))
        contents = contents.sliced(3);
    MaskParser parser(fileName);
    // Empty lines are kept by split(), so the index plus one is the line's number in the file. A
    // newline at the very end adds one empty line, which addLine() accepts.
    const QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (!parser.addLine(static_cast<int>(index + 1), lines[index]))
            return parser.failure();
    }
    return parser.finish();
}

MaskFileResult readLimitMaskFile(const QString &path)
{
    const auto failure = [&](const QString &what) { return MaskFileResult{std::nullopt, {path, 0, what}}; };
    const PlainFileContents file = readPlainFile(path, MaskFileLimit);
    if (!file.status.readable())
        return failure(file.status.text());
    // The part that was read might parse as a complete mask with its last lines lost, so a cut
    // file is refused and not parsed.
    if (file.cut)
        return failure(
            QStringLiteral("is larger than %1 kB, too large for a mask").arg(MaskFileLimit / 1024));
    return parseLimitMask(file.bytes, path);
}

QByteArray limitMaskText(const LimitMask &mask, const QStringList &comments)
{
    QByteArray text = "# SpectrumScope limit mask, levels in recorded dBm.\n";
    // A comment of several lines needs a '#' on each, or its second line would be read back as an
    // item of the mask.
    for (const QString &comment : comments)
        for (const QString &line : comment.split(QLatin1Char('\n')))
            text += "# " + line.toUtf8() + '\n';
    const AlarmRule &rule = mask.rule();
    text += "# An alarm begins when K of the last M passes have a step above the mask, and ends when\n"
            "# C passes in a row stay H dB below it.\n";
    // All four keys are written even where they equal the defaults, so the text gives the same
    // rule if the defaults ever change.
    text += "K " + QByteArray::number(rule.beginPasses) + "\nM " + QByteArray::number(rule.beginWindow)
            + "\nC " + QByteArray::number(rule.endPasses) + "\nH " + shortestDecimal(rule.endMarginDb) + '\n';
    if (!mask.points().empty())
        text += "# MHz dBm\n";
    // The points keep their rising order, which the parser demands. The numbers must come out
    // without an exponent, because numberOf() takes none.
    for (const MaskPoint &point : mask.points())
        text += shortestDecimal(point.mhz) + ' ' + shortestDecimal(point.dbm) + '\n';
    for (size_t group = 0; group < mask.groupLevels().size(); ++group)
        if (const std::optional<double> &level = mask.groupLevels()[group])
            text += "group " + Band::groupKey(static_cast<int>(group)) + ' ' + shortestDecimal(*level) + '\n';
    return text;
}

std::optional<AlarmRule::Key> ruleKeyOfOption(QStringView option)
{
    for (const AlarmRule::Key key :
         {AlarmRule::Key::K, AlarmRule::Key::M, AlarmRule::Key::C, AlarmRule::Key::H})
        if (option.compare(QStringLiteral("--mask-%1").arg(QLatin1Char(ruleKeyLetter(key))),
                           Qt::CaseInsensitive)
            == 0)
            return key;
    return std::nullopt;
}

std::optional<double> ruleValueOf(AlarmRule::Key key, const QString &text, QString *problem)
{
    bool ok = false;
    // Text that is no number is passed on as NaN, which no key accepts, so it gets the same
    // message as a number out of range. `problem` must point to a string: it is written on success
    // too, then with an empty text.
    const double value = text.toDouble(&ok);
    *problem = ruleValueProblem(key, ok ? value : std::nan(""));
    return problem->isEmpty() ? std::optional(value) : std::nullopt;
}

MaskFileResult readLimitMaskFile(const QString &path, const RuleValues &values, const QString &givenAs)
{
    MaskFileResult read = readLimitMaskFile(path);
    // The file has to be sound by itself: the given values cannot rescue a mask whose own K is
    // above its M.
    if (!read.mask)
        return read;
    AlarmRule rule = read.mask->rule();
    // Each value must already have passed ruleValueProblem(). Where a key is given twice, the
    // later value stands.
    for (const auto &[key, value] : values)
        setRuleValue(rule, key, value);
    // The rule is judged after all the values are in: over a file with K 2 and M 3, K 4 followed
    // by M 5 is accepted, though K 4 alone would be refused.
    if (const QString problem = ruleProblem(rule); !problem.isEmpty())
        return {std::nullopt, {QStringLiteral("%1 with %2").arg(path, givenAs), 0, problem}};
    read.mask->setRule(rule);
    return read;
}
