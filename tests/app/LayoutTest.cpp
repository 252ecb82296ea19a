#include "TestWindow.h"

#include "display/PlotCanvas.h"
#include "platform/AutoSizeLabel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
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

bool overlapAllowedFor(const QWidget *captioned, const QWidget *other)
{
    for (const QWidget *w = captioned; w; w = w->parentWidget())
        if (overlapAllowed(w, other))
            return true;
    // The legend's words stand beside their swatches, in the runs of
    // spaces of its one caption.
    return captioned->objectName() == QLatin1String("lblLegend")
           && other->parentWidget() == captioned->parentWidget();
}

// Where a widget's caption stands, in its own coordinates, as its font
// measures it; empty for a widget without one.
QRect captionRect(const QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const auto centredHeight = [&](int left, int width) {
        return QRect(left, (widget->height() - metrics.height()) / 2, width, metrics.height());
    };
    if (const auto *box = qobject_cast<const QCheckBox *>(widget)) {
        if (box->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return centredHeight(contents.left(), metrics.horizontalAdvance(box->text()));
    }
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const int width = metrics.horizontalAdvance(button->text());
        return button->text().isEmpty() ? QRect() : centredHeight((button->width() - width) / 2, width);
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const auto *sized = qobject_cast<const AutoSizeLabel *>(label);
        const QString text = sized ? sized->shownText() : label->text();
        if (text.isEmpty())
            return {};
        const int width = metrics.horizontalAdvance(text);
        const QRect contents = label->contentsRect();
        const Qt::Alignment align = label->alignment();
        const int left = align & Qt::AlignRight     ? contents.right() + 1 - width
                         : align & Qt::AlignHCenter ? contents.left() + (contents.width() - width) / 2
                                                    : contents.left();
        return centredHeight(left, width);
    }
    return {};
}

QRect inWindow(const QWidget *widget, const QRect &rect, const QWidget *window)
{
    return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The test runner measures the style's check boxes and frames as on a
    // 96 DPI screen whatever the screen; the program measures them as its
    // screen is.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false); }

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

    // Every caption the user sees shows whole: inside its own widget and
    // every widget around it, and under no other.
    void noCaptionIsCoveredOrCut_data()
    {
        QTest::addColumn<QByteArray>("span");
        QTest::addColumn<QStringList>("statusTexts");
        const QStringList longest{"12-28-2026  23:58:58", "Started: 12-28-2026  23:58:58",
                                  "Count: 18645 (18645)", "Elapsed: 10d 23h 58m 58s", "12-28-2026  23:58:59"};
        const QStringList longReplay{"12-28-2026  23:58:58", "Started: 01-01-2026  00:00:00",
                                     "Count: 31 (18645)", "Elapsed: 1d 1h 1m 1s", "01-02-2026  01:01:01"};
        for (const auto &[name, span] : {std::pair{"902.2-927.6", QByteArray()},
                                         std::pair{"895.8-934.0", QByteArray("FLL=1\nFUL=3\n")}}) {
            QTest::addRow("%s, as started", name) << span << QStringList();
            QTest::addRow("%s, longest status", name) << span << longest;
            QTest::addRow("%s, a long replay", name) << span << longReplay;
        }
    }
    void noCaptionIsCoveredOrCut()
    {
        QFETCH(QByteArray, span);
        QFETCH(QStringList, statusTexts);
        LoadedWindow window(twipsPerPixel(), "[Program]\nPort=1\n[DefaultSettings]\nLegend=1\n" + span);
        const MainForm &f = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (!statusTexts.isEmpty()) {
            const QList<AutoSizeLabel *> labels{f.statusStrip.clock, f.statusStrip.status,
                                                f.statusStrip.passCount, f.statusStrip.elapsed,
                                                f.statusStrip.shownPassTime};
            for (qsizetype i = 0; i < labels.size(); ++i)
                labels[i]->setText(statusTexts[i]);
            // What yields to the time of the shown pass gives way whole or
            // shortened, and never the pass count, the elapsed time or that
            // time itself.
            for (AutoSizeLabel *label :
                 {f.statusStrip.passCount, f.statusStrip.elapsed, f.statusStrip.shownPassTime})
                QCOMPARE(label->shownText(), label->text());
        }

        QList<QWidget *> shown;
        for (QWidget *child : window->findChildren<QWidget *>())
            if (child->isVisible())
                shown << child;
        for (const QWidget *captioned : shown) {
            const QRect caption = captionRect(captioned);
            if (caption.isEmpty())
                continue;
            const QString name = captioned->objectName();
            for (const QWidget *around = captioned; around != window.get(); around = around->parentWidget())
                QVERIFY2(inWindow(around, around->rect(), window.get())
                             .contains(inWindow(captioned, caption, window.get())),
                         qPrintable(name + QLatin1String(" is cut by ") + around->objectName()));
            const QRect placed = inWindow(captioned, caption, window.get());
            for (const QWidget *other : shown) {
                if (other == captioned || other->isAncestorOf(captioned) || captioned->isAncestorOf(other)
                    || overlapAllowedFor(captioned, other))
                    continue;
                QVERIFY2(!placed.intersects(inWindow(other, other->rect(), window.get())),
                         qPrintable(name + QLatin1String(" is covered by ") + other->objectName()));
            }
        }

        // The plot keeps its picture in the screen's own pixels.
        PlotCanvas *plot = f.plot;
        const qreal ratio = plot->devicePixelRatioF();
        QCOMPARE(plot->readings().devicePixelRatio(), ratio);
        QCOMPARE(plot->readings().size(), QSize(qCeil(plot->width() * ratio), qCeil(plot->height() * ratio)));
    }
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
