#pragma once

class Waterfall;

// The first row of the waterfall that a time window of the last `minutes` shows: the row after
// the newest one whose last pass came more than `minutes` before the newest pass. 0, the whole
// waterfall, for no window, or where the passes carry no times.
int firstRowWithin(const Waterfall &waterfall, int minutes);
