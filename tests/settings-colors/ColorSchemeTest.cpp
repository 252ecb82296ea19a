/*
 * Drives the main window with prepared profiles and checks which colours reach the plot, the
 * legend swatches and the profile. Keys starting with B belong to the bar view and keys starting
 * with L to the line view, and the line view checkbox decides which set is in use. The dialog
 * tests open the colour dialog from the window's action, change its pickers and then apply or
 * cancel, comparing the stored keys afterwards. The last test uses a picker on its own, without
 * the main window.
 */
#include "TestWindow.h"

#include "display/PlotCanvas.h"
#include "platform/ColorPicker.h"
#include "platform/ColorReference.h"
#include "settings/Profile.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The values within each view differ, so a picker bound to the wrong key shows up. LPeak=65280 is
// 0x00FF00, a green that can also be recognised on the plot.
const QByteArray BothViews = "[DisplayColors]\r\n"
                             "BBack=16777215\r\nBLast=1\r\nBPeak=2\r\nBAverage=3\r\n"
                             "LBack=0\r\nLLast=11\r\nLPeak=65280\r\nLAverage=13\r\n";

QColor grayText(const QWidget *window)
{
    return colorFromReference(SystemGrayText, window->palette());
}

// Searches the top-level widgets by object name, because the dialog has no parent to search from.
// A hidden dialog counts as closed, so the result is null after apply, cancel or close.
QWidget *colorDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmColorPalette") && !top->isHidden())
            return top;
    return nullptr;
}

// Call this only while the dialog is showing, as the lookup result is dereferenced directly.
// Pickers 1 to 4 hold last, average, peak and background, which is not the order of the keys in
// the profile.
ColorReference picker(int n)
{
    return colorDialog()->findChild<ColorPicker *>(QStringLiteral("ColorPicker%1").arg(n))->value();
}

}  // namespace

