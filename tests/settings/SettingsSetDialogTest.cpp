/*
 * Drives the settings-set dialog with simulated mouse and key events, then checks its controls,
 * its result and the bytes of the profile file. Each test builds its own DialogUnderTest, which
 * writes a profile into a fresh temporary directory, shows a main window and opens the dialog over
 * it, so no state passes from one test to the next. Saving goes through the OK button or Return in
 * the name box and changes the profile; restoring goes through a double-click on a list row,
 * leaves the profile alone and hands back a name. Closing the dialog by either path must enable
 * the main window again and emit finished once.
 */
#include "ScriptedMessages.h"
#include "WaitUntil.h"

#include "platform/Twips.h"
#include "settings/Profile.h"
#include "settings/SettingsSetDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using Mode = SettingsSetDialog::Mode;

// The list shows sets in slot order, so row 0 is slot 1 (Charlie) and row 2 is slot 3 (Alpha). The
// names run against the alphabet, so a list sorted by name would fail the comparisons.
const QByteArray ThreeSets = "[SavedSettings1]\nName=Charlie\nLUL=-45\n"
                             "[SavedSettings2]\nName=Bravo\nLUL=-50\n"
                             "[SavedSettings3]\nName=Alpha\nLUL=-55\n";

// The dialog over a stand-in main window, on a profile in a temporary
// directory, with message boxes answered by a script.
struct DialogUnderTest {
    // Must stay ahead of profile, whose path is built from it in the constructor's initialiser.
    // Members are destroyed in reverse order, so the spy and the dialog go before the window,
    // messages and profile the dialog was given, and the directory is removed last.
    QTemporaryDir dir;
    Profile profile;
    ScriptedMessages messages;
    TwipsLayout twips{15, 15};
    QWidget mainWindow;
    // The dialog gets these through a callback when a set is saved, so a test can still change
    // them after construction.
    SettingsSetValues values;
    std::unique_ptr<SettingsSetDialog> dialog;
    std::unique_ptr<QSignalSpy> finished;

    // The profile has to be on disk before the dialog is created and shown, because the list is
    // filled from it. The callback captures this, so the object must stay where it was built. The
    // spy is attached before showing, so that it counts each finished signal from the start.
    DialogUnderTest(Mode mode, const QByteArray &profileBytes = ThreeSets)
        : profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")))
    {
        QFile file(profile.path());
        if (file.open(QIODevice::WriteOnly))
            file.write(profileBytes);
        // Closing flushes the buffered bytes; a reader that opens the path on its own would
        // otherwise risk seeing an empty or partial profile.
        file.close();
        mainWindow.setObjectName(QStringLiteral("frmRevoRe"));
        mainWindow.resize(800, 600);
        mainWindow.show();
        dialog = std::make_unique<SettingsSetDialog>(mode, profile, messages, twips, &mainWindow,
                                                     [this] { return values; });
        finished = std::make_unique<QSignalSpy>(dialog.get(), &SettingsSetDialog::finished);
        dialog->showModeless();
    }

    // The tests depend on the controls' object names: after a rename findChild returns null, and
    // the test breaks on the first use of the pointer.
    QListWidget *list() const { return dialog->findChild<QListWidget *>(QStringLiteral("lstSettings")); }
    QLineEdit *nameBox() const { return dialog->findChild<QLineEdit *>(QStringLiteral("txtSetName")); }
    QPushButton *button(const char *name) const
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }
    QLabel *title() const { return dialog->findChild<QLabel *>(QStringLiteral("lblTitle")); }

    // Raw bytes, so that a before-and-after comparison also notices changes in order or spacing. A
    // file that can't be opened reads as empty.
    QByteArray profileBytes() const
    {
        QFile file(profile.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // visualItemRect answers in viewport coordinates, which is why click and doubleClick send
    // their events to the viewport and not to the list itself. The row must exist.
    QPoint itemCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }

    void click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(list()->viewport(), button, keys, itemCentre(row));
    }

    void doubleClick(int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, keys, itemCentre(row));
    }

    QStringList selectedNames() const
    {
        QStringList names;
        for (const QListWidgetItem *item : list()->selectedItems())
            names.append(item->text());
        return names;
    }

    // Hidden, the main window usable again, nothing to restore.
    bool closedWithoutRestoring() const
    {
        // An empty settingsSetName means there is nothing to restore. The count must be exactly
        // one: zero would leave a listener waiting, two would make it act twice.
        return !dialog->isVisible() && mainWindow.isEnabled() && dialog->settingsSetName().isEmpty()
               && finished->size() == 1;
    }
};

}  // namespace

