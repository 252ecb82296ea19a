/*
 * Checks the controls from the outside: creation by registered name, access by dispatch id, saving
 * to and loading from a PropertyBag, the signals that property writes give, and the about box. Qt
 * Test calls each slot whose name ends in _data first to fill a table, then runs the slot of the
 * same name once per row, where QFETCH reads the columns by name. Snapshot gathers six properties
 * into one comparable value, so a test can show that a call changed what it should and left the
 * rest alone. Each test builds its own control, so no state passes between tests.
 */
#include <spanbar/Factory.h>
#include <spanbar/PropertyBag.h>
#include <spanbar/Version.h>

#include <QApplication>
#include <QLabel>
#include <QMetaProperty>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace SpanBar;

namespace {

// There are 1440 twips to an inch, so at 96 dpi 3000 twips give 200 pixels and 270 give 18.
// nearbyint follows the current rounding mode, by default to nearest with halves going to the even
// number.
int TwipsToPixels(int twips, int logicalDpi)
{
    return static_cast<int>(std::nearbyint(twips * logicalDpi / 1440.0));
}

// An aggregate filled by position: a new or moved member also needs its place in SnapshotOf,
// toString, Defaults and the literal rows below. The defaulted comparison then takes it in without
// further change.
struct Snapshot {
    bool enabled;
    qint32 max;
    qint32 min;
    qint32 largeChange;
    qint32 smallChange;
    qint32 value;

    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot SnapshotOf(const ScrollLong &control)
{
    return {control.Enabled(),     control.Max(),         control.Min(),
            control.LargeChange(), control.SmallChange(), control.Value()};
}

// QCOMPARE finds this overload through the argument's namespace and prints its text when two
// snapshots differ. Qt Test releases the result with delete[], which is why the text is copied
// with qstrdup.
char *toString(const Snapshot &s)
{
    return qstrdup(QStringLiteral("Enabled %1 Max %2 Min %3 LargeChange %4 SmallChange %5 Value %6")
                       .arg(s.enabled)
                       .arg(s.max)
                       .arg(s.min)
                       .arg(s.largeChange)
                       .arg(s.smallChange)
                       .arg(s.value)
                       .toUtf8()
                       .constData());
}

// Expected both of a newly created control and of one that reads a bag without usable entries.
constexpr Snapshot Defaults{true, 32767, 0, 1, 1, 0};

}  // namespace

// Lets Snapshot travel in a QVariant as a test column. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Snapshot)

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void factoryCreatesRegisteredControls_data();
    void factoryCreatesRegisteredControls();
    void unknownNameGivesNoControl_data();
    void unknownNameGivesNoControl();
    void everyDispatchMemberIsBound();
    void invokeById_data();
    void invokeById();
    void propertyWritesAreReportedNotRaised();
    void enabledIsTheControlsOwnState();
    void savedPropertiesComeBack();
    void readingFillsDefaults_data();
    void readingFillsDefaults();
    void aboutBoxShowsTheVersion();
    void versionText_data();
    void versionText();
};

void ControlsTest::factoryCreatesRegisteredControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // Kept in twips because the pixel size depends on the screen's logical dpi, which the test
    // asks the control for.
    QTest::addColumn<QSize>("sizeTwips");

    QTest::newRow("horizontal") << "SpanBars.HScrollLong"
                                << "SpanBar::HScrollLong" << QSize(3000, 270);
    QTest::newRow("vertical") << "SpanBars.VScrollLong"
                              << "SpanBar::VScrollLong" << QSize(270, 3000);
    // Lookup ignores case, while the class that results is the same as for the usual spelling.
    QTest::newRow("any case") << "spanbars.hscrolllong"
                              << "SpanBar::HScrollLong" << QSize(3000, 270);
}

