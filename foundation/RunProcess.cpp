#include "foundation/RunProcess.h"

#include "foundation/CCaptureFolder.h"
#include "foundation/CChildProcess.h"
#include "foundation/CKeptProcess.h"
#include "foundation/OSAlerts.h"
#include "foundation/CPromptService.h"
#include "foundation/SplitCommandLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

std::atomic<int> sysTempFileCounter{0};

namespace {

std::atomic<CompileWindowWriter> g_compileWindowWriter{nullptr};

// How long the output file is left alone while the tool prints nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(500);
// How long an aborted tool, and what a tool leaves running, get to end on
// SIGTERM before they are killed.
constexpr auto kEndGrace = std::chrono::milliseconds(1000);
constexpr size_t kChunkBytes = 255;

struct Invocation {
    std::string program;
    std::vector<std::string> args;
    std::string directory;
};

// 0, or the errno that a start with nothing to run reports.
int BuildInvocation(const char* exe, const char* commandLine, const char* directory, Invocation& out)
{
    out.args = SplitCommandLine(commandLine);
    if (exe && *exe) {
        out.program = exe;
        if (out.args.empty()) out.args.push_back(exe);
    } else {
        if (out.args.empty()) return ENOENT;
        out.program = out.args[0];
    }
    // Names the user chose: a '\' in them is a byte of the name.
    out.directory = directory ? directory : "";
    return 0;
}

// A program kept apart from its arguments: started as it is and under its own name.
int BuildToolInvocation(const char* program, const char* arguments, const char* directory, Invocation& out)
{
    if (!program || !*program) return ENOENT;
    out.program = program;
    out.args = SplitCommandLineArguments(arguments);
    out.args.insert(out.args.begin(), program);
    out.directory = directory ? directory : "";
    return 0;
}

int StartInvocation(const Invocation& inv, CChildProcess& child, int stdoutFd)
{
    return child.Start(inv.program, inv.args, inv.directory.c_str(), stdoutFd);
}

std::string ErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// Why the program of inv could not be started, as the user is told: what
// the system refused when that is what failed (a script's missing
// interpreter, a file that is no program), else the system's text.
std::string StartFailureText(const Invocation& inv, int error)
{
    if (!inv.program.empty()) {
        const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(inv.program, inv.directory.c_str());
        if (refusal.error == error) return refusal.reason;
    }
    return ErrorText(error);
}

void ShowError(const std::string& text)
{
    OS_Prompt("Error!", text.c_str(), PromptButtons::Ok, PromptIcon::Error);
}

// A fatal exit's box ends the editor when it is closed: a tool running
// meanwhile would only work for nothing, so it stops as on an abort.
bool Aborted(const std::atomic<bool>* abort) { return (abort && abort->load()) || OS_FatalExitBegun(); }

// Leaves the output alone for the poll interval, or less: an abort, or the
// tool's end (what it wrote last is read then), ends the wait at once.
void WaitUnlessAborted(const std::atomic<bool>* abort, CKeptProcess& tool)
{
    auto until = std::chrono::steady_clock::now() + kPollInterval;
    while (!Aborted(abort) && std::chrono::steady_clock::now() < until)
        if (tool.WaitForEnd(std::chrono::milliseconds(20)))
            return;
}

// The capture file: created new and private, never through a link, with one
// descriptor the tool writes and one the runner reads; gone when this is.
class CaptureFile {
public:
    ~CaptureFile()
    {
        CloseWriteEnd();
        if (m_readFd >= 0) close(m_readFd);
        if (m_created) unlink(m_path.c_str());
    }

    // 0, or the errno of the open that failed.
    int Open(const std::string& path)
    {
        m_path = path;
        m_writeFd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_writeFd < 0) return errno;
        m_created = true;
        m_readFd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        return m_readFd >= 0 ? 0 : errno;
    }

    int WriteFd() const { return m_writeFd; }
    void CloseWriteEnd()
    {
        if (m_writeFd >= 0) close(m_writeFd);
        m_writeFd = -1;
    }

