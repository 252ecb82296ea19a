/*
 * Builds the site description from the profile's site section and the command line's overrides,
 * where an override wins. Coordinates are checked while they are read, and a bad one is left out
 * and noted in problems, so the caller still gets the other fields.
 */
#include "SiteSettings.h"

#include "Profile.h"

SiteSettings readSiteSettings(const Profile &profile, const SiteOverrides &overrides)
{
    SiteSettings settings;
    // Turns NotSet into an empty text, so the marker never ends up as a site's name or notes.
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
        // A missing coordinate is no problem, only one that is present but cannot be parsed.
        if (text.isEmpty())
            return std::nullopt;
        const auto degrees = parseCoordinate(text, limit);
        if (!degrees)
            settings.problems << QStringLiteral("[%1] %2=%3 is no position from -%4 to %4 degrees; left out")
                                     .arg(SiteSection, QLatin1String(key), text)
                                     .arg(limit);
        return degrees;
    };
    // A position given on the command line stands, and the profile's is not judged.
    settings.site.latitude = overrides.latitude ? overrides.latitude : coordinate("Latitude", LatitudeLimit);
    settings.site.longitude =
        overrides.longitude ? overrides.longitude : coordinate("Longitude", LongitudeLimit);
    // The pairs hold pointers, so the assignment reaches settings although each pair is copied.
    // The test asks whether a text was given, not whether it has content: an empty one still
    // replaces the profile's.
    for (auto [text, given] : {std::pair{&settings.site.name, &overrides.name},
                               std::pair{&settings.site.antenna, &overrides.antenna},
                               std::pair{&settings.site.radio, &overrides.radio},
                               std::pair{&settings.site.notes, &overrides.notes}})
        if (*given)
            *text = **given;
    return settings;
}
