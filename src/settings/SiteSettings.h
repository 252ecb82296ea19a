#pragma once

#include "model/Site.h"

#include <QString>
#include <QStringList>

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

SiteSettings readSiteSettings(const Profile &profile);
