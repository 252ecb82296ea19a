/*
 * Pins down how a scan record is stored as bytes and how the texts and step numbers around it are
 * read. Records go through encodeScanRecord and decodeScanRecord, whose 604-byte layout is checked
 * first by fixed offsets and then by a round trip. The remaining tests cover the meaning of one
 * level byte, the month-first time text in both directions, and the mapping from step to frequency
 * and channel group. The tests share no state and can run in any order.
 */
#include "recordings/ScanRecord.h"
#include "model/Bands.h"

#include <QTest>
#include <QtEndian>

// Qt Test runs each private slot by name. A slot whose name ends in _data only fills a table, and
// the slot of the same name without the suffix then runs once per row.
class ScanRecordTest : public QObject {
    Q_OBJECT

private slots:
    // The offsets follow from the field sizes: 4 bytes of pass number, 4 of attenuation, 20 of
    // time, then three fields of 192 levels. That puts the levels at 28, 220 and 412, and 412 +
    // 192 = 604. Recordings already on disk depend on this layout, so a change here makes them
    // unreadable.
    void encodeLaysOutFieldsLittleEndianWithoutPadding()
    {
        ScanRecord record;
        record.PassNumber = 0x01020304;
        record.Attenuation = -3;
        record.PassTime = "10-30-2009  16:48:49";
        // The three fields differ by one at every step, so swapped or shifted fields show up. Byte
        // 220 must be 1, the average of step 0; with the peak field there it would be 2.
        for (int step = 0; step < ScanRecord::StepCount; ++step) {
            record.LastLevels[step] = uint8_t(step);
            record.AverageLevels[step] = uint8_t(step + 1);
            record.PeakLevels[step] = uint8_t(step + 2);
        }
        const QByteArray bytes = encodeScanRecord(record);
        QCOMPARE(bytes.size(), 604);
        QCOMPARE(bytes.left(4), QByteArray("\x04\x03\x02\x01", 4));
        // -3 is 0xFFFFFFFD in two's complement, and the lowest byte goes first.
        QCOMPARE(bytes.mid(4, 4), QByteArray("\xfd\xff\xff\xff", 4));
        QCOMPARE(bytes.mid(8, 20), QByteArray("10-30-2009  16:48:49"));
        QCOMPARE(int(uint8_t(bytes[28])), 0);
        QCOMPARE(int(uint8_t(bytes[28 + 191])), 191);
        QCOMPARE(int(uint8_t(bytes[220])), 1);  // the average field comes before the peak field
        QCOMPARE(int(uint8_t(bytes[220 + 191])), 192);
        QCOMPARE(int(uint8_t(bytes[412])), 2);
        QCOMPARE(int(uint8_t(bytes[603])), 193);
    }

