// The evidence report as a reader gets it: Debian's chromium prints the HTML of the example survey
// to PDF, and the PDF's text, as poppler's pdftotext reads it, says what the report must say.
#include "HtmlReferences.h"
#include "SurveyExample.h"
#include "ToolsAtHand.h"

#include "report/EvidenceReport.h"
#include "report/HtmlText.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Applies to each program run; a browser that hangs then fails the test instead of blocking it.
constexpr int ProgramDeadlineMs = 120'000;

// Starts as failed, so an early return needs to set only the reason in err.
struct Finished {
    bool ok = false;
    QByteArray out, err;
};

// Runs a program to its end and collects both output streams. A program that cannot be started,
// such as one with an empty path, also makes the wait return false and comes back as not finished.
Finished runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(ProgramDeadlineMs)) {
        process.kill();
        // Waits for the killed process to be gone, so that its last error output can be read and
        // the QProcess is not destroyed while it runs.
        process.waitForFinished();
        finished.err = "did not finish: " + process.readAllStandardError();
        return finished;
    }
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    // The exit code means nothing after a crash, so the exit status is checked as well.
    finished.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return finished;
}

QString chromium()
{
    // Empty when PATH has no such program.
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

QString pdftotext()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// Folds runs of white space, line ends included, into single spaces, so a phrase that the PDF
// breaks across lines is still found.
QString collapsed(const QByteArray &text)
{
    return QString::fromUtf8(text).simplified();
}

}  // namespace

class ReportPdfTest : public QObject {
    Q_OBJECT

private slots:
    void printedReportSaysWhatTheSurveyFound()
    {
        QTemporaryDir dir;
        const auto survey = writeSurveyExample(dir.path());
        QVERIFY(survey);
        const QString html = dir.filePath(QStringLiteral("report.html"));
        // The report tool's path is a string literal set at build time. The tool runs as a
        // separate program, so its command line is tested too.
        const Finished report =
            runProgram(QStringLiteral(REPORT_TOOL_PATH), {"html", survey->recording, "-o", html});
        QVERIFY2(report.ok, report.err.constData());
        QFile htmlFile(html);
        QVERIFY(htmlFile.open(QIODevice::ReadOnly));
        // Checked before the browser opens the page, which must need nothing but itself.
        QCOMPARE(outsideReferences(htmlFile.readAll()), QStringList{});

        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        // The profile lies in the temporary directory, so no user's own is touched and it goes
        // with the test. Leaving out the header and footer keeps the browser's own date and
        // address from the text searched below.
        QStringList arguments{"--headless",
                              "--disable-gpu",
                              "--no-first-run",
                              "--disable-background-networking",
                              "--disable-component-update",
                              "--disable-sync",
                              "--disable-quic",
                              "--no-pdf-header-footer",
                              "--user-data-dir=" + dir.filePath(QStringLiteral("browser-profile")),
                              "--print-to-pdf=" + pdf,
                              QUrl::fromLocalFile(html).toString()};
        // Its sandbox does not start for root, and is wanted for everyone else.
        if (::geteuid() == 0)
            arguments.prepend(QStringLiteral("--no-sandbox"));
        const Finished printed = runProgram(chromium(), arguments);
        // A good exit code is not enough: the size is 0 when no PDF was written.
        QVERIFY2(printed.ok && QFileInfo(pdf).size() > 0, printed.err.constData());

        // Two readings of one PDF: -raw follows the order of the content, which suits sentences,
        // while -layout keeps table cells side by side, which the row patterns need. The final "-"
        // sends the text to standard output.
        const Finished flowing = runProgram(pdftotext(), {"-raw", pdf, "-"});
        const Finished laidOut = runProgram(pdftotext(), {"-layout", pdf, "-"});
        QVERIFY2(flowing.ok && laidOut.ok, flowing.err.constData());
        const QString text = collapsed(flowing.out);
        const QString layout = QString::fromUtf8(laidOut.out);

        QVERIFY2(text.contains(survey->siteName), qPrintable(text.left(400)));
        QVERIFY2(text.contains(survey->noteText), "the note");
        QVERIFY(text.contains(QStringLiteral("no reply from the radio")));
        QVERIFY(text.contains(QStringLiteral("2026-03-28 18:19:58 (UTC+01:00)")));  // the link back

        // Each group's row of the occupancy table, with its figures as the report computes them.
        const EvidenceResult evidence = gatherEvidence(survey->recording, {}, QStringLiteral("test"));
        // Gathered again in this process with the default threshold, so the expected figures come
        // from the same recording as the printed ones.
        QVERIFY(evidence.report);
        for (const GroupEvidence &group : evidence.report->groups) {
            const OccupancyFigures &f = group.figures;
            const QString name = QString::fromLatin1(Band::ChannelGroups[size_t(group.group)].name);
            // For Grp 7 the pattern asks for the name, one word, "-90 dBm", 2,721, 600 and 22.05
            // %, with gaps of any width. A group without passes has no figures, only "not
            // measured". The values go in with one call of arg(), so a percent sign in one is not
            // taken for a place marker.
            const QString row =
                f.passesMeasured == 0
                    ? QRegularExpression::escape(name) + QStringLiteral(R"(\s+\S+\s+not measured)")
                    : QStringLiteral(R"(%1\s+\S+\s+-90 dBm\s+%2\s+%3\s+%4)")
                          .arg(QRegularExpression::escape(name),
                               QString::fromLatin1(groupedNumber(f.passesMeasured)),
                               QString::fromLatin1(groupedNumber(f.passesAtOrAbove)),
                               QRegularExpression::escape(
                                   QString::fromLatin1(percentText(f.percentAtOrAbove()))));
            QVERIFY2(QRegularExpression(row).match(layout).hasMatch(),
                     qPrintable(name + QStringLiteral(": ") + row));
        }
        QVERIFY(layout.contains(QStringLiteral("22.05 %")));  // Grp 7, busy only in the night's first hours
    }
};

// Written out in place of QTEST_MAIN because the test is started through execWhereInstalled, which
// is given the programs it needs and the packages that hold them.
int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    ReportPdfTest test;
    return execWhereInstalled(test, argc, argv, {QStringLiteral("chromium"), QStringLiteral("pdftotext")},
                              "the chromium and poppler-utils packages");
}

#include "ReportPdfTest.moc"