void ControlsTest::factoryCreatesRegisteredControls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QSize, sizeTwips);

    // Owns the created control and deletes it at the end of the row.
    QWidget parent;
    QString error;
    ScrollLong *control = CreateControl(name, &parent, &error);
    QVERIFY(control);
    QVERIFY(error.isEmpty());
    QCOMPARE(control->parentWidget(), &parent);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    // Compared without case for the lower-case row; the next check then requires the control to
    // report the exact spelling held in the list of registered names.
    QCOMPARE(control->RegisteredName().compare(name, Qt::CaseInsensitive), 0);
    QVERIFY(RegisteredNames().contains(control->RegisteredName()));
    QCOMPARE(control->size(), QSize(TwipsToPixels(sizeTwips.width(), control->logicalDpiX()),
                                    TwipsToPixels(sizeTwips.height(), control->logicalDpiY())));
    QCOMPARE(SnapshotOf(*control), Defaults);
}

void ControlsTest::unknownNameGivesNoControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown class") << "SpanBars.SliderLong";
    QTest::newRow("class without prefix") << "HScrollLong";
    QTest::newRow("another library") << "MSComCtl2.UpDown";
}

void ControlsTest::unknownNameGivesNoControl()
{
    QFETCH(QString, name);

    QWidget parent;
    QString error;
    QCOMPARE(CreateControl(name, &parent, &error), nullptr);
    // The message has to quote the requested name, for example "SpanBars.SliderLong" with its
    // quotation marks.
    QVERIFY(error.contains(QStringLiteral("\"%1\"").arg(name)));
    // A failed creation must not leave a half-built child on the parent.
    QVERIFY(parent.children().isEmpty());
    // The error argument may be omitted, and failure still has to come back as a null pointer.
    QCOMPARE(CreateControl(name, &parent), nullptr);
}

// Walks the dispatch table and checks each entry against Qt's meta-object, so a table entry
// without a matching Q_PROPERTY or callable method fails here under its own name.
void ControlsTest::everyDispatchMemberIsBound()
{
    HScrollLong control;
    for (const DispatchMember &member : DispatchInterface) {
        // The name is upper-cased first to show that lookup by name ignores case.
        QCOMPARE(ScrollLong::DispIdOfName(QString::fromLatin1(member.Name).toUpper()), member.DispId);
        if (member.Kind == MemberKind::Method) {
            // indexOfMethod wants a full signature, hence the added parentheses; only a method
            // without parameters matches.
            QVERIFY2(control.metaObject()->indexOfMethod(QByteArray(member.Name) + "()") >= 0, member.Name);
            continue;
        }
        const int index = control.metaObject()->indexOfProperty(member.Name);
        QVERIFY2(index >= 0, member.Name);
        // Works in both directions: a Property entry must be writable, and an entry of another
        // kind must be read-only.
        QCOMPARE(control.metaObject()->property(index).isWritable(), member.Kind == MemberKind::Property);
    }
    QCOMPARE(ScrollLong::DispIdOfName(u"Visible"), std::nullopt);
}

void ControlsTest::invokeById_data()
{
    QTest::addColumn<qint32>("dispId");
    QTest::addColumn<InvokeKind>("kind");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QVariant>("expectedResult");
    QTest::addColumn<bool>("fails");

    QTest::newRow("get Value by default id")
        << DISPID_VALUE << InvokeKind::PropertyGet << QVariant() << QVariant(0) << false;
    QTest::newRow("put Max") << 0x68030002 << InvokeKind::PropertyPut << QVariant(500) << QVariant(500)
                             << false;
    // Arguments are converted to the property's type, so the text "250" is stored and returned as
    // the number 250.
    QTest::newRow("put Max as text") << 0x68030002 << InvokeKind::PropertyPut << QVariant("250")
                                     << QVariant(250) << false;
    QTest::newRow("put Enabled") << 0x68030004 << InvokeKind::PropertyPut << QVariant(false)
                                 << QVariant(false) << false;
    QTest::newRow("put hWnd") << 0x68030005 << InvokeKind::PropertyPut << QVariant(1) << QVariant() << true;
    // 2 to the power 40 has only zeros in its low 32 bits. Cutting it down would set Max to 0, so
    // it must be refused.
    QTest::newRow("put beyond 32 bits")
        << 0x68030002 << InvokeKind::PropertyPut << QVariant(qlonglong(1) << 40) << QVariant() << true;
    QTest::newRow("put text that is no number")
        << 0x68030001 << InvokeKind::PropertyPut << QVariant("ten") << QVariant() << true;
    QTest::newRow("call a property") << 0x68030000 << InvokeKind::Method << QVariant() << QVariant() << true;
    QTest::newRow("read the method") << DISPID_ABOUTBOX << InvokeKind::PropertyGet << QVariant() << QVariant()
                                     << true;
    QTest::newRow("unknown id") << 0x68030006 << InvokeKind::PropertyGet << QVariant() << QVariant() << true;
}

