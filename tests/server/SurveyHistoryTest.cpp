#include "server/SurveyHistory.h"
#include "recordings/Occupancy.h"
#include "recordings/RecordingEvents.h"
#include "server/MetricsText.h"
#include "server/SurveyDocuments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

const QDateTime Start = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A pass of Grp 1 ... Grp 8 (steps 32-159) at the noise floor but for one step of Grp 3 at
// the level given; the other steps not measured.
std::shared_ptr<const SurveyPass> passOf(qint64 id, qint64 secondsAfterStart, int grp3Magnitude,
                                         qint64 scan = 1)
{
    auto pass = std::make_shared<SurveyPass>();
    pass->id = id;
    pass->scan = scan;
    pass->recording = QStringLiteral("lastScan.dat");
    pass->endedAt = Start.addSecs(secondsAfterStart);
    pass->record.PassNumber = int32_t(id);
    pass->record.PassTime = "05-01-2024  12:00:00";
    for (size_t step = 0; step < size_t(Band::StepCount); ++step) {
        const bool measured = step >= 32 && step < 160;
        const uint8_t level = measured ? uint8_t(110) : OutsideLimitsMarker;
        pass->record.LastLevels[step] = pass->record.PeakLevels[step] = pass->record.AverageLevels[step] =
            level;
    }
    pass->record.LastLevels[70] = uint8_t(grp3Magnitude);
    return pass;
}

SurveyStatus statusOf(const QString &device)
{
    SurveyStatus status;
    status.device = device;
    status.link = LinkCondition::Up;
    status.scan = ScanCondition::Scanning;
    status.passes = 3;
    status.readings = 384;
    status.lastPassAt = Start;
    status.dataFreeBytes = 123456789;
    for (size_t group = 2; group < 10; ++group)
        status.groupsMeasured[group] = true;
    return status;
}

QJsonObject alarm(const char *kind, const char *group)
{
    return QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                       {QStringLiteral("group"), QString::fromLatin1(group)}};
}

}  // namespace

// What the web view keeps of the survey and how it says it: the passes of the last half hour,
// the groups' occupancy over the last ten minutes as the report tool counts it, the weakest
// levels of the scan, the alarms its events raise, and the metrics and documents made of them.
class SurveyHistoryTest : public QObject {
    Q_OBJECT

private slots:
    // After twenty minutes of passes every 30 s, the figures are those the report tool gives
    // for the passes of the last ten minutes alone.
    void occupancyIsTheReportsOverTheLastTenMinutes()
    {
        SurveyHistory history;
        OccupancyExport lastTenMinutes(nullptr, DefaultOccupancyThresholdDbm, OccupancyExport::Format::Table);
        const int magnitudes[] = {50, 95, 88, 120, 90, 91, 60, 100};
        for (qint64 id = 1; id <= 40; ++id) {
            const auto pass = passOf(id, id * 30, magnitudes[id % 8]);
            history.addPass(pass);
            if (id > 20)
                lastTenMinutes.add(pass->record, PassContext{id, std::nullopt});
        }
        const SurveyHistory::GroupArray figures = history.occupancy();
        const OccupancyReport report = lastTenMinutes.report();
        for (size_t group = 0; group < figures.size(); ++group) {
            QCOMPARE(figures[group].passesMeasured, report.groups[group].passesMeasured);
            QCOMPARE(figures[group].passesAtOrAbove, report.groups[group].passesAtOrAbove);
            QCOMPARE(figures[group].maxDbm, report.groups[group].maxDbm);
            QCOMPARE(figures[group].medianDbm, report.groups[group].medianDbm);
            QCOMPARE(figures[group].percentile90Dbm, report.groups[group].percentile90Dbm);
        }
        QCOMPARE(figures[4].passesMeasured, 20);
        QCOMPARE(figures[4].maxDbm, -50);
        QCOMPARE(figures[0].passesMeasured, 0);
    }