    // Bytes read, 0 at the current end, -1 on a failed read.
    ssize_t Read(char* buffer, size_t size)
    {
        for (;;) {
            ssize_t got = read(m_readFd, buffer, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    // Where the file ends now; what a finished tool wrote is up to here.
    off_t Size() const
    {
        struct stat st;
        return fstat(m_readFd, &st) == 0 ? st.st_size : 0;
    }
    off_t Offset() const { return lseek(m_readFd, 0, SEEK_CUR); }

private:
    std::string m_path;
    int m_writeFd = -1;
    int m_readFd = -1;
    bool m_created = false;
};

// One run of a tool with its capture file, as the steps of RunConsoleProcess.
class ConsoleRun {
public:
    ConsoleRun(const ConsoleOutputSink& sink, const std::atomic<bool>* abort, ConsoleRunReport& report)
        : m_sink(sink), m_abort(abort), m_report(report)
    {
    }

    // boxOnFailedStart: the runner shows the system's text itself; without
    // it the caller does, from the report.
    bool Run(const Invocation& inv, int buildError, bool boxOnFailedStart)
    {
        int n = sysTempFileCounter.fetch_add(1);
        if (!OpenCapture(n)) {
            Emit(("Child I/O failure: " + m_report.captureFailure + ".\n").c_str());
            return false;
        }
        // Nothing new starts under a fatal exit's box.
        if (OS_FatalExitBegun()) {
            Emit("\n\nCompilation Aborted.\n");
            return true;
        }
        if (!Start(inv, buildError, boxOnFailedStart)) return false;
        return Follow();
    }

private:
    void Emit(const char* text)
    {
        if (m_sink) m_sink(text);
    }

    // The capture file of run n; when it cannot be made the report says
    // which file, or which folder, and why.
    bool OpenCapture(int n)
    {
        int error = 0;
        const std::string path = CCaptureFolder::Editor().FileFor(n, &error);
        if (path.empty()) {
            m_report.captureFailure =
                "no capture folder could be made in " + CCaptureFolder::Parent() + ": " + ErrorText(error);
            return false;
        }
        error = m_capture.Open(path);
        if (error == 0) return true;
        m_report.captureFailure = "the capture file " + path + " could not be made: " + ErrorText(error);
        return false;
    }

    bool Start(const Invocation& inv, int error, bool boxOnFailedStart)
    {
        // The compilers write their logs, leaks and failures to standard
        // error as much as to standard output: both reach the window.
        std::string why;
        if (!error) {
            // Judged as the system would, so that what would start only to
            // fail at once is named for what it is.
            const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(inv.program, inv.directory.c_str());
            if (refusal.error != 0) {
                error = refusal.error;
                why = refusal.reason;
            }
        }
        if (!error)
            error = m_tool.Start(inv.program, inv.args, inv.directory.c_str(), m_capture.WriteFd(), kEndGrace, true);
        if (error) {
            m_report.startError = error;
            m_report.startFailure = why.empty() ? StartFailureText(inv, error) : why;
            if (boxOnFailedStart) ShowError(m_report.startFailure);
            Emit("Unable to connect to process.\n");
            return false;
        }
        // Only the tool writes from here on.
        m_capture.CloseWriteEnd();
        return true;
    }

    bool Follow()
    {
        char buffer[kChunkBytes];
        while (!Aborted(m_abort)) {
            ssize_t got = m_capture.Read(buffer, kChunkBytes);
            if (got > 0) {
                Pass(buffer, got);
                std::this_thread::yield();
                continue;
            }
            if (got < 0) return FailedRead();
            // Processes it left behind would go on writing into the capture
            // and over what the next tool reads: its keeper ends them with
            // it, wherever they went, before it counts as ended.
            if (m_tool.HasEnded()) {
                m_report.leftProcesses = m_tool.LeftProcesses();
                m_report.stillRunning = m_tool.StillRunning();
                if (!Drain(buffer)) return FailedRead();
                m_report.exitStatus = m_tool.ExitStatus();
                m_report.endSignal = m_tool.EndSignal();
                return true;
            }
            WaitUnlessAborted(m_abort, m_tool);
        }
        m_tool.End();
        Emit("\n\nCompilation Aborted.\n");
        return true;
    }

    // The bytes as text: a NUL the tool wrote would end the text there, so
    // it is shown as a mark and what follows it is kept.
    void Pass(const char* buffer, ssize_t got)
    {
        std::string text;
        text.reserve(size_t(got));
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\0') text += "\xE2\x90\x80";  // U+2400 SYMBOL FOR NULL
            else text += buffer[i];
        }
        Emit(text.c_str());
    }

    // What the tool wrote between the last read and its end; a leftover no
    // signal reached that goes on writing cannot keep the runner here.
    bool Drain(char* buffer)
    {
        off_t end = m_capture.Size();
        while (m_capture.Offset() < end) {
            ssize_t got = m_capture.Read(buffer, kChunkBytes);
            if (got < 0) return false;
            if (got == 0) break;
            Pass(buffer, got);
        }
        return true;
    }

    // The output can no longer be followed: the tool is stopped rather than
    // left running unseen, and the run counts as failed.
    bool FailedRead()
    {
        m_tool.End();
        Emit("Child I/O failure.\n");
        return false;
    }

    const ConsoleOutputSink& m_sink;
    const std::atomic<bool>* m_abort;
    ConsoleRunReport& m_report;
    CaptureFile m_capture;
    CKeptProcess m_tool;
};

} // namespace

namespace {
// failure null: a start that fails shows its box; else it gets the reason.
bool StartDetached(const Invocation& inv, int error, std::string* failure)
{
    CChildProcess child;
    // Under a fatal exit's box the editor is ending: nothing new starts.
    if (OS_FatalExitBegun()) {
        if (failure) *failure = "the editor is ending after a fatal error";
        return false;
    }
    // What would start only to fail at once (a script whose interpreter
    // env cannot find, a program whose loader is missing) is refused here
    // with its reason, as a failed start is.
    std::string text;
    if (!error) {
        const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(inv.program, inv.directory.c_str());
        if (refusal.error != 0) {
            error = refusal.error;
            text = refusal.reason;
        }
    }
    if (!error) error = StartInvocation(inv, child, -1);
    if (error) {
        if (text.empty()) text = StartFailureText(inv, error);
        if (failure) *failure = text;
        else ShowError(text);
        return false;
    }
    // Nobody waits for the game, but it is reaped when it ends.
    std::thread([running = std::move(child)]() mutable { running.Wait(); }).detach();
    return true;
}
} // namespace

bool RunProcess(const char* exe, const char* commandLine, const char* directory)
{
    Invocation inv;
    const int error = BuildInvocation(exe, commandLine, directory, inv);
    return StartDetached(inv, error, nullptr);
}

bool RunProgram(const char* program, const char* arguments, const char* directory, std::string* failure)
{
    Invocation inv;
    const int error = BuildToolInvocation(program, arguments, directory, inv);
    return StartDetached(inv, error, failure);
}

bool RunConsoleProcessInto(const char* exe, const char* commandLine, const char* directory,
                           const ConsoleOutputSink& sink, const std::atomic<bool>* abort, int* exitStatus,
                           int* endSignal)
{
    ConsoleRunReport report;
    Invocation inv;
    const int error = BuildInvocation(exe, commandLine, directory, inv);
    const bool ran = ConsoleRun(sink, abort, report).Run(inv, error, true);
    if (exitStatus) *exitStatus = report.exitStatus;
    if (endSignal) *endSignal = report.endSignal;
    return ran;
}

bool RunConsoleToolInto(const char* program, const char* arguments, const char* directory,
                        const ConsoleOutputSink& sink, const std::atomic<bool>* abort, ConsoleRunReport* report)
{
    ConsoleRunReport local;
    ConsoleRunReport& out = report ? *report : local;
    out = ConsoleRunReport();
    Invocation inv;
    const int error = BuildToolInvocation(program, arguments, directory, inv);
    return ConsoleRun(sink, abort, out).Run(inv, error, false);
}

namespace {
ConsoleOutputSink DocumentSink(COrvexDoc* doc)
{
    ConsoleOutputSink sink;
    if (doc) {
        sink = [doc](const char* text) {
            if (CompileWindowWriter writer = g_compileWindowWriter.load()) writer(doc, text);
        };
    }
    return sink;
}
} // namespace

bool RunConsoleProcess(const char* exe, const char* commandLine, const char* directory, COrvexDoc* doc,
                       const std::atomic<bool>* abort, int* exitStatus, int* endSignal)
{
    return RunConsoleProcessInto(exe, commandLine, directory, DocumentSink(doc), abort, exitStatus, endSignal);
}

bool RunConsoleTool(const char* program, const char* arguments, const char* directory, COrvexDoc* doc,
                    const std::atomic<bool>* abort, ConsoleRunReport* report)
{
    return RunConsoleToolInto(program, arguments, directory, DocumentSink(doc), abort, report);
}

CompileWindowWriter SetCompileWindowWriter(CompileWindowWriter writer)
{
    return g_compileWindowWriter.exchange(writer);
}
