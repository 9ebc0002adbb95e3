#pragma once
// The widget application of the tests that show real windows and map views.

// True when an X display is there.
bool HasXDisplay();
// The widget application on the xcb platform, with every GL context in one
// share group on the renderer's format and numbers in the C locale, as the
// editor starts; made once. False when another kind of application exists.
bool EnsureXcbApplication();
