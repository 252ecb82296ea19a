#include "SiteSettings.h"

#include "Profile.h"

SiteSettings readSiteSettings(const Profile &profile)
{
    SiteSettings settings;
    const auto read = [&](const char *key) {
        const QString value = profile.readWholeProfileValue(SiteSection, QLatin1String(key));
        return value == Profile::NotSet ? QString() : value;
    };
    settings.site.name = read("Name");
    settings.site.antenna = read("Antenna");
    settings.site.radio = read("Radio");
    settings.site.notes = read("Notes");
    const auto coordinate = [&](const char *key, double limit) -> std::optional<double> {
        const QString text = read(key);
        if (text.isEmpty())
            return std::nullopt;
        const auto degrees = parseCoordinate(text, limit);
        if (!degrees)
            settings.problems << QStringLiteral("[%1] %2=%3 is no position from -%4 to %4 degrees; left out")
                                     .arg(SiteSection, QLatin1String(key), text)
                                     .arg(limit);
        return degrees;
    };
    settings.site.latitude = coordinate("Latitude", LatitudeLimit);
    settings.site.longitude = coordinate("Longitude", LongitudeLimit);
    return settings;
}
