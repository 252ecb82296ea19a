/*
 * Checks that mask texts are parsed into the right mask or refused with an exact message, that a
 * mask gives the right level at a frequency step, and that masks written out or made from a
 * recording come out as expected. Texts go through parseLimitMask, by way of parsed() where a mask
 * must result, and the tests of levels turn a frequency into a step with stepAt() before they ask
 * stepLevel(). Expected masks are built directly from points, group levels and a rule. Each test
 * makes its own data, so none depends on another having run.
 */
#include "alarms/MaskFile.h"
#include "alarms/MaskMaking.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>

// QTest::addColumn and QFETCH carry values through Qt's metatype system, so the mask and the rule
// are declared to it before a data table uses them.
Q_DECLARE_METATYPE(LimitMask)
Q_DECLARE_METATYPE(AlarmRule)

namespace {

// Marks a step without a level in a table's dBm column. NaN equals nothing, not even itself, so
// the test has to recognise it with std::isnan.
constexpr double NotWatched = NAN;

// The step of a frequency in MHz.
int stepAt(double mhz)
{
    // Steps are 0.2 MHz apart, so 910.0 MHz is (910.0 - 895.8) * 5 = step 71. The product of such
    // doubles can fall just short of the whole number, and a bare cast would then give the step
    // below, hence the rounding.
    return static_cast<int>(std::lround((mhz - Band::stepMHz(0)) * 5));
}

// For texts that have to be accepted; tests of refusals call parseLimitMask themselves.
LimitMask parsed(const QByteArray &text)
{
    const MaskFileResult result = parseLimitMask(text, QStringLiteral("mask.txt"));
    // QVERIFY cannot be used in a function that returns a value, so a refused text ends the whole
    // test program with the parser's message. Without this check the next line would dereference
    // an empty optional.
    if (!result.mask)
        qFatal("the test's mask is refused: %s", qPrintable(result.error.text()));
    return *result.mask;
}

// Keys are indices in the order in which the groups are named in the parser's message: 0 is Lo1, 4
// is Grp3 and 11 is Hi2. A group not listed keeps the empty value it gets from the braces, which
// the tests take as no level.
GroupMaskLevels groupLevels(std::initializer_list<std::pair<int, double>> levels)
{
    GroupMaskLevels groups{};
    for (const auto &[group, dbm] : levels)
        groups[static_cast<size_t>(group)] = dbm;
    return groups;
}

// Builds one pass of levels given as magnitudes, so 100 means -100 dBm. A marker may be passed as
// the noise to make a pass without readings.
std::array<uint8_t, Band::StepCount> passOf(uint8_t noise,
                                            std::initializer_list<std::pair<int, uint8_t>> readings)
{
    std::array<uint8_t, Band::StepCount> levels{};
    // Steps 32 to 159, 128 in all, get the noise, and those on both sides are marked as outside
    // the limits.
    for (int step = 0; step < Band::StepCount; ++step)
        levels[static_cast<size_t>(step)] = step >= 32 && step < 160 ? noise : OutsideLimitsMarker;
    // The single readings go in last, as they replace the noise already written at their steps.
    for (const auto &[step, magnitude] : readings)
        levels[static_cast<size_t>(step)] = magnitude;
    return levels;
}

}  // namespace

// Qt Test runs the private slots, and a slot whose name ends in _data fills the table for the slot
// of the same name without that ending. Values in a row must follow the order and types of its
// addColumn calls, and the names in QFETCH must match the columns.
class LimitMaskTest : public QObject {
    Q_OBJECT

private slots:
    void ruleInWords_data()
    {
        // A rule's four values are K, M, C and H in that order: begin at K of the last M passes
        // above the mask, end after C passes at least H dB below it.
        QTest::addColumn<AlarmRule>("rule");
        QTest::addColumn<QString>("text");
        QTest::newRow("the default")
            << AlarmRule{}
            << "an alarm begins when 2 of the last 3 passes are above the mask, and ends after 3 "
               "passes at least 3 dB below it";
        // With K, M and C all 1 the numbers drop out of the sentence: "a pass is above", "after a
        // pass".
        QTest::newRow("one pass")
            << AlarmRule{1, 1, 1, 0.5}
            << "an alarm begins when a pass is above the mask, and ends after a pass at "
               "least 0.5 dB below it";
        // K equal to M, if more than 1, is worded as passes in a row, not as 4 of the last 4.
        QTest::newRow("in a row")
            << AlarmRule{4, 4, 10, 0}
            << "an alarm begins when 4 passes in a row are above the mask, and ends after "
               "10 passes at least 0 dB below it";
        // The verb follows K, not M: 1 of the last 5 passes "is" above, while the default's 2 of 3
        // "are".
        QTest::newRow("any one of")
            << AlarmRule{1, 5, 2, 6}
            << "an alarm begins when 1 of the last 5 passes is above the mask, and ends "
               "after 2 passes at least 6 dB below it";
    }

