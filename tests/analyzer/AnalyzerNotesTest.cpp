#include "AnalyzerFixture.h"
#include "FakeAnalyzerSource.h"
#include "WaitUntil.h"

#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerWindow.h"
#include "analyzer/HourlyChart.h"
#include "analyzer/RecordingNotes.h"
#include "recordings/EventsFile.h"
#include "recordings/SidecarFiles.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text a user may type into a note, each piece of it trouble somewhere.
const QString HostileText =
    QStringLiteral("<script>alert(\"x\")</script> it's \"quoted\",\nnext line\t=cmd()");

}  // namespace

// The notes the user types at the passes of the open recording, and when in the day each channel
// group is busy.
class AnalyzerNotesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeAnalyzerSource> m_source;
    std::unique_ptr<AnalyzerWindow> m_window;

    template <typename Widget> Widget *child(const char *name) const
    {
        return m_window->findChild<Widget *>(QString::fromLatin1(name));
    }
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString notesState() const { return child<QLabel>("lblNotes")->text(); }
    QTableWidget *notesTable() const { return child<QTableWidget>("tblNotes"); }

    void openWindow()
    {
        m_window = std::make_unique<AnalyzerWindow>(m_source.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *tabs = child<QTabWidget>("tabAnalyzer");
        tabs->setCurrentWidget(tabs->findChild<QWidget *>(QStringLiteral("tblNotes"))->parentWidget());
    }
    void open(const QString &recording, int passes)
    {
        m_source->open(recording, passes);
        QVERIFY(waitUntil([&] { return !m_window->recording().isLoading(); }, 30000));
    }
    void openRecording(const char *name, int passes)
    {
        QVERIFY(AnalyzerFixture::writeRecording(path(name), passes));
        open(path(name), passes);
    }
    // The dialog the button opened, its text typed over.
    QDialog *noteDialog(const char *button, const QString &text)
    {
        // One closed before is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        child<QPushButton>(button)->click();
        auto *dialog = m_window->findChild<QDialog *>(QStringLiteral("dlgNote"));
        if (dialog)
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))->setPlainText(text);
        return dialog;
    }
    bool typeNote(const char *button, const QString &text)
    {
        QDialog *dialog = noteDialog(button, text);
        if (!dialog)
            return false;
        dialog->accept();
        return true;
    }
    std::vector<qint64> markedPasses() const
    {
        std::vector<qint64> passes;
        for (const AnalyzerPlot::NoteMark &mark : m_window->plot()->noteMarks())
            passes.push_back(mark.pass);
        return passes;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_source = std::make_unique<FakeAnalyzerSource>();
        openWindow();
    }
    void cleanup()
    {
        m_window.reset();
        m_source.reset();
    }

    // A note goes with the pass on show, or while the newest is, the last one; a change and a
    // withdrawal are lines of their own, and the notes read back as they stand.
    void notesAreTakenChangedAndWithdrawnAsLinesOfTheirOwn()
    {
        openRecording("notes.dat", 40);
        QVERIFY(typeNote("cmdNote", QStringLiteral("at the end")));
        m_source->show(12);
        QVERIFY(typeNote("cmdNote", HostileText));
        const QString events = sidecarPaths(path("notes.dat")).events;
        std::vector<Note> notes = readRecordingEvents(events).notes;
        QCOMPARE(notes.size(), size_t(2));
        QCOMPARE(notes[0].pass, 40);
        QCOMPARE(notes[1].pass, 12);
        QCOMPARE(notes[1].passTime, QStringLiteral("2009-10-30T16:51:49"));
        QCOMPARE(notes[1].text, HostileText);
        QVERIFY(std::abs(notes[1].lastWritten.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QCOMPARE(notesTable()->rowCount(), 2);
        QCOMPARE(notesTable()->item(1, 0)->text(), QStringLiteral("N2"));
        QCOMPARE(notesTable()->item(1, 1)->text(), QStringLiteral("12"));
        QCOMPARE(markedPasses(), (std::vector<qint64>{40, 12}));

        notesTable()->selectRow(1);
        QDialog *change = noteDialog("cmdChangeNote", QStringLiteral("a carrier at 921.6 MHz"));
        QVERIFY(change);
        change->accept();
        // Read back by a window opened afresh.
        openWindow();
        open(path("notes.dat"), 40);
        QCOMPARE(notesTable()->rowCount(), 2);
        QCOMPARE(notesTable()->item(1, 3)->text(), QStringLiteral("a carrier at 921.6 MHz"));
        QVERIFY(notesTable()->item(1, 4)->text().endsWith(QStringLiteral("(changed)")));

        notesTable()->selectRow(0);
        child<QPushButton>("cmdWithdrawNote")->click();
        QCOMPARE(notesTable()->rowCount(), 1);
        QCOMPARE(markedPasses(), (std::vector<qint64>{12}));
        const EventsReading read = readRecordingEvents(events);
        QCOMPARE(read.notes.size(), size_t(1));
        QCOMPARE(read.damagedCount, 0);
        // Two notes, a change and a withdrawal: the file only grew.
        QFile file(events);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 4);
    }

    // Another program's scan takes no note until it is saved, and the window says so.
    void aRecordingAnotherProgramWritesTakesNoNote()
    {
        m_source->heldElsewhere = true;
        openRecording("lastScan.dat", 10);
        QVERIFY(!child<QPushButton>("cmdNote")->isEnabled());
        QVERIFY(notesState().contains(QStringLiteral("Another program is still recording")));
        m_source->heldElsewhere = false;
        QVERIFY(QFile::rename(path("lastScan.dat"), path("saved.dat")));
        open(path("saved.dat"), 10);
        QVERIFY(child<QPushButton>("cmdNote")->isEnabled());
    }

    // A note typed while the recording was saved under its name goes beside it there; one typed
    // while another recording came to be open is written nowhere.
    void aNoteGoesWithTheRecordingItWasTypedFor_data()
    {
        QTest::addColumn<bool>("sameRecording");
        QTest::newRow("the recording saved meanwhile") << true;
        QTest::newRow("another recording opened meanwhile") << false;
    }
    void aNoteGoesWithTheRecordingItWasTypedFor()
    {
        QFETCH(bool, sameRecording);
        openRecording("typed.dat", 10);
        QDialog *dialog = noteDialog("cmdNote", QStringLiteral("typed slowly"));
        QVERIFY(dialog);
        if (sameRecording)
            QVERIFY(QFile::rename(path("typed.dat"), path("now.dat")));
        else
            QVERIFY(AnalyzerFixture::writeRecording(path("now.dat"), 10));
        open(path("now.dat"), 10);
        dialog->accept();
        QVERIFY(!QFile::exists(sidecarPaths(path("typed.dat")).events));
        QCOMPARE(readRecordingEvents(sidecarPaths(path("now.dat")).events).notes.size(),
                 size_t(sameRecording ? 1 : 0));
        QCOMPARE(notesState().contains(QStringLiteral("no longer open")), !sameRecording);
    }

    // A directory at the events file's name, or a link there (never followed).
    void anEventsFileThatCannotBeWrittenIsSaid_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a directory") << false;
        QTest::newRow("a link") << true;
    }
    void anEventsFileThatCannotBeWrittenIsSaid()
    {
        QFETCH(bool, link);
        openRecording("refused.dat", 5);
        const QString events = sidecarPaths(path("refused.dat")).events;
        const QString target = path("elsewhere.txt");
        if (link) {
            QFile elsewhere(target);
            QVERIFY(elsewhere.open(QIODevice::WriteOnly));
            elsewhere.close();
            QVERIFY(QFile::link(target, events));
        } else {
            QVERIFY(QDir().mkdir(events));
        }
        QVERIFY(typeNote("cmdNote", QStringLiteral("lost?")));
        QCOMPARE(QFileInfo(target).size(), 0);
        QVERIFY2(notesState().startsWith(QStringLiteral("The note was not written:")),
                 qPrintable(notesState()));
        QCOMPARE(notesTable()->rowCount(), 0);
        QVERIFY(m_window->plot()->noteMarks().empty());
    }

    // The channel groups' chart is the report's hour-of-day occupancy of the recording, at the
    // tab's threshold.
    void theChannelGroupsShowWhenInTheDayEachIsBusy()
    {
        auto *tabs = child<QTabWidget>("tabAnalyzer");
        tabs->setCurrentWidget(child<QWidget>("udThreshold")->parentWidget());
        openRecording("day.dat", 3000);
        child<QSpinBox>("udThreshold")->setValue(-60);
        const HourlyOccupancy &hourly = m_window->recording().analysis()->hourly();
        const auto *chart = child<HourlyChart>("picHourlyOccupancy");
        QCOMPARE(chart->days(), 2);
        QVERIFY(child<QLabel>("lblHourlyOccupancy")->text().contains(QStringLiteral("2 days")));
        for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour)
            for (int group = 0; group < int(Band::ChannelGroups.size()); ++group) {
                QCOMPARE(chart->cell(hour, group).passesMeasured,
                         hourly.cell(hour, group, -60).passesMeasured);
                QCOMPARE(chart->cell(hour, group).passesAtOrAbove,
                         hourly.cell(hour, group, -60).passesAtOrAbove);
            }
        QVERIFY(hourly.cell(20, 4, -60).passesMeasured > 0);
    }
};

QTEST_MAIN(AnalyzerNotesTest)
#include "AnalyzerNotesTest.moc"
