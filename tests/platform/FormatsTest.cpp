/*
 * Pins the exact text of the number and time formatters, edge values included. Each table row is a
 * value and its expected string. The tests that could be swayed by the locale switch the default
 * to German, whose decimal sign is a comma, and put the C locale back at their end.
 */
#include "platform/Formats.h"

#include <QTest>
#include <cmath>

class FormatsTest : public QObject {
    Q_OBJECT
private slots:
    void elapsedTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("90") << 90.0 << "1m 30s";
        // Zero minutes and seconds are left out, but the space after the hours stays.
        QTest::newRow("3600 keeps its trailing space") << 3600.0 << "1h ";
        QTest::newRow("86461") << 86461.0 << "1d 1m 1s";
        // 0.5 becomes 0 only after the check that yields "0s", so no unit is left to print.
        QTest::newRow("0.5 drops the fraction first") << 0.5 << "";
        QTest::newRow("0") << 0.0 << "0s";
        QTest::newRow("-5") << -5.0 << "0s";
        QTest::newRow("not a number") << std::nan("") << "0s";
    }
    void elapsedTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatElapsed(seconds), text);
    }

    // Frequencies in tenths keep the radio's "%05.1f" form: three digits
    // before the point at least.
    void tenthsOfMHz_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("895.8") << 8958 << "895.8";
        QTest::newRow("934.0") << 9340 << "934.0";
        QTest::newRow("0") << 0 << "000.0";
        QTest::newRow("9.5") << 95 << "009.5";
        QTest::newRow("1234.5") << 12345 << "1234.5";
        // The sign takes one of the five places, leaving two digits before the point.
        QTest::newRow("-0.5") << -5 << "-00.5";
    }
    void tenthsOfMHz()
    {
        QFETCH(int, tenths);
        QFETCH(QString, text);
        QCOMPARE(formatTenths(tenths), text);
        // The integer formatter must agree with the floating-point one for the same frequency.
        QCOMPARE(formatTenths(tenths), formatMHz(tenths / 10.0));
    }

    void shortestDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole") << -90.0 << QByteArray("-90");
        QTest::newRow("a half") << -87.5 << QByteArray("-87.5");
        // 8958 + 2 * 57 is 9072 tenths; the text must not show binary rounding digits.
        QTest::newRow("a step's MHz") << (8958 + 2 * 57) / 10.0 << QByteArray("907.2");
        QTest::newRow("a third") << 1.0 / 3 << QByteArray("0.3333333333333333");
        QTest::newRow("no exponent when small") << 0.000001 << QByteArray("0.000001");
        QTest::newRow("no exponent when large") << 1e21 << QByteArray("1000000000000000000000");
        // Negative zero compares equal to zero, so only the text comparison can catch a stray
        // sign.
        QTest::newRow("no minus zero") << -0.0 << QByteArray("0");
    }
    void shortestDecimals()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(shortestDecimal(value), text);
        QCOMPARE(text.toDouble(), value);
        QLocale::setDefault(QLocale::c());
    }

    void captionTimesIgnoreTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        const QDateTime time(QDate(2009, 10, 30), QTime(16, 48, 49));
        QCOMPARE(formatCaptionTime(time), QStringLiteral("10-30-2009  16:48:49"));
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_APPLESS_MAIN(FormatsTest)
#include "FormatsTest.moc"