void ControlsTest::invokeById()
{
    QFETCH(qint32, dispId);
    QFETCH(InvokeKind, kind);
    QFETCH(QVariant, argument);
    QFETCH(QVariant, expectedResult);
    QFETCH(bool, fails);

    HScrollLong control;
    // Taken before the call, so that a refused call can be shown to have changed none of the six
    // properties.
    const Snapshot before = SnapshotOf(control);
    QString error;
    const QVariant result = control.Invoke(dispId, kind, argument, &error);

    QCOMPARE(error.isEmpty(), !fails);
    QCOMPARE(result, expectedResult);
    // A successful put is read back through the same id and has to give the converted value that
    // the put itself returned.
    if (fails)
        QCOMPARE(SnapshotOf(control), before);
    else if (kind == InvokeKind::PropertyPut)
        QCOMPARE(control.Invoke(dispId, InvokeKind::PropertyGet), expectedResult);
}

// Writes from code give one PropertyChanged each, in the order written, and none of the signals
// that stand for user scrolling.
void ControlsTest::propertyWritesAreReportedNotRaised()
{
    HScrollLong control;
    QStringList reported;
    QStringList raised;
    connect(&control, &ScrollLong::PropertyChanged, this, [&](const QString &name) { reported << name; });
    connect(&control, &ScrollLong::Scroll, this, [&] { raised << QStringLiteral("Scroll"); });
    connect(&control, &ScrollLong::Change, this, [&] { raised << QStringLiteral("Change"); });
    connect(&control, &ScrollLong::ChangePending, this,
            [&](bool &) { raised << QStringLiteral("ChangePending"); });
    control.show();

    // Raising Min to 10 also moves Value up from 0, yet only Min is expected in the report for
    // that write.
    const QList<QPair<const char *, QVariant>> writes{{"Max", 1000},      {"Min", 10},    {"LargeChange", 20},
                                                      {"SmallChange", 2}, {"Value", 700}, {"Enabled", false}};
    for (const auto &[name, value] : writes)
        QVERIFY(control.setProperty(name, value));

    QCOMPARE(reported, (QStringList{"Max", "Min", "LargeChange", "SmallChange", "Value", "Enabled"}));
    QVERIFY(raised.isEmpty());
    QCOMPARE(SnapshotOf(control), (Snapshot{false, 1000, 10, 20, 2, 700}));
}

// Enabled is the control's own flag, not the effective state that Qt derives from the parents.
// Saving the effective state would store a control as disabled just because its host was disabled
// at that moment.
void ControlsTest::enabledIsTheControlsOwnState()
{
    QWidget host;
    auto *control = new HScrollLong(&host);
    host.setEnabled(false);
    QVERIFY(control->Enabled());
    PropertyBag bag;
    control->WriteProperties(bag);
    // The invalid default tells an entry that was never written from one stored as true.
    QCOMPARE(bag.ReadProperty(QStringLiteral("Enabled"), QVariant()), QVariant(true));

    // The opposite case: enabling the host must not switch on a control that was disabled itself.
    control->SetEnabled(false);
    host.setEnabled(true);
    QVERIFY(!control->Enabled());
    QVERIFY(!control->isEnabled());
}