// Lets Mode be used as a column type in addColumn and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(SettingsSetDialog::Mode)

class SettingsSetDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added here. The streamed values must match the columns in order and type; a plain string
    // literal is accepted for a QString column.
    void captionsFollowTheMode_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ok");

        QTest::newRow("save") << Mode::Save << "Save Program Settings"
                              << "Save";
        QTest::newRow("restore") << Mode::Restore << "Restore Program Settings"
                                 << "Restore";
    }

    void captionsFollowTheMode()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, title);
        QFETCH(QString, ok);
        DialogUnderTest d(mode);
        QCOMPARE(d.dialog->objectName(), QStringLiteral("frmDlgSettings"));
        QCOMPARE(d.dialog->mode(), mode);
        QCOMPARE(d.title()->text(), title);
        QCOMPARE(d.button("cmdOK")->text(), ok);
        QCOMPARE(d.button("cmdCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(d.nameBox()->text(), QString());
        // The same limit applies to stored names, which are cut to 99 characters when read, so a
        // picked name fits the box whole.
        QCOMPARE(d.nameBox()->maxLength(), 99);
        QCOMPARE(d.list()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QStringList shown;
        for (int row = 0; row < d.list()->count(); ++row)
            shown.append(d.list()->item(row)->text());
        QCOMPARE(shown, (QStringList{"Charlie", "Bravo", "Alpha"}));
    }

    // A child of the main window would be disabled along with it.
    void openDialogStaysUsableWhileTheMainWindowIsDisabled()
    {
        DialogUnderTest d(Mode::Restore);
        QVERIFY(d.dialog->isVisible());
        // With no parent widget, the dialog is owned by the unique_ptr alone and is not deleted
        // along with the main window.
        QVERIFY(!d.dialog->parentWidget());
        QVERIFY(!d.mainWindow.isEnabled());
        QVERIFY(d.dialog->isEnabled());
        QVERIFY(d.list()->isEnabled());
        // Input to the main window is held off by disabling it, not by modality, so each way of
        // closing has to enable it again.
        QVERIFY(!d.dialog->isModal());
    }

    void listFillsTheRoomBetweenTitleAndNameBox()
    {
        DialogUnderTest d(Mode::Save);
        const TwipsRect list = TwipsLayout::rect(d.list());
        const TwipsRect title = TwipsLayout::rect(d.title());
        const TwipsRect name = TwipsLayout::rect(d.nameBox());
        // The list keeps a margin of 60 on both sides, hence the 120 taken off the dialog's width.
        // Its top is compared with the title's height, which puts it directly under a title that
        // starts at 0.
        QCOMPARE(list.left, 60);
        QCOMPARE(list.top, title.height);
        QCOMPARE(list.width, d.twips.twipsX(d.dialog->width()) - 120);
        QCOMPARE(list.bottom(), name.top);
    }

    void everyWayOutButSaveWritesNothing_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("way");

        // Two modes times five ways give ten rows, each named after its pair, such as "save, Esc
        // in the list".
        for (const auto &[mode, modeName] :
             {std::pair{Mode::Save, "save"}, std::pair{Mode::Restore, "restore"}})
            for (const char *way :
                 {"Cancel", "Esc in the list", "Esc in the name box", "frame", "OK unnamed"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(modeName, way))) << mode << way;
        // Added for Restore alone, since in Save mode the same steps would write the picked set.
        QTest::newRow("restore, Restore after picking") << Mode::Restore << "OK picked";
    }

    void everyWayOutButSaveWritesNothing()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, way);
        DialogUnderTest d(mode);
        const QByteArray before = d.profileBytes();

        if (way == QLatin1String("Cancel")) {
            QTest::mouseClick(d.button("cmdCancel"), Qt::LeftButton);
        } else if (way == QLatin1String("Esc in the list")) {
            QTest::keyClick(d.list(), Qt::Key_Escape);
        } else if (way == QLatin1String("Esc in the name box")) {
            QTest::keyClick(d.nameBox(), Qt::Key_Escape);
        } else if (way == QLatin1String("frame")) {
            d.dialog->close();
        } else if (way == QLatin1String("OK unnamed")) {
            // Four spaces count as no name: OK then closes the dialog like Cancel, without a
            // message, while other unusable names are refused and keep it open.
            d.nameBox()->setText(QStringLiteral("    "));
            QTest::mouseClick(d.button("cmdOK"), Qt::LeftButton);
        } else {
            // Reached by "OK picked". The click copies the name into the box, yet the OK button in
            // Restore mode still closes with nothing to restore.
            d.click(1);
            QCOMPARE(d.nameBox()->text(), QStringLiteral("Bravo"));
            QTest::mouseClick(d.button("cmdOK"), Qt::LeftButton);
        }

        QVERIFY(d.closedWithoutRestoring());
        QCOMPARE(d.profileBytes(), before);
        QCOMPARE(d.messages.shown.size(), 0);
    }

    // The typed name is trimmed and takes slot 1, and the three older sets each move down one
    // slot, so Charlie goes from 1 to 2. The values are set after the dialog opened, which shows
    // they are fetched at save time; true is stored as "1".
    void saveWritesTheTypedNameAsTheNewestSet()
    {
        DialogUnderTest d(Mode::Save);
        d.values.LUL = -65;
        d.values.Legend = true;
        QTest::keyClicks(d.nameBox(), QStringLiteral("  Evening "));
        QTest::mouseClick(d.button("cmdOK"), Qt::LeftButton);

        QVERIFY(d.closedWithoutRestoring());
        QCOMPARE(fillSettingsList(d.profile), (QStringList{"Evening", "Charlie", "Bravo", "Alpha"}));
        QCOMPARE(d.profile.readProfileValue(QStringLiteral("SavedSettings1"), QStringLiteral("LUL")),
                 QStringLiteral("-65"));
        QCOMPARE(d.profile.readProfileValue(QStringLiteral("SavedSettings1"), QStringLiteral("Legend")),
                 QStringLiteral("1"));
    }

    // Picking row 2 names the set in slot 3. Saving under a name that exists overwrites that slot
    // in place, so the order stays as it was and LUL in slot 3 goes from -55 to -80.
    void savePickedNameOverwritesItsSet()
    {
        DialogUnderTest d(Mode::Save);
        d.values.LUL = -80;
        d.click(2);
        QCOMPARE(d.nameBox()->text(), QStringLiteral("Alpha"));
        QTest::keyClick(d.nameBox(), Qt::Key_Return);

        QVERIFY(d.closedWithoutRestoring());
        QCOMPARE(fillSettingsList(d.profile), (QStringList{"Charlie", "Bravo", "Alpha"}));
        QCOMPARE(d.profile.readProfileValue(QStringLiteral("SavedSettings3"), QStringLiteral("LUL")),
                 QStringLiteral("-80"));
    }

    void nameBoxTakesNinetyNineCharacters()
    {
        DialogUnderTest d(Mode::Save);
        // The box drops the last 401 of the 500 keystrokes, so typing can't produce a name that is
        // refused for its length.
        QTest::keyClicks(d.nameBox(), QString(500, QLatin1Char('w')));
        QCOMPARE(d.nameBox()->text(), QString(99, QLatin1Char('w')));
        QTest::mouseClick(d.button("cmdOK"), Qt::LeftButton);
        QCOMPARE(fillSettingsList(d.profile).first(), QString(99, QLatin1Char('w')));
    }

    // These names would be lost or altered when read back from the profile. Spaces around NOT SET
    // and its letter case make no difference to the refusal.
    void nameThatCannotComeBackIsRefused_data()
    {
        QTest::addColumn<QString>("name");

        QTest::newRow("NOT SET") << "NOT SET";
        QTest::newRow("not set") << " not set ";
        QTest::newRow("line break") << "two\nlines";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("euro sign") << QStringLiteral("10 \u20ac");
        QTest::newRow("emoji") << QStringLiteral("\U0001F4E1");
    }

    void nameThatCannotComeBackIsRefused()
    {
        QFETCH(QString, name);
        DialogUnderTest d(Mode::Save);
        const QByteArray before = d.profileBytes();
        d.nameBox()->setText(name);
        QTest::mouseClick(d.button("cmdOK"), Qt::LeftButton);

        QCOMPARE(d.messages.shown.size(), 1);
        QCOMPARE(d.messages.shown.first().title, applicationTitle());
        // The expected text comes from the same check and refusal functions, so this pins down
        // which refusal is shown and not its wording.
        QCOMPARE(d.messages.shown.first().text, setNameRefusal(checkSetName(name)));
        QVERIFY(d.dialog->isVisible());
        QVERIFY(!d.mainWindow.isEnabled());
        QCOMPARE(d.profileBytes(), before);

        // Cancelling after a refusal must still give a single finished signal, which proves the
        // refusal itself emitted none.
        QTest::mouseClick(d.button("cmdCancel"), Qt::LeftButton);
        QVERIFY(d.closedWithoutRestoring());
    }

    // "Typed" acts as a marker: it survives as long as a click doesn't copy a name. The Ctrl click
    // makes two rows selected and the right click uses the wrong button, so both leave it; the
    // plain left click on row 1 replaces it with Bravo.
    void pickingCopiesOnlyASingleLeftButtonSelection()
    {
        DialogUnderTest d(Mode::Save);
        d.click(0);
        QCOMPARE(d.nameBox()->text(), QStringLiteral("Charlie"));
        d.nameBox()->setText(QStringLiteral("Typed"));
        d.click(2, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(d.selectedNames().size(), 2);
        QCOMPARE(d.nameBox()->text(), QStringLiteral("Typed"));
        d.click(1, Qt::RightButton);
        QCOMPARE(d.nameBox()->text(), QStringLiteral("Typed"));
        d.click(1);
        QCOMPARE(d.nameBox()->text(), QStringLiteral("Bravo"));
    }

    void doubleClickRestoresTheExactName_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain") << ThreeSets << 1 << "Bravo";
        QTest::newRow("letter case kept")
            << QByteArray("[SavedSettings1]\nName=mIxEd CaSe\n") << 0 << "mIxEd CaSe";
        QTest::newRow("500 characters come back as 99")
            << "[SavedSettings1]\nName=" + QByteArray(500, 'r') + "\n"
            << 0 << QString(99, QLatin1Char('r'));
        QTest::newRow("second of duplicates")
            << QByteArray("[SavedSettings1]\nName=Dup\n[SavedSettings2]\nName=Dup\n") << 1 << "Dup";
        // The exact text NOT SET marks slot 1 as empty and keeps it out of the list, so row 0 is
        // slot 2, whose lower-case name is an ordinary one.
        QTest::newRow("not set in small letters is a name")
            << QByteArray("[SavedSettings1]\nName=NOT SET\n[SavedSettings2]\nName=not set\n") << 0
            << "not set";
    }

    void doubleClickRestoresTheExactName()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, row);
        QFETCH(QString, name);
        DialogUnderTest d(Mode::Restore, profile);
        const QByteArray before = d.profileBytes();
        d.doubleClick(row);

        QVERIFY(!d.dialog->isVisible());
        QVERIFY(d.mainWindow.isEnabled());
        QCOMPARE(d.dialog->settingsSetName(), name);
        QCOMPARE(d.nameBox()->text(), name);
        QCOMPARE(d.finished->size(), 1);
        QCOMPARE(d.profileBytes(), before);
    }

    void doubleClickWithTwoSelectedDoesNothing()
    {
        DialogUnderTest d(Mode::Restore);
        d.click(0);
        // Shift extends the selection from row 0 to row 1. With two rows selected it isn't clear
        // which set is meant, so the double-click is ignored and the dialog stays open.
        d.doubleClick(1, Qt::ShiftModifier);
        QCOMPARE(d.selectedNames(), (QStringList{"Charlie", "Bravo"}));
        QVERIFY(d.dialog->isVisible());
        QVERIFY(!d.mainWindow.isEnabled());
        QVERIFY(d.dialog->settingsSetName().isEmpty());
        QVERIFY(d.finished->isEmpty());
    }

    void doubleClickRestoresNothing_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("profile");

        QTest::newRow("save mode") << Mode::Save << ThreeSets;
        // A slot named NOT SET isn't listed, so this profile gives a list without rows.
        QTest::newRow("empty list") << Mode::Restore << QByteArray("[SavedSettings1]\nName=NOT SET\n");
    }

    void doubleClickRestoresNothing()
    {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, profile);
        DialogUnderTest d(mode, profile);
        // An empty list has no item to aim at, so the double-click goes to a fixed point in the
        // bare viewport.
        if (d.list()->count() > 0)
            d.doubleClick(0);
        else
            QTest::mouseDClick(d.list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(d.dialog->isVisible());
        QVERIFY(d.dialog->settingsSetName().isEmpty());
        QVERIFY(d.finished->isEmpty());
    }

    void focusStaysWhereTheModeWorks_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("working");

        QTest::newRow("save types the name") << Mode::Save << "txtSetName";
        QTest::newRow("restore picks from the list") << Mode::Restore << "lstSettings";
    }

    void focusStaysWhereTheModeWorks()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, working);
        DialogUnderTest d(mode);
        // Focus is given only in an active window, so the dialog is activated and waited for
        // before focus is looked at.
        QApplication::setActiveWindow(d.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(d.dialog.get()));
        QWidget *workingControl = d.dialog->findChild<QWidget *>(working);
        // The cast gives both branches the common type QWidget*; the two control classes don't
        // convert to each other.
        QWidget *other = workingControl == d.list() ? static_cast<QWidget *>(d.nameBox()) : d.list();
        waitUntil([&] { return QApplication::focusWidget() == workingControl; });
        QCOMPARE(QApplication::focusWidget(), workingControl);

        // Focus is pushed to the other control twice, first as if by Tab and then by a click, and
        // has to return to the working one each time. The return may need the event loop, hence
        // the waits; the comparison after each wait decides the result.
        other->setFocus(Qt::TabFocusReason);
        waitUntil([&] { return QApplication::focusWidget() == workingControl; });
        QCOMPARE(QApplication::focusWidget(), workingControl);
        // A list takes clicks through its viewport, and aiming at row 0 hits a real item, so
        // picking a name in Save mode is also shown to hand focus back.
        QTest::mouseClick(other == d.list() ? d.list()->viewport() : other, Qt::LeftButton, Qt::NoModifier,
                          other == d.list() ? d.itemCentre(0) : QPoint(5, 5));
        waitUntil([&] { return QApplication::focusWidget() == workingControl; });
        QCOMPARE(QApplication::focusWidget(), workingControl);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsSetDialogTest)
#include "SettingsSetDialogTest.moc"
