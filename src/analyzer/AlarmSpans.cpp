#include "analyzer/AlarmSpans.h"

#include <algorithm>
#include <limits>

namespace {

qint64 lastPassOf(const AlarmSpan &span)
{
    return span.lastPass.value_or(std::numeric_limits<qint64>::max());
}

}  // namespace

void AlarmSpans::add(const AlarmEvent &event)
{
    const auto open = std::find_if(m_spans.begin(), m_spans.end(), [&event](const AlarmSpan &span) {
        return span.group == event.group && !span.lastPass;
    });
    if (event.kind == AlarmEvent::Kind::Begin) {
        if (open == m_spans.end())
            m_spans.push_back({event.group, event.firstPass, std::nullopt});
        return;
    }
    // An end whose begin is not in the file still says when the alarm was on.
    if (open == m_spans.end())
        m_spans.push_back({event.group, event.firstPass, event.lastPass});
    else
        open->lastPass = std::max(open->firstPass, event.lastPass);
}

void AlarmSpans::stopOpenAt(qint64 pass)
{
    for (AlarmSpan &span : m_spans)
        if (!span.lastPass)
            span.lastPass = std::max(span.firstPass, pass);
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
    return std::any_of(m_spans.begin(), m_spans.end(), [&](const AlarmSpan &span) {
        return span.firstPass <= lastPass && firstPass <= lastPassOf(span);
    });
}
