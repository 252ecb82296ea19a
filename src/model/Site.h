#pragma once

#include <QString>

#include <optional>

// Where a recording was made, as the user describes the site: every text is the user's own and
// goes into the recording's account and its report as given, escaped where it is written.
struct SiteDescription {
    QString name, antenna, radio, notes;
    std::optional<double> latitude, longitude;  // decimal degrees, north and east positive

    bool isEmpty() const
    {
        return name.isEmpty() && antenna.isEmpty() && radio.isEmpty() && notes.isEmpty() && !latitude
               && !longitude;
    }
    bool operator==(const SiteDescription &) const = default;
};

constexpr double LatitudeLimit = 90, LongitudeLimit = 180;

// Decimal degrees from -limit to limit ("52.5163", "-0.1278"); nullopt for anything else, so a
// position typed wrong is left out rather than guessed.
std::optional<double> parseCoordinate(const QString &text, double limit);
