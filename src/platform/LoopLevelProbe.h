#pragma once

// How deep in nested event loops the program was when it wrote to the radio
// or recorded a pass. From the program's own event loop that is 1; more
// means a handler ran inside another's loop (a box's or a wait's), which the
// radio and scan path never does.
namespace LoopLevelProbe {
void record();
int deepest();
}  // namespace LoopLevelProbe
