/*
 * Drives the process runner from outside through a fake tool whose quoted fake: actions print,
 * sleep, exit, raise signals, spawn children and record what the tool was given to a file the
 * tests read back. RunConsoleProcessInto streams a tool's output into a sink, reports its exit
 * code or ending signal, honours an abort flag, and shows one message box when the tool cannot
 * start. CChildProcess::CheckStart judges a file before any start, and CCaptureFolder holds the
 * private folder where each run's output file is made. Tests that change PATH, LD_LIBRARY_PATH,
 * the working folder or the compile window writer put them back before an assertion can end the
 * test, since later tests share the same process.
 */
#include "foundation/CCaptureFolder.h"
#include "foundation/CChildProcess.h"
#include "foundation/RunProcess.h"
#include "tests/support/ElfFixtures.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <grp.h>
#include <cstdio>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A folder of the test's own, removed with what it holds.
class TempFolder {
public:
    // Makes a fresh folder under /tmp; mkdtemp replaces the six X's in place, which is why the
    // pattern is a writable array rather than a pointer to a literal.
    TempFolder()
    {
        char pattern[] = "/tmp/orvex-runtest-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder()
    {
        // remove_all takes an error code so that a folder already gone, or one a test changed,
        // cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Joins a name under the folder, so that dir / "rec" reads like a path.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Gathers every piece of text a run hands its sink, keeping the pieces apart so tests can check
// both the whole and how it was split.
struct Collected {
    std::vector<std::string> chunks;
    ConsoleOutputSink Sink()
    {
        // The sink holds this, so the Collected must outlive every run given its sink.
        return [this](const char* text) { chunks.push_back(text); };
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& c : chunks) all += c;
        return all;
    }
};

// Wraps the text in double quotes without escaping anything inside.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The fake tool's command line, quoted as the compilers build theirs.
std::string ToolLine(const std::vector<std::string>& actions)
{
    std::string line = Quoted(FakeToolPath());
    // Each action becomes one quoted argument prefixed fake:, so an action with blanks, such as
    // errout=half a line, stays whole.
    for (const std::string& a : actions) line += " " + Quoted("fake:" + a);
    return line;
}

long ElapsedMs(Clock::time_point since)
{
    // Uses the steady clock, so a change of wall time cannot upset the time limits.
    return long(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Standard error too: the compilers write their logs and failures there.
TEST(RunConsoleProcess, StreamsStandardOutputAndErrorInOrderAndSeesTheExitCode)
{
    Collected out;
    int status = -2;
    // The script interleaves standard output and standard error, pauses twice for 700 ms and ends
    // with code 3. Output and error reach one sink in the order they were written.
    ASSERT_TRUE(RunConsoleProcessInto(nullptr,
                                      ToolLine({"line=first", "sleep=700", "err=**** leaked ****", "out=100%d done\\n",
                                                "errout=half a line ", "out=ended on the other\\n", "sleep=700",
                                                "bytes=600", "exit=3"})
                                          .c_str(),
                                      nullptr, out.Sink(), nullptr, &status));
    // Builds what the test expects from bytes=600: the 36 characters repeated, so byte 36 starts
    // again at '0'.
    std::string pattern;
    for (int i = 0; i < 600; ++i) pattern += "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36];
    // %d arrives as plain text, never as a format. The half line from standard error and its end
    // from standard output join into one line.
    EXPECT_EQ(out.All(), "first\n**** leaked ****\n100%d done\nhalf a line ended on the other\n" + pattern);
    EXPECT_EQ(status, 3);
    ASSERT_FALSE(out.chunks.empty());
    // Printed a poll before the next text, so seen while the tool still ran.
    EXPECT_EQ(out.chunks.front(), "first\n");
    // No piece exceeds 255 bytes, so the 600 trailing bytes must arrive in at least three pieces
    // (255 + 255 + 90).
    for (const std::string& c : out.chunks) EXPECT_LE(c.size(), 255u);
}

TEST(RunConsoleProcess, ExitCodesComeFromTheEndedProcess)
{
    // 259 was once the code for "still running"; it must not keep the runner waiting.
    const struct {
        const char* exit;
        int status;
    } cases[] = {{"exit=0", 0}, {"exit=1", 1}, {"exit=255", 255}, {"exit=259", 259 & 0xff}};
    for (const auto& c : cases) {
        int status = -2, endSignal = -2;
        auto start = Clock::now();
        EXPECT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({c.exit}).c_str(), nullptr, nullptr, nullptr, &status,
                                          &endSignal));
        EXPECT_EQ(status, c.status) << c.exit;
        EXPECT_EQ(endSignal, 0) << c.exit;
        // Each run must end within 2 s, whatever its code.
        EXPECT_LT(ElapsedMs(start), 2000) << c.exit;
    }
    // A signal is told apart from an exit code of the same number.
    for (int number : {SIGKILL, SIGTERM}) {
        int status = -2, endSignal = -2;
        EXPECT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({"signal=" + std::to_string(number)}).c_str(), nullptr,
                                          nullptr, nullptr, &status, &endSignal));
        // A death by signal reports 128 plus the signal number as the status, and the number
        // itself in endSignal. For example, SIGKILL (9) gives 137.
        EXPECT_EQ(status, 128 + number);
        EXPECT_EQ(endSignal, number);
    }
    int status = -2, endSignal = -2;
    EXPECT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({"exit=137"}).c_str(), nullptr, nullptr, nullptr, &status,
                                      &endSignal));
    // A plain exit with 137 has the same status as SIGKILL but endSignal 0, which is how the two
    // are told apart.
    EXPECT_EQ(status, 137);
    EXPECT_EQ(endSignal, 0);
}

