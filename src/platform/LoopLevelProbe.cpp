/*
 * Keeps the deepest event loop level that record() has met, for the whole process.
 */
#include "LoopLevelProbe.h"

#include <QThread>
#include <algorithm>

namespace {
int g_deepest = 0;
}

void LoopLevelProbe::record()
{
    g_deepest = std::max(g_deepest, QThread::currentThread()->loopLevel());
}

int LoopLevelProbe::deepest()
{
    return g_deepest;
}
