#include "foundation/CKeptProcess.h"

#include "foundation/CChildProcess.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// What the keeper tells the editor, one note per write (well below the size
// a pipe writes whole).
struct Note {
    int kind;
    int value;    // kStarted: the tool's id; kStartFailed: the errno
    int status;   // kEnded: exit code, or 128 + signal
    int signal;   // kEnded: the signal that ended it, 0 when none
    int left;     // kEnded: processes were still running below the keeper
    int remain;   // kEnded: some of them could not be ended
};
enum NoteKind { kStarted = 1, kStartFailed, kEnded, kAborted };

// The descriptors the keeper keeps, at fixed numbers.
constexpr int kControlFd = 3;
constexpr int kNotesFd = 4;

// Everything the keeper and the tool need, made before the fork: after it
// only system calls are made, no allocation and no lock.
struct Plan {
    std::vector<const char*> candidates;
    std::vector<char*> argv;
    char** envp = nullptr;
    const char* directory = nullptr;
    int stdoutFd = -1;
    bool errorToo = false;
    int controlFd = -1;
    int notesFd = -1;
    long graceMs = 0;
};

// --- the keeper's system-call helpers (safe after a fork)

void WriteNote(const Note& note)
{
    const char* at = reinterpret_cast<const char*>(&note);
    size_t rest = sizeof note;
    while (rest > 0) {
        const ssize_t put = write(kNotesFd, at, rest);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        at += put;
        rest -= size_t(put);
    }
}

long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The decimal digits of value after text, NUL-ended, in out.
void AppendNumber(char* out, const char* text, long value)
{
    size_t at = 0;
    while (text[at]) {
        out[at] = text[at];
        ++at;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out[at++] = digits[--n];
    out[at] = '\0';
}

// What the keeper reads of a process from its /proc stat line.
struct ProcStat {
    char state = 0;
    long parent = 0;
    long group = 0;
    long session = 0;
};

// Builds "/proc/<pid><tail>" in path.
void ProcPath(char* path, long pid, const char* tail)
{
    AppendNumber(path, "/proc/", pid);
    size_t end = 0;
    while (path[end]) ++end;
    for (size_t i = 0;; ++i) {
        path[end + i] = tail[i];
        if (!tail[i]) break;
    }
}

// The state, parent, group and session of a process; false when it is gone.
bool ReadStat(long pid, ProcStat* out)
{
    char path[48];
    ProcPath(path, pid, "/stat");
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[512];
    ssize_t got;
    do got = read(fd, line, sizeof line - 1);
    while (got < 0 && errno == EINTR);
    close(fd);
    if (got <= 0) return false;
    // The name in parentheses may hold anything: the fields follow its last ')'.
    ssize_t at = got - 1;
    while (at >= 0 && line[at] != ')') --at;
    if (at < 0 || at + 4 >= got) return false;
    out->state = line[at + 2];
    // Then the parent, the process group and the session, as numbers.
    long* fields[] = {&out->parent, &out->group, &out->session};
    ssize_t i = at + 4;
    for (long* field : fields) {
        if (i >= got || line[i] < '0' || line[i] > '9') return false;
        long value = 0;
        for (; i < got && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
        *field = value;
        ++i;
    }
    return true;
}

bool ReadStat(long pid, char* state, long* parent)
{
    ProcStat stat;
    if (!ReadStat(pid, &stat)) return false;
    *state = stat.state;
    *parent = stat.parent;
    return true;
}

// Calls visit(pid) for every process in /proc.
template <class Visit>
void ForEachProcess(Visit visit)
{
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            const unsigned short length = *reinterpret_cast<unsigned short*>(buffer + at + 16);
            const char* name = buffer + at + 19;
            long pid = 0;
            bool number = *name != '\0';
            for (const char* c = name; *c; ++c) {
                if (*c < '0' || *c > '9') {
                    number = false;
                    break;
                }
                pid = pid * 10 + (*c - '0');
            }
            if (number && pid > 0) visit(pid);
            at += length;
        }
    }
    close(dir);
}

// Whether pid is below the keeper: its line of parents reaches it.
bool IsBelow(long pid, long keeper)
{
    long at = pid;
    for (int depth = 0; depth < 4096; ++depth) {
        char state = 0;
        long parent = 0;
        if (!ReadStat(at, &state, &parent)) return false;
        if (parent == keeper) return true;
        if (parent <= 1) return false;
        at = parent;
    }
    return false;
}

