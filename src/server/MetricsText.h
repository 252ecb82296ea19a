#pragma once

#include "SurveyHistory.h"

#include <QByteArray>

// /metrics in Prometheus' text format (version 0.0.4): every metric with its HELP and TYPE and
// a device label naming the radio's device.
QByteArray metricsText(const SurveyHistory &history);

// A label value with backslash, double quote and line feed escaped.
QByteArray escapedLabelValue(const QString &value);