TEST(RunConsoleProcess, SilentToolReturnsWithinAPollAndLeavesNoCaptureFile)
{
    TempFolder dir;
    Collected out;
    auto start = Clock::now();
    // record= makes the tool write what it was given: its arguments, working folder, pid, and
    // where its standard output and error point.
    ASSERT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({"record=" + (dir / "rec")}).c_str(), nullptr, out.Sink(),
                                      nullptr));
    // With no output to wait for, the runner must notice the exit within one poll, well under 1.5
    // s.
    EXPECT_LT(ElapsedMs(start), 1500);
    EXPECT_EQ(out.All(), "");
    FakeToolRecord rec;
    ASSERT_TRUE(ReadFakeToolRecord(dir / "rec", rec));
    // Output goes to a capture file named orvex_temp_build_file_..., which standard error shares.
    // That file is gone once the run returns.
    EXPECT_NE(rec.stdoutTarget.find("orvex_temp_build_file_"), std::string::npos) << rec.stdoutTarget;
    EXPECT_EQ(rec.stderrTarget, rec.stdoutTarget);
    EXPECT_FALSE(FileExists(rec.stdoutTarget));
}

TEST(RunConsoleProcess, ArgumentsReachTheToolAsPlainText)
{
    TempFolder dir;
    // canary exists only if some shell ran the text; each case checks that it was never made.
    std::string canary = dir / "injected";
    // Outside double quotes only blanks split arguments. $( ), backquotes, ;, |, > and && pass
    // through as plain words, a bare backslash stays literal, \" inside quotes yields a quote, and
    // "" gives an empty argument.
    const struct {
        const char* name;
        std::string tail;                 // after the quoted tool path
        std::vector<std::string> args;    // what the tool gets after its name
    } cases[] = {
        {"compiler style", "-v -meta -verbose " + Quoted("/maps/my map"), {"-v", "-meta", "-verbose", "/maps/my map"}},
        {"command substitution", "\"$(touch " + canary + ")\" `touch " + canary + "`",
         {"$(touch " + canary + ")", "`touch", canary + "`"}},
        {"separators and redirections", "a;touch " + canary + " | > " + canary + " && b",
         {"a;touch", canary, "|", ">", canary, "&&", "b"}},
        {"quotes and backslashes", "\"say \\\"hi\\\"\" back\\slash \"\"", {"say \"hi\"", "back\\slash", ""}},
    };
    for (const auto& c : cases) {
        // The record action comes first, so the arguments under test start at index 2.
        std::string line = Quoted(FakeToolPath()) + " " + Quoted("fake:record=" + (dir / "rec")) + " " + c.tail;
        ASSERT_TRUE(RunConsoleProcessInto(nullptr, line.c_str(), nullptr, nullptr, nullptr)) << c.name;
        FakeToolRecord rec;
        ASSERT_TRUE(ReadFakeToolRecord(dir / "rec", rec)) << c.name;
        ASSERT_GE(rec.args.size(), 2u) << c.name;
        EXPECT_EQ(rec.args[0], FakeToolPath()) << c.name;
        // Skips the tool path and the record argument.
        std::vector<std::string> rest(rec.args.begin() + 2, rec.args.end());
        EXPECT_EQ(rest, c.args) << c.name;
        EXPECT_FALSE(FileExists(canary)) << c.name;
    }
}

TEST(RunConsoleProcess, NamedExecutableGetsTheWholeCommandLineAndTheWorkingFolder)
{
    TempFolder dir;
    // With an executable given, the line's first word is only the name the tool sees as args[0],
    // so qbsp-name need not exist anywhere.
    std::string line = "qbsp-name " + Quoted("fake:record=" + (dir / "rec")) + " " +
                       Quoted("fake:file=out.bsp=BSP") + " map";
    ASSERT_TRUE(RunConsoleProcessInto(FakeToolPath().c_str(), line.c_str(), dir.path.c_str(), nullptr, nullptr));
    FakeToolRecord rec;
    ASSERT_TRUE(ReadFakeToolRecord(dir / "rec", rec));
    // Four arguments: qbsp-name, the record action, the file action and map.
    ASSERT_EQ(rec.args.size(), 4u);
    EXPECT_EQ(rec.args[0], "qbsp-name");
    EXPECT_EQ(rec.args[3], "map");
    EXPECT_EQ(rec.cwd, dir.path);
    // The file action wrote out.bsp relative to its working folder, so finding it in dir shows the
    // folder was really used for the run.
    std::ifstream bsp(dir / "out.bsp");
    std::string text;
    std::getline(bsp, text);
    EXPECT_EQ(text, "BSP");
}

