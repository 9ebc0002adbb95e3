#pragma once
// How long a test waits for a condition before it fails: only against a
// broken program, never a time a loaded machine has to keep to. It stays
// below ctest's own limit for one test, so that a wait that never ends
// fails with its own message.
#include <chrono>

constexpr std::chrono::milliseconds kWaitLimit{240000};
constexpr int kWaitLimitMs = int(kWaitLimit.count());
