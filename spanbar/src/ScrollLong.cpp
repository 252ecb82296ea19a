/*
 * Wraps a scrolling engine, CLongScrollEx, in a widget that can be used as a control. The engine
 * holds the range, steps and position; property calls go straight to it, and its signals are
 * relayed as the control's own. The same properties can be reached by dispatch id through Invoke
 * and saved in a PropertyBag. The engine exists from construction but is attached only at the
 * first show, once the ancestors can tell design time from run time.
 */
#include <spanbar/ScrollLong.h>

#include <spanbar/PropertyBag.h>

#include "AboutBox.h"
#include "LongScrollEx.h"

#include <QMetaProperty>
#include <QShowEvent>

#include <cmath>
#include <limits>

namespace SpanBar {

namespace {

constexpr double TwipsPerInch = 1440.0;

// InitProperties and ReadProperties share these defaults, so changing one also changes what a bag
// without that entry loads as.
constexpr qint32 DefaultMax = 32767;
constexpr qint32 DefaultMin = 0;
constexpr qint32 DefaultLargeChange = 1;
constexpr qint32 DefaultSmallChange = 1;
constexpr qint32 DefaultValue = 0;
constexpr bool DefaultEnabled = true;
constexpr qint32 ProportionalThumbOn = 1;

// Halves round to even.
int TwipsToPixels(int twips, int logicalDpi)
{
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 3000 twips become 200 pixels and 270 become
    // 18.
    return static_cast<int>(std::nearbyint(twips / (TwipsPerInch / logicalDpi)));
}

// Numbers outside 32 bits are refused, not wrapped: 2147483648 gives no value, and neither does
// text that is no number.
std::optional<qint32> ToLong(const QVariant &value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(number);
}

// A number counts as true unless it is zero, so -1 and 1 both do. The text "true" gives no value,
// since it converts to no number.
std::optional<bool> ToFlag(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (const auto number = ToLong(value))
        return *number != 0;
    return std::nullopt;
}

qint32 ReadLong(const PropertyBag &bag, const QString &name, qint32 defaultValue)
{
    return ToLong(bag.ReadProperty(name, defaultValue)).value_or(defaultValue);
}

const DispatchMember *MemberWithId(qint32 dispId)
{
    for (const DispatchMember &member : DispatchInterface) {
        if (member.DispId == dispId)
            return &member;
    }
    return nullptr;
}

// The invalid variant returned here is also what a successful method call gives, so callers tell
// failure by the error text. Success leaves that text untouched, so it should be empty beforehand;
// a null pointer is accepted.
QVariant Fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return {};
}

}  // namespace

ScrollLong::ScrollLong(qint32 scrollType, QSize defaultSizeTwips, QWidget *parent)
    : QWidget(parent), m_Host(std::make_unique<CLongScrollEx>()), m_ScrollType(scrollType),
      m_DefaultSizeTwips(defaultSizeTwips)
{
    setFocusPolicy(Qt::TabFocus);
    // Its own size hint: no subclass is built yet to give another.
    resize(ScrollLong::sizeHint());
    connect(m_Host.get(), &CLongScrollEx::Scroll, this, &ScrollLong::Scroll);
    connect(m_Host.get(), &CLongScrollEx::Change, this, &ScrollLong::Change);
    // The reference is passed on, so a receiver's cancel is already in the engine's variable when
    // the emission returns; that needs direct delivery.
    connect(m_Host.get(), &CLongScrollEx::ChangePending, this,
            [this](bool &cancel) { emit ChangePending(cancel); });
    connect(m_Host.get(), &CLongScrollEx::ThumbHeldChanged, this, &ScrollLong::ThumbHeldChanged);
    InitProperties();
}

ScrollLong::~ScrollLong()
{
    // The engine unhooks this window, so it must go while the window is whole.
    m_Host.reset();
}

QScrollBar *ScrollLong::hWnd() const
{
    return IsDesignTime() ? nullptr : m_Host->hWnd();
}

bool ScrollLong::Enabled() const
{
    // The control's own state: a disabled host window must not turn into a
    // saved Enabled = false.
    return !testAttribute(Qt::WA_ForceDisabled);
}