    void encodeFitsPassTimeToTwentyBytes_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("exact") << QByteArray("10-30-2009  16:48:49") << QByteArray("10-30-2009  16:48:49");
        // Padding goes on the right and uses spaces, not zero bytes, so the level fields behind
        // the time never move.
        QTest::newRow("short is space-padded") << QByteArray("abc") << QByteArray("abc                 ");
        QTest::newRow("empty") << QByteArray() << QByteArray(20, ' ');
        QTest::newRow("long is cut") << QByteArray("10-30-2009  16:48:49 and more")
                                     << QByteArray("10-30-2009  16:48:49");
    }

    void encodeFitsPassTimeToTwentyBytes()
    {
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, stored);
        ScanRecord record;
        record.PassTime = time;
        const QByteArray bytes = encodeScanRecord(record);
        QCOMPARE(bytes.size(), 604);
        QCOMPARE(bytes.mid(8, 20), stored);
        // Decoding does not trim: "abc" comes back as 20 bytes with its 17 spaces, so a decoded
        // time can differ from the one that was encoded.
        QCOMPARE(decodeScanRecord(bytes)->PassTime, stored);
    }

    void decodeGivesBackWhatWasEncoded()
    {
        ScanRecord record;
        record.PassNumber = -7;
        record.Attenuation = 2147483647;
        record.PassTime = "\x00\xff\x01 odd bytes kept!!";
        record.PassTime.resize(20);
        // 200 and 255 lie above the range of a signed char, so these fields show that levels stay
        // unsigned both ways.
        record.LastLevels.fill(200);
        record.AverageLevels.fill(255);
        // Only step 5 is set. The other peaks keep the values of a new record, and the comparison
        // below covers them too.
        record.PeakLevels[5] = 17;
        const auto decoded = decodeScanRecord(encodeScanRecord(record));
        QVERIFY(decoded);
        QCOMPARE(decoded->PassNumber, -7);
        QCOMPARE(decoded->Attenuation, 2147483647);
        QCOMPARE(decoded->PassTime, record.PassTime);
        QVERIFY(decoded->LastLevels == record.LastLevels);
        QVERIFY(decoded->AverageLevels == record.AverageLevels);
        QVERIFY(decoded->PeakLevels == record.PeakLevels);
    }

    void decodeRefusesAnyOtherSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one short") << 603;
        QTest::newRow("one over") << 605;
        // Exactly two records, 2 * 604 bytes, are refused as well: the decoder takes one record at
        // a time, and whoever reads a whole recording has to split it first.
        QTest::newRow("two records") << 1208;
    }

    void decodeRefusesAnyOtherSize()
    {
        QFETCH(int, size);
        QVERIFY(!decodeScanRecord(QByteArray(size, '\x55')));
    }

    // Each character code becomes the level of the step at its position. Short text is filled up
    // with spaces, which then stand in the field as level 32.
    void passBufferBecomesLevelField()
    {
        const auto shortField = ScanRecord::levelsFromText("\x55\x56");
        QCOMPARE(int(shortField[0]), 0x55);
        QCOMPARE(int(shortField[1]), 0x56);
        QCOMPARE(int(shortField[2]), int(' '));
        QCOMPARE(int(shortField[191]), int(' '));
        // 191 letters plus "bcd" make 194 characters for 192 steps: 'b' lands in the last step,
        // and 'c' and 'd' are dropped.
        const auto longField = ScanRecord::levelsFromText(QByteArray(191, 'a') + "bcd");
        QCOMPARE(int(longField[190]), int('a'));
        QCOMPARE(int(longField[191]), int('b'));
    }

    // The rows sit on both sides of each border: 199 is the highest level, 200 and 201 are
    // markers, and from 202 on a byte is invalid, just as 0 is.
    void stepStateKeepsMarkersApartFromLevels_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("state");
        QTest::newRow("0") << 0 << int(StepState::Invalid);
        QTest::newRow("1") << 1 << int(StepState::Measured);
        QTest::newRow("85") << 85 << int(StepState::Measured);
        QTest::newRow("199") << 199 << int(StepState::Measured);
        QTest::newRow("200 group off") << 200 << int(StepState::GroupOff);
        QTest::newRow("201 outside the limits") << 201 << int(StepState::OutsideLimits);
        QTest::newRow("202") << 202 << int(StepState::Invalid);
        QTest::newRow("255") << 255 << int(StepState::Invalid);
    }

    void stepStateKeepsMarkersApartFromLevels()
    {
        QFETCH(int, byte);
        QFETCH(int, state);
        QCOMPARE(int(stepState(uint8_t(byte))), state);
    }

    void parsePassTime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime example(QDate(2009, 10, 30), QTime(16, 48, 49));
        QTest::newRow("as stored") << QByteArray("10-30-2009  16:48:49") << true << example;
        // Spaces around the text are ignored, while the two spaces between date and time are
        // required, as the "one space" row shows.
        QTest::newRow("padded") << QByteArray("  10-30-2009  16:48:49  ") << true << example;
        QTest::newRow("leap day") << QByteArray("02-29-2008  00:00:00") << true
                                  << QDateTime(QDate(2008, 2, 29), QTime(0, 0));
        QTest::newRow("last second of a year") << QByteArray("12-31-1999  23:59:59") << true
                                               << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
        // 2009 is no leap year, so the day has to be checked against its month and year, not just
        // against 31.
        QTest::newRow("no leap day") << QByteArray("02-29-2009  00:00:00") << false << QDateTime();
        QTest::newRow("month 13") << QByteArray("13-01-2009  00:00:00") << false << QDateTime();
        QTest::newRow("day 0") << QByteArray("10-00-2009  00:00:00") << false << QDateTime();
        QTest::newRow("hour 24") << QByteArray("10-30-2009  24:00:00") << false << QDateTime();
        QTest::newRow("year 0") << QByteArray("10-30-0000  16:48:49") << false << QDateTime();
        QTest::newRow("one space") << QByteArray("10-30-2009 16:48:49") << false << QDateTime();
        QTest::newRow("slashes") << QByteArray("10/30/2009  16:48:49") << false << QDateTime();
        // The month comes first, so 30 is read as a month and refused rather than swapped with the
        // day.
        QTest::newRow("day first") << QByteArray("30-10-2009  16:48:49") << false << QDateTime();
        QTest::newRow("ISO") << QByteArray("2009-10-30T16:48:49") << false << QDateTime();
        QTest::newRow("letters") << QByteArray("1O-30-2009  16:48:49") << false << QDateTime();
        // "-1" fills the two places of the hour, and a general number parser would accept it. Only
        // digits may stand there.
        QTest::newRow("sign in a field") << QByteArray("10-30-2009  -1:48:49") << false << QDateTime();
        QTest::newRow("spaces only") << QByteArray(20, ' ') << false << QDateTime();
        QTest::newRow("zero bytes") << QByteArray(20, '\0') << false << QDateTime();
        QTest::newRow("empty") << QByteArray() << false << QDateTime();
    }

    void parsePassTime()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QDateTime, expected);
        // The leading :: is needed because this slot has the same name as the free function and
        // hides it inside the class.
        const auto parsed = ::parsePassTime(text);
        QCOMPARE(parsed.has_value(), valid);
        // Both parsers must accept exactly the same texts, so every row checks them together.
        QCOMPARE(parseWallClock(text).has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->date(), expected.date());
            QCOMPARE(parsed->time(), expected.time());
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        }
    }

    void passTimeIgnoresTheLocale()
    {
        // Holds the current default locale so that it can be put back. Both results are taken
        // before that happens, because a failed check leaves the function at once and would
        // otherwise leave German set for the tests that follow.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto clock = parseWallClock("10-30-2009  16:48:49");
        const QByteArray text = ::formatPassTime(QDateTime(QDate(2009, 10, 30), QTime(16, 48, 49)));
        QLocale::setDefault(saved);
        QVERIFY(clock);
        QCOMPARE(clock->day, 30);
        QCOMPARE(text, QByteArray("10-30-2009  16:48:49"));
    }

    // The pair is chosen so that comparing the texts gives the wrong answer: "01-01-2010" sorts
    // before "12-31-2009". The year has to count first.
    void wallClocksCompareInTimeOrder()
    {
        const auto early = parseWallClock("12-31-2009  23:59:59");
        const auto late = parseWallClock("01-01-2010  00:00:00");
        QVERIFY(early && late);
        QVERIFY(*early < *late);
        QVERIFY(*parseWallClock("01-01-2010  00:00:00") == *late);
    }

    void formatPassTime_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("example") << QDateTime(QDate(2009, 10, 30), QTime(16, 48, 49))
                                 << QByteArray("10-30-2009  16:48:49");
        QTest::newRow("leading zeros")
            << QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)) << QByteArray("01-02-2010  03:04:05");
        // 5.999 seconds become 05: the fraction is cut, not rounded up.
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5, 999)) << QByteArray("01-02-2010  03:04:05");
        QTest::newRow("invalid") << QDateTime() << QByteArray();
        // A five-digit year does not fit the fixed 20 characters, so the result is empty, as for
        // an invalid time.
        QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(0, 0)) << QByteArray();
    }

    void formatPassTime()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QByteArray, text);
        QCOMPARE(::formatPassTime(dateTime), text);
        // Empty results cannot be parsed back. The expected time is rebuilt from hour, minute and
        // second because the text has lost the milliseconds.
        if (!text.isEmpty())
            QCOMPARE(::parsePassTime(text)->time(),
                     QTime(dateTime.time().hour(), dateTime.time().minute(), dateTime.time().second()));
    }

    // Steps are 0.2 MHz apart starting at 895.8 MHz: step 32 is 895.8 + 6.4 = 902.2, and step 191
    // is 895.8 + 38.2 = 934.0.
    void bandStepsAndGroups()
    {
        QCOMPARE(Band::stepHz(0), int64_t(895'800'000));
        QCOMPARE(Band::stepHz(32), int64_t(902'200'000));
        QCOMPARE(Band::stepHz(191), int64_t(934'000'000));
        QCOMPARE(Band::stepMHzText(0), QByteArray("895.8"));
        QCOMPARE(Band::stepMHzText(1), QByteArray("896.0"));
        QCOMPARE(Band::stepMHzText(191), QByteArray("934.0"));
        QCOMPARE(Band::ChannelGroups.size(), size_t(12));
        QCOMPARE(QByteArray(Band::ChannelGroups[0].name), QByteArray("Lo 1"));
        QCOMPARE(QByteArray(Band::ChannelGroups[2].name), QByteArray("Grp 1"));
        QCOMPARE(Band::ChannelGroups[2].firstStep, 32);
        QCOMPARE(QByteArray(Band::ChannelGroups[11].name), QByteArray("Hi 2"));
        QCOMPARE(Band::ChannelGroups[11].lastStep(), 191);
        // Groups are checked at their edges. With 16 steps to a group, 31 / 16 gives group 1 and
        // 32 / 16 gives group 2.
        QCOMPARE(Band::groupOfStep(31), 1);
        QCOMPARE(Band::groupOfStep(32), 2);
        QCOMPARE(Band::groupOfStep(159), 9);
        QCOMPARE(Band::groupOfStep(160), 10);
    }
};

// Starts without a GUI application, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ScanRecordTest)
#include "ScanRecordTest.moc"
