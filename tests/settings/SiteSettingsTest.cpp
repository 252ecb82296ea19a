/*
 * Checks how readSiteSettings builds a site description from the [Site] section of a profile and
 * from overrides laid over it. Each row holds the whole profile text, the overrides, and the
 * expected site and problem messages; the test writes the text to a temporary file, reads it back
 * through Profile and compares both results.
 */
#include "settings/SiteSettings.h"
#include "settings/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Custom types need this to serve as test table columns, and it must stand outside the class.
Q_DECLARE_METATYPE(SiteDescription)
Q_DECLARE_METATYPE(SiteOverrides)

class SiteSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void siteComesFromItsSection_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<SiteDescription>("site");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<SiteOverrides>("overrides");
        const QString longNotes =
            QStringLiteral("Mast shared with the water board; ") + QString(120, QLatin1Char('x'));
        QTest::newRow("no section") << QByteArray("[Program]\nPort=1\n") << SiteDescription{} << QStringList{}
                                    << SiteOverrides{};
        // Section and key names match in any case, the blank before 52.37612 is ignored, and
        // quotes and angle brackets inside a value survive.
        QTest::newRow("every key, any case")
            << QByteArray("[site]\nname=Hill Farm \"north\" <mast>\nANTENNA=Yagi 6 dBi\nRadio=SS 4471\n"
                          "Latitude= 52.37612\nLongitude=-9.5\nNotes=Mast shared with the water board; "
                          + QByteArray(120, 'x') + "\n")
            << SiteDescription{QStringLiteral("Hill Farm \"north\" <mast>"),
                               QStringLiteral("Yagi 6 dBi"),
                               QStringLiteral("SS 4471"),
                               longNotes,
                               52.37612,
                               -9.5}
            << QStringList{} << SiteOverrides{};
        // The two positions fail differently: 52,3761 does not parse because of its comma, while
        // 200 parses but exceeds 180. Each costs only its own field, so the name stays.
        QTest::newRow("a position typed wrong is left out")
            << QByteArray("[Site]\nName=x\nLatitude=52,3761\nLongitude=200\n")
            << SiteDescription{QStringLiteral("x"), {}, {}, {}, std::nullopt, std::nullopt}
            << QStringList{"[Site] Latitude=52,3761 is no position from -90 to 90 degrees; left out",
                           "[Site] Longitude=200 is no position from -180 to 180 degrees; left out"}
            << SiteOverrides{};
        QTest::newRow("empty values are no values") << QByteArray("[Site]\nName=\nLatitude=\n")
                                                    << SiteDescription{} << QStringList{} << SiteOverrides{};
        // A position given over the profile's stands, and the profile's is not judged.
        QTest::newRow("the command line over the profile")
            << QByteArray("[Site]\nName=x\nRadio=SS\nNotes=n\nLatitude=north\n")
            << SiteDescription{QStringLiteral("y"), {}, QStringLiteral("SS"), {}, 1.5, std::nullopt}
            << QStringList{} << SiteOverrides{QStringLiteral("y"), {}, {}, QString(), 1.5, {}};
    }

    void siteComesFromItsSection()
    {
        QFETCH(QByteArray, profile);
        QFETCH(SiteDescription, site);
        QFETCH(QStringList, problems);
        // An unset override keeps the profile's value, but an empty string replaces it: in the
        // last row Radio stays SS while Notes goes from n to empty.
        QFETCH(SiteOverrides, overrides);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(profile) == profile.size());
        file.close();
        const SiteSettings read = readSiteSettings(Profile(path), overrides);
        QVERIFY(read.site == site);
        // The list is compared in order, so the latitude message must come before the longitude
        // one.
        QCOMPARE(read.problems, problems);
    }
};

QTEST_GUILESS_MAIN(SiteSettingsTest)
#include "SiteSettingsTest.moc"