// As in the other setters, PropertyChanged follows even when the value stays the same.
// InitProperties and ReadProperties bypass the setters and emit none.
void ScrollLong::SetEnabled(bool enabled)
{
    ApplyEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

qint32 ScrollLong::LargeChange() const
{
    return m_Host->LargeChange();
}

void ScrollLong::SetLargeChange(qint32 largeChange)
{
    m_Host->SetLargeChange(largeChange);
    emit PropertyChanged(QStringLiteral("LargeChange"));
}

qint32 ScrollLong::Max() const
{
    return m_Host->Max();
}

void ScrollLong::SetMax(qint32 max)
{
    m_Host->SetMax(max);
    emit PropertyChanged(QStringLiteral("Max"));
}

qint32 ScrollLong::Min() const
{
    return m_Host->Min();
}

void ScrollLong::SetMin(qint32 min)
{
    m_Host->SetMin(min);
    emit PropertyChanged(QStringLiteral("Min"));
}

qint32 ScrollLong::SmallChange() const
{
    return m_Host->SmallChange();
}

void ScrollLong::SetSmallChange(qint32 smallChange)
{
    m_Host->SetSmallChange(smallChange);
    emit PropertyChanged(QStringLiteral("SmallChange"));
}

qint32 ScrollLong::Value() const
{
    return m_Host->Value();
}

void ScrollLong::SetValue(qint32 value)
{
    m_Host->SetValue(value);
    emit PropertyChanged(QStringLiteral("Value"));
}

bool ScrollLong::ThumbHeld() const
{
    return m_Host->ThumbHeld();
}

void ScrollLong::About()
{
    ShowAboutBox(this);
}

std::optional<qint32> ScrollLong::DispIdOfName(QStringView name)
{
    for (const DispatchMember &member : DispatchInterface) {
        if (name.compare(QLatin1String(member.Name), Qt::CaseInsensitive) == 0)
            return member.DispId;
    }
    return std::nullopt;
}

QVariant ScrollLong::Invoke(qint32 dispId, InvokeKind kind, const QVariant &argument, QString *error)
{
    const DispatchMember *member = MemberWithId(dispId);
    if (!member)
        return Fail(error, QStringLiteral("No member with dispatch id %1").arg(dispId));

    if (member->Kind == MemberKind::Method) {
        if (kind != InvokeKind::Method)
            return Fail(error, QStringLiteral("%1 is a method").arg(QLatin1String(member->Name)));
        QMetaObject::invokeMethod(this, member->Name);
        return {};
    }
    switch (kind) {
    case InvokeKind::Method:
        return Fail(error, QStringLiteral("%1 is a property").arg(QLatin1String(member->Name)));
    case InvokeKind::PropertyGet: return property(member->Name);
    case InvokeKind::PropertyPut: break;
    }
    if (member->Kind == MemberKind::ReadOnlyProperty)
        return Fail(error, QStringLiteral("%1 is read-only").arg(QLatin1String(member->Name)));

    // Only writes to writable properties get here. The declared type picks the conversion: -1
    // written to a bool becomes true, while 3000000000 written to a number leaves converted
    // invalid and ends as a type mismatch.
    const QMetaProperty target = metaObject()->property(metaObject()->indexOfProperty(member->Name));
    QVariant converted;
    if (target.typeId() == QMetaType::Bool) {
        if (const auto flag = ToFlag(argument))
            converted = *flag;
    } else if (const auto number = ToLong(argument)) {
        converted = *number;
    }
    if (!converted.isValid())
        return Fail(error, QStringLiteral("Type mismatch writing %1").arg(QLatin1String(member->Name)));
    target.write(this, converted);
    // The caller gets the converted argument, not a re-read of the property.
    return converted;
}

void ScrollLong::InitProperties()
{
    m_Host->SetValue(DefaultValue);
    m_Host->SetMin(DefaultMin);
    m_Host->SetMax(DefaultMax);
    m_Host->SetSmallChange(DefaultSmallChange);
    m_Host->SetLargeChange(DefaultLargeChange);
    m_Host->SetScrollType(m_ScrollType);
    m_Host->SetProportionalThumb(ProportionalThumbOn);
    ApplyEnabled(DefaultEnabled);
}

void ScrollLong::ReadProperties(const PropertyBag &bag)
{
    m_Host->SetMax(ReadLong(bag, QStringLiteral("Max"), DefaultMax));
    m_Host->SetMin(ReadLong(bag, QStringLiteral("Min"), DefaultMin));
    m_Host->SetLargeChange(ReadLong(bag, QStringLiteral("LargeChange"), DefaultLargeChange));
    m_Host->SetSmallChange(ReadLong(bag, QStringLiteral("SmallChange"), DefaultSmallChange));
    // The position goes in after both limits, so it meets the loaded range and not the earlier
    // one.
    m_Host->SetValue(ReadLong(bag, QStringLiteral("Value"), DefaultValue));
    // These two are not read from the bag: the scroll type is fixed by the constructor, and the
    // thumb setting is a constant.
    m_Host->SetScrollType(m_ScrollType);
    m_Host->SetProportionalThumb(ProportionalThumbOn);
    ApplyEnabled(
        ToFlag(bag.ReadProperty(QStringLiteral("Enabled"), DefaultEnabled)).value_or(DefaultEnabled));
}

// The keys must match those ReadProperties looks up, or a saved value would load as its default.
void ScrollLong::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled());
    bag.WriteProperty(QStringLiteral("Max"), Max());
    bag.WriteProperty(QStringLiteral("Min"), Min());
    bag.WriteProperty(QStringLiteral("LargeChange"), LargeChange());
    bag.WriteProperty(QStringLiteral("SmallChange"), SmallChange());
    bag.WriteProperty(QStringLiteral("Value"), Value());
}