TEST(RunConsoleProcess, RelativeToolPathIsTakenFromTheEditorsFolder)
{
    TempFolder work, tools;
    // tools holds qbsp as a link to the fake tool.
    ASSERT_EQ(symlink(FakeToolPath().c_str(), (tools / "qbsp").c_str()), 0);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Makes tools the test process's own working folder while the tool runs in work, so ./qbsp can
    // be found only relative to the former.
    ASSERT_EQ(chdir(tools.path.c_str()), 0);
    bool ran = RunConsoleProcessInto(nullptr, ("./qbsp " + Quoted("fake:record=" + (work / "rec"))).c_str(),
                                     work.path.c_str(), nullptr, nullptr);
    // The old folder is put back before any assertion, since a failed ASSERT would return and
    // leave every later test in tools.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(ran);
    FakeToolRecord rec;
    ASSERT_TRUE(ReadFakeToolRecord(work / "rec", rec));
    EXPECT_EQ(rec.cwd, work.path);
}

TEST(RunConsoleProcess, AbortEndsTheToolsWholeProcessGroup)
{
    // A tool that ignores the polite request is killed after the grace time.
    for (bool ignoresTerm : {false, true}) {
        TempFolder dir;
        // spawn= starts a grandchild and writes its pid, and pid= writes the tool's own pid. The
        // tool then prints and sleeps 30 s, far past any limit here.
        std::vector<std::string> script = {"spawn=" + (dir / "grandchild"), "pid=" + (dir / "tool"), "line=started",
                                           "sleep=30000"};
        // ignore-term goes first, so the tool ignores SIGTERM before anything else runs.
        if (ignoresTerm) script.insert(script.begin(), "ignore-term");
        std::atomic<bool> abort{false};
        std::string all;
        ConsoleOutputSink sink = [&](const char* text) {
            all += text;
            // The sink runs while the tool is still going, so raising abort here makes the runner
            // stop the tool on its next poll.
            if (all.find("started") != std::string::npos) abort = true;
        };
        auto start = Clock::now();
        ASSERT_TRUE(RunConsoleProcessInto(nullptr, ToolLine(script).c_str(), nullptr, sink, &abort));
        // Ignoring SIGTERM costs the grace time before the kill, hence the longer limit.
        EXPECT_LT(ElapsedMs(start), ignoresTerm ? 4000 : 2500);
        // After an abort the runner adds two blank lines and Compilation Aborted. to the output,
        // and still returns true.
        EXPECT_EQ(all, "started\n\n\nCompilation Aborted.\n");
        long tool = ReadPidFile(dir / "tool"), grandchild = ReadPidFile(dir / "grandchild");
        ASSERT_GT(tool, 0);
        ASSERT_GT(grandchild, 0);
        EXPECT_FALSE(ProcessIsAlive(tool)) << "ignores SIGTERM: " << ignoresTerm;
        // The grandchild was not ours to reap; give init a moment to collect it.
        auto until = Clock::now() + kWaitLimit;
        while (ProcessIsAlive(grandchild) && Clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
        // The grandchild dying shows that the abort reached beyond the tool itself.
        EXPECT_FALSE(ProcessIsAlive(grandchild)) << "ignores SIGTERM: " << ignoresTerm;
    }
}

TEST(RunConsoleProcess, AbortFromAnotherThreadWhileTheToolSleeps)
{
    std::atomic<bool> abort{false};
    Collected out;
    // A second thread raises abort 300 ms in, while the runner waits on a tool that prints
    // nothing.
    std::thread ui([&] {
        std::this_thread::sleep_for(milliseconds(300));
        abort = true;
    });
    auto start = Clock::now();
    bool ran = RunConsoleProcessInto(nullptr, ToolLine({"sleep=30000"}).c_str(), nullptr, out.Sink(), &abort);
    // Joined before checking, so the thread never outlives abort and out, which it holds by
    // reference.
    ui.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(ElapsedMs(start), 2000);
    EXPECT_EQ(out.All(), "\n\nCompilation Aborted.\n");
}

TEST(RunConsoleProcess, AbortSetBeforeTheStartEndsAtOnce)
{
    TempFolder dir;
    // abort is already true, so the runner must stop long before the 30 s sleep matters, and it
    // still reports the abort the usual way.
    std::atomic<bool> abort{true};
    Collected out;
    auto start = Clock::now();
    EXPECT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({"sleep=30000"}).c_str(), nullptr, out.Sink(), &abort));
    EXPECT_LT(ElapsedMs(start), 1500);
    EXPECT_EQ(out.All(), "\n\nCompilation Aborted.\n");
}

