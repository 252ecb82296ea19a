#pragma once

// Saved properties of a control: name -> value, kept in the order written.

#include <spanbar/spanbar_export.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace SpanBar {

class SPANBAR_EXPORT PropertyBag {
public:
    // Replaces the value of a name already written, keeping its place.
    void WriteProperty(const QString &name, const QVariant &value);
    // The stored value, or defaultValue when the name was never written.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const;
    QStringList Names() const;

private:
    QList<QPair<QString, QVariant>> m_entries;
};

}  // namespace SpanBar