    void passesAreKeptForHalfAnHour()
    {
        SurveyHistory history;
        for (qint64 id = 1; id <= 100; ++id)
            history.addPass(passOf(id, id * 60, 110));
        // Passes 69 ... 100 ended within 31 minutes of the last.
        const auto kept = history.passesAfter(0, 1000);
        QCOMPARE(kept.size(), size_t(32));
        QCOMPARE(kept.front()->id, 69);
        QCOMPARE(history.passesAfter(90, 5).size(), size_t(5));
        QCOMPARE(history.passesAfter(90, 5).front()->id, 91);
        QVERIFY(history.passesAfter(100, 5).empty());
        QVERIFY(history.passesLostAfter(10));
        QVERIFY(history.passesLostAfter(67));
        QVERIFY(!history.passesLostAfter(68));
        QVERIFY(!history.passesLostAfter(100));
    }

    void passesAreKeptUpToTheirLimitEvenWithinHalfAnHour()
    {
        SurveyHistory history;
        const qint64 count = qint64(SurveyHistory::MostKeptPasses) + 10;
        for (qint64 id = 1; id <= count; ++id)
            history.addPass(passOf(id, id / 10, 110));
        QCOMPARE(history.passesAfter(0, size_t(count)).size(), SurveyHistory::MostKeptPasses);
        QVERIFY(history.passesLostAfter(0));
    }

    // The weakest measured last level per step, over the passes of one scan.
    void weakestLevelsStartAgainWithEachScan()
    {
        SurveyHistory history;
        history.addPass(passOf(1, 1, 60));
        history.addPass(passOf(2, 2, 80));
        history.addPass(passOf(3, 3, 70));
        QCOMPARE(int(history.weakestLevels()[70]), 80);
        QCOMPARE(int(history.weakestLevels()[40]), 110);
        QCOMPARE(int(history.weakestLevels()[10]), 0);
        history.addPass(passOf(4, 4, 65, 2));
        QCOMPARE(int(history.weakestLevels()[70]), 65);
    }

    void alarmEventsRaiseAndEndAlarms()
    {
        SurveyHistory history;
        history.addEvent(alarm("alarm-begin", "Grp 3"));
        history.addEvent(alarm("outage", "Grp 4"));
        history.addEvent(alarm("alarm-begin", "grp5"));
        QVERIFY(history.alarms()[4].active);
        QCOMPARE(history.alarms()[4].total, 1);
        QVERIFY(!history.alarms()[5].active);
        QVERIFY(history.alarms()[6].active);
        history.addEvent(alarm("alarm-end", "Grp3"));
        history.addEvent(alarm("alarm-begin", "Grp 3"));
        history.addEvent(alarm("alarm-begin", "Grp 3"));
        history.addEvent(alarm("alarm-end", "Grp 3"));
        history.addEvent(alarm("alarm-begin", "Grp 9"));
        QVERIFY(!history.alarms()[4].active);
        QCOMPARE(history.alarms()[4].total, 2);
        QCOMPARE(history.events().size(), size_t(8));
        QCOMPARE(history.events()[1].value(QStringLiteral("kind")).toString(), QStringLiteral("outage"));
    }

    // The objects the alarm watcher writes to the recording's events file are what raise and
    // end a group's alarm here.
    void alarmWatchersEventsRaiseAndEndTheirGroupsAlarm()
    {
        SurveyHistory history;
        history.setStatus(std::make_shared<const SurveyStatus>(statusOf(QStringLiteral("/dev/ttyUSB0"))));
        AlarmEvent event;
        event.group = 4;
        event.strongest = {70, -45, -90.0};
        event.firstPass = 7;
        event.lastPass = 8;
        event.time = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        history.addEvent(QJsonDocument::fromJson(alarmEventLine(event)).object());
        QVERIFY(history.alarms()[4].active);
        QVERIFY(metricsText(history).contains(
            "spectrumscope_alarm_active{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 1\n"));
        event.kind = AlarmEvent::Kind::End;
        event.durationSeconds = 60;
        history.addEvent(QJsonDocument::fromJson(alarmEventLine(event)).object());
        QVERIFY(!history.alarms()[4].active);
        QVERIFY(metricsText(history).contains(
            "spectrumscope_alarms_total{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 1\n"));
        QCOMPARE(history.events().back().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("alarm-end"));
    }

