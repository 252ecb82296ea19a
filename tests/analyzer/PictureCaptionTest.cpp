/*
 * Pins the exact wording of the texts that go with a saved picture: the proposed file name, the
 * title and the level offset. The functions tested get the time as an argument and don't read the
 * clock here, so the expected strings can be fixed. The title has two forms, chosen by the number
 * of the pass shown: 0 stands for the live view and a higher number for a recorded pass.
 */
#include "analyzer/PictureCaption.h"

#include <QTest>

class PictureCaptionTest : public QObject {
    Q_OBJECT

private slots:
    void theProposedNameIsOfTheTime()
    {
        // Single digits are padded to two places, so names sort by time. The time is joined with
        // hyphens, since a colon is not allowed in file names on Windows.
        QCOMPARE(proposedFileName(QDateTime(QDate(2027, 1, 4), QTime(7, 9, 3)), QStringLiteral("png")),
                 QStringLiteral("SpectrumScope-2027-01-04_07-09-03.png"));
        QCOMPARE(proposedFileName(QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59)), QStringLiteral("csv")),
                 QStringLiteral("SpectrumScope-2027-12-31_23-59-59.csv"));
    }

    void theTitleSaysWhatIsShownAndWhen_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<qint64>("passes");
        QTest::addColumn<QString>("passTime");
        QTest::addColumn<QString>("title");
        QTest::newRow("live, nothing recorded") << "" << qint64(0) << qint64(0) << ""
                                                << "SpectrumScope Analyzer: live, 2027-01-04 17:49:23";
        // In the live view the passes are those recorded so far, and the time is that of the
        // picture.
        QTest::newRow("live, recording")
            << "lastScan.dat" << qint64(0) << qint64(23) << ""
            << "SpectrumScope Analyzer: live, 2027-01-04 17:49:23, recording lastScan.dat (23 passes)";
        // A count of one takes the singular.
        QTest::newRow("live, one pass")
            << "lastScan.dat" << qint64(0) << qint64(1) << ""
            << "SpectrumScope Analyzer: live, 2027-01-04 17:49:23, recording lastScan.dat (1 pass)";
        // The time in the title is the one recorded with the pass, 17:10:49, and not the picture's
        // own 17:49:23.
        QTest::newRow("a pass looked back at")
            << "2027-01-04_17-10-43.dat" << qint64(12) << qint64(40) << "2027-01-04 17:10:49"
            << "SpectrumScope Analyzer: pass 12 of 40 of 2027-01-04_17-10-43.dat, 2027-01-04 17:10:49";
        // Without a recorded time the title ends after the file name. Falling back on the current
        // time would date the pass wrongly.
        QTest::newRow("a pass without a time") << "old.dat" << qint64(2) << qint64(3) << ""
                                               << "SpectrumScope Analyzer: pass 2 of 3 of old.dat";
    }

    void theTitleSaysWhatIsShownAndWhen()
    {
        QFETCH(QString, recording);
        QFETCH(qint64, shown);
        QFETCH(qint64, passes);
        QFETCH(QString, passTime);
        QFETCH(QString, title);
        QCOMPARE(
            pictureTitle(recording, shown, passes, passTime, QDateTime(QDate(2027, 1, 4), QTime(17, 49, 23))),
            title);
    }

    void theOffsetIsNamedWhenThereIsOne_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0.0 << "";
        // The sign is written for a gain too, and one decimal is kept even where it is zero, as in
        // -12.0.
        QTest::newRow("gain") << 2.5 << "level offset +2.5 dB";
        QTest::newRow("loss") << -12.0 << "level offset -12.0 dB";
    }

    void theOffsetIsNamedWhenThereIsOne()
    {
        QFETCH(double, offset);
        QFETCH(QString, text);
        QCOMPARE(levelOffsetText(offset), text);
    }
};

QTEST_APPLESS_MAIN(PictureCaptionTest)
#include "PictureCaptionTest.moc"
