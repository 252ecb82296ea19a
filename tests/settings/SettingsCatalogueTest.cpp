/*
 * Writes a small profile with a [Program] section and checks what storedPort and storedSpeedChoice
 * read from it. Each table row gives the section's lines and both expected results, and the test
 * runs once per row on a fresh file. A value that is out of range or no number is expected to read
 * as if nothing were stored: no port, and speed 4.
 */
#include "settings/SettingsCatalogue.h"
#include "settings/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The keys of section Program as the catalogue reads them, each held to its
// range.
class SettingsCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void storedValuesKeepToTheirRanges_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<int>("port");  // 0: none stored
        QTest::addColumn<int>("speed");
        QTest::newRow("nothing stored") << QByteArray() << 0 << 4;
        QTest::newRow("port 3, speed 2") << QByteArray("Port=3\nSpeed=2\n") << 3 << 2;
        QTest::newRow("port 14, the last the profile may hold") << QByteArray("Port=14\n") << 14 << 4;
        QTest::newRow("port 15") << QByteArray("Port=15\n") << 0 << 4;
        QTest::newRow("port 0, speed 0") << QByteArray("Port=0\nSpeed=0\n") << 0 << 4;
        QTest::newRow("negative") << QByteArray("Port=-2\nSpeed=-1\n") << 0 << 4;
        QTest::newRow("no numbers") << QByteArray("Port=x\nSpeed=fast\n") << 0 << 4;
        // Clamping to 4 would pass here too; the speed 0 row rules it out, since it expects 4 and
        // not 1.
        QTest::newRow("speed 5") << QByteArray("Speed=5\n") << 0 << 4;
        QTest::newRow("speed 1") << QByteArray("Speed=1\n") << 0 << 1;
    }
    void storedValuesKeepToTheirRanges()
    {
        QFETCH(QByteArray, program);
        QFETCH(int, port);
        QFETCH(int, speed);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Program]\n" + program);
        // Closing flushes the text, which Profile then reads by file name.
        file.close();
        const Profile profile(file.fileName());
        QCOMPARE(storedPort(profile).value_or(0), port);
        QCOMPARE(storedSpeedChoice(profile), speed);
    }
};

QTEST_GUILESS_MAIN(SettingsCatalogueTest)
#include "SettingsCatalogueTest.moc"
