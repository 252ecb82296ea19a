/*
 * Feeds alarm events to AlarmSpans in the order given and checks at which passes each group counts
 * as in alarm. The helpers build events with only a kind, a group and a pass range. The main test
 * adds a row's events, closes open alarms if the row says so, and then asks about passes 1 to 12
 * one by one.
 */
#include "analyzer/AlarmSpans.h"

#include <QTest>

namespace {

// Indices into the flags that groupsInAlarmAt() returns.
constexpr int Grp3 = 4, Grp5 = 6;

AlarmEvent event(AlarmEvent::Kind kind, int group, qint64 first, qint64 last)
{
    AlarmEvent e;
    e.kind = kind;
    e.group = group;
    e.firstPass = first;
    e.lastPass = last;
    return e;
}

AlarmEvent begins(int group, qint64 first, qint64 last)
{
    return event(AlarmEvent::Kind::Begin, group, first, last);
}

AlarmEvent ends(int group, qint64 first, qint64 last)
{
    return event(AlarmEvent::Kind::End, group, first, last);
}

// Both ends are included, so passes(5, 7) is 5, 6, 7.
QList<qint64> passes(qint64 first, qint64 last)
{
    QList<qint64> list;
    for (qint64 pass = first; pass <= last; ++pass)
        list << pass;
    return list;
}

}  // namespace

// Lets a vector of events be a column of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<AlarmEvent>)

// When a recording's alarms were on, as the analyzer marks its bands and its waterfall rows.
class AlarmSpansTest : public QObject {
    Q_OBJECT

private slots:
    void whenEachGroupWasInAlarm_data()
    {
        QTest::addColumn<std::vector<AlarmEvent>>("events");
        QTest::addColumn<qint64>("restartedAt");  // 0: the watch went on
        // Of passes 1-12.
        QTest::addColumn<QList<qint64>>("grp3InAlarm");
        QTest::addColumn<QList<qint64>>("grp5InAlarm");
        const QList<qint64> none;
        QTest::newRow("begun and ended")
            << std::vector{begins(Grp3, 5, 6), ends(Grp3, 5, 7)} << qint64(0) << passes(5, 7) << none;
        // An alarm without an end goes on through the last pass asked about, here 12.
        QTest::newRow("still on") << std::vector{begins(Grp3, 5, 6)} << qint64(0) << passes(5, 12) << none;
        // The pass at which the alarm is stopped still belongs to it: 5 to 8, not 5 to 7.
        QTest::newRow("on as the watch began afresh")
            << std::vector{begins(Grp3, 5, 6)} << qint64(8) << passes(5, 8) << none;
        // An events file whose begin was lost still says when the alarm was on.
        QTest::newRow("an end alone") << std::vector{ends(Grp3, 5, 7)} << qint64(0) << passes(5, 7) << none;
        // The end of Grp3's first alarm must leave Grp5's open, and the later begin must start a
        // second span: 2 to 3, then 9 to 12.
        QTest::newRow("two groups, two alarms of one")
            << std::vector{begins(Grp3, 2, 3), begins(Grp5, 3, 4), ends(Grp3, 2, 3), begins(Grp3, 9, 10)}
            << qint64(0) << passes(2, 3) + passes(9, 12) << passes(3, 12);
        // The second begin comes while the alarm is open and must not start another. The end then
        // sets the span to 5 to 7, so passes 8 and 9 are free again.
        QTest::newRow("a begin said twice")
            << std::vector{begins(Grp3, 5, 6), begins(Grp3, 8, 9), ends(Grp3, 5, 7)} << qint64(0)
            << passes(5, 7) << none;
    }

    void whenEachGroupWasInAlarm()
    {
        QFETCH(std::vector<AlarmEvent>, events);
        QFETCH(qint64, restartedAt);
        QFETCH(QList<qint64>, grp3InAlarm);
        QFETCH(QList<qint64>, grp5InAlarm);
        AlarmSpans spans;
        for (const AlarmEvent &e : events)
            spans.add(e);
        // Comes after all the events, as it acts on the alarms still open by then.
        if (restartedAt > 0)
            spans.stopOpenAt(restartedAt);
        QList<qint64> grp3, grp5;
        for (qint64 pass = 1; pass <= 12; ++pass) {
            const GroupFlags inAlarm = spans.groupsInAlarmAt(pass);
            if (inAlarm[Grp3])
                grp3 << pass;
            if (inAlarm[Grp5])
                grp5 << pass;
            // A range of one pass must agree with the flags of that pass; the events concern no
            // groups but these two.
            QCOMPARE(spans.anyInAlarm(pass, pass), inAlarm[Grp3] || inAlarm[Grp5]);
        }
        QCOMPARE(grp3, grp3InAlarm);
        QCOMPARE(grp5, grp5InAlarm);
    }

    void aRowOfPassesIsInAlarmWhereAnyOfThemWas()
    {
        AlarmSpans spans;
        spans.add(begins(Grp3, 5, 6));
        spans.add(ends(Grp3, 5, 7));
        // The row touches the alarm only at its last pass, and the next one only at its first, so
        // both ends of a range count.
        QVERIFY(spans.anyInAlarm(1, 5));
        QVERIFY(spans.anyInAlarm(7, 20));
        QVERIFY(!spans.anyInAlarm(1, 4));
        QVERIFY(!spans.anyInAlarm(8, 20));
    }
};

QTEST_MAIN(AlarmSpansTest)
#include "AlarmSpansTest.moc"