TEST(RunConsoleProcess, ToolThatCannotStartIsReportedAndNotRun)
{
    TempFolder dir;
    // Each case fails before the tool runs. The runner returns false, writes Unable to connect to
    // process., shows one box with the reason and leaves no capture file behind.
    const struct {
        const char* name;
        std::string exe;
        std::string line;
        std::string folder;
        const char* error;
    } cases[] = {
        {"missing program", "", Quoted(dir / "no-such-tool") + " -v", "", "Error!|No such file or directory"},
        {"empty command line", "", "", "", "Error!|No such file or directory"},
        {"missing working folder", "", ToolLine({}), dir / "gone", "Error!|No such file or directory"},
        {"not executable", dir / "rec", "x", "", "Error!|Permission denied"},
        {"a script whose interpreter is missing", "", Quoted(dir / "tool.sh"), "",
         "Error!|its interpreter /no/such/interp is missing"},
        {"the same script looked up in PATH", "", "tool.sh", "", "Error!|its interpreter /no/such/interp is missing"},
        {"a script with DOS line ends", "", Quoted(dir / "dos.sh"), "",
         "Error!|its first line ends in a carriage return (DOS line ends)"},
        {"an empty file with the run bit", "", Quoted(dir / "empty"), "", "Error!|it is an empty file, not a program"},
    };
    // The fixture files are written after the cases are listed but before the loop, so each exists
    // when its case runs; gone is never made.
    std::ofstream(dir / "dos.sh") << "#!/bin/sh\r\necho never\r\n";
    std::ofstream(dir / "empty");
    chmod((dir / "dos.sh").c_str(), 0755);
    chmod((dir / "empty").c_str(), 0755);
    std::ofstream(dir / "rec") << "plain file\n";
    std::ofstream(dir / "tool.sh") << "#!/no/such/interp\necho never\n";
    chmod((dir / "tool.sh").c_str(), 0755);
    // The test's folder first in PATH, for the look-up case; put back however the test ends.
    struct PathFirst {
        std::string old;
        explicit PathFirst(const std::string& folder) : old(std::getenv("PATH") ? std::getenv("PATH") : "")
        {
            setenv("PATH", (folder + ":" + old).c_str(), 1);
        }
        ~PathFirst() { setenv("PATH", old.c_str(), 1); }
    } pathFirst(dir.path);
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        // Answers the one expected message box with OK.
        prompts.ExpectBox(IDOK);
        Collected out;
        // The counter value before the run names the capture file the run would have used, so the
        // check below can find one left behind.
        int before = sysTempFileCounter.load();
        const char* exe = c.exe.empty() ? nullptr : c.exe.c_str();
        const char* folder = c.folder.empty() ? nullptr : c.folder.c_str();
        EXPECT_FALSE(RunConsoleProcessInto(exe, c.line.c_str(), folder, out.Sink(), nullptr))
            << c.name;
        EXPECT_EQ(out.All(), "Unable to connect to process.\n") << c.name;
        ASSERT_EQ(prompts.Shown().size(), 1u) << c.name;
        // The shown text is Error!| followed by the reason the start was refused.
        EXPECT_EQ(prompts.Shown()[0], c.error) << c.name;
        EXPECT_FALSE(FileExists(CCaptureFolder::Editor().FileFor(before))) << c.name;
    }
}

