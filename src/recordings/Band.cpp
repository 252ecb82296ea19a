/*
 * Builds a step's text from integer tenths, so nothing is rounded: step 32 gives 9022, then
 * "902.2".
 */
#include "recordings/Band.h"

QByteArray Band::stepMHzText(int step)
{
    const int tenths = stepTenths(step);
    return QByteArray::number(tenths / 10) + '.' + char('0' + tenths % 10);
}
