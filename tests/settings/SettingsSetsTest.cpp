/*
 * Checks the store of saved settings sets, ten numbered sections in a profile file, by calling its
 * functions directly without any widgets. The tests share one Profile and one path, and init
 * deletes the file before each run, so a test starts with no profile unless it writes one. A
 * typical test puts raw bytes in place with writeProfile, calls saveSettingsSet, and looks at the
 * outcome through fillSettingsList, single keys or the raw lines of a section. The slot number
 * that saveSettingsSet returns tells the cases apart: 1 for a new set, the matching slot for an
 * overwrite, 0 for a refused name.
 */
#include "settings/SettingsSets.h"
#include "settings/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sets LUL alone, so that a saved set can be told from others by one number; the remaining fields
// keep their defaults.
SettingsSetValues valuesWithUpperLimit(int upperLimit)
{
    SettingsSetValues values;
    values.LUL = upperLimit;
    return values;
}

// LUL is derived from the slot, -(40 + slot), so slot 2 gets -42. Finding -42 elsewhere after a
// save shows where that set went.
QByteArray namedSlot(int slot, const QByteArray &name)
{
    return "[SavedSettings" + QByteArray::number(slot) + "]\nName=" + name + "\nLUL=-"
           + QByteArray::number(40 + slot) + "\n";
}

}  // namespace

class SettingsSetsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Profile m_profile;

    // QVERIFY returns from this helper alone on failure: the test is marked as failed, but its
    // remaining lines still run. The file is closed, and so flushed, when the QFile goes out of
    // scope, before the profile is read.
    void writeProfile(const QByteArray &bytes)
    {
        QFile file(m_profile.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray profileBytes() const
    {
        QFile file(m_profile.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The lines of one section as the file holds them, blank lines left out.
    QList<QByteArray> sectionLines(int slot) const
    {
        // The closing bracket is part of the comparison, so slot 1 doesn't match
        // [SavedSettings10].
        const QByteArray header = "[SavedSettings" + QByteArray::number(slot) + "]";
        QList<QByteArray> lines;
        bool inside = false;
        for (const QByteArray &line : profileBytes().split('\n')) {
            // A line starting with a bracket ends the section before it, whether or not it is the
            // wanted one. Kept lines are not trimmed, so stray spaces would show up in a
            // comparison.
            if (line.startsWith('[')) {
                inside = line.trimmed().compare(header, Qt::CaseInsensitive) == 0;
                continue;
            }
            if (inside && !line.trimmed().isEmpty())
                lines.append(line);
        }
        return lines;
    }

    QString read(int slot, const char *key) const
    {
        return m_profile.readProfileValue(settingsSetSection(slot), QLatin1String(key));
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Removing a file
    // that doesn't exist just returns false, so the first run needs no special case.
    void init()
    {
        m_profile.setPath(m_dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
        QFile::remove(m_profile.path());
    }

    void listShowsStoredNamesNewestFirst_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("no profile") << QByteArray() << QStringList();
        // The sections stand in the file as 10, 1, 3, but the list goes by slot number and skips
        // the gaps.
        QTest::newRow("gaps") << namedSlot(10, "Ten") + namedSlot(1, "One") + namedSlot(3, "Three")
                              << QStringList{"One", "Three", "Ten"};
        // Three ways for a slot to be empty: the marker NOT SET, an empty name, and a section
        // without a Name key.
        QTest::newRow("empty and unnamed slots") << namedSlot(1, "NOT SET") + namedSlot(2, "")
                                                        + "[SavedSettings3]\nLUL=-50\n" + namedSlot(4, "Four")
                                                 << QStringList{"Four"};
        QTest::newRow("other letter cases of NOT SET are names")
            << namedSlot(1, "not set") + namedSlot(2, "Not Set") << QStringList{"not set", "Not Set"};
        QTest::newRow("surrounding spaces") << namedSlot(1, "   Spaced out   ") << QStringList{"Spaced out"};
        QTest::newRow("duplicates") << namedSlot(1, "Dup") + namedSlot(2, "Dup") << QStringList{"Dup", "Dup"};
        QTest::newRow("section names in any case")
            << QByteArray("[savedsettings2]\nNAME=Lower\n") << QStringList{"Lower"};
        QTest::newRow("500 characters cut to 99")
            << namedSlot(1, QByteArray(500, 'x')) << QStringList{QString(99, QLatin1Char('x'))};
        // Each byte becomes the Latin-1 character of the same value. A hex escape takes in every
        // hex digit that follows it, so "junk" can stand right after \x80 because j isn't one.
        QTest::newRow("bytes that are not text")
            << namedSlot(1, "\x01\xff\x80junk") << QStringList{QString::fromLatin1("\x01\xff\x80junk")};
        // Slots run from 1 to 10, so sections numbered 0 and 11 are ignored.
        QTest::newRow("slot numbers beyond ten")
            << namedSlot(0, "Zero") + namedSlot(11, "Eleven") << QStringList();
    }

    void listShowsStoredNamesNewestFirst()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, names);
        // Empty bytes mean that no file is written at all, so this row covers a missing profile
        // and not an empty one.
        if (!profile.isEmpty())
            writeProfile(profile);
        QCOMPARE(fillSettingsList(m_profile), names);
    }

    void newSetTakesSlotOneWithTwelveKeysInOrder()
    {
        SettingsSetValues values;
        values.LUL = -55;
        values.LLL = -110;
        values.FUL = 2;
        values.FLL = 1;
        values.Mode = true;
        values.Peak = false;
        values.Average = true;
        values.Spectrum = false;
        values.Channel = true;
        values.AutoSaveScan = true;
        values.Legend = false;

        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("First"), values), 1);
        // The order of the keys is checked along with their values, and booleans are stored as 1
        // and 0. The profile doesn't exist beforehand, so the save has to create it.
        const QList<QByteArray> expected = {"Name=First", "LUL=-55",   "LLL=-110",       "FUL=2",
                                            "FLL=1",      "Mode=1",    "Peak=0",         "Average=1",
                                            "Spectrum=0", "Channel=1", "AutoSaveScan=1", "Legend=0"};
        QCOMPARE(sectionLines(1), expected);
        QCOMPARE(fillSettingsList(m_profile), QStringList{"First"});
    }

    void eleventhDistinctSetDropsTheOldest()
    {
        QStringList newestFirst;
        // Each new name goes to slot 1 and pushes the others down, so after eleven saves slot k
        // holds Set 12-k: slot 1 has Set 11 with LUL -51, slot 10 has Set 2 with LUL -42, and Set
        // 1 has dropped out.
        for (int n = 1; n <= 11; ++n) {
            const QString name = QStringLiteral("Set %1").arg(n);
            QCOMPARE(saveSettingsSet(m_profile, name, valuesWithUpperLimit(-40 - n)), 1);
            newestFirst.prepend(name);
        }
        newestFirst.removeLast();
        QCOMPARE(fillSettingsList(m_profile), newestFirst);
        QCOMPARE(read(1, "Name"), QStringLiteral("Set 11"));
        QCOMPARE(read(1, "LUL"), QStringLiteral("-51"));
        QCOMPARE(read(10, "Name"), QStringLiteral("Set 2"));
        QCOMPARE(read(10, "LUL"), QStringLiteral("-42"));
        // The line feed is needed in the search, since "Name=Set 1" is also the beginning of the
        // lines for Set 10 and Set 11.
        QVERIFY(!profileBytes().contains("Name=Set 1\n"));
    }

    void nameDifferingOnlyInCaseOverwritesInPlace()
    {
        // Saving in this order leaves Charlie in slot 1, Bravo in 2 and Alpha in 3.
        for (const char *name : {"Alpha", "Bravo", "Charlie"})
            saveSettingsSet(m_profile, QLatin1String(name), valuesWithUpperLimit(-45));
        const QList<QByteArray> newest = sectionLines(1);
        const QList<QByteArray> oldest = sectionLines(3);

        // The name is trimmed and matched without regard to case, so slot 2 is overwritten and
        // takes the new spelling. The neighbours' lines are compared in full, because an overwrite
        // must not move or rewrite them.
        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("  bRAVO "), valuesWithUpperLimit(-60)), 2);
        QCOMPARE(fillSettingsList(m_profile), (QStringList{"Charlie", "bRAVO", "Alpha"}));
        QCOMPARE(read(2, "LUL"), QStringLiteral("-60"));
        QCOMPARE(sectionLines(1), newest);
        QCOMPARE(sectionLines(3), oldest);
    }

    void highestSlotWinsAmongDuplicates()
    {
        writeProfile(namedSlot(2, "Dup") + namedSlot(5, "dup") + namedSlot(7, "Other"));
        // Slots 2 and 5 both match; the higher one is overwritten, while slot 2 keeps its own
        // spelling and its LUL of -42.
        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("DUP"), valuesWithUpperLimit(-70)), 5);
        QCOMPARE(fillSettingsList(m_profile), (QStringList{"Dup", "DUP", "Other"}));
        QCOMPARE(read(2, "LUL"), QStringLiteral("-42"));
        QCOMPARE(read(5, "LUL"), QStringLiteral("-70"));
    }

    void nameCutToNinetyNineMatchesItsStoredSet()
    {
        // The file holds 500 characters, but the name is read as 99, and it is this shortened form
        // that the new name is compared with. Comparing the full text would find no match and put
        // the set in slot 1.
        writeProfile(namedSlot(1, "Newest") + namedSlot(4, QByteArray(500, 'n')));
        QCOMPARE(saveSettingsSet(m_profile, QString(99, QLatin1Char('N')), valuesWithUpperLimit(-75)), 4);
        QCOMPARE(read(4, "Name"), QString(99, QLatin1Char('N')));
        QCOMPARE(read(4, "LUL"), QStringLiteral("-75"));
    }

    void movedSetsKeepTheirKeysAsRead()
    {
        // The first set lacks nine of the twelve keys and holds a LUL that isn't a number. Moving
        // copies text without checking it: abc and 7 arrive unchanged, and each missing key is
        // written out as NOT SET.
        writeProfile("[SavedSettings1]\nName=Sparse\nLUL=abc\nPeak=7\n[SavedSettings2]\nName=Full\nLUL=-45\n"
                     "LLL=-115\nFUL=2\nFLL=2\nMode=1\nPeak=1\nAverage=0\nSpectrum=1\nChannel=0\n"
                     "AutoSaveScan=0\nLegend=1\n");
        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("New"), SettingsSetValues{}), 1);

        const QList<QByteArray> expected = {
            "Name=Sparse",          "LUL=abc",       "LLL=NOT SET",     "FUL=NOT SET",      "FLL=NOT SET",
            "Mode=NOT SET",         "Peak=7",        "Average=NOT SET", "Spectrum=NOT SET", "Channel=NOT SET",
            "AutoSaveScan=NOT SET", "Legend=NOT SET"};
        QCOMPARE(sectionLines(2), expected);
        QCOMPARE(read(3, "Name"), QStringLiteral("Full"));
        QCOMPARE(read(3, "LLL"), QStringLiteral("-115"));
        QCOMPARE(read(3, "Legend"), QStringLiteral("1"));
    }

    // An empty slot is passed over, not moved: the set below it is then
    // found in two slots.
    void emptySlotIsNotMovedOn()
    {
        // Slot 3 is copied to 4 and slot 1 to 2, but empty slot 2 is not copied over slot 3, so C
        // remains there as well.
        writeProfile(namedSlot(1, "A") + namedSlot(3, "C"));
        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("N"), SettingsSetValues{}), 1);
        QCOMPARE(fillSettingsList(m_profile), (QStringList{"N", "A", "C", "C"}));
    }

    void nameChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("check");

        // The enum travels as an int, a type Qt Test can already hold in a column, so SetNameCheck
        // needs no metatype declaration.
        const auto row = [](const char *title, const QString &name, SetNameCheck check) {
            QTest::newRow(title) << name << static_cast<int>(check);
        };
        row("plain", QStringLiteral("Evening scan"), SetNameCheck::Valid);
        row("Latin-1 letters and signs", QString::fromLatin1("Caf\xe9 \xa7 \xbd [x] = ;"),
            SetNameCheck::Valid);
        row("surrounding spaces", QStringLiteral("  padded  "), SetNameCheck::Valid);
        row("99 characters", QString(99, QLatin1Char('a')), SetNameCheck::Valid);
        // 102 characters in all, but the length is measured after the surrounding spaces are
        // removed, which leaves 99.
        row("99 characters and spaces",
            QStringLiteral("  ") + QString(99, QLatin1Char('a')) + QStringLiteral(" "), SetNameCheck::Valid);
        row("empty", QString(), SetNameCheck::Empty);
        row("only spaces", QStringLiteral("     "), SetNameCheck::Empty);
        row("NOT SET", QStringLiteral("NOT SET"), SetNameCheck::Reserved);
        row("not set", QStringLiteral("not set"), SetNameCheck::Reserved);
        row("Not Set with spaces", QStringLiteral("  Not Set "), SetNameCheck::Reserved);
        // The reserved word is compared with the whole name, so it may be part of a longer one.
        row("NOT SET inside a name", QStringLiteral("NOT SET yet"), SetNameCheck::Valid);
        row("100 characters", QString(100, QLatin1Char('a')), SetNameCheck::TooLong);
        row("500 characters", QString(500, QLatin1Char('a')), SetNameCheck::TooLong);
        row("line feed", QStringLiteral("a\nb"), SetNameCheck::ControlCharacter);
        row("carriage return", QStringLiteral("a\rb"), SetNameCheck::ControlCharacter);
        // A line break at the end is refused and not trimmed away as spaces are.
        row("trailing line break", QStringLiteral("name\r\n"), SetNameCheck::ControlCharacter);
        row("tab", QStringLiteral("a\tb"), SetNameCheck::ControlCharacter);
        row("nul", QString(QChar(0)) + QStringLiteral("a"), SetNameCheck::ControlCharacter);
        row("delete", QStringLiteral("a\x7f"), SetNameCheck::ControlCharacter);
        // 0x85 fits in Latin-1 but is a control character there, so the range test alone would let
        // it through.
        row("next line", QStringLiteral("a") + QChar(0x85), SetNameCheck::ControlCharacter);
        row("euro sign", QStringLiteral("10 \u20ac"), SetNameCheck::OutsideLatin1);
        // U+2028 also breaks lines, but it lies above 0xFF and so counts as outside Latin-1.
        row("line separator", QStringLiteral("a\u2028b"), SetNameCheck::OutsideLatin1);
        row("outside the basic plane", QStringLiteral("scan \U0001F4E1"), SetNameCheck::OutsideLatin1);
    }

    void nameChecks()
    {
        QFETCH(QString, name);
        QFETCH(int, check);
        QCOMPARE(static_cast<int>(checkSetName(name)), check);
        // Empty is not valid, yet it has no refusal text; this is what lets a caller treat a blank
        // name as nothing to save instead of showing a message.
        const bool refused =
            check != static_cast<int>(SetNameCheck::Valid) && check != static_cast<int>(SetNameCheck::Empty);
        QCOMPARE(!setNameRefusal(static_cast<SetNameCheck>(check)).isEmpty(), refused);
    }

    void nameThatCannotComeBackSavesNothing_data()
    {
        QTest::addColumn<QString>("name");

        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << "   ";
        QTest::newRow("NOT SET") << "NOT SET";
        QTest::newRow("not set") << "not set";
        QTest::newRow("line break") << "two\nlines";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("outside Latin-1") << QStringLiteral("\u20ac");
        QTest::newRow("100 characters") << QString(100, QLatin1Char('z'));
    }

    void nameThatCannotComeBackSavesNothing()
    {
        QFETCH(QString, name);
        // The unset slots hold the very text NOT SET. If that name weren't refused first, it would
        // match slot 10 as an existing set and overwrite it.
        const QByteArray before = namedSlot(1, "Kept") + namedSlot(2, "NOT SET") + namedSlot(10, "NOT SET");
        writeProfile(before);
        QCOMPARE(saveSettingsSet(m_profile, name, SettingsSetValues{}), 0);
        QCOMPARE(profileBytes(), before);
    }

    void storedNameComesBackUnchanged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");

        QTest::newRow("trimmed") << "  Padded Name  "
                                 << "Padded Name";
        QTest::newRow("99 characters") << QString(99, QLatin1Char('q')) << QString(99, QLatin1Char('q'));
        // Brackets, equals signs and semicolons have a meaning in profile files, but inside a
        // value they must be kept as plain text.
        QTest::newRow("Latin-1") << QString::fromLatin1("\xc9t\xe9 \xa0 [1]=2;")
                                 << QString::fromLatin1("\xc9t\xe9 \xa0 [1]=2;");
        // Only ordinary spaces may be stripped here: QString::trimmed also removes a no-break
        // space, so using it would change this name.
        QTest::newRow("no-break space at the end")
            << QString::fromLatin1("end\xa0") << QString::fromLatin1("end\xa0");
    }

    void storedNameComesBackUnchanged()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(saveSettingsSet(m_profile, typed, SettingsSetValues{}), 1);
        QCOMPARE(fillSettingsList(m_profile), QStringList{stored});
        QCOMPARE(read(1, "Name"), stored);
    }

    void garbageSlotsMoveOnWithoutHarm()
    {
        QByteArray garbage;
        garbage += namedSlot(1, QByteArray(500, 'g'));
        garbage += namedSlot(2, "not set");
        garbage += namedSlot(3, "NOT SET");
        garbage += namedSlot(4, "\x01\x02\xfe");
        garbage += namedSlot(5, "Dup");
        garbage += namedSlot(6, "Dup");
        // None of these lines gives slot 7 a usual name. Its content doesn't matter later, because
        // slot 6 is moved over it.
        garbage += "[SavedSettings7]\nName\nName==\n=Name\n";
        // This name looks like a section header but follows "Name=" on its line, so it must not be
        // taken for the start of slot 1.
        garbage += namedSlot(8, "[SavedSettings1]");
        garbage += namedSlot(9, "Ninth");
        garbage += namedSlot(10, "Tenth");
        writeProfile(garbage);

        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("Fresh"), SettingsSetValues{}), 1);
        const QStringList names = fillSettingsList(m_profile);
        QCOMPARE(names.first(), QStringLiteral("Fresh"));
        QVERIFY(names.size() <= SettingsSetSlots);
        // Slots 1, 2 and 9 have moved to 2, 3 and 10, and Tenth has fallen off the end. The long
        // name is already cut to 99 characters in its new slot.
        QCOMPARE(read(2, "Name"), QString(99, QLatin1Char('g')));
        QCOMPARE(read(3, "Name"), QStringLiteral("not set"));
        QCOMPARE(read(10, "Name"), QStringLiteral("Ninth"));
        QVERIFY(!names.contains(QStringLiteral("Tenth")));
        // The two Dup sets moved from slots 5 and 6 to 6 and 7, and the higher of the two matches
        // is overwritten, hence 7.
        QCOMPARE(saveSettingsSet(m_profile, QStringLiteral("dup"), SettingsSetValues{}), 7);
    }
};

// No widgets are used, so this macro creates a QCoreApplication and the tests run without a
// display.
QTEST_GUILESS_MAIN(SettingsSetsTest)
#include "SettingsSetsTest.moc"
