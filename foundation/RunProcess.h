#pragma once
// Starting external programs for the game plug-in: the game on a compiled map
// (RunProcess, returns at once) and the map compilers (RunConsoleProcess, runs
// one tool to its end on a compile worker and streams what it prints).
//
// Command lines are one text, as they are stored and shown; they are split by
// the Windows quoting rules (SplitCommandLine) right before the start and the
// program gets the pieces as its arguments. No shell is involved.
#include <atomic>
#include <functional>
#include <string>

class COrvexDoc;

// Number of the next capture file; every RunConsoleProcess takes one.
extern std::atomic<int> sysTempFileCounter;

// Starts exe (null: the first item of the command line names the program)
// with the command line in directory (null: the editor's folder) and does not
// wait for it. False, after an "Error!" box with the system's text (or, for
// a script, that its interpreter is missing), when it could not be started.
bool RunProcess(const char* exe, const char* commandLine, const char* directory);
// The same with the program kept apart from the split: its path reaches the
// system whole, whatever bytes it holds, and it is the name the program is
// started under; arguments is split by the argument rules. With failure
// given, a start that fails shows no box: failure gets why, as the box
// would say it.
bool RunProgram(const char* program, const char* arguments, const char* directory,
                std::string* failure = nullptr);

// Receives the tool's output in the order written, in pieces of at most 255
// bytes that may end inside a line (a NUL byte the tool wrote shows as the
// mark U+2400), and the runner's own messages.
using ConsoleOutputSink = std::function<void(const char* text)>;

// Runs the tool to its end, or until *abort becomes true (abort may be null).
// Its standard output and standard error go, in the order written, through
// one capture file in the editor's private capture folder and reach sink
// while it runs. True when the tool ran (ended or aborted); false when it could
// not be started ("Unable to connect to process.\n", after an "Error!" box) or
// its output could not be captured ("Child I/O failure: " and the capture
// file, or folder, that could not be made and why). exitStatus, when
// given, gets the tool's exit code (128 + signal when a signal ended it), or
// -1 when it was aborted or did not run; endSignal, when given, the signal
// that ended it (0 when none did).
bool RunConsoleProcessInto(const char* exe, const char* commandLine, const char* directory,
                           const ConsoleOutputSink& sink, const std::atomic<bool>* abort, int* exitStatus = nullptr,
                           int* endSignal = nullptr);

// The same with the output going to doc's compile window (doc may be null:
// nothing is shown), through the writer the document installs.
bool RunConsoleProcess(const char* exe, const char* commandLine, const char* directory, COrvexDoc* doc,
                       const std::atomic<bool>* abort, int* exitStatus = nullptr, int* endSignal = nullptr);

// What a run of a tool came to, for a caller that tells the user itself.
struct ConsoleRunReport {
    // The tool's exit code (128 + signal when a signal ended it); -1 when it
    // was aborted or did not run.
    int exitStatus = -1;
    // The signal that ended it; 0 when none did.
    int endSignal = 0;
    // The errno of a start that failed; 0 when it started.
    int startError = 0;
    // Why it failed, as the user is told: the system's text, or, for a script
    // that is there, that its interpreter is missing (with its path).
    std::string startFailure;
    // The tool ended with processes it started still running (in any group
    // or session); the runner ended them, all but those stillRunning says.
    bool leftProcesses = false;
    // Some of them could not be ended and still run.
    bool stillRunning = false;
    // Why its output could not be captured, so that it was not started: the
    // capture file or folder and the system's reason; empty when it could.
    std::string captureFailure;
};

// Runs program with the arguments, as RunConsoleProcessInto runs a command
// line, with the program kept apart from the split: its path reaches the
// system whole, whatever bytes it holds (quotes too), and it is the name the
// tool is started under; arguments is split by the argument rules
// (SplitCommandLineArguments). A start that fails shows no box: the caller
// names the tool (report->startError says why). Whatever the tool leaves
// running when it ends, in any group or session, is ended, in every run of
// a tool and in every run of RunConsoleProcessInto.
bool RunConsoleToolInto(const char* program, const char* arguments, const char* directory,
                        const ConsoleOutputSink& sink, const std::atomic<bool>* abort, ConsoleRunReport* report);
bool RunConsoleTool(const char* program, const char* arguments, const char* directory, COrvexDoc* doc,
                    const std::atomic<bool>* abort, ConsoleRunReport* report);

// Hands runner text to a document's compile window (the document passes it on
// as plain text, never as a format). Installed by the document code; none
// installed: the text is dropped. Returns the previous writer.
using CompileWindowWriter = void (*)(COrvexDoc* doc, const char* text);
CompileWindowWriter SetCompileWindowWriter(CompileWindowWriter writer);