// What the system would start only to fail at once, or refuse, is told
// before the start with its true reason; what it runs passes.
TEST(CheckStart, JudgesProgramsAndScriptsAsTheSystemWouldRunThem)
{
    TempFolder dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    struct PathFirst {
        std::string old;
        explicit PathFirst(const std::string& folder) : old(std::getenv("PATH") ? std::getenv("PATH") : "")
        {
            setenv("PATH", (folder + ":" + old).c_str(), 1);
        }
        ~PathFirst() { setenv("PATH", old.c_str(), 1); }
    } pathFirst(bin);
    // path is PATH with bin in front, as the env-missing reason quotes it.
    const std::string path = std::getenv("PATH");
    const std::string loader = dir / "no-such-ld.so.2";
    // error is the errno CheckStart reports, 0 when the file would start; reason is the text the
    // user is told.
    struct Case {
        const char* what;
        const char* file;  // in the folder bin
        std::string content;
        int mode;
        int error;           // 0: it starts
        std::string reason;  // the reason, as the user is told
    };
    // Cases run in order and share bin: chain6 relies on chain5 having been written by the case
    // before it, and env-self names itself through env.
    const Case cases[] = {
        {"a script naming env and a program in PATH", "env-sh", "#!/usr/bin/env sh\necho ok\n", 0755, 0, ""},
        {"env splitting its line with -S", "env-s", "#!/usr/bin/env -S sh -e\necho ok\n", 0755, 0, ""},
        {"env given a path", "env-path", "#!/usr/bin/env /bin/sh\necho ok\n", 0755, 0, ""},
        {"env with a name in no folder of PATH", "env-missing", "#!/usr/bin/env orvex-no-such-interpreter\n", 0755,
         ENOENT, "its interpreter orvex-no-such-interpreter (run through /usr/bin/env) is in no folder of PATH (" +
                     path + ")"},
        {"env with DOS line ends", "env-dos", "#!/usr/bin/env sh\r\necho never\r\n", 0755, ENOENT,
         "its first line ends in a carriage return (DOS line ends)"},
        {"env with a name and blanks after it", "env-blanks", "#!/usr/bin/env sh  \t\necho ok\n", 0755, 0, ""},
        {"env given a missing path", "env-gone", "#!/usr/bin/env /no/such/sh\n", 0755, ENOENT,
         "its interpreter /no/such/sh (run through /usr/bin/env) is missing"},
        {"env on a program that is a plain text with the run bit", "env-text", "#!/usr/bin/env plain-text\n", 0755,
         0, ""},
        {"a program of this machine without a loader", "static", ElfProgram(""), 0755, 0, ""},
        {"a program whose loader is there", "dynamic", ElfProgram("/bin/sh"), 0755, 0, ""},
        {"a program whose loader is missing", "no-loader", ElfProgram(loader), 0755, ENOENT,
         "its program loader " + loader + " is missing"},
        {"a program cut short", "cut", ElfProgramCutTo("", 150), 0755, ENOEXEC,
         "it is a program cut short: 150 bytes of the " + std::to_string(ElfProgram("").size()) +
             " its header names"},
        {"a program cut inside its header", "cut-header", ElfProgramCutTo("", 30), 0755, ENOEXEC,
         "it is a program cut short: it ends inside its own header"},
        {"a program of another machine", "vax", ElfOfAnotherMachine(), 0755, ENOEXEC,
         "it is a program for another machine (VAX, 32-bit; this system runs " + OwnElfKindName() + " programs)"},
        {"a shared library", "library.so", SharedLibraryBytes(), 0755, ENOEXEC, "it is a shared library, not a program"},
        {"a program whose shared library is missing", "needs-missing", ProgramNeedingLibrary("libQ.so.9"), 0755,
         ELIBACC,
         "it needs the shared library libQ.so.9, which the program loader finds in none of the folders it looks in"},
        {"a program whose library is found through LD_LIBRARY_PATH", "needs-libq", ProgramNeedingLibrary("libR.so.9"),
         0755, 0, ""},
        {"a copy of a real program", "true-copy", ProgramNeedingLibrary("libc.so.6"), 0755, 0, ""},
        {"a program whose loader is a text", "text-loader", ElfProgram(bin + "/loader.txt"), 0755, ELIBBAD,
         "its program loader " + bin + "/loader.txt is no program loader of this kind (it is no program at all)"},
        {"env naming a program of another machine", "env-vax", "#!/usr/bin/env orvex-vax\n", 0755, ENOEXEC,
         "its interpreter orvex-vax (run through /usr/bin/env as " + bin +
             "/orvex-vax) cannot be run: it is a program for another machine (VAX, 32-bit; this system runs " +
             OwnElfKindName() + " programs)"},
        {"env given an option and a name as one argument", "env-i", "#!/usr/bin/env -i sh\n", 0755, EINVAL,
         "env cannot read its first line \"#!/usr/bin/env -i sh\": it takes \"-i sh\" for options, and ' ' is none "
         "of its own (the system hands env the rest of that line as one argument; \"-S\" splits it)"},
        {"env given no name", "env-none", "#!/usr/bin/env\necho never\n", 0755, ELOOP,
         "its first line \"#!/usr/bin/env\" gives env no program, so env runs the script itself again, over and "
         "over (the system hands env the rest of that line as one argument)"},
        {"env given a setting and a name as one argument", "env-set", "#!/usr/bin/env FOO=1 sh\n", 0755, ELOOP,
         "its first line \"#!/usr/bin/env FOO=1 sh\" gives env no program, so env runs the script itself again, "
         "over and over (the system hands env the rest of that line as one argument)"},
        {"env told to unset a variable and a name as one argument", "env-unset", "#!/usr/bin/env -u FOO sh\n", 0755,
         ELOOP,
         "its first line \"#!/usr/bin/env -u FOO sh\" gives env no program, so env runs the script itself again, "
         "over and over (the system hands env the rest of that line as one argument)"},
        {"env splitting a setting and a name", "env-s-set", "#!/usr/bin/env -S FOO=1 sh\necho ok\n", 0755, 0, ""},
        {"env running a script that runs itself through env", "env-self", "#!/usr/bin/env env-self\n", 0755, ELOOP,
         "its interpreters run each other through env over and over"},
        {"five scripts, each the interpreter of the next", "chain5", "#!" + bin + "/chain4\n", 0755, 0, ""},
        {"six scripts, each the interpreter of the next", "chain6", "#!" + bin + "/chain5\n", 0755, ELOOP,
         "its interpreters are scripts more than 5 deep, each run by the next, and the system takes no more"},
    };
    // plain-text has the run bit but no #! line, and the case expects env pointing at it to pass.
    std::ofstream(bin + "/plain-text") << "echo from a text\n";
    chmod((bin + "/plain-text").c_str(), 0755);
    // orvex-vax is found by env-vax through PATH and refused because it is for another machine.
    std::ofstream(bin + "/orvex-vax", std::ios::binary) << ElfOfAnotherMachine();
    chmod((bin + "/orvex-vax").c_str(), 0755);
    // loader.txt is a 201-byte text with the run bit, named as the loader by text-loader.
    std::ofstream(bin + "/loader.txt") << std::string(200, 'x') << "\n";
    chmod((bin + "/loader.txt").c_str(), 0755);
    // chain1 runs /bin/sh, and chain2 to chain4 each run the one before. That makes chain5 the
    // fifth script in line and chain6 the sixth, one more than is allowed.
    std::ofstream(bin + "/chain1") << "#!/bin/sh\necho ok\n";
    for (int i = 2; i <= 4; ++i)
        std::ofstream(bin + "/chain" + std::to_string(i)) << "#!" << bin << "/chain" << i - 1 << "\n";
    for (int i = 1; i <= 4; ++i)
        chmod((bin + "/chain" + std::to_string(i)).c_str(), 0755);
    // The C library under the name the program asks for, in a folder of LD_LIBRARY_PATH.
    Dl_info libc{};
    // dladdr on printf names the file the C library was loaded from.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::printf), &libc), 0);
    const std::string libraries = dir / "libraries";
    std::filesystem::create_directories(libraries);
    // Copied as libR.so.9, so needs-libq finds its library only through LD_LIBRARY_PATH, while
    // needs-missing asks for libQ.so.9, which the case expects to be found nowhere.
    std::filesystem::copy_file(libc.dli_fname, libraries + "/libR.so.9");
    const char* const oldLibraryPath = std::getenv("LD_LIBRARY_PATH");
    const std::string keptLibraryPath = oldLibraryPath ? oldLibraryPath : "";
    // Replaces LD_LIBRARY_PATH for the loop. The loop uses only EXPECT checks, so it always
    // reaches the restore below.
    setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = bin + "/" + c.file;
        // Written in binary mode so that ELF bytes and the \r of env-dos reach the file unchanged.
        std::ofstream(file, std::ios::binary) << c.content;
        chmod(file.c_str(), mode_t(c.mode));
        // Each file is judged both by full path and by bare name, the latter found through PATH
        // since bin is first.
        for (const std::string& program : {file, std::string(c.file)}) {
            const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(program, nullptr);
            EXPECT_EQ(refusal.error, c.error) << program << ": " << refusal.reason;
            EXPECT_EQ(refusal.reason, c.reason) << program;
            if (c.error != 0) {
                // A refusal names the file it judged: the full path, even when a bare name was
                // given.
                EXPECT_EQ(refusal.file, file) << program;
            }
        }
    }
    if (oldLibraryPath)
        setenv("LD_LIBRARY_PATH", keptLibraryPath.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    // Read by nobody but its owner's interpreter, which cannot: root reads it all the same.
    if (geteuid() != 0) {
        const std::string file = bin + "/unreadable.sh";
        std::ofstream(file) << "#!/bin/sh\necho never\n";
        // Mode 0311 gives the owner write and run but no read.
        chmod(file.c_str(), 0311);
        const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(file, nullptr);
        EXPECT_EQ(refusal.error, EACCES);
        EXPECT_EQ(refusal.reason,
                  "it may be run but not read, and a script must be read by its interpreter (give it the read bit)");
    }
}