// Calls visit(pid) for every child of pid, from the kernel's own lists of
// them (each thread of pid keeps one of its own); false when the system
// has no such list.
template <class Visit>
bool ForEachChildOf(long pid, Visit visit)
{
    char taskPath[48];
    ProcPath(taskPath, pid, "/task");
    const int dir = open(taskPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool listed = false;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            const unsigned short length = *reinterpret_cast<unsigned short*>(entries + at + 16);
            const char* name = entries + at + 19;
            at += length;
            long thread = 0;
            bool number = *name != '\0';
            for (const char* c = name; *c; ++c) {
                if (*c < '0' || *c > '9') {
                    number = false;
                    break;
                }
                thread = thread * 10 + (*c - '0');
            }
            if (!number) continue;
            char path[96];
            AppendNumber(path, "/proc/", pid);
            size_t end = 0;
            while (path[end]) ++end;
            AppendNumber(path + end, "/task/", thread);
            while (path[end]) ++end;
            const char tail[] = "/children";
            for (size_t i = 0; i < sizeof tail; ++i) path[end + i] = tail[i];
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            listed = true;
            char buffer[4096];
            long child = 0;
            bool inNumber = false;
            for (;;) {
                ssize_t got;
                do got = read(fd, buffer, sizeof buffer);
                while (got < 0 && errno == EINTR);
                if (got <= 0) break;
                for (ssize_t i = 0; i < got; ++i) {
                    if (buffer[i] >= '0' && buffer[i] <= '9') {
                        child = child * 10 + (buffer[i] - '0');
                        inNumber = true;
                    } else if (inNumber) {
                        visit(child);
                        child = 0;
                        inNumber = false;
                    }
                }
            }
            if (inNumber) visit(child);
            close(fd);
        }
    }
    close(dir);
    return listed;
}

// Calls visit(pid) for every child of the keeper, from the kernel's own
// list of them; false when the system has no such list.
template <class Visit>
bool ForEachChild(long keeper, Visit visit)
{
    return ForEachChildOf(keeper, visit);
}

// The most processes one round of signals reaches; what is past them is
// reached by the rounds after.
constexpr int kMaxBelow = 8192;

// The processes below the keeper found in a round, and those signalled in
// the round before. Static: the keeper allocates nothing after the fork.
struct Found {
    long pid[kMaxBelow];
    ProcStat stat[kMaxBelow];
    int count;
};
Found g_found;
long g_signalledBefore[kMaxBelow];
int g_signalledBeforeCount = 0;
long g_groups[kMaxBelow];
long g_signalledNow[kMaxBelow];

// What a round of signals came to.
struct Round {
    int signalled = 0;  // processes that took the signal
    int fresh = 0;      // of them, the ones the round before did not signal
};

bool SignalledBefore(long pid)
{
    for (int i = 0; i < g_signalledBeforeCount; ++i)
        if (g_signalledBefore[i] == pid) return true;
    return false;
}

// Whether a process group may be signalled whole: only one the tool's
// processes made. Never the editor's own group; a group in the editor's
// session when it is the tool's or a process found below made it (its id
// is that process's); a group of another session always, as only a
// process below can have made that session, and only its members can join
// its groups.
bool GroupIsBelow(long group, long session, pid_t tool, long ownGroup, long ownSession)
{
    if (group <= 1 || group == ownGroup) return false;
    if (session != ownSession) return true;
    if (group == long(tool)) return true;
    for (int i = 0; i < g_found.count; ++i)
        if (g_found.pid[i] == group) return true;
    return false;
}

