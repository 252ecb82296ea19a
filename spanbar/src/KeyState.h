#pragma once

// Which keys are held down right now, as the window system's key state query
// answers it. Tracking starts with the first scroll bar.

namespace SpanBar::KeyState {

void StartTracking();
bool IsDown(int key);

} // namespace SpanBar::KeyState