// A file the user may run but not read: the system runs a program so, but a
// script's interpreter cannot read the script, and a text is no program.
// Judged as a user who is not root (root reads every file), the program
// passes and the script and the text do not.
TEST(CheckStart, WhatMayBeRunButNotReadIsJudgedAsTheSystemRunsIt)
{
    TempFolder dir;
    // mkdtemp makes the folder 0700; opening it lets the other user reach the files inside.
    chmod(dir.path.c_str(), 0755);
    const std::string program = dir / "run-only", script = dir / "run-only.sh";
    // A copy of /bin/true is a real program, and 0711 lets others run it but not read it.
    std::filesystem::copy_file("/bin/true", program);
    chmod(program.c_str(), 0711);
    std::ofstream(script) << "#!/bin/sh\necho never\n";
    chmod(script.c_str(), 0711);
    const std::string text = dir / "run-only.txt";
    std::ofstream(text) << "neither a program nor a script\n";
    chmod(text.c_str(), 0711);
    // The check runs in a child so the test process keeps its own user; the child reports back
    // through its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root, drops the supplementary groups, then the group, then the user to 65534. This
        // order is needed because after setuid no further change is allowed; a failure exits with
        // 8.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(8);
        // Bit 4 marks that this user can read the program, so the case would prove nothing.
        int failed = access(program.c_str(), R_OK) == 0 ? 4 : 0;  // the case needs a file this user cannot read
        if (CChildProcess::CheckStart(program, nullptr).error != 0)
            failed |= 1;
        const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(script, nullptr);
        if (refusal.error != EACCES ||
            refusal.reason !=
                "it may be run but not read, and a script must be read by its interpreter (give it the read bit)")
            failed |= 2;
        if (CChildProcess::CheckStart(text, nullptr).error != ENOEXEC)
            failed |= 16;
        // _exit ends the child without running exit handlers or flushing stdio buffers it copied
        // from the parent.
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Bit 1 means the program was refused, 2 that the script was not refused with EACCES and its
    // reason, and 16 that the text was not refused as ENOEXEC. Mask 12 covers 4, a readable file,
    // and 8, a failed switch of user.
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the program that may only be run was refused";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the script that may only be run was not refused as such";
    EXPECT_EQ(WEXITSTATUS(status) & 16, 0) << "the text that may only be run was not refused as no program";
    EXPECT_EQ(WEXITSTATUS(status) & 12, 0) << "no user that cannot read the file";
}

