#pragma once

// The embeddable long scroll bars: HScrollLong and VScrollLong. Range,
// position and steps are 32-bit. Setting a property from code raises no
// event; user input raises Scroll while the thumb is dragged, ChangePending
// (cancellable) before every change and Change when a change is complete.
//
// Every value of the 32-bit range works, the whole range included, and a
// property write never alters another property, except that Value is kept
// within the range. Min above Max is an empty range at Min: Value stays at
// Min, no user input moves it or raises an event, and Min and Max read back
// as written.
//
// ThumbHeld tells a host that the user holds the thumb, so that it does
// not move the bar under the user's hand: true from the press on the thumb
// until the drag is over, that is until after the drag's Change (or its
// cancelled ChangePending), or at the release of a thumb that did not move.
// ThumbHeldChanged announces each change. It is a property of the controls'
// own; the dispatch interface below does not carry it.
//
// A host that is being designed says so with the dynamic property
// "UserMode" = false on the control's parent or an ancestor; without that
// property the control runs.

#include <spanbar/spanbar_export.h>

#include <QScrollBar>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace SpanBar {

class CLongScrollEx;
class PropertyBag;

inline constexpr char RegistryPrefix[] = "SpanBars";

inline constexpr qint32 DISPID_VALUE = 0;
inline constexpr qint32 DISPID_ABOUTBOX = -552;

enum class MemberKind { ReadOnlyProperty, Property, Method };

struct DispatchMember {
    const char *Name;
    qint32 DispId;
    MemberKind Kind;
};

// The controls' dispatch interface in slot order.
inline constexpr std::array<DispatchMember, 8> DispatchInterface{{
    {"hWnd", 0x68030005, MemberKind::ReadOnlyProperty},
    {"Enabled", 0x68030004, MemberKind::Property},
    {"LargeChange", 0x68030003, MemberKind::Property},
    {"Max", 0x68030002, MemberKind::Property},
    {"Min", 0x68030001, MemberKind::Property},
    {"SmallChange", 0x68030000, MemberKind::Property},
    {"Value", DISPID_VALUE, MemberKind::Property},
    {"About", DISPID_ABOUTBOX, MemberKind::Method},
}};

struct EventMember {
    const char *Name;
    qint32 DispId;
    const char *Argument;  // by reference; nullptr when the event has none
    const char *Description;
};

inline constexpr std::array<EventMember, 3> EventInterface{{
    {"Scroll", 1, nullptr, "Occurs when you reposition the scroll box on a control."},
    {"Change", 2, nullptr, "Occurs when the contents of a control have changed."},
    {"ChangePending", 3, "Cancel",
     "Occurs when the contents of a control are about to change. Cancelable to prevent change."},
}};

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class SPANBAR_EXPORT ScrollLong : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QScrollBar *hWnd READ hWnd)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(qint32 LargeChange READ LargeChange WRITE SetLargeChange)
    Q_PROPERTY(qint32 Max READ Max WRITE SetMax)
    Q_PROPERTY(qint32 Min READ Min WRITE SetMin)
    Q_PROPERTY(qint32 SmallChange READ SmallChange WRITE SetSmallChange)
    Q_PROPERTY(qint32 Value READ Value WRITE SetValue)
    Q_PROPERTY(bool ThumbHeld READ ThumbHeld NOTIFY ThumbHeldChanged)

public:
    ~ScrollLong() override;

    // The system scroll bar while the host runs; nullptr while it is being
    // designed or before the control is first shown.
    QScrollBar *hWnd() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);
    qint32 LargeChange() const;
    void SetLargeChange(qint32 largeChange);
    qint32 Max() const;
    void SetMax(qint32 max);
    qint32 Min() const;
    void SetMin(qint32 min);
    qint32 SmallChange() const;
    void SetSmallChange(qint32 smallChange);
    qint32 Value() const;
    void SetValue(qint32 value);
    // Always false while the host is being designed.
    bool ThumbHeld() const;

    // Shows the library's About box modally.
    Q_INVOKABLE void About();

    // Late binding: names match case-insensitively, as a dispatch host binds them.
    static std::optional<qint32> DispIdOfName(QStringView name);
    // Reads, writes or calls the member with that dispatch id. On failure the
    // result is invalid and error says why.
    QVariant Invoke(qint32 dispId, InvokeKind kind, const QVariant &argument = {}, QString *error = nullptr);

    // A newly placed control; the constructor has done this already.
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // "SpanBars." + class name.
    virtual QString RegisteredName() const = 0;
    static QString RegisteredNameFor(const char *className);

    QSize sizeHint() const override;

signals:
    void Scroll();
    void Change();
    // Direct connections only: the handler's answer travels back through Cancel.
    void ChangePending(bool &Cancel);
    void ThumbHeldChanged(bool held);
    // A property was written and is due to be saved.
    void PropertyChanged(const QString &name);

protected:
    ScrollLong(qint32 scrollType, QSize defaultSizeTwips, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool IsDesignTime() const;
    void ApplyEnabled(bool enabled);

    std::unique_ptr<CLongScrollEx> m_Host;
    const qint32 m_ScrollType;
    const QSize m_DefaultSizeTwips;
    bool m_Shown = false;
};

class SPANBAR_EXPORT HScrollLong : public ScrollLong {
    Q_OBJECT

public:
    static constexpr char ClassName[] = "HScrollLong";

    explicit HScrollLong(QWidget *parent = nullptr);
    QString RegisteredName() const override;
};

class SPANBAR_EXPORT VScrollLong : public ScrollLong {
    Q_OBJECT

public:
    static constexpr char ClassName[] = "VScrollLong";

    explicit VScrollLong(QWidget *parent = nullptr);
    QString RegisteredName() const override;
};

}  // namespace SpanBar