    // Each recording's alarms are its own: one still on when the next recording starts ends
    // with its recording, and counts once.
    void aNewRecordingEndsTheAlarmsOfTheLast()
    {
        SurveyHistory history;
        SurveyStatus status = statusOf(QStringLiteral("/dev/ttyUSB0"));
        status.recordingStartedAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        history.setStatus(std::make_shared<const SurveyStatus>(status));
        history.addEvent(alarm("alarm-begin", "Grp 3"));
        status.recordingPasses = 5;
        history.setStatus(std::make_shared<const SurveyStatus>(status));
        QVERIFY(history.alarms()[4].active);
        status.recordingStartedAt = status.recordingStartedAt.addSecs(600);
        history.setStatus(std::make_shared<const SurveyStatus>(status));
        QVERIFY(!history.alarms()[4].active);
        QCOMPARE(history.alarms()[4].total, 1);
    }

    void eventsAreKeptUpToTheirLimit()
    {
        SurveyHistory history;
        for (size_t i = 0; i < SurveyHistory::MostKeptEvents + 5; ++i)
            history.addEvent(QJsonObject{{QStringLiteral("kind"), QStringLiteral("note")},
                                         {QStringLiteral("n"), qint64(i)}});
        QCOMPARE(history.events().size(), SurveyHistory::MostKeptEvents);
        QCOMPARE(history.events().front().value(QStringLiteral("n")).toInteger(), 5);
    }

