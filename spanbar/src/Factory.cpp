/*
 * Builds a scroll control from its registered name by way of a table that pairs each class name
 * with a function constructing that class. The name list and the lookup walk the same table, so a
 * control added there is known to both.
 */
#include <spanbar/Factory.h>

namespace SpanBar {

namespace {

struct Registration {
    const char *ClassName;
    ScrollLong *(*Create)(QWidget *parent);
};

template <typename Control> ScrollLong *Create(QWidget *parent)
{
    return new Control(parent);
}

constexpr std::array<Registration, 2> Registrations{{
    {HScrollLong::ClassName, &Create<HScrollLong>},
    {VScrollLong::ClassName, &Create<VScrollLong>},
}};

}  // namespace

QStringList RegisteredNames()
{
    QStringList names;
    for (const Registration &registration : Registrations)
        names.append(ScrollLong::RegisteredNameFor(registration.ClassName));
    return names;
}

// error is written only when no entry matches, and then null is returned; a successful call leaves
// the text as it was.
ScrollLong *CreateControl(const QString &registeredName, QWidget *parent, QString *error)
{
    // Registered names are looked up as the system does: case does not matter.
    for (const Registration &registration : Registrations) {
        if (registeredName.compare(ScrollLong::RegisteredNameFor(registration.ClassName), Qt::CaseInsensitive)
            == 0)
            return registration.Create(parent);
    }
    if (error) {
        *error = QStringLiteral("No control is registered as \"%1\"; known controls: %2")
                     .arg(registeredName, RegisteredNames().join(QStringLiteral(", ")));
    }
    return nullptr;
}

}  // namespace SpanBar
