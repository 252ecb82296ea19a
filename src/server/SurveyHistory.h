#pragma once

#include "SurveySnapshot.h"
#include "recordings/LevelStatistics.h"
#include "recordings/Occupancy.h"

#include <QJsonObject>
#include <array>
#include <deque>
#include <memory>
#include <vector>

// What the web view knows of the survey: the latest status, the passes of the last half hour,
// the channel groups' occupancy over the last ten minutes, the events and the alarms they
// raised. Fed in order by one thread and read by that thread only.
class SurveyHistory {
public:
    using GroupArray = std::array<OccupancyFigures, Band::ChannelGroups.size()>;
    using StepLevels = std::array<uint8_t, Band::StepCount>;

    // Passes are kept for this long before the newest one's end, and no more than this many
    // (a radio on a real line makes about two passes a second).
    static constexpr qint64 KeptPassSeconds = qint64{31} * 60;
    static constexpr size_t MostKeptPasses = 8192;
    static constexpr qint64 OccupancySeconds = qint64{10} * 60;
    static constexpr size_t MostKeptEvents = 1000;

    struct GroupAlarms {
        bool active = false;
        qint64 total = 0;
    };

    // A status of another recording ends the alarms of the one before.
    void setStatus(std::shared_ptr<const SurveyStatus> status);
    void addPass(std::shared_ptr<const SurveyPass> pass);
    // An event as its JSON object: alarm-begin and alarm-end (with a "group") raise and end
    // that group's alarm; every kind is listed.
    void addEvent(const QJsonObject &event);

    const SurveyStatus &status() const { return *m_status; }
    const std::shared_ptr<const SurveyPass> &latestPass() const { return m_latest; }
    qint64 latestPassId() const { return m_latest ? m_latest->id : 0; }
    // The kept passes after the one numbered id, oldest first, at most `most` of them.
    std::vector<std::shared_ptr<const SurveyPass>> passesAfter(qint64 id, size_t most) const;
    // Passes after id that are no longer kept.
    bool passesLostAfter(qint64 id) const;
    // The weakest measured last level per step over the latest pass's scan, 0 where none came.
    const StepLevels &weakestLevels() const { return m_weakest; }
    // Each group's figures over the passes that ended in the ten minutes up to the latest one,
    // at the report tool's occupancy threshold.
    GroupArray occupancy() const;
    const std::deque<QJsonObject> &events() const { return m_events; }
    const std::array<GroupAlarms, Band::ChannelGroups.size()> &alarms() const { return m_alarms; }

private:
    void trimOccupancyWindow();

    std::shared_ptr<const SurveyStatus> m_status = std::make_shared<const SurveyStatus>();
    std::shared_ptr<const SurveyPass> m_latest;
    std::deque<std::shared_ptr<const SurveyPass>> m_passes;
    // The passes counted in the occupancy, and each one's group levels.
    struct Counted {
        QDateTime endedAt;
        std::array<uint8_t, Band::ChannelGroups.size()> levels;
    };
    std::deque<Counted> m_occupancyWindow;
    std::array<LevelHistogram, Band::ChannelGroups.size()> m_groupLevels;
    StepLevels m_weakest{};
    std::deque<QJsonObject> m_events;
    std::array<GroupAlarms, Band::ChannelGroups.size()> m_alarms{};
};

// "Grp3": a group's name as metric labels carry it.
QByteArray groupLabel(size_t group);
