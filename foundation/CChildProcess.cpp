#include "foundation/CChildProcess.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The file a start of program runs: the first candidate that is an
// executable, as posix_spawnp looks.
std::string ProgramFile(const std::string& program)
{
    for (const std::string& candidate : CChildProcess::ProgramCandidates(program))
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return std::string();
}

// The interpreter a "#!" first line names; empty when the file has none.
std::string ScriptInterpreter(const std::string& file)
{
    FILE* in = std::fopen(file.c_str(), "rbe");
    if (!in) return std::string();
    char line[256] = {};
    const size_t got = std::fread(line, 1, sizeof line - 1, in);
    std::fclose(in);
    if (got < 2 || line[0] != '#' || line[1] != '!') return std::string();
    size_t at = 2;
    while (at < got && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < got && line[end] != ' ' && line[end] != '\t' && line[end] != '\n' && line[end] != '\0') ++end;
    return std::string(line + at, end - at);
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

std::string CChildProcess::MissingInterpreter(const std::string& program, const char* directory)
{
    // A missing working folder gives the same error; it is not the script's.
    if (directory && *directory && !Exists(directory)) return std::string();
    const std::string file = ProgramFile(program);
    if (file.empty() || !Exists(file)) return std::string();
    const std::string interpreter = ScriptInterpreter(file);
    if (interpreter.empty()) return std::string();
    // The system looks for a relative interpreter from the folder the program starts in.
    std::string where = interpreter;
    if (where[0] != '/' && directory && *directory) where = std::string(directory) + "/" + where;
    return Exists(where) ? std::string() : interpreter;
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
