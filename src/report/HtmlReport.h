#pragma once

#include "report/EvidenceReport.h"

#include <QByteArray>
#include <QDateTime>

// The evidence report as one HTML document that holds everything it shows: its CSS, its
// pictures as inline SVG and PNG, no script and no reference to anything outside itself, laid
// out to print on A4 and Letter alike. `madeAt` is the time the report says it was made.
QByteArray htmlReport(const EvidenceReport &report, const QDateTime &madeAt);
