#pragma once

#include "model/StatusCaptions.h"

#include <QString>

// The status caption of a scan, live or replayed: this, then the time it started.
inline const QString StartedPrefix = QStringLiteral("Started: ");

// The elapsed caption from the scan's start to the time the given caption shows; left as it
// is when either is no time.
void showElapsedUpTo(StatusCaptions &captions, StatusCaptions::Line to);
