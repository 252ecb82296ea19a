/*
 * Pins down the text exchanged with the radio in both directions: the request built for a
 * frequency, the place where a reply ends, the values cut out of it, and the step its echoed
 * frequency stands for. The functions under test take plain values and keep nothing between calls,
 * so the rows can run in any order.
 */
#include "radio/WireFormat.h"

#include <QTest>

using namespace WireFormat;

class WireFormatTest : public QObject {
    Q_OBJECT
private slots:
    void requestNamesTheStep_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QByteArray>("request");
        // Frequencies are passed as whole tenths of a MHz, so 9022 becomes 902.2 without any
        // floating-point rounding.
        QTest::newRow("902.2") << 9022 << QByteArray("RX 902.2\rRSSI!\r");
        QTest::newRow("895.8") << 8958 << QByteArray("RX 895.8\rRSSI!\r");
        QTest::newRow("934.0") << 9340 << QByteArray("RX 934.0\rRSSI!\r");
    }
    void requestNamesTheStep()
    {
        QFETCH(int, tenths);
        QFETCH(QByteArray, request);
        QCOMPARE(readingRequest(tenths), request);
    }

    void replyEndsAtItsTerminator_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("cut short") << QByteArray("RX 902.2 \r\n-85 dBm\r\nSETUP") << -1;
        // 11 bytes of echo, 9 of level and 6 of prompt make 26; the length includes the
        // terminator.
        QTest::newRow("whole") << QByteArray("RX 902.2 \r\n-85 dBm\r\nSETUP>") << 26;
        QTest::newRow("two in one") << QByteArray(
            "RX 902.2 \r\n-85 dBm\r\nSETUP>RX 902.4 \r\n-90 dBm\r\nSETUP>")
                                    << 26;
    }
    void replyEndsAtItsTerminator()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, length);
        const std::optional<qsizetype> found = firstReplyLength(buffer);
        QCOMPARE(found ? static_cast<int>(*found) : -1, length);
    }

    void replyCuts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<int>("level");
        constexpr double none = -1;
        constexpr int noLevel = 1;
        QTest::newRow("ordinary") << QByteArray("RX 902.2 \r\n-85 dBm\r\nSETUP>") << 902.2 << -85;
        QTest::newRow("-100") << QByteArray("RX 915.0 \r\n-100 dBm\r\nSETUP>") << 915.0 << -100;
        QTest::newRow("-7") << QByteArray("RX 915.0 \r\n-7 dBm\r\nSETUP>") << 915.0 << -7;
        // -85.5 lies halfway between -85 and -86, and -86 is the even one.
        QTest::newRow("half rounds to even")
            << QByteArray("RX 915.0 \r\n-85.5 dBm\r\nSETUP>") << 915.0 << -86;
        QTest::newRow("no minus") << QByteArray("RX 915.0 \r\n85 dBm\r\nSETUP>") << 915.0 << noLevel;
        QTest::newRow("minus without digits")
            << QByteArray("RX 915.0 \r\n- dBm\r\nSETUP>") << 915.0 << noLevel;
        // The two fields are judged separately: a spoilt frequency does not take the level with
        // it.
        QTest::newRow("frequency not a number") << QByteArray("RX abc \r\n-85 dBm\r\nSETUP>") << none << -85;
        // Without an echo the level is not read either, although -85 dBm is there in the reply.
        QTest::newRow("no echo") << QByteArray("\r\n-85 dBm\r\nSETUP>") << none << noLevel;
        QTest::newRow("last echo counts")
            << QByteArray("RX 915.0 garbage RX 902.4 \r\n-90 dBm\r\nSETUP>") << 902.4 << -90;
        QTest::newRow("a minus before the echo is not the level")
            << QByteArray("-3 RX 902.4 \r\n-90 dBm\r\nSETUP>") << 902.4 << -90;
    }
    void replyCuts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, mhz);
        QFETCH(int, level);
        const ReplyFields fields = parseReply(reply);
        QCOMPARE(fields.mhz.value_or(-1), mhz);
        QCOMPARE(fields.levelDbm.value_or(1), level);
    }

    void echoedFrequencyNamesAStep_data()
    {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<int>("step");
        QTest::newRow("895.8") << 895.8 << 0;
        QTest::newRow("902.2") << 902.2 << 32;
        // Steps are 0.2 MHz apart and count from 895.8: (934.0 - 895.8) / 0.2 = 191, the last one.
        QTest::newRow("934.0") << 934.0 << 191;
        QTest::newRow("0") << 0.0 << -1;
        QTest::newRow("below the band") << 895.6 << -1;
        QTest::newRow("above the band") << 934.2 << -1;
        // No integer can hold infinity, so it has to be turned away before any conversion to a
        // step number.
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << -1;
    }
    void echoedFrequencyNamesAStep()
    {
        QFETCH(double, mhz);
        QFETCH(int, step);
        QCOMPARE(stepOfFrequency(mhz).value_or(-1), step);
    }
};

QTEST_APPLESS_MAIN(WireFormatTest)
#include "WireFormatTest.moc"
