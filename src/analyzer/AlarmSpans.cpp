/*
 * Turns begin and end events into spans of passes for each channel group. m_open holds, per group,
 * the index of the span still on; add() opens and closes it, and stopOpenAt() closes what is left.
 * Changes to the spans mark m_union stale, and anyInAlarm() rebuilds that merged list before its
 * search.
 */
#include "analyzer/AlarmSpans.h"

#include <algorithm>
#include <limits>

namespace {

qint64 lastPassOf(const AlarmSpan &span)
{
    return span.lastPass.value_or(std::numeric_limits<qint64>::max());
}

}  // namespace

void AlarmSpans::clear()
{
    m_spans.clear();
    m_open = {};
    m_union.clear();
    m_unionStale = false;
}

void AlarmSpans::add(const AlarmEvent &event)
{
    if (event.group < 0 || event.group >= int(m_open.size()))
        return;
    std::optional<size_t> &open = m_open[size_t(event.group)];
    m_unionStale = true;
    if (event.kind == AlarmEvent::Kind::Begin) {
        if (!open) {
            // An index and not a pointer, because a later push_back may move the spans. A second
            // begin while the span is on changes nothing.
            open = m_spans.size();
            m_spans.push_back({event.group, event.firstPass, std::nullopt});
        }
        return;
    }
    // An end whose begin is not in the file still says when the alarm was on.
    if (!open) {
        m_spans.push_back({event.group, event.firstPass, event.lastPass});
        return;
    }
    AlarmSpan &span = m_spans[*open];
    span.lastPass = std::max(span.firstPass, event.lastPass);
    open.reset();
}

void AlarmSpans::stopOpenAt(qint64 pass)
{
    for (std::optional<size_t> &open : m_open) {
        if (!open)
            continue;
        AlarmSpan &span = m_spans[*open];
        span.lastPass = std::max(span.firstPass, pass);
        open.reset();
        m_unionStale = true;
    }
}

GroupFlags AlarmSpans::groupsInAlarmAt(qint64 pass) const
{
    GroupFlags groups{};
    for (const AlarmSpan &span : m_spans)
        if (span.group >= 0 && span.group < int(groups.size()) && span.firstPass <= pass
            && pass <= lastPassOf(span))
            groups[size_t(span.group)] = true;
    return groups;
}

bool AlarmSpans::anyInAlarm(qint64 firstPass, qint64 lastPass) const
{
    if (std::exchange(m_unionStale, false)) {
        m_union.clear();
        for (const AlarmSpan &span : m_spans)
            m_union.emplace_back(span.firstPass, lastPassOf(span));
        std::sort(m_union.begin(), m_union.end());
        size_t kept = 0;
        for (size_t i = 1; i < m_union.size(); ++i) {
            // In order of their first pass, {1,5}, {3,9}, {12,14} become {1,9}, {12,14}: 3 lies
            // within the first stretch and extends it, 12 begins the next.
            if (m_union[i].first <= m_union[kept].second)
                m_union[kept].second = std::max(m_union[kept].second, m_union[i].second);
            else
                m_union[++kept] = m_union[i];
        }
        // With no spans kept + 1 is still 1, so the size bounds it.
        m_union.resize(std::min(m_union.size(), kept + 1));
    }
    // The first stretch that ends at or after firstPass: the passes meet one when it begins by lastPass.
    const auto stretch =
        std::lower_bound(m_union.begin(), m_union.end(), firstPass,
                         [](const std::pair<qint64, qint64> &s, qint64 pass) { return s.second < pass; });
    return stretch != m_union.end() && stretch->first <= lastPass;
}
