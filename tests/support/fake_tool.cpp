// Stands in for the games' map compilers and the game in tests: it does what
// its script says, one action after another, and exits with 0 unless told
// otherwise. The script is the environment variable ORVEX_FAKE_TOOL (actions
// separated by line breaks) followed by every argument that starts with
// "fake:" (one action each); all other arguments are only recorded.
//
// Actions:
//   record=FILE    write pid, working folder, standard-output and -error
//                  targets and the arguments to FILE (see FakeTool.h)
//   out=TEXT       write TEXT to standard output; \n \t \\ \xNN are decoded
//   line=TEXT      the same followed by a line break
//   err=TEXT       write TEXT and a line break to standard error
//   errout=TEXT    write TEXT to standard error, decoded as out= decodes it
//   bytes=N        write N bytes of a repeating 36-character pattern
//   sleep=MS       sleep MS milliseconds
//   file=PATH=TEXT write TEXT (decoded) to PATH, relative to the working folder
//   build=EXT      write "<the last argument>.EXT", as a compiler writes its
//                  output beside the map it is given; a ".bsp" starts with
//                  the BSP header of the game whose folder holds the map
//   bspfile=PATH=TEXT  write a BSP header (as build=bsp judges the game by
//                  PATH) followed by TEXT (decoded) to PATH
//   chain=FILE     leave behind a process in a session of its own that
//                  ignores SIGTERM, holds FILE open under a lock and, again
//                  and again, starts its successor and ends, until
//                  FILE.stop is there (at most 30 s)
//   chain-sessions=FILE  the same, each successor in a session of its own
//   term-write=FILE  leave behind a process that, asked to end (SIGTERM),
//                  takes 200 ms to write FILE and then ends; its id goes to
//                  FILE.pid
//   pid=FILE       write the process id to FILE
//   spawn=FILE     start a child that writes its id to FILE and sleeps 60 s
//   ignore-term    ignore SIGTERM from here on (children inherit it)
//   exit=CODE      exit with CODE at once
//   signal=N       end by signal N at once (its default action, no core file)
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> g_args;

std::string Decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'r') out += '\r';
        else if (c == 'x' && i + 2 < s.size()) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

void WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::exit(90);
        done += size_t(n);
    }
}

// Written beside the target and renamed, so a reader never sees half a file.
void WriteFile(const std::string& path, const std::string& text)
{
    std::string temp = path + ".part";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::exit(91);
    WriteAll(fd, text);
    close(fd);
    if (rename(temp.c_str(), path.c_str()) != 0) std::exit(92);
}

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string Record()
{
    char cwd[PATH_MAX] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    char target[PATH_MAX] = "", errorTarget[PATH_MAX] = "";
    ssize_t n = readlink("/proc/self/fd/1", target, sizeof target - 1);
    target[n > 0 ? n : 0] = '\0';
    n = readlink("/proc/self/fd/2", errorTarget, sizeof errorTarget - 1);
    errorTarget[n > 0 ? n : 0] = '\0';
    std::string r = "pid=" + std::to_string(getpid()) + "\n";
    r += "cwd=" + Escape(cwd) + "\n";
    r += "stdout=" + Escape(target) + "\n";
    r += "stderr=" + Escape(errorTarget) + "\n";
    for (const std::string& a : g_args) r += "arg=" + Escape(a) + "\n";
    r += "end\n";
    return r;
}