// Signals everything below the keeper: first each process group found
// below it, whole (the system signals a group at once, so a member that
// forks its successor does not slip past), then every process found, and
// the tool's group (its unreaped tool keeps the group's id from going to
// anyone else).
Round SignalBelow(long keeper, pid_t tool, int signal)
{
    const long ownGroup = long(getpgrp()), ownSession = long(getsid(0));
    kill(-tool, signal);
    Round round;
    g_found.count = 0;
    const auto add = [&](long pid) {
        if (g_found.count < kMaxBelow) g_found.pid[g_found.count++] = pid;
    };
    // Breadth first through the kernel's lists of children: a process whose
    // parent ends is handed to the keeper, so every one is in some list.
    if (ForEachChildOf(keeper, add)) {
        for (int at = 0; at < g_found.count; ++at) {
            if (!ReadStat(g_found.pid[at], &g_found.stat[at])) {
                g_found.stat[at].state = 'X';
                continue;
            }
            ForEachChildOf(g_found.pid[at], add);
        }
    } else {
        // Without the lists: every process whose line of parents reaches the keeper.
        ForEachProcess([&](long pid) {
            if (pid != keeper && g_found.count < kMaxBelow && IsBelow(pid, keeper) &&
                ReadStat(pid, &g_found.stat[g_found.count]))
                g_found.pid[g_found.count++] = pid;
        });
    }
    int groups = 0;
    for (int i = 0; i < g_found.count; ++i) {
        const ProcStat& st = g_found.stat[i];
        if (st.state == 'X' || st.state == 'Z' || !GroupIsBelow(st.group, st.session, tool, ownGroup, ownSession))
            continue;
        bool done = false;
        for (int g = 0; g < groups && !done; ++g) done = g_groups[g] == st.group;
        if (done) continue;
        g_groups[groups++] = st.group;
        kill(pid_t(-st.group), signal);
    }
    int signalledNow = 0;
    for (int i = 0; i < g_found.count; ++i) {
        const long pid = g_found.pid[i];
        if (pid == keeper || g_found.stat[i].state == 'X' || g_found.stat[i].state == 'Z') continue;
        if (kill(pid_t(pid), signal) != 0) continue;
        ++round.signalled;
        if (!SignalledBefore(pid)) ++round.fresh;
        g_signalledNow[signalledNow++] = pid;
    }
    for (int i = 0; i < signalledNow; ++i) g_signalledBefore[i] = g_signalledNow[i];
    g_signalledBeforeCount = signalledNow;
    return round;
}

// Reaps the keeper's ended children but the tool, and counts the ones that
// still run (the tool too when countTool). Once the tool has ended,
// everything it left running is below one of these: a process whose parent
// ends is handed to the keeper. *reaped: a child was reaped; it may have
// handed its own children to the keeper only just now.
int ReapAndCountChildren(long keeper, pid_t tool, bool countTool, bool* reaped = nullptr)
{
    int running = 0;
    bool reapedAny = false;
    const auto visit = [&](long pid) {
        char state = 0;
        long parent = 0;
        if (!ReadStat(pid, &state, &parent) || parent != keeper) return;
        if (pid == long(tool)) {
            if (countTool && state != 'Z') ++running;
            return;
        }
        if (state == 'Z') {
            siginfo_t info{};
            waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG);
            reapedAny = true;
        } else {
            ++running;
        }
    };
    // The kernel's list holds a child until the keeper reaps it, and a
    // child that ends hands its own over first: nothing slips past it, as
    // it may past a walk of /proc.
    if (!ForEachChild(keeper, visit)) ForEachProcess(visit);
    if (reaped) *reaped = reapedAny;
    return running;
}

// Whether anything but what is out of reach may still be below the keeper.
bool AnythingBelow(long keeper, pid_t tool, bool withTool)
{
    bool reaped = false;
    return ReapAndCountChildren(keeper, tool, withTool, &reaped) > 0 || reaped;
}

// How long rounds of SIGKILL go on while they reach no process the round
// before did not: what still runs then is out of reach (a set-user-id
// program no signal of this user reaches, one stuck in the kernel).
constexpr long kIdleKillMs = 5000;

// What ending everything below the keeper came to.
struct Ending {
    bool left = false;    // something but the tool was running
    bool remain = false;  // something is still running, out of reach
};

// Ends everything below the keeper: SIGTERM, up to the grace time for it to
// go, SIGKILL for what is left until nothing runs. withTool: the tool still
// runs and is ended too.
Ending EndBelow(long keeper, pid_t tool, bool withTool, long graceMs)
{
    Ending ending;
    bool reaped = false;
    ending.left = ReapAndCountChildren(keeper, tool, false, &reaped) > 0;
    while (!ending.left && reaped) ending.left = ReapAndCountChildren(keeper, tool, false, &reaped) > 0;
    if (!ending.left && !withTool) return ending;
    SignalBelow(keeper, tool, SIGTERM);
    const long deadline = NowMs() + graceMs;
    while (AnythingBelow(keeper, tool, withTool) && NowMs() < deadline) SleepMs(10);
    // Everything is killed until it is gone, each group whole: one that
    // starts a successor as it goes is killed with it. Rounds go on while
    // they reach processes the one before did not; a killed process takes a
    // moment to go, and is waited for.
    long lastFresh = NowMs();
    g_signalledBeforeCount = 0;
    while (AnythingBelow(keeper, tool, withTool)) {
        const Round round = SignalBelow(keeper, tool, SIGKILL);
        if (round.fresh > 0) lastFresh = NowMs();
        else if (NowMs() - lastFresh > kIdleKillMs) break;
        SleepMs(1);
    }
    bool reapedLast = true;
    int running = 0;
    while (reapedLast) running = ReapAndCountChildren(keeper, tool, withTool, &reapedLast);
    ending.remain = running > 0;
    return ending;
}

