/*
 * Feeds hand-made passes of levels to AlarmWatcher and checks which alarms begin and end, at which
 * pass, and with what strongest reading, pass range, times and duration. Mask text and short words
 * are turned into a LimitMask and whole passes, and the returned events back into text, so that a
 * rule fits in one table row. Passes go in whole through addPass or as single readings closed by
 * completePass, numbered from 1. A watcher carries state from pass to pass, so each row and test
 * starts with a new one. The last test also sends events through a file and back.
 */
#include "alarms/AlarmWatcher.h"
#include "alarms/MaskFile.h"
#include "recordings/EventLineAppender.h"
#include "recordings/EventsFile.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {

// Levels are bytes that hold the dBm value without its minus sign, so a smaller number is a
// stronger reading.
constexpr uint8_t NoiseMagnitude = 110;

// Stops the whole run on a mask that does not parse, since QVERIFY returns without a value and so
// cannot be used in a function that returns one.
LimitMask maskOf(const QByteArray &text)
{
    const MaskFileResult result = parseLimitMask(text, QStringLiteral("mask.txt"));
    if (!result.mask)
        qFatal("the test's mask is refused: %s", qPrintable(result.error.text()));
    return *result.mask;
}

// Steps are 0.2 MHz apart, hence the factor 5: 910.0 lies 14.2 MHz above step 0, which gives step
// 71. Rounding matters because the product may come out just under the whole number, and a plain
// cast would then give the step below.
int stepAt(const QString &mhz)
{
    return static_cast<int>(std::lround((mhz.toDouble() - Band::stepMHz(0)) * 5));
}

// A pass of the default span (902.2-927.6 MHz measured at -110 dBm, the rest outside the
// limits), changed by words: "910.0=-70" a reading, "Grp3=off" a group switched off,
// "Grp3=none" a group without replies.
std::array<uint8_t, Band::StepCount> passOf(const QString &words)
{
    std::array<uint8_t, Band::StepCount> levels{};
    for (int step = 0; step < Band::StepCount; ++step)
        levels[static_cast<size_t>(step)] = step >= 32 && step < 160 ? NoiseMagnitude : OutsideLimitsMarker;
    // Words are applied from left to right, so a later one overwrites what an earlier one set for
    // the same step.
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString what = word.section(QLatin1Char('='), 0, 0), value = word.section(QLatin1Char('='), 1);
        // A negative result means the word names no group, and it is then read as a frequency.
        if (const int group = Band::groupNamed(what); group >= 0) {
            const int first = Band::ChannelGroups[static_cast<size_t>(group)].firstStep;
            for (int step = first; step < first + Band::StepsPerGroup; ++step)
                levels[static_cast<size_t>(step)] = value == QLatin1String("off") ? GroupOffMarker : 0;
        } else {
            levels[static_cast<size_t>(stepAt(what))] = static_cast<uint8_t>(-value.toInt());
        }
    }
    return levels;
}

// "begin Grp3 910.0 -70 -90 1-2": kind, group, the strongest reading, the mask there, passes.
QString summary(const AlarmEvent &event)
{
    // The first arg call fills three places at once, the later ones the lowest place left, so
    // their order must follow the numbering. A whole mask level prints without decimals, as -90.
    return QStringLiteral("%1 %2 %3 %4 %5 %6-%7")
        .arg(event.kind == AlarmEvent::Kind::Begin ? QStringLiteral("begin") : QStringLiteral("end"),
             QString::fromLatin1(Band::groupKey(event.group)),
             QString::fromLatin1(Band::stepMHzText(event.strongest.step)))
        .arg(event.strongest.dbm)
        .arg(event.strongest.maskDbm)
        .arg(event.firstPass)
        .arg(event.lastPass);
}

}  // namespace

class AlarmWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // Rows whose mask sets nothing rely on the defaults, which the expected events pin down: K 2
    // passes above among the last M 3 begin an alarm, C 3 quiet passes in a row end it, and quiet
    // means at least H 3 dB below the mask.
    void rule_data()
    {
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QStringList>("passes");
        QTest::addColumn<QStringList>("events");  // "at pass N: summary"
        const QByteArray flat = "910.0 -90\n";
        QTest::newRow("a single pass above gives no alarm with K 2")
            << flat << QStringList{"910.0=-70", "", "", ""} << QStringList{};
        // The end is told at pass 5, when the third quiet pass is in, but its range stops at pass
        // 2, the last one that was not quiet.
        QTest::newRow("two passes in a row begin it, three quiet ones end it")
            << flat << QStringList{"910.0=-70", "910.0=-72", "", "", ""}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "5: end Grp3 910.0 -70 -90 1-2"};
        QTest::newRow("two of three with a gap") << flat << QStringList{"910.0=-70", "", "910.4=-60"}
                                                 << QStringList{"3: begin Grp3 910.4 -60 -90 1-3"};
        // Passes 1, 4 and 7 are above, so no three passes in a row hold more than one of them.
        QTest::newRow("two passes further apart than M")
            << flat << QStringList{"910.0=-70", "", "", "910.0=-70", "", "", "910.0=-70"} << QStringList{};
        QTest::newRow("at the mask is not above it")
            << flat << QStringList{"910.0=-90", "910.0=-90"} << QStringList{};
        // -92 is 2 dB below the mask: not above it, yet not quiet. Pass 3 therefore extends the
        // range to 1-3, and the quiet count runs over passes 4, 5 and 6.
        QTest::newRow("less than H below the mask keeps the alarm")
            << flat << QStringList{"910.0=-70", "910.0=-70", "910.0=-92", "", "", ""}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "6: end Grp3 910.0 -70 -90 1-3"};
        // -93 is exactly 3 dB below, so pass 3 is already the first quiet one and the end comes at
        // pass 5.
        QTest::newRow("H below the mask is quiet")
            << flat << QStringList{"910.0=-70", "910.0=-70", "910.0=-93", "", ""}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "5: end Grp3 910.0 -70 -90 1-2"};
        QTest::newRow("a pass above again starts the quiet passes over")
            << flat << QStringList{"910.0=-70", "910.0=-70", "", "", "910.0=-80", "", "", ""}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "8: end Grp3 910.0 -70 -90 1-5"};
        // Two steps share -60 dBm in pass 3; the event names the lower one, 910.4.
        QTest::newRow("the end gives the strongest reading of the whole alarm")
            << flat << QStringList{"910.0=-80", "910.0=-80", "910.4=-60 911.0=-60", "", "", ""}
            << QStringList{"2: begin Grp3 910.0 -80 -90 1-2", "6: end Grp3 910.4 -60 -90 1-3"};
        // Passes before an end must not count towards the next alarm. If pass 2 still did, pass 4
        // would make two of three and begin one at once; instead passes 4 and 6 are needed.
        QTest::newRow("a new alarm needs K fresh passes")
            << "C 1\n" + flat << QStringList{"910.0=-70", "910.0=-70", "", "910.0=-70", "", "910.0=-70"}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "3: end Grp3 910.0 -70 -90 1-2",
                           "6: begin Grp3 910.0 -70 -90 4-6"};
        // With H 0 there is no band between above and quiet: -89 begins an alarm and -90, level
        // with the mask, ends it.
        QTest::newRow("K 1 of M 1 and C 1: a pass begins it, the next ends it")
            << "K 1\nM 1\nC 1\nH 0\n" + flat << QStringList{"910.0=-70", "", "910.0=-89", "910.0=-90"}
            << QStringList{"1: begin Grp3 910.0 -70 -90 1-1", "2: end Grp3 910.0 -70 -90 1-1",
                           "3: begin Grp3 910.0 -89 -90 3-3", "4: end Grp3 910.0 -89 -90 3-3"};
        // The words name 921.6 first, yet the event of Grp3 comes before that of Grp7.
        QTest::newRow("groups each have their own alarm, in the groups' order")
            << flat << QStringList{"921.6=-75 910.0=-70", "921.6=-75 910.0=-70"}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "2: begin Grp7 921.6 -75 -90 1-2"};
        // The mask rises 10 dB per MHz, so it is -96 at 909.0 and -76 at 911.0. The -80 at 911.0
        // is the stronger reading but lies below its own level, so the event must name 909.0.
        QTest::newRow("each step against its own level on a sloping mask")
            << QByteArray("908.6 -100\n911.6 -70\n")
            << QStringList{"909.0=-90 911.0=-80", "909.0=-90 911.0=-80"}
            << QStringList{"2: begin Grp3 909.0 -90 -96 1-2"};
        // 908.8 is halfway between the points, where the mask is -89, so the interpolated level
        // must compare as equal to the reading.
        QTest::newRow("a step on the line between two points is not above a reading of its level")
            << QByteArray("908.6 -90\n909.0 -88\n") << QStringList{"908.8=-89", "908.8=-89"} << QStringList{};
        QTest::newRow("a group off is never above")
            << QByteArray("group Grp3 -150\n") << QStringList{"Grp3=off", "Grp3=off"} << QStringList{};
        // The mask is this low so that a zero byte mistaken for a reading of 0 dBm would be above
        // it at once.
        QTest::newRow("no replies are never above")
            << QByteArray("group Grp3 -150\n") << QStringList{"Grp3=none", "Grp3=none"} << QStringList{};
        // Empty words are enough here, as passOf marks the steps below 32 and from 160 up as
        // outside the limits.
        QTest::newRow("steps outside the limits are never above")
            << QByteArray("group Lo1 -150\ngroup Hi2 -150\n") << QStringList{"", ""} << QStringList{};
        // Passes 3 to 5 hold only markers and zeros for Grp3 and still count as the three quiet
        // ones.
        QTest::newRow("a pass without readings of the group is quiet")
            << flat << QStringList{"910.0=-70", "910.0=-70", "Grp3=off", "Grp3=none", "Grp3=off"}
            << QStringList{"2: begin Grp3 910.0 -70 -90 1-2", "5: end Grp3 910.0 -70 -90 1-2"};
        QTest::newRow("an unwatched group never alarms")
            << QByteArray("group Grp1 -90\n") << QStringList{"910.0=-30", "910.0=-30"} << QStringList{};
    }

    void rule()
    {
        QFETCH(QByteArray, mask);
        QFETCH(QStringList, passes);
        QFETCH(QStringList, events);
        AlarmWatcher watcher(maskOf(mask));
        QStringList seen;
        for (qsizetype pass = 0; pass < passes.size(); ++pass) {
            for (const AlarmEvent &event : watcher.addPass(passOf(passes[pass]), pass + 1, std::nullopt))
                seen << QStringLiteral("%1: %2").arg(pass + 1).arg(summary(event));
        }
        // Comparing the whole list also fails on an extra event, a missing one or one told at
        // another pass.
        QCOMPARE(seen, events);
    }

    void readingsOneByOneAsInAScan()
    {
        AlarmWatcher watcher(maskOf("910.0 -90\n"));
        const int step = stepAt(QStringLiteral("910.0"));
        for (qint64 pass = 1; pass <= 2; ++pass) {
            watcher.addReading(step - 1, NoiseMagnitude);
            watcher.addReading(step, 70);
            // Bytes that are no reading, and steps that are no steps, change nothing.
            watcher.addReading(step + 1, 0);
            watcher.addReading(step + 2, 255);
            watcher.addReading(-1, 10);
            watcher.addReading(Band::StepCount, 10);
            // Closes the pass made of the readings since the last call. K is 2, so the first pass
            // decides nothing and the second begins the alarm.
            const std::vector<AlarmEvent> events = watcher.completePass(pass, std::nullopt);
            QCOMPARE(events.size(), size_t(pass == 2 ? 1 : 0));
        }
        QVERIFY(watcher.inAlarm(4));
        QVERIFY(!watcher.inAlarm(5));
    }

    void eventsCarryTheirPassTimesAndTheDuration()
    {
        AlarmWatcher watcher(maskOf("910.0 -90\n"));
        const QDateTime start(QDate(2024, 5, 1), QTime(12, 0, 0), QTimeZone(7200));
        const QStringList passes{"", "910.0=-70", "910.0=-70", "910.0=-70", "", "", ""};
        std::vector<AlarmEvent> events;
        for (qsizetype pass = 0; pass < passes.size(); ++pass) {
            // Pass n starts 10 * (n - 1) seconds after the start: the begin is decided at pass 3,
            // 20 s in, and the end at pass 7, 60 s in.
            const auto decided = watcher.addPass(passOf(passes[pass]), pass + 1, start.addSecs(10 * pass));
            events.insert(events.end(), decided.begin(), decided.end());
        }
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(events[0].time, std::optional(start.addSecs(20)));
        QCOMPARE(events[0].durationSeconds, std::nullopt);
        QCOMPARE(events[1].time, std::optional(start.addSecs(60)));
        // From the start of pass 2 to the start of pass 5, the first quiet one.
        QCOMPARE(events[1].durationSeconds, std::optional<qint64>(30));
        QCOMPARE(events[1].firstPass, qint64(2));
        QCOMPARE(events[1].lastPass, qint64(4));

        // Five passes bring both a begin at pass 2 and an end at pass 5, so neither kind may
        // invent a time.
        AlarmWatcher undated(maskOf("910.0 -90\n"));
        for (qint64 pass = 1; pass <= 5; ++pass) {
            for (const AlarmEvent &event :
                 undated.addPass(passOf(pass <= 2 ? "910.0=-70" : ""), pass, std::nullopt)) {
                QCOMPARE(event.time, std::nullopt);
                QCOMPARE(event.durationSeconds, std::nullopt);
            }
        }
    }

    void theEventsFileKeepsEveryFieldOfWhatTheWatcherSaid()
    {
        // The sloping mask gives levels that are not whole, such as -90.25 at 910.0, which the
        // file has to return exactly.
        AlarmWatcher watcher(maskOf("905.0 -95\n915.0 -85.5\n"));
        // Summer time begins 20 s later. The first alarm begins at pass 2 with offset +01:00 and
        // ends at pass 5 with +02:00.
        const QDateTime start(QDate(2024, 3, 31), QTime(1, 59, 40), QTimeZone("Europe/Berlin"));
        const QStringList passes{"910.0=-70", "910.4=-60", "", "", "Hi2=none 905.0=-40",
                                 "905.0=-41", "",          "", ""};
        std::vector<AlarmEvent> said;
        for (qsizetype pass = 0; pass < passes.size(); ++pass) {
            // From pass 6 on there is no time, so the second alarm, begun at pass 6 and ended at
            // pass 9, is written without one.
            const std::optional<QDateTime> time =
                pass < 5 ? std::optional(start.addSecs(10 * pass)) : std::nullopt;
            const auto decided = watcher.addPass(passOf(passes[pass]), pass + 1, time);
            said.insert(said.end(), decided.begin(), decided.end());
        }
        QCOMPARE(said.size(), size_t(4));

        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("survey.events.jsonl"));
        EventLineAppender appender(path);
        for (const AlarmEvent &event : said)
            QVERIFY(appender.append(alarmEventLine(event)).written);
        const EventsReading read = readRecordingEvents(path);
        QCOMPARE(read.problems(path), QStringList());
        QCOMPARE(read.alarms, said);
        // QDateTime compares equal for the same instant whatever its offset, so the comparison
        // above would not notice a lost offset.
        for (size_t i = 0; i < said.size(); ++i) {
            QCOMPARE(read.alarms[i].time.has_value(), said[i].time.has_value());
            if (said[i].time)
                QCOMPARE(read.alarms[i].time->offsetFromUtc(), said[i].time->offsetFromUtc());
        }
    }
};

// Runs without a GUI. The moc output is included below because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(AlarmWatcherTest)
#include "AlarmWatcherTest.moc"