void ControlsTest::savedPropertiesComeBack()
{
    VScrollLong saved;
    // The range goes first because a written Value is clamped to it: 4999999 would not survive
    // against the default Max of 32767. Loading has to keep to the same dependency.
    saved.SetMax(5000000);
    saved.SetMin(-20);
    saved.SetLargeChange(100);
    saved.SetSmallChange(7);
    saved.SetValue(4999999);
    saved.SetEnabled(false);
    PropertyBag bag;
    saved.WriteProperties(bag);
    QCOMPARE(bag.Names(), (QStringList{"Enabled", "Max", "Min", "LargeChange", "SmallChange", "Value"}));

    VScrollLong loaded;
    loaded.ReadProperties(bag);
    QCOMPARE(SnapshotOf(loaded), SnapshotOf(saved));
    QCOMPARE(SnapshotOf(loaded), (Snapshot{false, 5000000, -20, 100, 7, 4999999}));
}

void ControlsTest::readingFillsDefaults_data()
{
    QTest::addColumn<QVariantMap>("entries");
    QTest::addColumn<Snapshot>("expected");

    QTest::newRow("empty bag") << QVariantMap{} << Defaults;
    QTest::newRow("only Value") << QVariantMap{{"Value", 99}} << Snapshot{true, 32767, 0, 1, 1, 99};
    // Each entry that cannot be converted falls back to its own default, including 2 to the power
    // 33, which does not fit in 32 bits.
    QTest::newRow("unreadable entries") << QVariantMap{{"Max", "lots"},
                                                       {"Min", QVariant()},
                                                       {"Value", qlonglong(1) << 33},
                                                       {"Enabled", "maybe"}}
                                        << Defaults;
    QTest::newRow("flag as number") << QVariantMap{{"Enabled", 0}} << Snapshot{false, 32767, 0, 1, 1, 0};
    // The loaded Value is clamped to the loaded range, so 80 becomes 50.
    QTest::newRow("Value beyond the saved Max")
        << QVariantMap{{"Max", 50}, {"Value", 80}} << Snapshot{true, 50, 0, 1, 1, 50};
}

void ControlsTest::readingFillsDefaults()
{
    QFETCH(QVariantMap, entries);
    QFETCH(Snapshot, expected);

    PropertyBag bag;
    // A QVariantMap iterates in key order, so the bag is filled alphabetically whatever order the
    // row lists.
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        bag.WriteProperty(entry.key(), entry.value());
    HScrollLong control;
    // Starts away from the defaults, so a property without an entry shows whether it is reset to
    // its default or just keeps its old value.
    control.SetMax(10);
    control.SetValue(5);
    control.ReadProperties(bag);
    QCOMPARE(SnapshotOf(control), expected);
}

void ControlsTest::aboutBoxShowsTheVersion()
{
    HScrollLong control;
    QString shownVersion;
    QString boxName;
    // Invoke does not return while the modal box is open, so the check is queued beforehand and
    // runs from the event loop that the box keeps going. Escape closes the box and lets Invoke
    // return. If no box is active, QVERIFY leaves only the lambda, and the comparisons further
    // down fail as well.
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        boxName = box->objectName();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("lblVersion")))
            shownVersion = label->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QString error;
    control.Invoke(DISPID_ABOUTBOX, InvokeKind::Method, {}, &error);

    QVERIFY(error.isEmpty());
    QCOMPARE(boxName, QStringLiteral("frmAbout"));
    QCOMPARE(shownVersion, QStringLiteral("Version 1.00.0000"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Minor is padded to two digits and revision to four, as in 1, 2, 3 giving 1.02.0003; longer
// numbers are kept whole.
void ControlsTest::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded") << 1 << 2 << 3 << "Version 1.02.0003";
    QTest::newRow("wide") << 12 << 345 << 67890 << "Version 12.345.67890";
    QTest::newRow("zeros") << 0 << 0 << 0 << "Version 0.00.0000";
}

void ControlsTest::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(VersionText({major, minor, revision}), expected);
}

// The moc output is included at the end because the Q_OBJECT class is defined in this source file
// and has to be complete by then.
QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
