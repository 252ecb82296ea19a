/*
 * Puts texts on the status banner and checks how the main form's line box shows them: whole when
 * they fit, shortened in the middle when they do not. A row builds a real form and view, sets and
 * shows the text, then compares the box, its tool tip and the model's own text. At the end the box
 * is painted and asked which character lies at its edges.
 */
#include "display/StatusBannerView.h"
#include "app/MainForm.h"
#include "display/PlotCanvas.h"
#include "model/StatusBanner.h"
#include "platform/ProgramTime.h"
#include "platform/Twips.h"

#include <QLineEdit>
#include <QTest>

class StatusBannerViewTest : public QObject {
    Q_OBJECT
private slots:
    // The banner's box as the window has it: a text that does not fit is
    // shortened in its middle, never scrolled with its start out of view.
    void textFitsItsBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        // The start is the whole text here, which tells the test to expect no shortening and no
        // tool tip.
        QTest::newRow("short") << "Active Scan"
                               << "Active Scan"
                               << "Active Scan";
        QTest::newRow("an export's three files")
            << "Exported: 2020-01-01_00-00-00.csv, 2020-01-01_00-00-00-waterfall.png, "
               "2020-01-01_00-00-00-occupancy.csv"
            << "Exported: 2020-01"
            << "-occupancy.csv";
        QTest::newRow("a long recording's name") << "Exporting the-north-site-on-a-long-winter-night.dat"
                                                 << "Exporting the"
                                                 << "night.dat";
    }
    void textFitsItsBox()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const TwipsLayout twips = TwipsLayout::fromScreen();
        QWidget window;
        MainForm form(&window, twips);
        ProgramTime time;
        StatusBanner banner;
        StatusBannerView view(banner, form.bannerBox, form.plot, time);

        banner.setText(text);
        banner.show();
        QLineEdit *box = form.bannerBox;
        const bool whole = box->text() == text;
        QVERIFY(box->text().startsWith(start));
        QVERIFY(box->text().endsWith(end));
        QCOMPARE(whole, text == start);
        QCOMPARE(box->toolTip(), whole ? QString() : text);
        // Shortening is the view's affair: the model keeps the full text.
        QCOMPARE(banner.text(), text);

        // Painting scrolls a line box to its cursor at the end of the text.
        box->grab();
        // The two points lie just inside the edges; position 0 at the left and the full length at
        // the right mean that neither end is hidden.
        const int middle = box->height() / 2;
        QCOMPARE(box->cursorPositionAt(QPoint(1, middle)), 0);
        QCOMPARE(box->cursorPositionAt(QPoint(box->width() - 2, middle)), box->text().size());
    }
};

QTEST_MAIN(StatusBannerViewTest)
#include "StatusBannerViewTest.moc"
