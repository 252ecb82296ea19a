#include "TestWindow.h"

#include "display/PlotCanvas.h"

#include <QTest>

namespace {

// The screen the test runs on: 96 DPI (15 twips per pixel) unless the font
// DPI says 120 (12).
double twipsPerPixel()
{
    return qEnvironmentVariableIntValue("QT_FONT_DPI") == 120 ? 12.0 : 15.0;
}

// Pairs the layout puts on top of each other on purpose: a spinner inside
// its box, the strip and the replay bar's frame over the plot's edge, the
// bar inside its frame.
bool overlapAllowed(const QWidget *a, const QWidget *b)
{
    const QString one = a->objectName();
    const QString other = b->objectName();
    const auto pair = [&](const char *x, const char *y) {
        return (one == QLatin1String(x) && other == QLatin1String(y))
               || (one == QLatin1String(y) && other == QLatin1String(x));
    };
    return pair("txtLLimit", "udLLimit") || pair("txtULimit", "udULimit") || pair("txtAtten", "udAtten")
           || pair("txtFLLimit", "udFLLimit") || pair("txtFULimit", "udFULimit")
           || pair("frDisplay", "frTextDisplay") || pair("frTextDisplay", "scrollBarBorder")
           || pair("scrollBarBorder", "scrollTime") || pair("frDisplay", "lineVertLevel");
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsEightHundredPixelsWide_data()
    {
        QTest::addColumn<QByteArray>("span");
        QTest::newRow("902.2-927.6") << QByteArray();
        QTest::newRow("895.8-934.0") << QByteArray("FLL=1\nFUL=3\n");
    }
    void windowIsEightHundredPixelsWide()
    {
        QFETCH(QByteArray, span);
        const double tpp = twipsPerPixel();
        LoadedWindow window(tpp, "[Program]\nPort=1\n[DefaultSettings]\nLegend=1\n" + span);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(TwipsLayout::rect(window.get()).width, tpp == 12.0 ? 9600 : 12000);
        QCOMPARE(window->width(), 800);
        const TwipsRect plot = TwipsLayout::rect(window->form().plot);
        QVERIFY(plot.right() <= TwipsLayout::rect(window.get()).width - 120);

        // Nothing the user sees covers anything else.
        QList<QWidget *> shown;
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown << child;
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (!overlapAllowed(shown[i], shown[j]))
                    QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                             qPrintable(shown[i]->objectName() + QLatin1String(" covers ")
                                        + shown[j]->objectName()));
    }
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
