/*
 * Checks the conversions between a 32-bit colour reference, a QColor and the text stored in a
 * profile. References with the top bit set, such as 0x80000011, are looked up in a palette, so one
 * palette with known entries is built before the first test and shared by the lookups. The stored
 * form is tested in both directions: reading a key from a small profile written to disk, and
 * writing a reference as text.
 */
#include "platform/ColorReference.h"
#include "settings/DisplayColors.h"
#include "settings/Profile.h"

#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

class ColorReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_palette = QPalette(Qt::white);
        // The entry that 0x80000011 must resolve to. It sits in the Disabled group, so a lookup in
        // the Active group would fail the grey text row.
        m_palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(109, 109, 109));
        m_palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    }

    void referenceToColor_data()
    {
        QTest::addColumn<uint>("reference");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << 0U << QColor(0, 0, 0);
        QTest::newRow("red is the low byte") << 0x0000FFU << QColor(255, 0, 0);
        QTest::newRow("green") << 0x00FF00U << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000U << QColor(0, 0, 255);
        QTest::newRow("mixed") << 0x563412U << QColor(0x12, 0x34, 0x56);
        QTest::newRow("system grey text") << 0x80000011U << QColor(109, 109, 109);
        QTest::newRow("system window") << 0x80000005U << QColor(1, 2, 3);
        // An index with no palette entry gives black.
        QTest::newRow("unknown system colour") << 0x80000063U << QColor(0, 0, 0);
    }
    void referenceToColor()
    {
        QFETCH(uint, reference);
        QFETCH(QColor, color);
        QCOMPARE(colorFromReference(reference, m_palette), color);
    }

    void colorToReference_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<uint>("reference");
        QTest::newRow("red") << QColor(255, 0, 0) << 0x0000FFU;
        QTest::newRow("mixed") << QColor(0x12, 0x34, 0x56) << 0x563412U;
        // A reference has no room for alpha, so the 10 is lost and plain green remains.
        QTest::newRow("alpha dropped") << QColor(0, 255, 0, 10) << 0x00FF00U;
        QTest::newRow("from another colour model") << QColor::fromHsv(240, 255, 255) << 0xFF0000U;
    }
    void colorToReference()
    {
        QFETCH(QColor, color);
        QFETCH(uint, reference);
        QCOMPARE(referenceFromColor(color), reference);
    }

    void storedColorReadsTheKey_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("holdsValue");
        QTest::addColumn<uint>("reference");
        QTest::newRow("plain") << QByteArray("BPeak=65280") << true << 0x00FF00U;
        // Read as unsigned 32 bits: 4294967296 - 2147483631 = 2147483665, which is 0x80000011.
        QTest::newRow("system colour as negative decimal")
            << QByteArray("BPeak=-2147483631") << true << 0x80000011U;
        QTest::newRow("leading number") << QByteArray("BPeak=255abc") << true << 255U;
        // Text without a number still counts as a stored value, 0, while the empty and missing
        // keys below give no value at all.
        QTest::newRow("not a number reads black") << QByteArray("BPeak=red") << true << 0U;
        QTest::newRow("empty") << QByteArray("BPeak=") << false << 0U;
        QTest::newRow("missing") << QByteArray("BLast=1") << false << 0U;
    }
    void storedColorReadsTheKey()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, holdsValue);
        QFETCH(uint, reference);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("p.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[DisplayColors]\r\n" + line + "\r\n");
        // Closing flushes the text to disk before Profile opens the file by name.
        file.close();
        const Profile profile(file.fileName());
        const auto stored = storedColor(profile, QStringLiteral("BPeak"));
        QCOMPARE(stored.has_value(), holdsValue);
        // Without a value there is nothing to dereference, so the reference column is ignored for
        // those rows.
        if (holdsValue)
            QCOMPARE(*stored, reference);
    }

    void referenceTextIsSignedDecimal_data()
    {
        QTest::addColumn<uint>("reference");
        QTest::addColumn<QString>("text");
        QTest::newRow("blue") << 0xFF0000U << "16711680";
        QTest::newRow("system grey text") << 0x80000011U << "-2147483631";
    }
    void referenceTextIsSignedDecimal()
    {
        QFETCH(uint, reference);
        QFETCH(QString, text);
        QCOMPARE(colorReferenceText(reference), text);
    }

private:
    QPalette m_palette;
};

QTEST_MAIN(ColorReferenceTest)
#include "ColorReferenceTest.moc"