// The game (and any program started without waiting) is judged before it
// starts: a script whose env finds nothing is refused, not started.
TEST(RunProcess, AProgramThatWouldFailAtOnceIsRefusedWithItsReason)
{
    TempFolder dir;
    const std::string script = dir / "game.sh";
    std::ofstream(script) << "#!/usr/bin/env orvex-no-such-game-interpreter\n";
    chmod(script.c_str(), 0755);
    std::string why;
    // RunProgram refuses before starting and puts the reason in why. rfind at 0 checks that why
    // begins with the expected text, which stops before the PATH list.
    EXPECT_FALSE(RunProgram(script.c_str(), "+map dm1", dir.path.c_str(), &why));
    EXPECT_EQ(why.rfind("its interpreter orvex-no-such-game-interpreter (run through /usr/bin/env) is in no folder of PATH", 0), 0u)
        << why;
}

TEST(CaptureFolder, IsPrivateAndItsFilesNeverCollide)
{
    TempFolder dir;
    std::string folder = CCaptureFolder::Editor().Path();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The folder must be 0700 and owned by this user.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    // Two compiles at once, as two documents would run them.
    std::vector<std::thread> runs;
    for (int i = 0; i < 2; ++i) {
        // Two runs on separate threads, each sleeping 400 ms, so that both capture files exist at
        // the same time.
        runs.emplace_back([&, i] {
            std::string rec = dir / ("rec" + std::to_string(i));
            RunConsoleProcessInto(nullptr, ToolLine({"record=" + rec, "sleep=400"}).c_str(), nullptr, nullptr,
                                  nullptr);
        });
    }
    // While both run, their capture files are there, private, in the folder.
    FakeToolRecord a, b;
    // WaitForFile covers the time until each tool has written its record.
    ASSERT_TRUE(WaitForFile(dir / "rec0"));
    ASSERT_TRUE(WaitForFile(dir / "rec1"));
    ASSERT_TRUE(ReadFakeToolRecord(dir / "rec0", a));
    ASSERT_TRUE(ReadFakeToolRecord(dir / "rec1", b));
    for (const FakeToolRecord* r : {&a, &b}) {
        EXPECT_EQ(r->stdoutTarget.rfind(folder + "/orvex_temp_build_file_", 0), 0u) << r->stdoutTarget;
        struct stat file;
        // stat may fail if a run has already ended and removed its file, so the mode is checked
        // only when the file is there.
        if (stat(r->stdoutTarget.c_str(), &file) == 0) {
            EXPECT_EQ(file.st_mode & 0777, 0600u);
        }
    }
    // Distinct names show the two runs never shared a capture file.
    EXPECT_NE(a.stdoutTarget, b.stdoutTarget);
    for (std::thread& t : runs) t.join();

    // Another editor gets a folder of its own.
    CCaptureFolder other;
    EXPECT_FALSE(other.Path().empty());
    EXPECT_NE(other.Path(), folder);
}

TEST(CaptureFolder, PlantedLinkIsNeitherFollowedNorRemoved)
{
    TempFolder dir;
    std::string victim = dir / "victim";
    std::ofstream(victim) << "keep me\n";
    // The name the next run will take.
    std::string next = CCaptureFolder::Editor().FileFor(sysTempFileCounter.load());
    ASSERT_EQ(symlink(victim.c_str(), next.c_str()), 0);
    Collected out;
    EXPECT_FALSE(RunConsoleProcessInto(nullptr, ToolLine({"line=overwrite"}).c_str(), nullptr, out.Sink(), nullptr));
    // The run fails with File exists, so the capture file is made only when nothing is at its
    // name, and the link is never followed.
    EXPECT_EQ(out.All(), "Child I/O failure: the capture file " + next + " could not be made: File exists.\n");
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    struct stat st;
    // lstat sees the link itself, showing the run left it in place; the test then removes it.
    EXPECT_EQ(lstat(next.c_str(), &st), 0);
    unlink(next.c_str());
}

