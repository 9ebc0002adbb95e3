#pragma once
// The widget application of the tests that show real windows and map views,
// and the waits those tests use: each waits for a condition (the time given
// is only how long a broken program is waited for before the test fails).
#include <functional>

#include "tests/support/WaitLimit.h"

// True when an X display is there.
bool HasXDisplay();
// The widget application on the xcb platform, with every GL context in one
// share group on the renderer's format and numbers in the C locale, as the
// editor starts; made once. False when another kind of application exists.
bool EnsureXcbApplication();

// Handles everything queued so far: posted events (deferred deletions and
// paints the widgets asked for included) and every event the window system
// sent for the requests made before the call, until a round finds nothing.
void DrainEvents();
// Runs the event loop until condition holds; false if it never did within
// the fail-safe. The queue is drained after it holds.
bool WaitFor(const std::function<bool()>& condition, int failSafeMs = kWaitLimitMs);
