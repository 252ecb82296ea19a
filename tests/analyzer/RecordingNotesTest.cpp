/*
 * Checks how notes on a recording's passes are made and changed, and how the recording's file is
 * recognised. Typed text goes through keptNoteText(), which drops blanks at the end and limits the
 * length. newNote() combines the text with a pass, the time recorded for it and a new id;
 * changedNote() builds a later event for the same note and carries over its id and pass.
 * fileIdentityOf() tells files apart by something other than their path.
 */
#include "analyzer/RecordingNotes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class RecordingNotesTest : public QObject {
    Q_OBJECT
private slots:
    void noteTextIsKeptAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("as typed") << "Carrier at 921.6 MHz"
                                  << "Carrier at 921.6 MHz";
        // Blanks are dropped at the end of the whole text, while the line break inside it stays.
        QTest::newRow("trailing blank lines dropped") << "two\nlines \n\n  "
                                                      << "two\nlines";
        QTest::newRow("leading space kept") << "  indented"
                                            << "  indented";
        QTest::newRow("only blanks: nothing") << " \n\t"
                                              << "";
        // Nothing is escaped or removed at this point, so code that shows or exports a note
        // receives these characters as typed.
        QTest::newRow("markup, quotes and a formula kept") << "<b>\"x\"</b> =cmd()"
                                                           << "<b>\"x\"</b> =cmd()";
        QTest::newRow("cut at the limit")
            << QString(NoteTextLimit + 10, u'x') << QString(NoteTextLimit, u'x');
        // U+1F4E1, a satellite antenna: two UTF-16 units, the limit between them.
        const QString antenna = QString::fromUcs4(U"\U0001F4E1");
        // The text is one unit over the limit. A cut exactly at the limit would leave half of the
        // surrogate pair, so the whole character goes and the result is one unit short of the
        // limit.
        QTest::newRow("never cut inside a character")
            << QString(NoteTextLimit - 1, u'x') + antenna << QString(NoteTextLimit - 1, u'x');
    }
    void noteTextIsKeptAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(keptNoteText(typed), kept);
    }

    void aNewNoteTakesItsPassTimeFromTheRecord_data()
    {
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QString>("passTime");
        // The record has the month first and two spaces before the time; the note gets the ISO
        // form.
        QTest::newRow("a date") << QByteArray("10-30-2009  16:48:49") << "2009-10-30T16:48:49";
        QTest::newRow("padded") << QByteArray("10-30-2009  16:48:49  ") << "2009-10-30T16:48:49";
        // A time that can't be parsed is kept without its outer blanks, so the note still shows
        // what the record said.
        QTest::newRow("no date: as recorded") << QByteArray("  garbled  ") << "garbled";
    }
    void aNewNoteTakesItsPassTimeFromTheRecord()
    {
        QFETCH(QByteArray, recorded);
        QFETCH(QString, passTime);
        // 03:30 at two hours ahead of UTC is 01:30 UTC. The note stores the UTC time and,
        // separately, the offset of 7200 seconds, from which the local time can be worked out
        // again.
        const QDateTime now(QDate(2026, 3, 29), QTime(3, 30), Qt::OffsetFromUTC, 7200);
        const NoteEvent note = newNote(7, recorded, QStringLiteral("seen\n"), now);
        QCOMPARE(note.passTime, passTime);
        QCOMPARE(note.pass, 7);
        QCOMPARE(note.text, QStringLiteral("seen"));
        QCOMPARE(note.time, now.toUTC());
        QCOMPARE(note.utcOffsetSeconds, 7200);
        QVERIFY(!note.id.isEmpty());
        // Same pass and same moment, yet another id: the id can't be derived from those two alone.
        QVERIFY(newNote(7, recorded, {}, now).id != note.id);

        const Note standing{note.id, note.pass, note.passTime, note.time, note.time, 0, note.text, 1};
        // The change keeps the id, pass and pass time of the standing note, and its own time is
        // that of the edit, a minute later.
        const NoteEvent change = changedNote(standing, QStringLiteral("changed"), now.addSecs(60));
        QCOMPARE(change.id, note.id);
        QCOMPARE(change.pass, 7);
        QCOMPARE(change.passTime, passTime);
        QCOMPARE(change.time, now.addSecs(60).toUTC());
    }

    // What identifies a recording for a note being typed: the same after a rename, another for
    // another file in its place.
    void aFileIsKnownWhateverItsName()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.dat"));
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const std::optional<FileIdentity> before = fileIdentityOf(first);
        // Needed before the comparison below, as two empty optionals would compare equal.
        QVERIFY(before);
        QVERIFY(QFile::rename(first, dir.filePath(QStringLiteral("b.dat"))));
        QCOMPARE(fileIdentityOf(dir.filePath(QStringLiteral("b.dat"))), before);
        QVERIFY(!fileIdentityOf(first));
        // The QFile still has the old name, so this creates a new file there. The first one still
        // exists as b.dat, so the two are on disk together and must differ.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(fileIdentityOf(first) != before);
    }
};

QTEST_GUILESS_MAIN(RecordingNotesTest)
#include "RecordingNotesTest.moc"
