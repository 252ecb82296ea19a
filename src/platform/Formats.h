#pragma once

#include <QString>

// A frequency in MHz with at least three whole digits and one decimal,
// as every caption and radio request writes it: 902.2 -> "902.2".
QString FormatMHz(double mhz);

// Tenths of a MHz in the same form: 9022 -> "902.2".
QString FormatTenths(int tenths);
