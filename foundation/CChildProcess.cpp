#include "foundation/CChildProcess.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// Frees the spawn attributes and actions on every path out of Start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// A relative program path names a file under the editor's folder, as it would
// before the change into the tool's working folder.
std::string ResolveProgram(const std::string& program)
{
    if (program.empty() || program[0] == '/' || program.find('/') == std::string::npos) return program;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return program;
    return std::string(cwd) + "/" + program;
}

std::string ErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// The first bytes of a file, as many as the system reads to tell its kind.
constexpr size_t kHeadBytes = 256;
// How deep the system lets an interpreter be a script itself.
constexpr int kMaxInterpreterDepth = 4;

// Whether the system has a format registered (binfmt_misc) that takes this
// file: by the bytes at an offset, or by the name's extension.
bool RegisteredFormatTakes(const std::string& path, const std::string& head)
{
    std::ifstream status("/proc/sys/fs/binfmt_misc/status");
    std::string state;
    if (!(status >> state) || state != "enabled") return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/sys/fs/binfmt_misc", error)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName == "status" || entryName == "register") continue;
        std::ifstream in(entry.path());
        std::string line, magic, mask, ext;
        bool enabled = false;
        size_t offset = 0;
        while (std::getline(in, line)) {
            if (line == "enabled") enabled = true;
            else if (line.rfind("offset ", 0) == 0) offset = size_t(std::strtoul(line.c_str() + 7, nullptr, 10));
            else if (line.rfind("magic ", 0) == 0) magic = line.substr(6);
            else if (line.rfind("mask ", 0) == 0) mask = line.substr(5);
            else if (line.rfind("extension .", 0) == 0) ext = line.substr(11);
        }
        if (!enabled) continue;
        if (!ext.empty()) {
            if (ext == extension) return true;
            continue;
        }
        // The magic and its mask are given as hexadecimal digits.
        const size_t bytes = magic.size() / 2;
        if (bytes == 0 || offset + bytes > head.size()) continue;
        bool same = true;
        for (size_t i = 0; i < bytes && same; ++i) {
            const auto byteAt = [](const std::string& hex, size_t at) {
                return unsigned(std::strtoul(hex.substr(2 * at, 2).c_str(), nullptr, 16));
            };
            const unsigned m = mask.size() >= 2 * (i + 1) ? byteAt(mask, i) : 0xffu;
            same = ((unsigned char)head[offset + i] & m) == (byteAt(magic, i) & m);
        }
        if (same) return true;
    }
    return false;
}

// A path the system takes from the folder the program starts in.
std::string InFolder(const std::string& path, const char* directory)
{
    if (path.empty() || path[0] == '/' || !directory || !*directory) return path;
    return std::string(directory) + "/" + path;
}

CChildProcess::StartRefusal Refused(int error, std::string reason, const std::string& file)
{
    return {error, std::move(reason), file};
}

// Why the system would refuse to run the file at path (already resolved),
// depth interpreters deep.
CChildProcess::StartRefusal CheckFile(const std::string& path, const char* directory, int depth)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Refused(errno, ErrorText(errno), std::string());
    if (S_ISDIR(st.st_mode)) return Refused(EACCES, "it is a folder, not a program", path);
    if (!S_ISREG(st.st_mode)) return Refused(EACCES, "it is not a regular file, so no program", path);
    if (access(path.c_str(), X_OK) != 0) return Refused(errno, ErrorText(errno), path);
    FILE* in = std::fopen(path.c_str(), "rbe");
    // The system reads a file the user may only run; nothing more to tell here.
    if (!in) return {};
    std::string head(kHeadBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
    if (head.empty()) return Refused(ENOEXEC, "it is an empty file, not a program", path);
    if (head.compare(0, 4, "\x7f" "ELF") == 0) return {};
    if (head.compare(0, 2, "#!") == 0) {
        // The interpreter is the first word of the line, as the system reads it.
        size_t at = 2;
        while (at < head.size() && (head[at] == ' ' || head[at] == '\t')) ++at;
        size_t end = at;
        while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' && head[end] != '\0')
            ++end;
        const std::string interpreter = head.substr(at, end - at);
        if (interpreter.empty() || interpreter == "\r")
            return Refused(ENOEXEC, "its first line \"#!\" names no interpreter", path);
        if (depth >= kMaxInterpreterDepth) return Refused(ELOOP, ErrorText(ELOOP), path);
        const CChildProcess::StartRefusal inner = CheckFile(InFolder(interpreter, directory), directory, depth + 1);
        if (inner.error == 0) return {};
        struct stat there;
        if (inner.error == ENOENT && inner.file.empty()) {
            // "/bin/sh" and a carriage return: a script saved with DOS line ends.
            if (interpreter.back() == '\r') {
                const std::string bare = interpreter.substr(0, interpreter.size() - 1);
                if (stat(InFolder(bare, directory).c_str(), &there) == 0)
                    return Refused(ENOENT, "its first line ends in a carriage return (DOS line ends)", path);
                return Refused(ENOENT, "its interpreter " + bare + " is missing", path);
            }
            return Refused(ENOENT, "its interpreter " + interpreter + " is missing", path);
        }
        return Refused(inner.error, "its interpreter " + interpreter + " cannot be run: " + inner.reason, path);
    }
    if (RegisteredFormatTakes(path, head)) return {};
    return Refused(ENOEXEC, "it is neither a program nor a script (a first line starting with \"#!\")", path);
}

