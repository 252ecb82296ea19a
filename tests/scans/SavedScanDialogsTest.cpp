/*
 * Works the save and the restore dialog through clicks and keys, over a temporary data directory
 * and with scripted answers to the message boxes. Scene holds what both need; SaveScene and
 * RestoreScene add the dialog and a spy on its decided signal. A test prepares files, profile and
 * answers, acts on the dialog, and then compares the decision, the messages and the disk. Both
 * dialogs disable the main window while they are open. Restoring enables it again with the
 * decision, saving not before the dialog is unloaded.
 */
#include "ScriptedMessages.h"
#include "WaitUntil.h"

#include "model/LinkStatus.h"
#include "model/Options.h"
#include "platform/Twips.h"
#include "scans/RestoreScanDialog.h"
#include "scans/SaveNames.h"
#include "scans/SaveScanDialog.h"
#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A data directory and a profile in a temporary directory, a stand-in main
// window, and message boxes answered by a script.
struct Scene {
    // The order of the members matters: the paths and the profile are built from root, and
    // settings refers to profile, options and link. The dialogs belong to the derived scenes and
    // so are destroyed before anything here.
    QTemporaryDir root;
    QString dataDir = root.filePath(QStringLiteral("Data"));
    Profile profile{root.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    LinkStatus link;
    SettingsCatalogue settings{profile, options, link};
    ScriptedMessages messages;
    TwipsLayout twips{15, 15};
    QWidget mainWindow;

    explicit Scene(const QByteArray &profileBytes = {})
    {
        QDir().mkdir(dataDir);
        // Without bytes no profile file is written here, which is the "no profile" case. The file
        // has to be there before a dialog is made, since the save dialog takes the state of its
        // check box from it.
        if (!profileBytes.isEmpty()) {
            QFile file(profile.path());
            if (file.open(QIODevice::WriteOnly))
                file.write(profileBytes);
        }
        mainWindow.setObjectName(QStringLiteral("frmRevoRe"));
        mainWindow.resize(800, 600);
        mainWindow.show();
    }

    QString dataPath(const QString &name) const { return QDir(dataDir).filePath(name); }

    bool addRecording(const QString &name, const QByteArray &bytes = QByteArray(604, '\x55')) const
    {
        QFile file(dataPath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Every entry of the temporary directory and of the data directory.
    QStringList everything() const
    {
        // Hidden and System bring in hidden files and broken links too, so the comparison before
        // and after an action also notices leftovers of that kind. Names are compared, not
        // contents.
        const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        QStringList all = QDir(root.path()).entryList(filters, QDir::Name);
        for (const QString &name : QDir(dataDir).entryList(filters, QDir::Name))
            all.append(QStringLiteral("Data/") + name);
        return all;
    }

    QByteArray bytesOf(const QString &name) const
    {
        QFile file(dataPath(name));
        // A file that cannot be opened gives empty bytes, the same as an empty file, so callers
        // should compare with content that is not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The dialog is made and shown by the constructor, so the profile has to be passed in; writing it
// afterwards would come too late for the check box.
struct SaveScene : Scene {
    std::unique_ptr<SaveScanDialog> dialog;
    std::unique_ptr<QSignalSpy> decided;

    explicit SaveScene(const QByteArray &profileBytes = {},
                       const QString &proposed = QStringLiteral("2009-10-30_16-48-49.dat"))
        : Scene(profileBytes)
    {
        dialog = std::make_unique<SaveScanDialog>(proposed, dataDir, settings, messages, &mainWindow);
        // The spy is connected before the dialog is shown, so that no decision can be missed.
        decided = std::make_unique<QSignalSpy>(dialog.get(), &SaveScanDialog::decided);
        dialog->showModeless();
    }

    template <typename W> W *find(const char *name) const
    {
        return dialog->findChild<W *>(QLatin1String(name));
    }
    QLineEdit *nameBox() const { return find<QLineEdit>("txtFileName"); }
    QCheckBox *autoSaveBox() const { return find<QCheckBox>("chkAutoSave"); }

    void typeAndSave(const QString &name)
    {
        // The box starts with the proposed name, which has to go before the new one is typed key
        // by key. An empty name types nothing and leaves the box empty.
        nameBox()->clear();
        QTest::keyClicks(nameBox(), name);
        QTest::mouseClick(find<QPushButton>("cmdSave"), Qt::LeftButton);
        messages.settle();
    }

    bool stillOpen() const
    {
        // Visibility, the decision flag, the signal and the disabled main window have to agree, so
        // a dialog that is merely half closed does not pass.
        return dialog->isVisible() && !dialog->hasDecided() && decided->isEmpty() && !mainWindow.isEnabled();
    }

    // Hidden, decided once, the main window still disabled until the
    // dialog is unloaded.
    bool decidedOn(const QString &name) const
    {
        // The name has to be the same in the dialog and in the signal, and the signal must have
        // come exactly once. An empty name stands for a decision to save nothing.
        return !dialog->isVisible() && dialog->hasDecided() && dialog->scanSaveName() == name
               && decided->size() == 1 && decided->first().first().toString() == name
               && !mainWindow.isEnabled();
    }
};

// Unlike SaveScene, this one shows nothing on construction, so a test can still add files and set
// the two fields below before it calls show().
struct RestoreScene : Scene {
    // Read through the callback given to the dialog, so the dialog gets the value of the moment at
    // which it asks.
    QString openRecording;
    // Handed over in show(), so it has to be set before that call.
    bool recordingNow = false;
    std::unique_ptr<RestoreScanDialog> dialog;
    std::unique_ptr<QSignalSpy> decided;

    explicit RestoreScene(const QStringList &recordings = {"a.dat", "b.dat", "c.dat", "d.dat"})
    {
        for (const QString &name : recordings)
            addRecording(name);
    }

    void show()
    {
        // The callback refers to this scene. That holds because the dialog is a member and is gone
        // before the rest of the scene.
        dialog = std::make_unique<RestoreScanDialog>(
            dataDir, messages, twips, &mainWindow, [this] { return openRecording; }, recordingNow);
        decided = std::make_unique<QSignalSpy>(dialog.get(), &RestoreScanDialog::decided);
        dialog->showModeless();
    }

    template <typename W> W *find(const char *name) const
    {
        return dialog->findChild<W *>(QLatin1String(name));
    }
    QListWidget *list() const { return find<QListWidget>("lstScans"); }
    QMenu *menu() const { return find<QMenu>("mnuScanList"); }
    QAction *deleteAction() const { return dialog->findChild<QAction *>(QStringLiteral("mnuDeleteScans")); }
    // In coordinates of the list's viewport, the widget to which click() sends its mouse events.
    QPoint itemCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }

    void click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(list()->viewport(), button, keys, itemCentre(row));
    }

    // Ctrl-clicks the rows, then deletes them through the pop-up menu.
    void deleteRows(std::initializer_list<int> rows)
    {
        list()->clearSelection();
        // A Ctrl-click toggles an entry, so starting from a cleared selection each row must be
        // named just once; a second mention would unselect it.
        for (const int row : rows)
            click(row, Qt::LeftButton, Qt::ControlModifier);
        // The right click goes to an entry that is already selected, which keeps the others
        // selected while the menu opens. It also means that rows must not be empty.
        click(*rows.begin(), Qt::RightButton);
        QVERIFY(menu()->isVisible());
        // The menu entry is clicked at its place in the pop-up instead of being triggered
        // directly, so the test takes the same way as the user.
        QTest::mouseClick(menu(), Qt::LeftButton, Qt::NoModifier,
                          menu()->actionGeometry(deleteAction()).center());
        QVERIFY(waitUntil([&] { return !menu()->isVisible(); }));
        messages.settle();
    }

    bool decidedOn(const QString &name) const
    {
        // Here the main window is enabled as soon as the decision is made, whereas the save dialog
        // keeps it disabled until unload().
        return !dialog->isVisible() && dialog->hasDecided() && dialog->pendingRestoreName() == name
               && decided->size() == 1 && decided->first().first().toString() == name
               && mainWindow.isEnabled();
    }
};

const QString FilesystemError = QStringLiteral("Filesystem Error");

}  // namespace

// Each test makes its own scene with its own temporary directory, so the tests do not depend on
// their order.
class SavedScanDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void saveDialogShowsItsTextsOverADisabledMainWindow()
    {
        SaveScene s;
        QCOMPARE(s.dialog->objectName(), QStringLiteral("frmDlgFileSave"));
        QCOMPARE(
            s.find<QLabel>("lblTitle")->text(),
            QStringLiteral("Do you want to save the last scan to a file ? You can edit the filename below, "
                           "but the extension defaults to .dat."));
        QCOMPARE(s.find<QLabel>("Label1")->text(),
                 QStringLiteral("All scan files are saved into the \\DATA directory in the Spectrum Analyzer "
                                "install directory."));
        QCOMPARE(s.find<QLabel>("Label2")->text(),
                 QStringLiteral("If you do not save, the data from the last scan will be available until "
                                "another scan is started."));
        QCOMPARE(s.nameBox()->text(), QStringLiteral("2009-10-30_16-48-49.dat"));
        QCOMPARE(s.autoSaveBox()->text(), QStringLiteral("Always Auto-Save Scans"));
        QCOMPARE(s.find<QPushButton>("cmdSave")->text(), QStringLiteral("Save"));
        QCOMPARE(s.find<QPushButton>("cmdNoSave")->text(), QStringLiteral("No"));

        // A child of the main window would be disabled along with it.
        QVERIFY(!s.dialog->parentWidget());
        // The dialog blocks the main window by disabling it and not by being modal, so
        // showModeless() returns and the test can go on.
        QVERIFY(!s.dialog->isModal());
        QVERIFY(s.dialog->isVisible());
        QVERIFY(!s.mainWindow.isEnabled());
        QVERIFY(s.nameBox()->isEnabled());
        QVERIFY(s.stillOpen());
    }

    void autoSaveBoxStartsFromTheProfile_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("checked");

        QTest::newRow("no profile") << QByteArray() << false;
        QTest::newRow("1") << QByteArray("[DefaultSettings]\nAutoSaveScan=1\n") << true;
        QTest::newRow("0") << QByteArray("[DefaultSettings]\nAutoSaveScan=0\n") << false;
        // A whole number above zero switches the box on. Zero, a negative number, a word, a
        // missing profile or a key in another section leaves it off.
        QTest::newRow("5") << QByteArray("[DefaultSettings]\nAutoSaveScan=5\n") << true;
        QTest::newRow("-1") << QByteArray("[DefaultSettings]\nAutoSaveScan=-1\n") << false;
        QTest::newRow("words") << QByteArray("[DefaultSettings]\nAutoSaveScan=yes\n") << false;
        QTest::newRow("other section") << QByteArray("[Program]\nAutoSaveScan=1\n") << false;
    }
    void autoSaveBoxStartsFromTheProfile()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, checked);
        SaveScene s(profile);
        QCOMPARE(s.autoSaveBox()->isChecked(), checked);
    }

    void saveAppendsTheExtensionUnlessTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");

        QTest::newRow("scan1") << "scan1"
                               << "scan1.dat";
        QTest::newRow("scan1.Dat") << "scan1.Dat"
                                   << "scan1.Dat";
        QTest::newRow("proposed name") << "2009-10-30_16-48-49.dat"
                                       << "2009-10-30_16-48-49.dat";
    }
    void saveAppendsTheExtensionUnlessTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        SaveScene s;
        const QStringList before = s.everything();
        s.typeAndSave(typed);

        QVERIFY(s.decidedOn(saved));
        // The completed name is written back into the box, so "scan1" reads "scan1.dat" there
        // after saving.
        QCOMPARE(s.nameBox()->text(), saved);
        QCOMPARE(s.messages.shown.size(), 0);
        // The dialog settles just the name. No file has appeared under it, so the recording has to
        // be stored by whoever receives the decision.
        QCOMPARE(s.everything(), before);
    }

    void enterInTheNameBoxSaves()
    {
        SaveScene s;
        s.nameBox()->setText(QStringLiteral("evening"));
        // Return in the box does the same as the Save button, including the added extension.
        QTest::keyClick(s.nameBox(), Qt::Key_Return);
        QVERIFY(s.decidedOn(QStringLiteral("evening.dat")));
    }

    void everyWayOutButANameSavesNothing_data()
    {
        QTest::addColumn<QString>("way");

        // The text serves both as the name of the row and as the value that chooses the action in
        // the test.
        for (const char *way : {"No", "Esc", "frame", "Save with the box emptied"})
            QTest::newRow(way) << way;
    }
    void everyWayOutButANameSavesNothing()
    {
        QFETCH(QString, way);
        SaveScene s;
        if (way == QLatin1String("No"))
            QTest::mouseClick(s.find<QPushButton>("cmdNoSave"), Qt::LeftButton);
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(s.nameBox(), Qt::Key_Escape);
        else if (way == QLatin1String("frame"))
            s.dialog->close();
        else
            s.typeAndSave(QString());

        // All four ways end in the same decision with an empty name. Emptying the box and pressing
        // Save therefore counts as "No" and brings no message.
        QVERIFY(s.decidedOn(QString()));
        QCOMPARE(s.nameBox()->text(), QString());
        QCOMPARE(s.messages.shown.size(), 0);
    }

    void nameThatWouldLeaveTheDataDirectoryIsRefused_data()
    {
        QTest::addColumn<QString>("typed");

        QTest::newRow("../x") << "../x";
        QTest::newRow("/tmp/x") << "/tmp/x";
        QTest::newRow("a/b") << "a/b";
        QTest::newRow(".hidden") << ".hidden";
        QTest::newRow("LASTSCAN.DAT") << "LASTSCAN.DAT";
        QTest::newRow("lastscan") << "lastscan";
        QTest::newRow("201 bytes") << QString(201, QLatin1Char('n'));
        QTest::newRow("line break") << "two\nlines";
    }
    void nameThatWouldLeaveTheDataDirectoryIsRefused()
    {
        QFETCH(QString, typed);
        SaveScene s;
        // The working file is really there, so the rows with its name are tried against an
        // existing file, which must be refused and not offered for replacement.
        QVERIFY(s.addRecording(QStringLiteral("lastScan.dat")));
        const QStringList before = s.everything();
        // Set in one go and not typed, so that the line break stays a part of the name and does
        // not arrive as a key press.
        s.nameBox()->setText(typed);
        QTest::mouseClick(s.find<QPushButton>("cmdSave"), Qt::LeftButton);

        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(s.messages.shown.first().buttons, MessageButtons::Ok);
        // The expected text comes from the same rules the dialog has to apply, so each row must
        // give the reason that fits its own name.
        QCOMPARE(s.messages.shown.first().text, SaveNames::refusal(SaveNames::checkSaveName(typed)));
        QVERIFY(!s.messages.shown.first().text.isEmpty());
        QVERIFY(s.stillOpen());
        QCOMPARE(s.nameBox()->text(), typed);
        QCOMPARE(s.everything(), before);

        // After a refusal the dialog has to remain usable: a valid name in the same dialog still
        // leads to a decision.
        s.typeAndSave(QStringLiteral("fine"));
        QVERIFY(s.decidedOn(QStringLiteral("fine.dat")));
    }

    void existingRecordingIsReplacedOnlyWhenTheUserSaysSo()
    {
        SaveScene s;
        QVERIFY(s.addRecording(QStringLiteral("Scan1.dat"), "kept"));
        s.messages.answers = {MessageAnswer::No};
        // "scan1" becomes "scan1.dat" and meets "Scan1.dat" although the case differs. The
        // question names the file as it stands on the disk.
        s.typeAndSave(QStringLiteral("scan1"));

        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(s.messages.shown.first().buttons, MessageButtons::YesNo);
        QVERIFY(s.messages.shown.first().text.contains(QStringLiteral("\"Scan1.dat\"")));
        QVERIFY(s.stillOpen());

        s.messages.answers = {MessageAnswer::Yes};
        // The name is still in the box after the "No", so pressing Save again asks the same
        // question. The list of shown messages keeps growing, hence two below.
        QTest::mouseClick(s.find<QPushButton>("cmdSave"), Qt::LeftButton);
        s.messages.settle();
        QCOMPARE(s.messages.shown.size(), 2);
        // One recording whatever the letter case: saved under the name it has.
        QVERIFY(s.decidedOn(QStringLiteral("Scan1.dat")));
        // Even after "Yes" the old content is still there, because the dialog agrees to the
        // replacement but does not carry it out.
        QCOMPARE(s.bytesOf(QStringLiteral("Scan1.dat")), QByteArray("kept"));
    }

    void entryThatIsNoRecordingIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("directory") << "directory";
        QTest::newRow("link out of the data directory") << "link";
    }
    void entryThatIsNoRecordingIsNeverReplaced()
    {
        QFETCH(QString, kind);
        SaveScene s;
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkdir(s.dataPath(QStringLiteral("x.dat"))));
        else
            QVERIFY(QFile::link(s.root.filePath(QStringLiteral("ArdenoRevoRe.ini")), s.dataPath("x.dat")));
        // "Yes" is prepared in case the dialog should ask. It must not: the box has just an OK
        // button, so a folder or a link offers no way to be replaced.
        s.messages.answers = {MessageAnswer::Yes};
        s.typeAndSave(QStringLiteral("X"));

        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(s.messages.shown.first().buttons, MessageButtons::Ok);
        QVERIFY(s.messages.shown.first().text.contains(QStringLiteral("\"x.dat\"")));
        QVERIFY(s.stillOpen());
    }

    void unloadingKeepsTheAutoSaveChoice_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("stored");

        QTest::newRow("switched on") << QByteArray() << true << "1";
        QTest::newRow("switched off") << QByteArray("[DefaultSettings]\nAutoSaveScan=1\n") << false << "0";
        // Any stored number above zero counts as on, and unloading writes it back in its plain
        // form, so 7 becomes 1.
        QTest::newRow("left on") << QByteArray("[DefaultSettings]\nAutoSaveScan=7\n") << true << "1";
    }
    void unloadingKeepsTheAutoSaveChoice()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, check);
        QFETCH(QString, stored);
        SaveScene s(profile);
        s.autoSaveBox()->setChecked(check);
        QTest::mouseClick(s.find<QPushButton>("cmdNoSave"), Qt::LeftButton);
        QVERIFY(s.decidedOn(QString()));
        QCOMPARE(
            s.profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("AutoSaveScan")),
            profile.isEmpty() ? Profile::NotSet : QString::fromLatin1(profile).section('=', 1).trimmed());

        // Watching starts after the decision, so the spy counts what unload() and the later
        // destruction do to the option.
        QSignalSpy optionChanges(&s.options, &Options::autoSaveScansChanged);
        s.dialog->unload();
        QVERIFY(s.mainWindow.isEnabled());
        QCOMPARE(
            s.profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("AutoSaveScan")),
            stored);
        QCOMPARE(s.options.autoSaveScans(), check);

        // Changes the box after the unloading and then destroys the dialog. The stored value must
        // stay as it was, which shows that the destructor does not unload a second time.
        s.autoSaveBox()->setChecked(!check);
        s.dialog.reset();
        QCOMPARE(
            s.profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("AutoSaveScan")),
            stored);
        // The option starts out off, so it changes once in the rows that end checked and not at
        // all in the row that ends unchecked.
        QCOMPARE(optionChanges.size(), check ? 1 : 0);
    }

    void unloadedByDestructionWhenUndecided()
    {
        SaveScene s;
        s.autoSaveBox()->setChecked(true);
        // Destroying a dialog that was neither decided nor unloaded has to do the work of
        // unload(): enable the main window and store the choice.
        s.dialog.reset();
        QVERIFY(s.mainWindow.isEnabled());
        QCOMPARE(
            s.profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("AutoSaveScan")),
            QStringLiteral("1"));
        QVERIFY(s.options.autoSaveScans());
    }

    void restoreDialogListsSavedRecordingsOnly()
    {
        RestoreScene s({"b.dat", "A.DAT", "c.Dat", "lastScan.dat", "notes.txt"});
        // Two more spellings of the working file beside the one above. None of the three may be
        // listed while recordingNow is false.
        QVERIFY(s.addRecording(QStringLiteral("LASTSCAN.DAT")));
        QVERIFY(s.addRecording(QStringLiteral("LastScan.Dat")));
        s.show();

        QCOMPARE(s.dialog->objectName(), QStringLiteral("frmScanRestore"));
        QCOMPARE(s.find<QLabel>("lblTitle")->text(), QStringLiteral("Restore Saved Scan"));
        QCOMPARE(s.find<QPushButton>("cmdOpenScan")->text(), QStringLiteral("Open"));
        QCOMPARE(s.find<QPushButton>("cmdCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(s.deleteAction()->text(), QStringLiteral("Delete Scan(s)"));
        QCOMPARE(s.list()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(s.dialog->scanNames(), (QStringList{"A.DAT", "b.dat", "c.Dat"}));
        QVERIFY(!s.menu()->isVisible());

        QVERIFY(!s.dialog->parentWidget());
        QVERIFY(!s.dialog->isModal());
        QVERIFY(!s.mainWindow.isEnabled());
        QVERIFY(s.list()->isEnabled());
    }

    void restoreListFillsTheRoomAboveTheButtonPanel()
    {
        RestoreScene s;
        s.show();
        const QWidget *panel = s.find<QWidget>("picBack");
        QCOMPARE(s.find<QPushButton>("cmdOpenScan")->parentWidget(), panel);
        QCOMPARE(s.find<QPushButton>("cmdCancel")->parentWidget(), panel);
        // The places are compared in twips. The list starts 120 from the left and is 240 narrower
        // than the dialog, which leaves 120 on the right as well. It begins right below the title
        // and ends where the button panel starts.
        const TwipsRect list = TwipsLayout::rect(s.list());
        QCOMPARE(list.left, 120);
        QCOMPARE(list.top, TwipsLayout::rect(s.find<QLabel>("lblTitle")).height);
        QCOMPARE(list.width, s.twips.twipsX(s.dialog->width()) - 240);
        QCOMPARE(list.bottom(), TwipsLayout::rect(panel).top);
        QCOMPARE(TwipsLayout::rect(panel).bottom(), s.twips.twipsY(s.dialog->height()));
    }

    // "Open" takes the current entry, also among several selected; an entry
    // the user unselected is never opened.
    void openingTakesTheCurrentRecording_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("opened");

        QTest::newRow("Open") << "Open"
                              << "c.dat";
        QTest::newRow("double click") << "double click"
                                      << "c.dat";
        QTest::newRow("Open with two selected") << "two"
                                                << "b.dat";
        QTest::newRow("Open with a range selected upwards") << "range"
                                                            << "b.dat";
        QTest::newRow("Open after the current one was unselected") << "unselected"
                                                                   << "a.dat";
    }
    void openingTakesTheCurrentRecording()
    {
        QFETCH(QString, way);
        QFETCH(QString, opened);
        RestoreScene s;
        s.show();
        if (way == QLatin1String("double click")) {
            QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::NoModifier, s.itemCentre(2));
        } else {
            if (way == QLatin1String("Open")) {
                s.click(2);
            } else if (way == QLatin1String("two")) {
                // The second click adds b.dat and makes it the current entry, so that one is
                // opened and not a.dat, which was chosen first.
                s.click(0);
                s.click(1, Qt::LeftButton, Qt::ControlModifier);
            } else if (way == QLatin1String("range")) {
                // Selecting from row 3 up to row 1 leaves the current entry at the upper end, so
                // b.dat is opened and not d.dat, where the range began.
                s.click(3);
                s.click(1, Qt::LeftButton, Qt::ShiftModifier);
            } else {
                // The second Ctrl-click on row 2 unselects it again but leaves it current. Opening
                // then has to fall back to a.dat, the entry still selected.
                s.click(0);
                s.click(2, Qt::LeftButton, Qt::ControlModifier);
                s.click(2, Qt::LeftButton, Qt::ControlModifier);
            }
            QTest::mouseClick(s.find<QPushButton>("cmdOpenScan"), Qt::LeftButton);
        }
        QVERIFY(s.decidedOn(opened));
        QCOMPARE(s.messages.shown.size(), 0);
    }

    void everyOtherWayOutOpensNothing_data()
    {
        QTest::addColumn<QString>("way");

        for (const char *way : {"Cancel", "Esc", "frame", "Open with none selected"})
            QTest::newRow(way) << way;
    }
    void everyOtherWayOutOpensNothing()
    {
        QFETCH(QString, way);
        RestoreScene s;
        s.show();
        if (way == QLatin1String("Cancel")) {
            s.click(0);
            QTest::mouseClick(s.find<QPushButton>("cmdCancel"), Qt::LeftButton);
        } else if (way == QLatin1String("Esc")) {
            s.click(0);
            QTest::keyClick(s.list(), Qt::Key_Escape);
        } else if (way == QLatin1String("frame")) {
            s.click(0);
            s.dialog->close();
        } else {
            // A newly shown list has no selection, so "Open" has nothing to take and closes the
            // dialog like "Cancel".
            QTest::mouseClick(s.find<QPushButton>("cmdOpenScan"), Qt::LeftButton);
        }
        QVERIFY(s.decidedOn(QString()));
        QCOMPARE(s.dialog->scanNames().size(), 4);
    }

    void doubleClickWithTwoSelectedDoesNothing()
    {
        RestoreScene s;
        s.show();
        s.click(0);
        // The Shift key extends the selection from row 0 to row 1 before the double click takes
        // effect. With two entries selected it is ignored, although the Open button would take the
        // current one.
        QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::ShiftModifier, s.itemCentre(1));
        QCOMPARE(s.list()->selectedItems().size(), 2);
        QVERIFY(s.dialog->isVisible());
        QVERIFY(!s.dialog->hasDecided());
        QVERIFY(s.decided->isEmpty());
    }

    void deleteMenuNeedsASelection_data()
    {
        QTest::addColumn<QStringList>("recordings");
        QTest::addColumn<bool>("onAnEntry");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("popsUp");

        const QStringList two{"a.dat", "b.dat"};
        QTest::newRow("right button on an entry") << two << true << Qt::RightButton << true;
        QTest::newRow("left button") << two << true << Qt::LeftButton << false;
        QTest::newRow("middle button") << two << true << Qt::MiddleButton << false;
        QTest::newRow("right button below the entries") << two << false << Qt::RightButton << false;
        QTest::newRow("empty list") << QStringList() << false << Qt::RightButton << false;
    }
    void deleteMenuNeedsASelection()
    {
        QFETCH(QStringList, recordings);
        QFETCH(bool, onAnEntry);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, popsUp);
        RestoreScene s(recordings);
        s.show();
        // Three pixels above the lower edge of the list, well below its two entries.
        const QPoint below(5, s.list()->viewport()->height() - 3);
        // The centre of row 1 is asked for only in the rows that click on an entry, so the empty
        // list is never asked for an item it does not have.
        QTest::mouseClick(s.list()->viewport(), button, Qt::NoModifier, onAnEntry ? s.itemCentre(1) : below);
        QCOMPARE(s.menu()->isVisible(), popsUp);
        // A click on an entry selects it whichever button is used, while a click below the entries
        // selects nothing. The menu therefore depends on the button as well as on the selection.
        QCOMPARE(s.list()->selectedItems().isEmpty(), !onAnEntry);
        s.menu()->hide();
    }

    void deleteAsksWithTheMarkedNamesAndDeletesThem()
    {
        RestoreScene s;
        s.show();
        s.messages.answers = {MessageAnswer::Yes};
        s.deleteRows({0, 2});

        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(s.messages.shown.first().title, QStringLiteral("Confirm Deletion"));
        QCOMPARE(s.messages.shown.first().buttons, MessageButtons::YesNo);
        // The names stand one to a line in the order of the list, with CR LF as line break.
        QCOMPARE(
            s.messages.shown.first().text,
            QStringLiteral("You have marked the following files for deletion:\r\n\r\na.dat\r\nc.dat\r\n\r\n"
                           "Delete ?"));
        QCOMPARE(s.dialog->scanNames(), (QStringList{"b.dat", "d.dat"}));
        // The list shown must agree with the files really left in the directory, and the dialog
        // stays open for further choices.
        QCOMPARE(fillScanNames(s), s.dialog->scanNames());
        QVERIFY(s.dialog->isVisible());
        QVERIFY(!s.dialog->hasDecided());
    }

    void deleteAnsweredNoChangesNothing()
    {
        RestoreScene s;
        s.show();
        s.messages.answers = {MessageAnswer::No};
        s.deleteRows({1, 3});
        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(s.dialog->scanNames(), (QStringList{"a.dat", "b.dat", "c.dat", "d.dat"}));
        // After "No" nothing may be gone from the disk, not just from the list.
        QCOMPARE(fillScanNames(s), s.dialog->scanNames());
    }

    // Another program's scan, recorded into the data directory now, is
    // listed first and opens as the working file it is, but is never
    // deleted.
    void scanRecordedNowIsListedFirstAndNeverDeleted()
    {
        RestoreScene s({"b.dat", "lastScan.dat", "a.dat"});
        // Set before show(), which passes it on. The working file then heads the list, although by
        // name it would come last.
        s.recordingNow = true;
        s.show();
        QCOMPARE(s.dialog->scanNames(), (QStringList{"lastScan.dat (recording now)", "a.dat", "b.dat"}));

        s.messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
        // With the working file alone marked there is nothing to delete, so no question appears
        // and both prepared answers are still unused.
        s.deleteRows({0});
        QVERIFY(s.messages.shown.isEmpty());
        // Row 0 is the working file and row 2 is b.dat. The question names b.dat alone, so the
        // user is not asked about a file that will be kept.
        s.deleteRows({0, 2});
        QCOMPARE(s.messages.shown.size(), 1);
        QCOMPARE(
            s.messages.shown.first().text,
            QStringLiteral("You have marked the following files for deletion:\r\n\r\nb.dat\r\n\r\nDelete ?"));
        QCOMPARE(s.dialog->scanNames(), (QStringList{"lastScan.dat (recording now)", "a.dat"}));
        QVERIFY(QFileInfo::exists(s.dataPath(QStringLiteral("lastScan.dat"))));

        s.list()->clearSelection();
        s.click(0);
        QTest::mouseClick(s.find<QPushButton>("cmdOpenScan"), Qt::LeftButton);
        // The decision carries the plain file name, without the note that the list adds to it.
        QVERIFY(s.decidedOn(QStringLiteral("lastScan.dat")));
    }

    void openRecordingIsNeverDeleted()
    {
        RestoreScene s;
        s.openRecording = s.dataPath(QStringLiteral("b.dat"));
        s.show();
        s.messages.answers = {MessageAnswer::Yes};
        // Row 1 is the open b.dat and row 2 is c.dat. The question comes first, then one error
        // about b.dat; c.dat is deleted all the same, so one refusal does not stop the rest.
        s.deleteRows({1, 2});

        QCOMPARE(s.messages.shown.size(), 2);
        QCOMPARE(s.messages.shown.last().title, FilesystemError);
        QCOMPARE(s.messages.shown.last().buttons, MessageButtons::Ok);
        QVERIFY(s.messages.shown.last().text.contains(QStringLiteral("b.dat")));
        QVERIFY(!s.messages.shown.last().text.contains(QStringLiteral("c.dat")));
        QCOMPARE(s.dialog->scanNames(), (QStringList{"a.dat", "b.dat", "d.dat"}));
        QCOMPARE(fillScanNames(s), s.dialog->scanNames());
    }

    void vanishedRecordingIsReportedAndLeavesTheList()
    {
        RestoreScene s;
        s.show();
        // Removed behind the dialog's back after the list was filled, so the entry for a.dat is
        // out of date when the deletion reaches it.
        QVERIFY(QFile::remove(s.dataPath(QStringLiteral("a.dat"))));
        s.messages.answers = {MessageAnswer::Yes};
        s.deleteRows({0, 1});

        QCOMPARE(s.messages.shown.size(), 2);
        QCOMPARE(s.messages.shown.last().title, FilesystemError);
        QVERIFY(s.messages.shown.last().text.contains(QStringLiteral("a.dat")));
        QVERIFY(!s.messages.shown.last().text.contains(QStringLiteral("b.dat")));
        // An entry whose file is already gone leaves the list too, because keeping it would offer
        // a recording that cannot be opened.
        QCOMPARE(s.dialog->scanNames(), (QStringList{"c.dat", "d.dat"}));
        QCOMPARE(fillScanNames(s), s.dialog->scanNames());
    }

    void refusedDeletionIsReportedAndKeepsTheEntry_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("read-only data directory") << "read-only";
        QTest::newRow("replaced by a folder meanwhile") << "folder";
    }
    void refusedDeletionIsReportedAndKeepsTheEntry()
    {
        QFETCH(QString, how);
        RestoreScene s;
        s.show();
        const QString target = s.dataPath(QStringLiteral("d.dat"));
        if (how == QLatin1String("folder")) {
            QVERIFY(QFile::remove(target));
            // The folder takes the place of the file and is not empty, so it cannot be removed in
            // the file's stead.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        } else {
            QVERIFY(QFile::setPermissions(s.dataDir, QFile::ReadOwner | QFile::ExeOwner));
        }
        s.messages.answers = {MessageAnswer::Yes};
        s.deleteRows({2, 3});
        // Given back before the checks, so that an early end of the test still lets the temporary
        // directory be removed.
        QFile::setPermissions(s.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // If the target is gone, the permissions had no effect, as happens for a privileged user,
        // and there is no refusal to check.
        if (!QFileInfo::exists(target))
            QSKIP("running with rights that ignore directory permissions");

        QCOMPARE(s.messages.shown.size(), 2);
        QCOMPARE(s.messages.shown.last().title, FilesystemError);
        const QString prefix = QStringLiteral("d.dat could not be deleted: ");
        QVERIFY(s.messages.shown.last().text.startsWith(prefix));
        // Something has to follow the fixed beginning: the reason for the refusal.
        QVERIFY(s.messages.shown.last().text.size() > prefix.size());
        QCOMPARE(s.dialog->scanNames().last(), QStringLiteral("d.dat"));
        // Whether c.dat could be deleted depends on the row: beside the folder it can, in a
        // read-only directory it cannot. The list is therefore compared with the disk and not with
        // a fixed answer.
        QCOMPARE(s.dialog->scanNames().contains(QStringLiteral("c.dat")), QFile::exists(s.dataPath("c.dat")));
    }

private:
    static QStringList fillScanNames(const RestoreScene &s)
    {
        // Reads the directory without help from the dialog, as an independent check of its list.
        // The working file is not filtered out, so this suits just the tests that have none.
        QStringList names = QDir(s.dataDir).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
        return names;
    }
};

// The dialogs are real widgets and need an application object, which this macro creates before the
// tests run.
QTEST_MAIN(SavedScanDialogsTest)
#include "SavedScanDialogsTest.moc"