// The tool's side of the fork: its own group, default signals, its folder,
// then the program; an exec that fails tells why through errorFd.
[[noreturn]] void ToolMain(const Plan& plan, int errorFd)
{
    setpgid(0, 0);
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = ENOENT;
    if (plan.directory && chdir(plan.directory) != 0) {
        error = errno;
    } else {
        // As posix_spawnp looks: a folder without it or out of reach is passed over.
        bool denied = false;
        for (const char* candidate : plan.candidates) {
            execve(candidate, plan.argv.data(), plan.envp);
            if (errno == EACCES) denied = true;
            else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV) {
                error = errno;
                denied = false;
                break;
            }
        }
        if (denied) error = EACCES;
    }
    while (write(errorFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Waits for the tool's end without reaping it, or for the editor to say
// "end" (its end of the control pipe closed); true for the tool's end.
bool WaitForToolOrControl(pid_t tool)
{
    const int toolFd = int(syscall(SYS_pidfd_open, tool, 0));
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(tool), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == tool) {
            if (toolFd >= 0) close(toolFd);
            return true;
        }
        pollfd fds[2] = {{kControlFd, POLLIN, 0}, {toolFd, POLLIN, 0}};
        // Without a process descriptor (an older system) the tool is looked at every 20 ms.
        poll(fds, toolFd >= 0 ? 2 : 1, toolFd >= 0 ? -1 : 20);
        if (fds[0].revents != 0) {
            if (toolFd >= 0) close(toolFd);
            return false;
        }
    }
}

[[noreturn]] void KeeperMain(const Plan& plan)
{
    // No handler of the editor's runs here; SIGKILL still ends the keeper.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &standard, nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_NAME, "orvex-keeper");

    // Standard output (and error, when asked: one open file, so what the two
    // streams write stays in the order written) to the capture, the two
    // pipes at fixed numbers, every other descriptor of the editor closed.
    const int out = fcntl(plan.stdoutFd, F_DUPFD, 10);
    const int control = fcntl(plan.controlFd, F_DUPFD, 10);
    const int notes = fcntl(plan.notesFd, F_DUPFD, 10);
    if (out < 0 || control < 0 || notes < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        (plan.errorToo && dup2(out, STDERR_FILENO) < 0) || dup2(control, kControlFd) < 0 ||
        dup2(notes, kNotesFd) < 0)
        _exit(127);
    if (close_range(kNotesFd + 1, ~0U, 0) != 0)
        for (int fd = kNotesFd + 1; fd < 65536; ++fd) close(fd);
    fcntl(kControlFd, F_SETFD, FD_CLOEXEC);
    fcntl(kNotesFd, F_SETFD, FD_CLOEXEC);

    const long keeper = long(getpid());
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        WriteNote({kStartFailed, errno, 0, 0, 0, 0});
        _exit(0);
    }
    const pid_t tool = fork();
    if (tool == 0) ToolMain(plan, errorPipe[1]);
    const int forkError = errno;
    close(errorPipe[1]);
    if (tool < 0) {
        WriteNote({kStartFailed, forkError, 0, 0, 0, 0});
        _exit(0);
    }
    int error = 0;
    ssize_t got;
    do got = read(errorPipe[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got == ssize_t(sizeof error)) {
        siginfo_t info{};
        waitid(P_PID, id_t(tool), &info, WEXITED);
        WriteNote({kStartFailed, error, 0, 0, 0, 0});
        _exit(0);
    }
    WriteNote({kStarted, int(tool), 0, 0, 0, 0});

    const bool toolEnded = WaitForToolOrControl(tool);
    const Ending ending = EndBelow(keeper, tool, !toolEnded, plan.graceMs);
    siginfo_t info{};
    while (waitid(P_PID, id_t(tool), &info, WEXITED) != 0 && errno == EINTR) {
    }
    if (!toolEnded) {
        WriteNote({kAborted, 0, 0, 0, 0, 0});
        _exit(0);
    }
    const bool exited = info.si_code == CLD_EXITED;
    WriteNote({kEnded, 0, exited ? info.si_status : 128 + info.si_status, exited ? 0 : info.si_status,
               ending.left ? 1 : 0, ending.remain ? 1 : 0});
    _exit(0);
}

} // namespace