// A cleaner of /tmp may take the folder while the editor runs; what is at
// its name then is not trusted, and the next run gets a private folder again.
TEST(CaptureFolder, IsMadeAgainWhenItIsGoneOrNotPrivateAnyMore)
{
    TempFolder dir;
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"removed", [](const std::string& folder) { std::filesystem::remove_all(folder); }},
        {"a link in its place",
         [&](const std::string& folder) {
             std::filesystem::remove_all(folder);
             // A failing ASSERT here returns only from the lambda.
             ASSERT_EQ(symlink(dir.path.c_str(), folder.c_str()), 0);
         }},
        {"opened to others", [](const std::string& folder) { chmod(folder.c_str(), 0755); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = CCaptureFolder::Editor().Path();
        ASSERT_FALSE(old.empty());
        c.change(old);
        TempFolder records;
        EXPECT_TRUE(RunConsoleProcessInto(nullptr, ToolLine({"record=" + (records / "rec")}).c_str(), nullptr,
                                          nullptr, nullptr));
        FakeToolRecord rec;
        ASSERT_TRUE(ReadFakeToolRecord(records / "rec", rec));
        const std::string folder = CCaptureFolder::Editor().Path();
        // Each time there is a new path, a real folder rather than a link, again 0700.
        EXPECT_NE(folder, old);
        EXPECT_EQ(rec.stdoutTarget.rfind(folder + "/orvex_temp_build_file_", 0), 0u) << rec.stdoutTarget;
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // dir stays empty, so nothing was written through the link to it.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
        std::error_code ignored;
        // Errors are ignored, as the removed case leaves nothing at the old path.
        std::filesystem::remove(old, ignored);
    }
}

TEST(RunConsoleProcess, DocumentOutputGoesThroughTheInstalledWriter)
{
    // Static, so the writer lambda reaches it without capturing anything.
    static std::vector<std::pair<COrvexDoc*, std::string>> written;
    written.clear();
    // SetCompileWindowWriter returns the writer it replaces, which is put back before any ASSERT
    // can end the test.
    CompileWindowWriter previous =
        SetCompileWindowWriter([](COrvexDoc* doc, const char* text) { written.emplace_back(doc, text); });
    int anchor = 0;
    // The writer only stores the pointer, so the test compares its identity and never uses it as a
    // document.
    COrvexDoc* doc = reinterpret_cast<COrvexDoc*>(&anchor);
    EXPECT_TRUE(RunConsoleProcess(nullptr, ToolLine({"out=50%s"}).c_str(), nullptr, doc, nullptr));
    // With no document nothing goes through the writer, so only the first run's text is recorded.
    EXPECT_TRUE(RunConsoleProcess(nullptr, ToolLine({"out=unseen"}).c_str(), nullptr, nullptr, nullptr));
    SetCompileWindowWriter(previous);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, doc);
    // %s reaches the writer as plain text.
    EXPECT_EQ(written[0].second, "50%s");
}

TEST(RunProcess, StartsTheGameWithoutWaitingAndReapsItLater)
{
    TempFolder dir;
    // The game line adds +map and a quoted my map after the fake actions, so the tool sees 5
    // arguments.
    std::string line = ToolLine({"record=" + (dir / "rec"), "sleep=30000"}) + " +map " + Quoted("my map");
    // RunProcess returns once the game has started; had it waited, the 30 s sleep would have
    // failed the test.
    ASSERT_TRUE(RunProcess(nullptr, line.c_str(), dir.path.c_str()));
    ASSERT_TRUE(WaitForFile(dir / "rec"));
    FakeToolRecord rec;
    ASSERT_TRUE(ReadFakeToolRecord(dir / "rec", rec));
    EXPECT_EQ(rec.cwd, dir.path);
    ASSERT_EQ(rec.args.size(), 5u);
    EXPECT_EQ(rec.args[3], "+map");
    EXPECT_EQ(rec.args[4], "my map");
    // The game sleeps far longer than any machine takes to get here: had the
    // run waited for it, it would be gone by now.
    ASSERT_EQ(kill(pid_t(rec.pid), 0), 0);
    kill(pid_t(rec.pid), SIGTERM);
    // A zombie still answers kill(pid, 0); a reaped process does not.
    auto until = Clock::now() + kWaitLimit;
    while (kill(pid_t(rec.pid), 0) == 0 && Clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
    // Success shows the runner reaped the game once SIGTERM ended it, leaving no zombie.
    EXPECT_NE(kill(pid_t(rec.pid), 0), 0);
}

TEST(RunProcess, FailedStartShowsTheSystemsTextAndReturnsFalse)
{
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    // A missing program is reported once with the system's text, and the call returns false.
    EXPECT_FALSE(RunProcess("/nonexistent/orvex-game", "game +map x", nullptr));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Error!|No such file or directory");
}

} // namespace
