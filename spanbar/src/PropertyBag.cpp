/*
 * Keeps named values in a list, in the order in which the names were first written. Names are
 * compared with case, and writing a known name replaces its value in place.
 */
#include <spanbar/PropertyBag.h>

#include <algorithm>

namespace SpanBar {

void PropertyBag::WriteProperty(const QString &name, const QVariant &value)
{
    const auto entry =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto &e) { return e.first == name; });
    if (entry != m_entries.end())
        entry->second = value;
    else
        m_entries.append({name, value});
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    const auto entry =
        std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &e) { return e.first == name; });
    // The default stands in only for a missing name; a stored invalid value is returned as it is.
    return entry != m_entries.cend() ? entry->second : defaultValue;
}

QStringList PropertyBag::Names() const
{
    QStringList names;
    for (const auto &entry : m_entries)
        names.append(entry.first);
    return names;
}

}  // namespace SpanBar