CKeptProcess::~CKeptProcess()
{
    if (IsStarted()) End();
}

int CKeptProcess::Start(const std::string& program, const std::vector<std::string>& args, const char* directory,
                        int stdoutFd, std::chrono::milliseconds grace, bool errorToo)
{
    if (IsStarted() || program.empty()) return program.empty() ? ENOENT : EBUSY;
    const std::vector<std::string> candidates = CChildProcess::ProgramCandidates(program);
    Plan plan;
    for (const std::string& c : candidates) plan.candidates.push_back(c.c_str());
    for (const std::string& a : args) plan.argv.push_back(const_cast<char*>(a.c_str()));
    if (plan.argv.empty()) plan.argv.push_back(const_cast<char*>(program.c_str()));
    plan.argv.push_back(nullptr);
    plan.envp = environ;
    plan.directory = directory && *directory ? directory : nullptr;
    plan.stdoutFd = stdoutFd >= 0 ? stdoutFd : STDOUT_FILENO;
    plan.errorToo = errorToo && stdoutFd >= 0;
    plan.graceMs = long(grace.count());

    int control[2], notes[2];
    if (pipe2(control, O_CLOEXEC) != 0) return errno;
    if (pipe2(notes, O_CLOEXEC) != 0) {
        const int error = errno;
        close(control[0]);
        close(control[1]);
        return error;
    }
    plan.controlFd = control[0];
    plan.notesFd = notes[1];
    const pid_t keeper = fork();
    if (keeper == 0) KeeperMain(plan);
    const int forkError = errno;
    close(control[0]);
    close(notes[1]);
    if (keeper < 0) {
        close(control[1]);
        close(notes[0]);
        return forkError;
    }
    m_keeper = keeper;
    m_control = control[1];
    m_notes = notes[0];
    m_left = false;
    m_remain = false;
    m_exitStatus = -1;
    m_endSignal = 0;

    // The keeper says at once whether the tool started.
    Note note{};
    ssize_t got;
    do got = read(m_notes, &note, sizeof note);
    while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof note) && note.kind == kStarted) return 0;
    const int error = got == ssize_t(sizeof note) && note.kind == kStartFailed ? note.value : ECHILD;
    ReapKeeper();
    return error;
}

bool CKeptProcess::ReadNote(bool wait)
{
    if (m_notes < 0) return false;
    pollfd fd = {m_notes, POLLIN, 0};
    if (!wait && poll(&fd, 1, 0) == 0) return true;
    Note note{};
    ssize_t got;
    do got = read(m_notes, &note, sizeof note);
    while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof note)) {
        ReapKeeper();
        return false;
    }
    if (note.kind == kEnded) {
        m_exitStatus = note.status;
        m_endSignal = note.signal;
        m_left = note.left != 0;
        m_remain = note.remain != 0;
    }
    if (note.kind == kEnded || note.kind == kAborted) ReapKeeper();
    return m_keeper > 0;
}

void CKeptProcess::ReapKeeper()
{
    if (m_control >= 0) close(m_control);
    if (m_notes >= 0) close(m_notes);
    m_control = m_notes = -1;
    if (m_keeper > 0) {
        int status = 0;
        while (waitpid(m_keeper, &status, 0) < 0 && errno == EINTR) {
        }
        // A keeper that did not tell how the tool ended was ended itself.
        if (m_exitStatus < 0 && WIFSIGNALED(status)) {
            m_endSignal = WTERMSIG(status);
            m_exitStatus = 128 + m_endSignal;
        }
    }
    m_keeper = -1;
}

bool CKeptProcess::HasEnded()
{
    if (!IsStarted()) return true;
    ReadNote(false);
    return !IsStarted();
}

bool CKeptProcess::WaitForEnd(std::chrono::milliseconds timeout)
{
    if (!IsStarted() || m_notes < 0)
        return true;
    // The keeper's next note is its last: the tool and what it left have ended.
    pollfd fd = {m_notes, POLLIN, 0};
    int ready;
    do ready = poll(&fd, 1, int(timeout.count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void CKeptProcess::End()
{
    if (!IsStarted()) return;
    // The keeper reads a closed control pipe as "end everything".
    close(m_control);
    m_control = -1;
    while (ReadNote(true)) {
    }
}