QString ScrollLong::RegisteredNameFor(const char *className)
{
    return QStringLiteral("%1.%2").arg(QLatin1String(RegistryPrefix), QLatin1String(className));
}

QSize ScrollLong::sizeHint() const
{
    return {TwipsToPixels(m_DefaultSizeTwips.width(), logicalDpiX()),
            TwipsToPixels(m_DefaultSizeTwips.height(), logicalDpiY())};
}

void ScrollLong::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_Shown)
        return;
    // The mode is sampled before the engine is attached to this window, and only at the first
    // show; m_Shown keeps later shows from attaching it again.
    m_Host->SetDesignTime(IsDesignTime());
    m_Host->SetParent(this);
    m_Shown = true;
}

// A pending resize can arrive before the first show has attached the engine, hence the test for a
// bar.
void ScrollLong::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At run time the hooked size message fits the bar.
    if (IsDesignTime() && m_Host->hWnd())
        m_Host->FitToParent();
}

// The nearest ancestor with a valid UserMode property decides; the control's own is not consulted.
// False or 0 means design time, while a value ToFlag cannot read, or no such ancestor, means run
// time.
bool ScrollLong::IsDesignTime() const
{
    for (const QWidget *host = parentWidget(); host; host = host->parentWidget()) {
        const QVariant userMode = host->property("UserMode");
        if (userMode.isValid())
            return !ToFlag(userMode).value_or(true);
    }
    return false;
}

void ScrollLong::ApplyEnabled(bool enabled)
{
    // Engine and widget are switched together. The widget's explicit setEnabled is what sets or
    // clears the attribute Enabled() reads.
    m_Host->SetEnabled(enabled);
    setEnabled(enabled);
}

// Type 0 goes with the wide default size; VScrollLong passes 1 and swaps width and height.
HScrollLong::HScrollLong(QWidget *parent) : ScrollLong(0, QSize(3000, 270), parent) {}

QString HScrollLong::RegisteredName() const
{
    return RegisteredNameFor(ClassName);
}

VScrollLong::VScrollLong(QWidget *parent) : ScrollLong(1, QSize(270, 3000), parent) {}

QString VScrollLong::RegisteredName() const
{
    return RegisteredNameFor(ClassName);
}

}  // namespace SpanBar