int Configure(SpawnSetup& setup, const char* directory, int stdoutFd)
{
    int rc = 0;
    if (stdoutFd >= 0 && (rc = posix_spawn_file_actions_adddup2(&setup.actions, stdoutFd, STDOUT_FILENO)) != 0)
        return rc;
    // Nothing but the standard three reaches the program, whatever other code
    // of the editor left inheritable.
    if ((rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1)) != 0) return rc;
    if (directory && *directory && (rc = posix_spawn_file_actions_addchdir_np(&setup.actions, directory)) != 0)
        return rc;

    // Its own group, an open signal mask and default handling for everything
    // the editor may block or ignore (SIGPIPE above all).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if ((rc = posix_spawnattr_setpgroup(&setup.attributes, 0)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigmask(&setup.attributes, &none)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigdefault(&setup.attributes, &all)) != 0) return rc;
    return posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace

CChildProcess::~CChildProcess()
{
    if (IsStarted() && !m_reaped) EndGroup(std::chrono::milliseconds(0));
}

CChildProcess::CChildProcess(CChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_reaped(other.m_reaped), m_exitStatus(other.m_exitStatus),
      m_endSignal(other.m_endSignal)
{
}

CChildProcess& CChildProcess::operator=(CChildProcess&& other) noexcept
{
    if (this != &other) {
        if (IsStarted() && !m_reaped) EndGroup(std::chrono::milliseconds(0));
        m_pid = std::exchange(other.m_pid, -1);
        m_reaped = other.m_reaped;
        m_exitStatus = other.m_exitStatus;
        m_endSignal = other.m_endSignal;
    }
    return *this;
}

int CChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const char* directory,
                         int stdoutFd)
{
    if (IsStarted() || program.empty()) return program.empty() ? ENOENT : EBUSY;
    SpawnSetup setup;
    if (int rc = Configure(setup, directory, stdoutFd)) return rc;

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);

    std::string path = ResolveProgram(program);
    pid_t pid = -1;
    int rc = path.find('/') == std::string::npos
                 ? posix_spawnp(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
                 : posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) return rc;
    m_pid = pid;
    m_reaped = false;
    m_exitStatus = -1;
    m_endSignal = 0;
    return 0;
}

std::vector<std::string> CChildProcess::ProgramCandidates(const std::string& program)
{
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return {ResolveProgram(program)};
    std::vector<std::string> candidates;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/bin:/usr/bin";
    size_t at = 0;
    for (;;) {
        const size_t end = folders.find(':', at);
        const std::string folder = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (end == std::string::npos) return candidates;
        at = end + 1;
    }
}

CChildProcess::StartRefusal CChildProcess::CheckStart(const std::string& program, const char* directory)
{
    // As the start looks: a candidate that is not there or may not be run
    // is passed over, and a refusal of any other kind ends the search.
    StartRefusal denied, missing;
    for (const std::string& candidate : ProgramCandidates(program)) {
        StartRefusal refusal = CheckFile(InFolder(candidate, directory), directory, 0);
        if (refusal.error == 0) return refusal;
        if (refusal.error == EACCES) {
            if (denied.error == 0) denied = refusal;
        } else if (refusal.error == ENOENT || refusal.error == ENOTDIR || refusal.error == ESTALE ||
                   refusal.error == ENODEV) {
            // A file that is there says more than one that is not.
            if (missing.error == 0 || (missing.file.empty() && !refusal.file.empty())) missing = refusal;
        } else {
            return refusal;
        }
    }
    if (denied.error != 0) return denied;
    if (missing.error != 0) return missing;
    return Refused(ENOENT, ErrorText(ENOENT), std::string());
}

void CChildProcess::Reaped(int status)
{
    m_reaped = true;
    if (WIFEXITED(status)) m_exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        m_endSignal = WTERMSIG(status);
        m_exitStatus = 128 + m_endSignal;
    }
}

// Whether the group's leader has exited; with reap false it stays a zombie, so
// its id, and with it the group's, cannot be handed to another process yet.
bool CChildProcess::LeaderHasExited(bool reap)
{
    if (!IsStarted() || m_reaped) return true;
    for (;;) {
        siginfo_t info{};
        int flags = WEXITED | WNOHANG | (reap ? 0 : WNOWAIT);
        if (waitid(P_PID, id_t(m_pid), &info, flags) == 0) {
            if (info.si_pid == 0) return false;
            if (reap) {
                m_reaped = true;
                m_endSignal = info.si_code == CLD_EXITED ? 0 : info.si_status;
                m_exitStatus = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            }
            return true;
        }
        if (errno == EINTR) continue;
        // ECHILD: somebody else reaped it (SIGCHLD ignored); it is gone all the same.
        m_reaped = true;
        return true;
    }
}

bool CChildProcess::HasEnded() { return LeaderHasExited(true); }

void CChildProcess::Wait()
{
    while (IsStarted() && !m_reaped) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, 0);
        if (r == m_pid) Reaped(status);
        else if (r < 0 && errno != EINTR) m_reaped = true;
    }
}

void CChildProcess::EndGroup(std::chrono::milliseconds grace)
{
    if (!IsStarted() || m_reaped) return;
    kill(-m_pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (!LeaderHasExited(false) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Members that outlived the leader or ignored the request go now; the
    // unreaped leader keeps the group id reserved until this is done.
    kill(-m_pid, SIGKILL);
    Wait();
}
