#pragma once
// One started program, in a process group of its own so that ending it also
// ends whatever it started. Programs start from an argument vector, never
// through a shell. The object reaps what it started: destroying it while the
// program runs ends the group first. The game is started so; a compile's
// tools are started under a keeper (CKeptProcess) that finds everything
// they leave behind.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(CChildProcess&& other) noexcept;
    CChildProcess& operator=(CChildProcess&& other) noexcept;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts program with args (args[0] is the name the program sees) in
    // directory (null or empty: the editor's). A program without '/' is looked
    // up in PATH; a relative one with '/' is taken from the editor's folder.
    // stdoutFd -1 keeps the editor's standard output. Every other descriptor
    // but the standard three stays closed in the program. 0 when it started,
    // else the errno of the failure.
    int Start(const std::string& program, const std::vector<std::string>& args, const char* directory,
              int stdoutFd = -1);

    // The files a start of program tries in turn: its path (a relative one
    // with '/' under the editor's folder), or for a bare name that name in
    // each folder of PATH.
    static std::vector<std::string> ProgramCandidates(const std::string& program);
    // Why a start of program in directory would be refused, judged as the
    // system judges it before anything is started: the file found as the
    // start finds it (PATH for a bare name), a folder or a file without the
    // run bit, a file that is neither a program nor a "#!" script (empty
    // ones too), a "#!" line that names nothing, an interpreter that is
    // missing, cannot be run or is given with the carriage return of a DOS
    // line end, scripts as interpreters deeper than the system takes (five),
    // a "#!/usr/bin/env ..." line read as env reads the one argument the
    // system hands it (a NAME no folder of PATH holds or that the system
    // will not run, options env does not take, or no program at all, so
    // that env runs the script again for ever), a script the user may run
    // but not read (a program that may only be run is started traced to
    // tell it from a script, and killed before any of it runs), a shared
    // library named as a program, and a program (ELF) of another machine,
    // cut short, whose program loader is missing or no loader, or whose
    // shared libraries the loader finds nowhere it looks. error 0: the
    // system would start it.
    struct StartRefusal {
        int error = 0;       // the errno the start would give
        std::string reason;  // what the user is told
        std::string file;    // the file judged; empty when none was found
        // The system would start something (the interpreter, env) that
        // fails at once: a search through PATH ends at this file.
        bool startsAndFails = false;
    };
    static StartRefusal CheckStart(const std::string& program, const char* directory);

    bool IsStarted() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True once the program has ended (it is reaped then); never blocks.
    bool HasEnded();
    // Blocks until the program ends.
    void Wait();
    // Its exit code, or 128 + the signal that ended it; -1 while unknown.
    int ExitStatus() const { return m_exitStatus; }
    // The signal that ended it; 0 when it exited by itself or is still running.
    int EndSignal() const { return m_endSignal; }

    // Asks the whole group to end (SIGTERM), gives the program up to grace to
    // do so, then kills what is left of the group (SIGKILL) and reaps.
    void EndGroup(std::chrono::milliseconds grace);

private:
    bool LeaderHasExited(bool reap);
    void Reaped(int status);

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_exitStatus = -1;
    int m_endSignal = 0;
};