void SleepMs(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void Spawn(const std::string& pidFile)
{
    pid_t pid = fork();
    if (pid < 0) std::exit(93);
    if (pid == 0) {
        WriteFile(pidFile, std::to_string(getpid()) + "\n");
        SleepMs(60000);
        _exit(0);
    }
    // The parent goes on only once the child's id is on record.
    while (access(pidFile.c_str(), F_OK) != 0) SleepMs(5);
}

// The header of a ".bsp" of the game whose folder holds path: the version
// or signature, then zeroed lumps, all little-endian.
std::string BspHeader(const std::string& path)
{
    std::string header;
    if (path.find("/baseq3/") != std::string::npos) header = std::string("IBSP\x2e\0\0\0", 8) + std::string(17 * 8, '\0');
    else if (path.find("/baseq2/") != std::string::npos) header = std::string("IBSP\x26\0\0\0", 8) + std::string(19 * 8, '\0');
    else header = std::string("\x1d\0\0\0", 4) + std::string(15 * 8, '\0');
    return header;
}

long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A leftover that no single round of SIGKILL can be sure to reach: there
// is always a successor that was not there a moment ago.
void Chain(const std::string& file, bool newSessions)
{
    pid_t pid = fork();
    if (pid < 0) std::exit(93);
    if (pid == 0) {
        setsid();
        signal(SIGTERM, SIG_IGN);
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(96);
        WriteFile(file + ".pid", std::to_string(getpid()) + "\n");
        const std::string stop = file + ".stop";
        const long until = NowMs() + 30000;
        while (access(stop.c_str(), F_OK) != 0 && NowMs() < until) {
            const pid_t next = fork();
            if (next != 0) _exit(0);
            if (newSessions) setsid();
        }
        _exit(0);
    }
    while (access((file + ".pid").c_str(), F_OK) != 0) SleepMs(5);
}

std::string g_termFile;
void WriteOnTerm(int)
{
    SleepMs(200);
    const int fd = open(g_termFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const char text[] = "ended in its own time\n";
        ssize_t put = write(fd, text, sizeof text - 1);
        (void)put;
        close(fd);
    }
    _exit(0);
}

// A leftover that needs a moment to end well when it is asked to.
void TermWrite(const std::string& file)
{
    g_termFile = file;
    pid_t pid = fork();
    if (pid < 0) std::exit(93);
    if (pid == 0) {
        setsid();
        signal(SIGTERM, WriteOnTerm);
        WriteFile(file + ".pid", std::to_string(getpid()) + "\n");
        SleepMs(60000);
        _exit(0);
    }
    while (access((file + ".pid").c_str(), F_OK) != 0) SleepMs(5);
}

void Act(const std::string& action)
{
    size_t eq = action.find('=');
    std::string name = action.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : action.substr(eq + 1);
    if (name == "record") WriteFile(value, Record());
    else if (name == "out") WriteAll(1, Decode(value));
    else if (name == "line") WriteAll(1, Decode(value) + "\n");
    else if (name == "err") WriteAll(2, Decode(value) + "\n");
    else if (name == "errout") WriteAll(2, Decode(value));
    else if (name == "bytes") {
        static const char pattern[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string out;
        for (long i = 0, n = std::atol(value.c_str()); i < n; ++i) out += pattern[i % 36];
        WriteAll(1, out);
    } else if (name == "sleep") SleepMs(std::atol(value.c_str()));
    else if (name == "file") {
        size_t sep = value.find('=');
        WriteFile(value.substr(0, sep), sep == std::string::npos ? "" : Decode(value.substr(sep + 1)));
    } else if (name == "build") {
        const std::string path = g_args.back() + "." + value;
        WriteFile(path, (value == "bsp" ? BspHeader(path) : std::string()) + "built by fake_tool\n");
    } else if (name == "bspfile") {
        size_t sep = value.find('=');
        const std::string path = value.substr(0, sep);
        WriteFile(path, BspHeader(path) + (sep == std::string::npos ? "" : Decode(value.substr(sep + 1))));
    } else if (name == "chain") Chain(value, false);
    else if (name == "chain-sessions") Chain(value, true);
    else if (name == "term-write") TermWrite(value);
    else if (name == "pid") WriteFile(value, std::to_string(getpid()) + "\n");
    else if (name == "spawn") Spawn(value);
    else if (name == "ignore-term") signal(SIGTERM, SIG_IGN);
    else if (name == "exit") std::exit(std::atoi(value.c_str()));
    else if (name == "signal") {
        const int number = std::atoi(value.c_str());
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(number, SIG_DFL);
        kill(getpid(), number);
        std::exit(95);  // a signal that does not end a process
    }
    else if (!name.empty()) {
        std::fprintf(stderr, "fake_tool: unknown action '%s'\n", name.c_str());
        std::exit(94);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) g_args.push_back(argv[i]);
    std::vector<std::string> script;
    if (const char* env = std::getenv("ORVEX_FAKE_TOOL")) {
        std::string s = env;
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find('\n', start);
            if (end == std::string::npos) end = s.size();
            script.push_back(s.substr(start, end - start));
            start = end + 1;
        }
    }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "fake:", 5) == 0) script.push_back(argv[i] + 5);
    for (const std::string& action : script) Act(action);
    return 0;
}
