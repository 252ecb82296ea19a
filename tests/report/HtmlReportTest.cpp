/*
 * Checks the HTML evidence report, from the helpers that escape text and word numbers up to whole
 * documents. The survey tests each write a fresh example survey into a temporary directory, in
 * some cases alter its recording or side files, then gather the evidence again and search the
 * resulting bytes for exact fragments. The scan for outside references is tested on small samples
 * first, because the document tests rely on it. No state passes from one test to another beyond
 * the constants below, so they can run in any order.
 */
#include "HtmlReferences.h"
#include "RecordingFixture.h"
#include "SurveyExample.h"

#include "recordings/EventLineAppender.h"
#include "recordings/RecordingMeta.h"
#include "recordings/SidecarFiles.h"
#include "report/EvidenceReport.h"
#include "report/HtmlReport.h"
#include "report/HtmlText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace RecordingFixture;

namespace {

// Packs the troublesome cases into one value: a tag, both kinds of quote, a line break, a leading
// "=" after it and a character outside the basic plane.
const QString HostileText =
    QStringLiteral("<script>alert(\"x\")</script> it's \"quoted\",\nnext line =cmd() 📡");
// Fixed, so that the report's text does not depend on the clock; the tests also use it as the time
// of the events they add.
const QDateTime MadeAt(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);

// Gives empty bytes when no report could be made. A check that something is absent passes on those
// too, so a test needs at least one check that something is present.
QByteArray reportOf(const QString &recording, const BusyThreshold &threshold = {})
{
    const EvidenceResult result = gatherEvidence(recording, threshold, QStringLiteral("9.9.9"));
    return result.report ? htmlReport(*result.report, MadeAt) : QByteArray();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot it is named after, which then runs once per row.
class HtmlReportTest : public QObject {
    Q_OBJECT

private slots:
    void userTextCannotBecomeMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("a script") << "<script>alert(1)</script>"
                                  << QByteArray("&lt;script&gt;alert(1)&lt;/script&gt;");
        QTest::newRow("quotes end no attribute")
            << "\" onload='x'" << QByteArray("&quot; onload=&#39;x&#39;");
        // Text that already looks escaped is escaped again: the "&" of "&amp;" becomes "&amp;"
        // itself, so the reader sees the five characters that were typed.
        QTest::newRow("an entity stays text") << "&amp; &#60;" << QByteArray("&amp;amp; &amp;#60;");
        QTest::newRow("a formula is just text")
            << "=cmd|' /C calc'!A0" << QByteArray("=cmd|&#39; /C calc&#39;!A0");
        // Only the control characters go, U+0085 (the bytes c2 85) among them. What follows the
        // escape character is plain text and stays, hence the "[31m" in the result.
        QTest::newRow("control characters dropped")
            << QString::fromUtf8("a\x01\x1b[31mb\x7f\xc2\x85") << QByteArray("a[31mb");
        QTest::newRow("line ends and tabs kept") << "a\nb\tc" << QByteArray("a\nb\tc");
        // QString holds this character as two UTF-16 units, so a filter that judged units singly
        // could lose half of it.
        QTest::newRow("beyond the basic plane")
            << QString::fromUtf8("mast 📡 Süd") << QByteArray("mast 📡 Süd");
    }

    void userTextCannotBecomeMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, html);
        QCOMPARE(htmlText(text), html);
    }

    void numbersAndDurationsReadAsWords_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("seconds") << qint64(45) << QByteArray("45 s");
        // 725 s is 12 × 60 + 5. At most two units are shown, and a zero second one is left out, as
        // in the next row.
        QTest::newRow("minutes") << qint64(725) << QByteArray("12 min 5 s");
        QTest::newRow("whole minutes") << qint64(1200) << QByteArray("20 min");
        QTest::newRow("hours") << qint64(8040) << QByteArray("2 h 14 min");
        // The 59 seconds are dropped, not rounded up: days and hours already fill the two units.
        QTest::newRow("a week") << qint64(7 * 86400 + 3 * 3600 + 59) << QByteArray("7 d 3 h");
    }

    void numbersAndDurationsReadAsWords()
    {
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, text);
        QCOMPARE(durationText(seconds), text);
        // These fixed checks do not use the row and simply repeat with it. The minus sign must not
        // count as a digit, or -999 would gain a comma.
        QCOMPARE(groupedNumber(1'200'000), QByteArray("1,200,000"));
        QCOMPARE(groupedNumber(-999), QByteArray("-999"));
        // A "\r\n" pair makes one <br>, not two, and the text around it is still escaped.
        QCOMPARE(htmlLines(QStringLiteral("one\r\ntwo <3")), QByteArray("one<br>two &lt;3"));
    }

    // The check the report is held to, itself checked.
    void referenceCheckFindsWhatWouldBeFetched_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("outside");
        QTest::newRow("a picture of the document's own")
            << QByteArray(R"(<image href="data:image/png;base64,AA"/>)") << false;
        QTest::newRow("a link inside it") << QByteArray("<a href=\"#n1\">N1</a>") << false;
        QTest::newRow("text that names an address")
            << QByteArray("<p>see http://example.org/ for more</p>") << false;
        // Attributes are looked for inside tags only; without that limit the words "src=" and
        // "data=" in this paragraph would count as references.
        QTest::newRow("an attribute's name as text") << QByteArray("<p>src=a.png data=x</p>") << false;
        QTest::newRow("a picture elsewhere") << QByteArray("<img src=\"http://example.org/a.png\">") << true;
        // The opening quote is optional in the pattern, since browsers accept attribute values
        // without one.
        QTest::newRow("unquoted") << QByteArray("<img src=a.png>") << true;
        QTest::newRow("a style sheet") << QByteArray(R"(<link rel="stylesheet" href="a.css">)") << true;
        QTest::newRow("a CSS url") << QByteArray("<style>body { background: url(a.png) }</style>") << true;
        QTest::newRow("an import") << QByteArray("<style>@import 'a.css';</style>") << true;
        // No attribute here names a resource, so it is the search for loading elements that must
        // find it.
        QTest::newRow("a script") << QByteArray("<script>1</script>") << true;
    }

    void referenceCheckFindsWhatWouldBeFetched()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, outside);
        // Compares only whether something was found. One element can be listed twice, as the style
        // sheet is, once for its href and once for being a link.
        QCOMPARE(!outsideReferences(html).isEmpty(), outside);
    }

    void surveyReportsItsAccountAndEvents()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        // A failed QVERIFY returns from the test, so the survey is not dereferenced below when it
        // could not be written.
        QVERIFY(survey);
        const QByteArray html = reportOf(survey->recording);
        QCOMPARE(outsideReferences(html), QStringList{});
        // The fragment itself is the failure message, which tells which one was missing. They are
        // matched as UTF-8 bytes, with the markup and entities the report writes.
        for (const char *expected : {"<h1>Hill Farm north mast</h1>", "52.37612° N, 9.73201° E",
                                     "UTC+02:00 (CEST), Europe/Berlin from pass", "no reply from the radio",
                                     "20 min", "A1</td><td>Grp 7", "the neighbour&#39;s link to the barn?",
                                     "<b>Verified</b>", "spectrumscope-report 9.9.9"})
            QVERIFY2(html.contains(expected), expected);
        QVERIFY2(!html.contains("Read this first"), "a sound survey has nothing to read first");
        // Grp 7's carrier is on from midnight to six: 600 of the 2,721 passes, 22.05 %.
        QVERIFY(html.contains("<td class=\"n\">600</td><td class=\"n\">22.05 %</td>"));
        // Midnight to six lasts five hours here, because Berlin's clocks go from two to three on
        // 2026-03-29: 600 passes at 120 an hour.
        QVERIFY(html.contains("600 passes, 5 h"));
        // Grp 5's carrier never rests; Grp 7's is on in the night's first hours alone.
        QVERIFY(html.contains("<td>Grp 5</td><td>none: 100.00 % in every hour</td>"));
        QVERIFY(html.contains("<td>Grp 7</td><td>00:00–01:00: 100.00 % of 120 passes</td>"));
    }

    void userTextIsEscapedWhereverItIsShown()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        QVERIFY(survey);
        // Reads the survey's own account, changes the user's fields and writes it back to the same
        // path, so the text takes the ordinary way through JSON into the report.
        MetaParse account = parseRecordingMeta(readFile(survey->meta));
        account.meta->site = {HostileText, HostileText, HostileText, HostileText, 1, 2};
        account.meta->zones.front().zone = HostileText;
        QVERIFY(writeFile(survey->meta, recordingMetaJson(*account.meta)));
        NoteEvent note{QStringLiteral("<id>"), 1, HostileText, MadeAt, 0, HostileText};
        // Appended to the survey's log, so the note stands beside the events already there.
        QVERIFY(EventLineAppender(survey->events).append(noteEventLine(note)).written);

        const QByteArray html = reportOf(survey->recording);
        QCOMPARE(outsideReferences(html), QStringList{});
        QVERIFY(!html.contains("<script>"));
        // A raw double quote from user text could end an attribute's value early.
        QVERIFY(!html.contains("\"quoted\""));
        // Stops before the line break, since places that show the text need not treat the break
        // alike; the last check wants it as <br> at least once.
        const QByteArray escaped =
            "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; it&#39;s &quot;quoted&quot;,";
        QVERIFY(html.count(escaped) >= 7);  // title, heading, four site facts, the zone, the note
        QVERIFY(html.contains(escaped + "<br>next line =cmd() 📡"));
    }

    void recordingWithoutItsAccountStillReports()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        QVERIFY(survey);
        // With both side files gone, only the recording is left to report from.
        QVERIFY(QFile::remove(survey->meta));
        QVERIFY(QFile::remove(survey->events));
        const QByteArray html = reportOf(survey->recording);
        // The file's name stands in for the site's name, which only the account held.
        QVERIFY(html.contains("<h1>hill-farm-survey.dat</h1>"));
        QVERIFY(html.contains("The pass times are local times of an unknown zone"));
        QVERIFY(html.contains("hill-farm-survey.meta.json is missing"));
        QVERIFY(html.contains("hill-farm-survey.events.jsonl is missing"));
        QVERIFY(html.contains("2026-03-29 11:59:30 (zone unknown)"));
        QVERIFY(html.contains("<b>Cannot be verified</b>"));
        // The same share as with the account present: occupancy is counted from the recording
        // alone.
        QVERIFY(html.contains("22.05 %"));
        // Its limits come from the recording's markers: Lo 1 and Hi 2 lie outside them.
        QVERIFY(html.contains("<b>Lo 1</b> (895.8-898.8 MHz): not measured"));
    }

    void anAccountOfAnotherRecordingIsNotTaken()
    {
        QTemporaryDir dir;
        const auto ours = writeSurveyExample(dir.path(), QStringLiteral("ours"));
        QVERIFY(ours);
        MetaParse other = parseRecordingMeta(readFile(ours->meta));
        // The first pass's time ties an account to its recording. This one no longer matches
        // 2026-03-28T12:00:00, and the changed site name would show if any of it were used.
        other.meta->firstPassLocal = QStringLiteral("2026-01-01T00:00:00");
        other.meta->site.name = QStringLiteral("Somewhere else");
        QVERIFY(writeFile(ours->meta, recordingMetaJson(*other.meta)));
        const QByteArray html = reportOf(ours->recording);
        QVERIFY(!html.contains("Somewhere else"));
        QVERIFY(html.contains("ours.meta.json is not used: its first pass began at 2026-01-01T00:00:00, the "
                              "recording&#39;s at 2026-03-28T12:00:00, so it belongs to another recording"));
        QVERIFY(html.contains("(zone unknown)"));
        QVERIFY(html.contains("<b>Cannot be verified</b>"));
    }

    // A window whose mask changed while an alarm was on began its watch again: that alarm has
    // no end, and the end that follows belongs to the alarm begun after the change.
    void anAlarmCutByAWatchBegunAgainIsNotPairedWithTheNextEnd()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        QVERIFY(survey);
        // The survey's own events must go, so that the log holds just the three appended below.
        QVERIFY(QFile::remove(survey->events));
        const MaskReading carrier{30, -60, -90.0};
        const AlarmEvent cut{AlarmEvent::Kind::Begin, 2, carrier, 10, 10, MadeAt, {}};
        const AlarmEvent again{AlarmEvent::Kind::Begin, 2, carrier, 50, 50, MadeAt.addSecs(1200), {}};
        // Its first pass, 50, is that of the second begin and not the 10 of the first. From 1200
        // to 1500 s is 300 s, shown as "5 min".
        const AlarmEvent end{AlarmEvent::Kind::End, 2, carrier, 50, 58, MadeAt.addSecs(1500), 300};
        EventLineAppender events(survey->events);
        for (const AlarmEvent &event : {cut, again, end})
            QVERIFY(events.append(alarmEventLine(event)).written);

        const QByteArray html = reportOf(survey->recording);
        QCOMPARE(html.count("<td>Grp 3</td>"), 2);
        QVERIFY(html.contains("not known: the watch began again"));
        // The second alarm has its end and the first was cut, so neither may be called still on.
        QVERIFY(!html.contains("still on at the last event"));
        QVERIFY(html.contains("5 min"));
    }

    void aChangedRecordingDoesNotVerify()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        QFile recording(survey->recording);
        // ReadWrite keeps the existing content; WriteOnly alone would empty the file, and the test
        // would no longer be about a single changed byte.
        QVERIFY(recording.open(QIODevice::ReadWrite));
        QVERIFY(recording.seek(1000));
        recording.write("\x01");
        // Closing flushes the byte to disk before the report reads the file.
        recording.close();
        const QByteArray html = reportOf(survey->recording);
        QVERIFY(html.contains("Read this first"));
        QVERIFY(html.contains("hill-farm-survey.dat differs from the recording that was saved"));
    }

    void thresholdsAboveTheFloorAreEachGroupsOwn()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        // Calls gatherEvidence itself, because the figures of each group are needed and not just
        // the HTML.
        const EvidenceResult result =
            gatherEvidence(survey->recording, {BusyThreshold::Kind::AboveFloor, 10}, QStringLiteral("9.9.9"));
        QVERIFY(result.report);
        for (const GroupEvidence &group : result.report->groups) {
            // A floor exists exactly where something was measured; a group without passes has
            // none, and so no threshold to compare.
            QCOMPARE(group.floorDbm.has_value(), group.figures.passesMeasured > 0);
            if (group.floorDbm)
                QCOMPARE(*group.thresholdDbm, *group.floorDbm + 10.0);
        }
        // Grp 1's floor lies near -107 dBm: a threshold of about -97 dBm that its noise never reaches.
        const GroupEvidence &grp1 = result.report->groups[2];
        QVERIFY(*grp1.floorDbm <= -106 && *grp1.floorDbm >= -108);
        QCOMPARE(grp1.figures.passesAtOrAbove, 0);
        // The carrier stands well above the floor plus 10 dB, so the count equals the one under
        // the default threshold.
        QCOMPARE(result.report->groups[8].figures.passesAtOrAbove, 600);  // Grp 7 at -80 dBm
        const QByteArray html = htmlReport(*result.report, MadeAt);
        QVERIFY(html.contains("at or above its channel group's noise floor plus 10 dB"));
    }
};

// The class is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(HtmlReportTest)
#include "HtmlReportTest.moc"
