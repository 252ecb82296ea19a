#pragma once

#include "model/Site.h"

#include <QString>
#include <QStringList>

#include <optional>

class Profile;

// The site a recording is made at, from the profile's section "Site": Name, Antenna, Radio,
// Latitude, Longitude and Notes. The texts are read whole (a site's notes are often longer than
// the profile's 99 characters); a latitude or longitude that is no number in its range is left
// out and said, never guessed.
inline const QString SiteSection = QStringLiteral("Site");

struct SiteSettings {
    SiteDescription site;
    QStringList problems;  // for the user, one per key left out
};

// What a command line says of the site, over the profile's section: each text or position given
// replaces the profile's, an empty text too.
struct SiteOverrides {
    std::optional<QString> name, antenna, radio, notes;
    std::optional<double> latitude, longitude;
};

SiteSettings readSiteSettings(const Profile &profile, const SiteOverrides &overrides = {});