class ColorSchemeTest : public QObject {
    Q_OBJECT
private slots:
    void viewColors_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("lineView");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("last");
        QTest::addColumn<QColor>("peak");
        QTest::addColumn<QColor>("average");
        const QColor system;  // stands for the system grey text
        QTest::newRow("empty profile, bar view")
            << QByteArray() << false << system << QColor(Qt::black) << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("empty profile, line view")
            << QByteArray() << true << system << QColor(Qt::black) << QColor(Qt::red) << QColor(Qt::blue);
        // An L key changes the line view only; the next row loads the same profile in the bar view
        // and gets the default red.
        QTest::newRow("green line peak, line view")
            << QByteArray("[DisplayColors]\r\nLPeak=65280\r\n") << true << system << QColor(Qt::black)
            << QColor(Qt::green) << QColor(Qt::blue);
        QTest::newRow("green line peak, bar view")
            << QByteArray("[DisplayColors]\r\nLPeak=65280\r\n") << false << system << QColor(Qt::black)
            << QColor(Qt::red) << QColor(Qt::blue);
        // The word is not parsed as a colour name: a key that is present but not numeric gives
        // black, not the default red.
        QTest::newRow("unreadable value is black")
            << QByteArray("[DisplayColors]\r\nBPeak=red\r\n") << false << system << QColor(Qt::black)
            << QColor(Qt::black) << QColor(Qt::blue);
        // 16777215 is 0xFFFFFF, white. The negative number is 0x80000011 as a signed value, so the
        // last colour follows the palette.
        QTest::newRow("stored system colour")
            << QByteArray("[DisplayColors]\r\nBBack=16777215\r\nBLast=-2147483631\r\n") << false
            << QColor(Qt::white) << system << QColor(Qt::red) << QColor(Qt::blue);
    }
    void viewColors()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, lineView);
        QFETCH(QColor, background);
        QFETCH(QColor, last);
        QFETCH(QColor, peak);
        QFETCH(QColor, average);
        LoadedWindow window(15, profile);
        MainForm &f = window->form();
        f.lineViewBox->setChecked(lineView);
        // An invalid QColor marks the system grey. It is resolved here because the grey comes from
        // the palette of the loaded window, which the data function does not have.
        const auto resolved = [&](const QColor &c) { return c.isValid() ? c : grayText(window.get()); };

        const PlotColors &colors = window->plotColors();
        QCOMPARE(colors.BackgroundColor, resolved(background));
        QCOMPARE(colors.LastColor, resolved(last));
        QCOMPARE(colors.PeakColor, resolved(peak));
        QCOMPARE(colors.AverageColor, resolved(average));

        QCOMPARE(f.plot->backgroundColor(), colors.BackgroundColor);
        // Grabs the drawn plot as well, since the property could be right while the painting still
        // uses another colour. The pixel at (5, 5) is expected to show bare background.
        QCOMPARE(f.plot->grab().toImage().pixelColor(5, 5), colors.BackgroundColor);
        const std::pair<QWidget *, const QColor &> swatches[] = {
            {f.legend.backgroundSwatch, colors.BackgroundColor},
            {f.legend.lastSwatch, colors.LastColor},
            {f.legend.peakSwatch, colors.PeakColor},
            {f.legend.averageSwatch, colors.AverageColor}};
        for (const auto &[swatch, color] : swatches)
            QCOMPARE(swatch->palette().color(QPalette::Window), color);
    }

    void dialogSwitchesViewsAndSavesTheSelectedOne()
    {
        LoadedWindow window(15, BothViews);
        // The dialog opens on the view that the main window shows, so this makes the line option
        // the selected one.
        window->form().lineViewBox->setChecked(true);
        window->show();
        window->form().displayColorsAction->trigger();

        QWidget *dialog = colorDialog();
        QVERIFY(dialog);
        // The dialog is a separate window, yet it blocks the main window by disabling it; the main
        // window must be enabled again once the dialog is gone.
        QVERIFY(!dialog->parentWidget());
        QVERIFY(!window->isEnabled());
        QVERIFY(dialog->isEnabled());
        auto *barOption = dialog->findChild<QRadioButton *>(QStringLiteral("optBar"));
        auto *lineOption = dialog->findChild<QRadioButton *>(QStringLiteral("optLine"));
        QVERIFY(lineOption->isChecked());
        QCOMPARE((QList<ColorReference>{picker(1), picker(2), picker(3), picker(4)}),
                 (QList<ColorReference>{11, 13, 65280, 0}));

        // Switching the option reloads all four pickers from the B keys.
        QTest::mouseClick(barOption, Qt::LeftButton);
        QVERIFY(barOption->isChecked());
        QCOMPARE((QList<ColorReference>{picker(1), picker(2), picker(3), picker(4)}),
                 (QList<ColorReference>{1, 3, 2, 16777215}));

        // Changes two of the four bar colours, leaving the others to show that untouched values
        // survive the save.
        dialog->findChild<ColorPicker *>(QStringLiteral("ColorPicker4"))->setValue(SystemGrayText);
        dialog->findChild<ColorPicker *>(QStringLiteral("ColorPicker3"))->setValue(255);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdApplyColor")), Qt::LeftButton);

        QVERIFY(!colorDialog());
        QVERIFY(window->isEnabled());
        const Profile &profile = window->profile();
        const auto read = [&](const char *key) {
            return profile.readProfileValue(QStringLiteral("DisplayColors"), QLatin1String(key));
        };
        // The system colour is saved as a reference, not as the grey it resolves to, so it keeps
        // following the palette.
        QCOMPARE(read("BBack"), QStringLiteral("-2147483631"));
        QCOMPARE(read("BPeak"), QStringLiteral("255"));
        QCOMPARE(read("BLast"), QStringLiteral("1"));
        QCOMPARE(read("BAverage"), QStringLiteral("3"));
        // The line keys keep their values, because only the view selected in the dialog is saved.
        QCOMPARE(read("LBack"), QStringLiteral("0"));
        QCOMPARE(read("LPeak"), QStringLiteral("65280"));
        // The main window is still in the line view, so its peak stays green although the bar peak
        // was just set to 255, red.
        QCOMPARE(window->plotColors().PeakColor, QColor(Qt::green));

        // Switching the view must pick up the new bar colours without loading the profile again.
        window->form().lineViewBox->setChecked(false);
        QCOMPARE(window->plotColors().BackgroundColor, grayText(window.get()));
        QCOMPARE(window->plotColors().PeakColor, QColor(Qt::red));

        // Opened a second time, the dialog starts on the bar view and shows the saved reference.
        window->form().displayColorsAction->trigger();
        QVERIFY(colorDialog()->findChild<QRadioButton *>(QStringLiteral("optBar"))->isChecked());
        QCOMPARE(picker(4), SystemGrayText);
        colorDialog()->close();
    }

    void closingWithoutOkWritesNothing_data()
    {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("Cancel") << true;
        QTest::newRow("window frame") << false;
    }
    void closingWithoutOkWritesNothing()
    {
        QFETCH(bool, cancelButton);
        LoadedWindow window(15, BothViews);
        window->show();
        // Taken before the dialog opens, so anything written by opening, editing or closing it
        // would show as a difference.
        const QByteArray before = window.profileBytes();
        window->form().displayColorsAction->trigger();
        QWidget *dialog = colorDialog();
        QVERIFY(dialog);
        // Without a changed picker, a dialog that saved on closing could write the same values
        // back and go unnoticed.
        dialog->findChild<ColorPicker *>(QStringLiteral("ColorPicker1"))->setValue(255);
        if (cancelButton)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdCancelColor")),
                              Qt::LeftButton);
        else
            dialog->close();
        QVERIFY(!colorDialog());
        QVERIFY(window->isEnabled());
        QCOMPARE(window.profileBytes(), before);
    }

    void pickerTakesTheColourChosenInItsDialog()
    {
        QWidget host;
        ColorPicker colorPicker(QStringLiteral("ColorPicker1"), SystemGrayText, &host);
        host.show();
        QTest::mouseClick(&colorPicker, Qt::LeftButton);
        // The click returns with the chooser open as a child of the picker, so the test can
        // operate it directly.
        auto *chooser = colorPicker.findChild<QColorDialog *>();
        QVERIFY(chooser);
        // The chooser needs a real colour to start from, so the system reference is resolved
        // through the picker's palette.
        QCOMPARE(chooser->currentColor(), colorFromReference(SystemGrayText, colorPicker.palette()));
        chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
        chooser->accept();
        // Accepting replaces the system reference with a plain one, with red in the low byte:
        // 0x12, 0x34, 0x56 becomes 0x563412.
        QCOMPARE(colorPicker.value(), ColorReference{0x563412});
    }
};

QTEST_MAIN(ColorSchemeTest)
#include "ColorSchemeTest.moc"
