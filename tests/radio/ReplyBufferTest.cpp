/*
 * Feeds a ReplyBuffer bytes cut at arbitrary places and checks that whole replies come out in
 * order, that the size stays within Cap, and that a closing notice is noticed. Each test fills its
 * own buffer, so nothing carries over between rows or tests.
 */
#include "radio/ReplyBuffer.h"

#include <QTest>

namespace {
const QByteArray Reply902("RX 902.2 \r\n-85 dBm\r\nSETUP>");
const QByteArray Reply904("RX 902.4 \r\n-90 dBm\r\nSETUP>");
}  // namespace

class ReplyBufferTest : public QObject {
    Q_OBJECT
private slots:
    void repliesComeOutWholeAndInOrder_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArrayList>("replies");
        QTest::addColumn<QByteArray>("left");
        // The cuts fall between \r and \n and inside SETUP>, so the terminator exists only in the
        // joined bytes, never in one chunk.
        QTest::newRow("split over three events") << QByteArrayList{"RX 902.2 \r", "\n-85 dBm\r\nSET", "UP>"}
                                                 << QByteArrayList{Reply902} << QByteArray();
        QTest::newRow("two in one event")
            << QByteArrayList{Reply902 + Reply904} << QByteArrayList{Reply902, Reply904} << QByteArray();
        QTest::newRow("a reply and the start of the next")
            << QByteArrayList{Reply902 + "RX 90"} << QByteArrayList{Reply902} << QByteArray("RX 90");
        QTest::newRow("no terminator yet") << QByteArrayList{"RX 902.2 \r\n-85 dBm"} << QByteArrayList{}
                                           << QByteArray("RX 902.2 \r\n-85 dBm");
    }
    void repliesComeOutWholeAndInOrder()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArrayList, replies);
        QFETCH(QByteArray, left);
        ReplyBuffer buffer;
        QByteArrayList taken;
        for (const QByteArray &chunk : chunks)
            buffer.append(chunk);
        // Each takeReply removes the reply it returns; an empty optional ends the loop and leaves
        // an unfinished tail for the size check.
        while (const std::optional<QByteArray> reply = buffer.takeReply())
            taken << *reply;
        QCOMPARE(taken, replies);
        QCOMPARE(buffer.size(), left.size());
    }

    void noisePastTheCapDropsTheOldestBytes()
    {
        ReplyBuffer buffer;
        buffer.append(QByteArray(ReplyBuffer::Cap - 10, 'x'));
        // Cap - 10 + 100 is 90 bytes over, so 90 of the x bytes must go.
        buffer.append(QByteArray(100, 'y'));
        QCOMPARE(buffer.size(), ReplyBuffer::Cap);
        buffer.append(QByteArray(3 * ReplyBuffer::Cap, 'z') + Reply902);
        QCOMPARE(buffer.size(), ReplyBuffer::Cap);
        // The z bytes still in front hold no terminator and come out as part of this reply, so
        // only its last 26 bytes are compared.
        QCOMPARE(buffer.takeReply().value_or(QByteArray()).right(Reply902.size()), Reply902);
    }

    void closedIsSeenWhereverItLies()
    {
        ReplyBuffer buffer;
        buffer.append("noise CLO");
        QVERIFY(!buffer.containsClosed());
        buffer.append("SED\r\n");
        QVERIFY(buffer.containsClosed());
        buffer.clear();
        QVERIFY(buffer.isEmpty());
    }
};

QTEST_APPLESS_MAIN(ReplyBufferTest)
#include "ReplyBufferTest.moc"