    // Every metric has its HELP and TYPE before its samples, every sample carries the device,
    // and each line is one Prometheus reads.
    void metricsAreWellFormed()
    {
        SurveyHistory history;
        history.setStatus(std::make_shared<const SurveyStatus>(statusOf(QStringLiteral("/dev/ttyUSB0"))));
        history.addPass(passOf(1, 0, 50));
        history.addPass(passOf(2, 1, 95));
        history.addEvent(alarm("alarm-begin", "Grp 3"));
        const QString text = QString::fromUtf8(metricsText(history));
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        static const QRegularExpression sample(QStringLiteral(
            "^(spectrumscope_[a-z_]+)\\{device=\"/dev/ttyUSB0\"(,[a-z]+=\"[^\"]*\")*\\} -?[0-9.e+]+$"));
        QSet<QString> described;
        for (const QString &line : lines) {
            if (line.startsWith(QStringLiteral("# HELP "))) {
                described.insert(line.section(u' ', 2, 2));
                continue;
            }
            if (line.startsWith(QStringLiteral("# TYPE "))) {
                QVERIFY(described.contains(line.section(u' ', 2, 2)));
                QVERIFY(line.endsWith(QStringLiteral(" counter")) || line.endsWith(QStringLiteral(" gauge")));
                continue;
            }
            const QRegularExpressionMatch match = sample.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QVERIFY2(described.contains(match.captured(1)), qPrintable(line));
            if (match.captured(1).endsWith(QStringLiteral("_total")))
                QVERIFY(text.contains(QStringLiteral("# TYPE %1 counter").arg(match.captured(1))));
        }
        for (const char *expected :
             {"spectrumscope_passes_total{device=\"/dev/ttyUSB0\"} 3",
              "spectrumscope_readings_total{device=\"/dev/ttyUSB0\"} 384",
              "spectrumscope_link_up{device=\"/dev/ttyUSB0\"} 1",
              "spectrumscope_last_pass_timestamp_seconds{device=\"/dev/ttyUSB0\"} 1714564800",
              "spectrumscope_data_free_bytes{device=\"/dev/ttyUSB0\"} 123456789",
              "spectrumscope_group_busy_ratio{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 0.5",
              "spectrumscope_group_busy_ratio{device=\"/dev/ttyUSB0\",group=\"Grp1\"} 0\n",
              "spectrumscope_group_level_dbm{device=\"/dev/ttyUSB0\",group=\"Grp3\",stat=\"max\"} -50",
              "spectrumscope_group_level_dbm{device=\"/dev/ttyUSB0\",group=\"Grp3\",stat=\"p50\"} -95",
              "spectrumscope_alarm_active{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 1",
              "spectrumscope_alarm_active{device=\"/dev/ttyUSB0\",group=\"Grp4\"} 0",
              "spectrumscope_alarms_total{device=\"/dev/ttyUSB0\",group=\"Grp3\"} 1"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(!text.contains(QStringLiteral("group=\"Lo1\"")));
        QVERIFY(text.contains(QStringLiteral("last 10 minutes")));
    }

    void labelValuesAreEscaped()
    {
        QCOMPARE(escapedLabelValue(QStringLiteral("/dev/a\"b\\c\nd")), QByteArray("/dev/a\\\"b\\\\c\\nd"));
        SurveyHistory history;
        history.setStatus(std::make_shared<const SurveyStatus>(statusOf(QStringLiteral("/dev/\"x\""))));
        QVERIFY(metricsText(history).contains("spectrumscope_link_up{device=\"/dev/\\\"x\\\"\"} 1"));
    }

    void documentsSayTheSurvey()
    {
        SurveyHistory history;
        SurveyStatus status = statusOf(QStringLiteral("/dev/ttyUSB0"));
        status.recordingName = QStringLiteral("lastScan.dat");
        status.recordingStartedAt = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::OffsetFromUTC, 7200);
        history.setStatus(std::make_shared<const SurveyStatus>(status));
        history.addPass(passOf(7, 0, 50));
        history.addEvent(alarm("alarm-begin", "Grp 3"));

        const QJsonObject state = SurveyDocuments::state(history);
        QCOMPARE(state.value(QStringLiteral("link")).toString(), QStringLiteral("up"));
        QCOMPARE(state.value(QStringLiteral("scan")).toString(), QStringLiteral("scanning"));
        QCOMPARE(state.value(QStringLiteral("lastPassId")).toInteger(), 7);
        QCOMPARE(state.value(QStringLiteral("lastPass")).toString(),
                 QStringLiteral("2024-05-01T12:00:00.000Z"));
        const QJsonObject recording = state.value(QStringLiteral("recording")).toObject();
        QCOMPARE(recording.value(QStringLiteral("started")).toString(),
                 QStringLiteral("2024-05-01T14:00:00.000+02:00"));
        QCOMPARE(state.value(QStringLiteral("alarms")).toObject().value(QStringLiteral("active")).toArray(),
                 QJsonArray{QStringLiteral("Grp 3")});
        const QJsonArray occupancy =
            state.value(QStringLiteral("occupancy")).toObject().value(QStringLiteral("groups")).toArray();
        QCOMPARE(occupancy.size(), 8);
        QCOMPARE(occupancy[2].toObject().value(QStringLiteral("group")).toString(), QStringLiteral("Grp 3"));
        QCOMPARE(occupancy[2].toObject().value(QStringLiteral("busy")).toDouble(), 1.0);

        const QJsonObject spectrum = SurveyDocuments::spectrum(history);
        const QJsonArray mhz = spectrum.value(QStringLiteral("mhz")).toArray();
        const QJsonArray last = spectrum.value(QStringLiteral("last")).toArray();
        QCOMPARE(mhz.size(), Band::StepCount);
        QCOMPARE(mhz[0].toDouble(), 895.8);
        QCOMPARE(mhz[191].toDouble(), 934.0);
        QVERIFY(last[0].isNull());
        QCOMPARE(last[70].toInt(), -50);
        QCOMPARE(spectrum.value(QStringLiteral("min")).toArray()[70].toInt(), -50);

        const QJsonObject pass = SurveyDocuments::pass(*history.latestPass());
        QCOMPARE(pass.value(QStringLiteral("id")).toInteger(), 7);
        QCOMPARE(pass.value(QStringLiteral("time")).toString(), QStringLiteral("05-01-2024  12:00:00"));
        QCOMPARE(pass.value(QStringLiteral("peak")).toArray()[40].toInt(), -110);

        const QByteArray message = SurveyDocuments::passMessage(history, *history.latestPass());
        QVERIFY(message.startsWith("event: pass\nid: 7\ndata: {"));
        QVERIFY(message.endsWith("}\n\n"));
        QCOMPARE(message.count('\n'), 4);
        const QJsonObject data =
            QJsonDocument::fromJson(message.sliced(message.indexOf("data: ") + 6)).object();
        QCOMPARE(data.value(QStringLiteral("pass")).toObject(), pass);
        QCOMPARE(data.value(QStringLiteral("state")).toObject(), state);
        QCOMPARE(SurveyDocuments::events(history).value(QStringLiteral("events")).toArray().size(), 1);
    }
};

QTEST_GUILESS_MAIN(SurveyHistoryTest)
#include "SurveyHistoryTest.moc"
