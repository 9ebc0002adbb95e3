#include "tests/support/FakeTool.h"

#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else out += s[i];
    }
    return out;
}

} // namespace

std::string FakeToolPath()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "fake_tool";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + "fake_tool";
}

bool ReadFakeToolRecord(const std::string& path, FakeToolRecord& record)
{
    std::ifstream in(path);
    if (!in) return false;
    record = FakeToolRecord();
    std::string line;
    while (std::getline(in, line)) {
        if (line == "end") return true;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
        if (key == "pid") record.pid = std::stol(value);
        else if (key == "cwd") record.cwd = value;
        else if (key == "stdout") record.stdoutTarget = value;
        else if (key == "stderr") record.stderrTarget = value;
        else if (key == "arg") record.args.push_back(value);
    }
    return false;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

long ReadPidFile(const std::string& path)
{
    std::ifstream in(path);
    long pid = 0;
    in >> pid;
    return pid;
}

bool ProcessIsAlive(long pid)
{
    if (pid <= 0 || kill(pid_t(pid), 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter follows the command name in parentheses.
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}
