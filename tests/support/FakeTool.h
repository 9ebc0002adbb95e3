#pragma once
// Finding and reading the fake tool (tests/support/fake_tool.cpp) that tests
// start in place of the games' compilers and the game.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/WaitLimit.h"

// What one run of the fake tool wrote with its record action.
struct FakeToolRecord {
    long pid = 0;
    std::string cwd;
    std::string stdoutTarget;        // what its standard output was connected to
    std::string stderrTarget;        // and its standard error
    std::vector<std::string> args;   // args[0] is the name it was started under
};

// The fake tool's path: it is built next to the test programs.
std::string FakeToolPath();
// Reads a record file; false when it is missing or incomplete.
bool ReadFakeToolRecord(const std::string& path, FakeToolRecord& record);
// Waits until the file exists; false after timeout.
bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout = kWaitLimit);
// Reads a process id that the fake tool's pid or spawn action wrote; 0 when none.
long ReadPidFile(const std::string& path);
// Whether the process is still there (a zombie counts as gone).
bool ProcessIsAlive(long pid);
