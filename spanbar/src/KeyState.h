#pragma once

#include "SystemScrollBar.h"

#include <optional>

// Which keys are held down right now, as the window system's key state query
// answers it. Tracking starts with the first scroll bar.

namespace SpanBar::KeyState {

void StartTracking();
bool IsDown(int key);

// The scroll request a key makes of a scroll bar that has the focus.
std::optional<ScrollRequest> ScrollRequestForKey(int key);

}  // namespace SpanBar::KeyState