    void ruleInWords()
    {
        QFETCH(AlarmRule, rule);
        QFETCH(QString, text);
        QCOMPARE(alarmRuleText(rule), text);
    }

    void readsMasks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LimitMask>("mask");
        const AlarmRule defaults;
        QTest::newRow("one point") << QByteArray("910.0 -90\n") << LimitMask({{910.0, -90}}, {}, defaults);
        // The three bytes of the mark must be skipped, or the first line would not begin with the
        // # of a comment. The C++ escape \xBF ends at that #; a hex digit in its place would be
        // read as part of the escape.
        QTest::newRow("comments, blank lines, tabs, CRLF, a byte-order mark and no last line end")
            << QByteArray("\xEF\xBB\xBF# the survey's mask\r\n\r\n  902.2\t-90  # the floor\r\n927.6 -80.5")
            << LimitMask({{902.2, -90}, {927.6, -80.5}}, {}, defaults);
        // The name may hold a space, so in "group Grp 3 -85" the level is the last word and the
        // two before it are the name.
        QTest::newRow("groups by their names with or without the space, in any case")
            << QByteArray("group Grp 3 -85\nGROUP hi2 -80.5\ngroup Lo1 -100\n")
            << LimitMask({}, groupLevels({{4, -85}, {11, -80.5}, {0, -100}}), defaults);
        QTest::newRow("points and groups")
            << QByteArray("900 -95\n930 -85\ngroup Grp3 -70\n")
            << LimitMask({{900, -95}, {930, -85}}, groupLevels({{4, -70}}), defaults);
        // The expected rule is listed as K, M, C, H, while the text gives H, C, M, K: a value must
        // be placed by its key and not by its position.
        QTest::newRow("the rule's keys, in any case and order")
            << QByteArray("h 2.5\nC 4\nm 5\nK 3\n900 -90\n") << LimitMask({{900, -90}}, {}, {3, 5, 4, 2.5});
        // K 4 comes while M still has its default of 3, so K and M can be compared only once the
        // whole text is read. C is not given and keeps its default of 3.
        QTest::newRow("K equal to M, H of 0")
            << QByteArray("K 4\nM 4\nH 0\n900 -90\n") << LimitMask({{900, -90}}, {}, {4, 4, 3, 0});
        // Both ends of both ranges belong to them: 895.8 and 934.0 MHz, -200 and 0 dBm.
        QTest::newRow("the band's edges and the mask's levels at their limits")
            << QByteArray("895.8 -200\n934.0 0\n") << LimitMask({{895.8, -200}, {934.0, 0}}, {}, defaults);
    }

    void readsMasks()
    {
        QFETCH(QByteArray, text);
        QFETCH(LimitMask, mask);
        QCOMPARE(parsed(text), mask);
    }

    // The messages are compared whole, so any change to their wording has to be made here as well.
    // Line numbers count from 1 and include blank lines and comments.
    void refusesBadMasksSayingWhereAndWhy_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("a word")
            << QByteArray("900 -90\nloud\n")
            << "mask.txt:2: \"loud\" is no point (MHZ DBM), no group level (group NAME DBM) and "
               "no key of the rule (K, M, C or H and its value)";
        QTest::newRow("three numbers")
            << QByteArray("900 -90 3\n")
            << "mask.txt:1: \"900 -90 3\" is no point (MHZ DBM), no group level (group "
               "NAME DBM) and no key of the rule (K, M, C or H and its value)";
        QTest::newRow("a number with a unit") << QByteArray("# floor\n900MHz -90\n")
                                              << "mask.txt:2: \"900MHz -90\" is no point (MHZ DBM), no group "
                                                 "level (group NAME DBM) and no key of "
                                                 "the rule (K, M, C or H and its value)";
        // A general number parser would take 9e2 as 900, which lies in the band, so it is the form
        // that has to be refused.
        QTest::newRow("a number in an exponent's form")
            << QByteArray("9e2 -90\n")
            << "mask.txt:1: \"9e2 -90\" is no point (MHZ DBM), no group level (group NAME DBM) and no key of "
               "the "
               "rule (K, M, C or H and its value)";
        // 895.6 MHz is just one step of 0.2 MHz below the band's lowest, as 934.2 in the next row
        // is one above its highest.
        QTest::newRow("below the band")
            << QByteArray("895.6 -90\n")
            << "mask.txt:1: the frequency 895.6 MHz lies outside the band, 895.8 to "
               "934.0 MHz";
        QTest::newRow("above the band")
            << QByteArray("900 -90\n\n934.2 -90\n")
            << "mask.txt:3: the frequency 934.2 MHz lies outside the band, 895.8 to "
               "934.0 MHz";
        QTest::newRow("a level above 0 dBm")
            << QByteArray("900 5\n") << "mask.txt:1: the level 5 dBm lies outside -200 to 0 dBm";
        QTest::newRow("a group's level below -200 dBm")
            << QByteArray("group Grp1 -250\n") << "mask.txt:1: the level -250 dBm lies outside -200 to 0 dBm";
        QTest::newRow("points out of order") << QByteArray("900 -90\n# then\n920 -85\n910 -80\n")
                                             << "mask.txt:4: the point at 910 MHz does not lie above the "
                                                "point before it, at 920 MHz on line 3: "
                                                "points go in rising frequency";
        QTest::newRow("two points at one frequency") << QByteArray("910.0 -90\n910 -80\n")
                                                     << "mask.txt:2: the point at 910 MHz does not lie above "
                                                        "the point before it, at 910 MHz on line 1: "
                                                        "points go in rising frequency";
        QTest::newRow("no such group")
            << QByteArray("group Grp9 -80\n")
            << "mask.txt:1: \"Grp9\" is no channel group; the groups are Lo1, Lo2, Grp1, "
               "Grp2, Grp3, Grp4, Grp5, Grp6, Grp7, Grp8, Hi1, Hi2";
        // The 3 belongs to the name here, as "Grp 3" is a group, so no word is left for the level.
        QTest::newRow("a group without its level")
            << QByteArray("group Grp 3\n") << "mask.txt:1: the group Grp 3 has no level: group NAME DBM";
        QTest::newRow("a group line without a group")
            << QByteArray("group -80\n")
            << "mask.txt:1: a group's level is written group NAME DBM, as in \"group "
               "Grp3 -85\"";
        // "Grp3" and "grp 3" are one group, so repeats are found by the group and not by its
        // spelling.
        QTest::newRow("a group twice") << QByteArray("group Grp3 -80\ngroup grp 3 -70\n")
                                       << "mask.txt:2: the group Grp3 has a level already, on line 1";
        // M is not given, so K is measured against the default of 3 and the line blamed is that of
        // K.
        QTest::newRow("K above M") << QByteArray("K 4\n900 -90\n")
                                   << "mask.txt:1: K (4) is more than M (3): no alarm could begin";
        QTest::newRow("K above M, said at the later of the two")
            << QByteArray("M 2\nK 3\n900 -90\n")
            << "mask.txt:2: K (3) is more than M (2): no alarm could begin";
        QTest::newRow("a negative C")
            << QByteArray("C -1\n900 -90\n") << "mask.txt:1: C must be a whole number from 1 to 1000000";
        QTest::newRow("C of 0") << QByteArray("C 0\n900 -90\n")
                                << "mask.txt:1: C must be a whole number from 1 to 1000000";
        QTest::newRow("K of a fraction")
            << QByteArray("K 1.5\n900 -90\n") << "mask.txt:1: K must be a whole number from 1 to 1000";
        // Just one past the highest M, as C of 0 is just under the lowest C.
        QTest::newRow("M too long") << QByteArray("M 1001\n900 -90\n")
                                    << "mask.txt:1: M must be a whole number from 1 to 1000";
        QTest::newRow("a negative H")
            << QByteArray("H -3\n900 -90\n") << "mask.txt:1: H must be from 0 to 200 dB";
        QTest::newRow("a key without its value")
            << QByteArray("K\n900 -90\n") << "mask.txt:1: K takes one number, as in \"K 3\"";
        QTest::newRow("a key twice") << QByteArray("K 1\n900 -90\nk 2\n")
                                     << "mask.txt:3: K is given already, on line 1";
        // A key of the rule alone gives no level to any step. The fault lies in the whole text, so
        // the message has no line number.
        QTest::newRow("nothing watched")
            << QByteArray("# only comments\nK 2\n")
            << "mask.txt: the mask has no points and no group levels, so it watches "
               "nothing";
        QTest::newRow("an empty file")
            << QByteArray()
            << "mask.txt: the mask has no points and no group levels, so it watches "
               "nothing";
        // Of the 100 characters 60 are quoted, followed by three dots, which keeps the message
        // short whatever the file holds.
        QTest::newRow("a long line is cut where it is quoted")
            << QByteArray("900 -90\n") + QByteArray(100, 'x')
            << "mask.txt:2: \"" + QString(60, QLatin1Char('x'))
                   + "...\" is no point (MHZ DBM), no group level (group NAME DBM) and no key of the rule "
                     "(K, M, C "
                     "or H and its value)";
    }

    void refusesBadMasksSayingWhereAndWhy()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const MaskFileResult result = parseLimitMask(text, QStringLiteral("mask.txt"));
        QVERIFY(!result.mask);
        QCOMPARE(result.error.text(), error);
    }

    void stepLevels_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("dbm");
        QTest::newRow("one point covers the band, below it") << QByteArray("910 -90") << 895.8 << -90.0;
        QTest::newRow("one point covers the band, above it") << QByteArray("910 -90") << 934.0 << -90.0;
        QTest::newRow("flat before the first point") << QByteArray("902.2 -90\n912.2 -80") << 899.0 << -90.0;
        // 907.2 lies 5 of the 10 MHz along the line, so the level is -90 + 10 * 5 / 10 = -85 dBm.
        QTest::newRow("straight between two points") << QByteArray("902.2 -90\n912.2 -80") << 907.2 << -85.0;
        QTest::newRow("at a point") << QByteArray("902.2 -90\n912.2 -80\n920 -100") << 912.2 << -80.0;
        QTest::newRow("flat after the last point") << QByteArray("902.2 -90\n912.2 -80") << 930.0 << -80.0;
        // Grp3 covers 16 steps, from 908.6 MHz (step 64) to 911.6 MHz (step 79). This row, the two
        // after it and 908.4 MHz (step 63) pin down where the group's level takes over from the
        // line.
        QTest::newRow("a group's level in place of the line, at its first step")
            << QByteArray("900 -90\ngroup Grp3 -70") << 908.6 << -70.0;
        QTest::newRow("a group's level in place of the line, at its last step")
            << QByteArray("900 -90\ngroup Grp3 -70") << 911.6 << -70.0;
        QTest::newRow("the line beside the group") << QByteArray("900 -90\ngroup Grp3 -70") << 908.4 << -90.0;
        // 912.0 MHz is step 81, just past Grp3, and without points there is no line to fall back
        // on.
        QTest::newRow("a group without a level and no line is not watched")
            << QByteArray("group Grp3 -70") << 912.0 << NotWatched;
        QTest::newRow("between two points a half way")
            << QByteArray("908.6 -90\n909.0 -88") << 908.8 << -89.0;
    }

    void stepLevels()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, mhz);
        QFETCH(double, dbm);
        const std::optional<double> level = parsed(text).stepLevel(stepAt(mhz));
        // No level is expected here. The case needs its own branch, as a comparison with NaN fails
        // whatever the step gives.
        if (std::isnan(dbm)) {
            QVERIFY(!level);
        } else {
            // Returns from the test on an empty level, before the next check dereferences it.
            QVERIFY(level);
            // Exactly: whether a reading of the same level is above the mask depends on it.
            QVERIFY2(*level == dbm, qPrintable(QString::number(*level, 'g', 17)));
        }
    }

    // Masks that are hard to carry through text: a written file must give back the very same
    // doubles, rule and groups.
    void writtenMasksReadBackEqual_data()
    {
        QTest::addColumn<LimitMask>("mask");
        QTest::addColumn<QStringList>("comments");
        QTest::newRow("flat") << flatMask(-90) << QStringList{};
        // The second comment holds a line break. Its second line has to be written as a comment as
        // well, or the parser would refuse "lines # with a hash" as no line of a mask.
        QTest::newRow("groups, with a rule and comments")
            << LimitMask({}, groupLevels({{0, -100}, {4, -85.25}, {11, -70}}), {3, 7, 10, 0.5})
            << QStringList{QStringLiteral("made for the north site"),
                           QStringLiteral("two\nlines # with a hash")};
        // A point at each step, rising by a third of a dB: -200, -199.666..., -199.333... and so
        // on. Most of these have no short decimal form, so they come back equal only if enough
        // digits are written. The lambda is called on the spot to build the mask within the row.
        QTest::newRow("a line through every step at levels of all kinds") << [] {
            std::vector<MaskPoint> points;
            for (int step = 0; step < Band::StepCount; ++step)
                points.push_back({Band::stepMHz(step), -200 + step * 1.0 / 3});
            return LimitMask(std::move(points), groupLevels({{5, -0.1}}), {});
        }() << QStringList{};
    }

    void writtenMasksReadBackEqual()
    {
        QFETCH(LimitMask, mask);
        QFETCH(QStringList, comments);
        const QByteArray text = limitMaskText(mask, comments);
        const MaskFileResult result = parseLimitMask(text, QStringLiteral("written.txt"));
        // On failure the whole written text is shown with the parser's message, so that the line
        // it names can be looked up.
        QVERIFY2(result.mask, qPrintable(result.error.text() + QLatin1Char('\n') + QString::fromUtf8(text)));
        QCOMPARE(*result.mask, mask);
        // Only the part of a comment before its first line break is looked for; that the rest does
        // no harm is shown by the text having been parsed.
        for (const QString &comment : comments)
            QVERIFY(text.contains("# " + comment.section(QLatin1Char('\n'), 0, 0).toUtf8()));
    }

    void readsFilesAndRefusesWhatIsNoMask()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString good = directory.filePath(QStringLiteral("good.mask"));
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("K 1\n910.0 -90\n");
        // Closing flushes what QFile still holds in its buffer; the reader opens the file by its
        // path and would otherwise find it incomplete.
        file.close();
        const MaskFileResult read = readLimitMaskFile(good);
        QVERIFY(read.mask);
        QCOMPARE(read.mask->rule().beginPasses, 1);

        const QString bad = directory.filePath(QStringLiteral("bad.mask"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("910.0 -90\n999 -90\n");
        badFile.close();
        QCOMPARE(readLimitMaskFile(bad).error.text(),
                 bad + QStringLiteral(":2: the frequency 999 MHz lies outside the band, 895.8 to 934.0 MHz"));

        const QString missing = directory.filePath(QStringLiteral("missing.mask"));
        QCOMPARE(readLimitMaskFile(missing).error.text(), missing + QStringLiteral(": is missing"));
        QCOMPARE(readLimitMaskFile(directory.path()).error.text(),
                 directory.path() + QStringLiteral(": is not a regular file"));
        // The link leads to the good mask, so the refusal can only come from its being a link and
        // not from the content.
        const QString link = directory.filePath(QStringLiteral("link.mask"));
        QVERIFY(QFile::link(good, link));
        QCOMPARE(readLimitMaskFile(link).error.text(),
                 link + QStringLiteral(": is a symbolic link (not followed)"));
        // Opening a FIFO for reading normally blocks until something opens it for writing, which
        // nothing does here. A reader that did so would hang the test instead of failing it.
        const QString fifo = directory.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(readLimitMaskFile(fifo).error.text(), fifo + QStringLiteral(": is not a regular file"));

        const QString huge = directory.filePath(QStringLiteral("huge.mask"));
        QFile hugeFile(huge);
        QVERIFY(hugeFile.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that is refused. resize() sets the length
        // without any data being written.
        QVERIFY(hugeFile.resize(MaskFileLimit + 1));
        hugeFile.close();
        QCOMPARE(readLimitMaskFile(huge).error.text(),
                 huge + QStringLiteral(": is larger than 1024 kB, too large for a mask"));
    }

    void masksMadeFromARecording_data()
    {
        // The statistic travels as an int and is cast back in the test, so its enum needs no
        // metatype of its own.
        QTest::addColumn<int>("statistic");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("dbm");
        const int p90 = static_cast<int>(MaskStatistic::Percentile90);
        const int strongest = static_cast<int>(MaskStatistic::Strongest);
        // Ten passes at -100 dBm; 910.0 MHz reads -80 in one of them, 920.0 MHz -60 in two.
        QTest::newRow("90th percentile of a step that was quiet but once") << p90 << 6.0 << 910.0 << -94.0;
        // Two of ten passes are enough to lift the 90th percentile to -60, and with the margin of
        // 6 it is -54. One of ten, in the row above, leaves it at -100, which gives -94.
        QTest::newRow("90th percentile of a step strong in two of ten") << p90 << 6.0 << 920.0 << -54.0;
        QTest::newRow("strongest") << strongest << 6.0 << 910.0 << -74.0;
        QTest::newRow("another margin") << strongest << 10.5 << 910.0 << -69.5;
        // -60 + 80 would be +20 dBm, above the highest level a mask may hold, so it is held at 0.
        QTest::newRow("held at the strongest level a mask takes") << strongest << 80.0 << 920.0 << 0.0;
        // 930.0 MHz is step 171, beyond the last measured step 159, so it takes the level of that
        // end: -100 + 6 = -94.
        QTest::newRow("a step never measured takes its neighbour's level") << p90 << 6.0 << 930.0 << -94.0;
    }

    void masksMadeFromARecording()
    {
        QFETCH(int, statistic);
        QFETCH(double, margin);
        QFETCH(double, mhz);
        QFETCH(double, dbm);
        LevelStatistics statistics;
        for (int pass = 1; pass <= 10; ++pass)
            statistics.addPass(passOf(100, {{stepAt(910.0), pass == 5 ? 80 : 100},
                                            {stepAt(920.0), pass == 3 || pass == 7 ? 60 : 100}}));
        const std::optional<LimitMask> mask =
            maskFromStatistics(statistics, static_cast<MaskStatistic>(statistic), margin);
        QVERIFY(mask);
        // One point for each measured step, 32 to 159; steps outside the limits add none.
        QCOMPARE(mask->points().size(), size_t(128));
        QCOMPARE(mask->stepLevel(stepAt(mhz)), std::optional(dbm));
        QCOMPARE(mask->rule(), AlarmRule{});
    }

    // The group-off marker fills the measured range and the outside-limits marker the rest, so a
    // pass was added but holds no reading at all. The result must be empty, not a mask made of the
    // markers' values.
    void noMaskFromARecordingWithoutReadings()
    {
        LevelStatistics statistics;
        statistics.addPass(passOf(GroupOffMarker, {}));
        QVERIFY(!maskFromStatistics(statistics, MaskStatistic::Strongest));
    }

    void flatAndGroupMasks()
    {
        const LimitMask flat = flatMask(-90);
        // The band's first step, one within it and its last.
        for (const int step : {0, 100, 191})
            QCOMPARE(flat.stepLevel(step), std::optional(-90.0));
        const LimitMask groups = groupMask(groupLevels({{4, -80}}));
        QCOMPARE(groups.stepLevel(stepAt(910.0)), std::optional(-80.0));
        // 920.0 MHz lies outside Grp3, and a mask made of groups has no line to cover it.
        QCOMPARE(groups.stepLevel(stepAt(920.0)), std::nullopt);
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(LimitMaskTest)
#include "LimitMaskTest.moc"
