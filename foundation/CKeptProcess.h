#pragma once
// A tool started under a keeper: a small child of the editor, forked for the
// one tool, that makes itself the subreaper of what it starts. Whatever the
// tool leaves running stays below the keeper, whichever group or session it
// moves to and whether or not its parent is still there, so the keeper
// finds it when the tool ends, asks it to end (SIGTERM), kills what is left
// after the grace time (SIGKILL) and reaps it, and only then tells the
// editor that the tool ended. The editor itself is no subreaper: the game and
// whatever else it starts are left alone.
//
// The keeper is a copy of the editor that runs only system calls safe after
// a fork in a process with threads; everything it needs is prepared before
// the fork. It ends the tool and everything below it when it is told to
// (End) and when the editor goes.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class CKeptProcess {
public:
    CKeptProcess() = default;
    // Ends the tool and what is below it first when the keeper still runs.
    ~CKeptProcess();
    CKeptProcess(const CKeptProcess&) = delete;
    CKeptProcess& operator=(const CKeptProcess&) = delete;

    // Starts program with args (args[0] is the name it sees) in directory
    // (null or empty: the editor's), in a process group of its own, its
    // standard output on stdoutFd, its standard error there too with
    // errorToo (else the editor's), the editor's standard input, every other
    // descriptor closed. The program is found as CChildProcess finds it.
    // grace is what a process gets between SIGTERM and SIGKILL. 0 when it
    // started, else the errno of the failure.
    int Start(const std::string& program, const std::vector<std::string>& args, const char* directory,
              int stdoutFd, std::chrono::milliseconds grace, bool errorToo = false);

    bool IsStarted() const { return m_keeper > 0; }

    // True once the tool has ended and everything it left running has been
    // ended too; never blocks.
    bool HasEnded();
    // Waits up to timeout for the tool's end without taking it in; true
    // when HasEnded would now say so (or nothing is started).
    bool WaitForEnd(std::chrono::milliseconds timeout);
    // After HasEnded: whether processes the tool started still ran when it
    // ended (they were ended, unless StillRunning says otherwise).
    bool LeftProcesses() const { return m_left; }
    // After HasEnded: whether some of them could not be ended and still run
    // (a set-user-id program no signal of this user reaches, one stuck in
    // the kernel).
    bool StillRunning() const { return m_remain; }
    // Its exit code, or 128 + the signal that ended it; -1 while unknown and
    // after End.
    int ExitStatus() const { return m_exitStatus; }
    // The signal that ended it; 0 when it exited by itself or is unknown.
    int EndSignal() const { return m_endSignal; }

    // Ends the tool and everything below it: SIGTERM, up to the grace time,
    // then SIGKILL for what is left. Blocks until all of it is gone.
    void End();

private:
    // Takes the keeper's next note; false at its end (the keeper is reaped then).
    bool ReadNote(bool wait);
    void ReapKeeper();

    pid_t m_keeper = -1;
    int m_control = -1;  // closed: the keeper ends everything
    int m_notes = -1;    // what the keeper tells
    bool m_left = false;
    bool m_remain = false;
    int m_exitStatus = -1;
    int m_endSignal = 0;
};
