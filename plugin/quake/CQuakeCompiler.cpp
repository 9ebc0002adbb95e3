#include "plugin/quake/CQuakeCompiler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <QApplication>
#include <QMetaObject>

#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSPaths.h"
#include "foundation/RunProcess.h"
#include "foundation/SplitCommandLine.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/QuakeSafeFiles.h"
#include "plugin/quake/QuakeText.h"

namespace {
constexpr int kExportPathSize = int(OS_PATH_BUFFER);  // the editor refuses longer paths
// The first tool of every game: it makes the ".bsp" the others work on.
const char* const kBspTool = "QBsp";

// Every compile worker of the plug-in, so that none still runs plug-in code
// when the plug-in goes. Ended workers are joined as new ones start.
class WorkerRegistry {
public:
    ~WorkerRegistry() { JoinAll(); }

    template <class F>
    void Launch(F work)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ReapEnded();
        m_threads.emplace_back(std::move(work));
    }

    // The worker's last step; it holds no document or compiler any more.
    void Ended(std::thread::id id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended.push_back(id);
    }

    void JoinAll()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            threads.swap(m_threads);
            m_ended.clear();
        }
        for (std::thread& t : threads)
            if (t.joinable() && t.get_id() != std::this_thread::get_id())
                t.join();
    }

private:
    void ReapEnded()
    {
        for (std::thread::id id : m_ended) {
            auto it = std::find_if(m_threads.begin(), m_threads.end(),
                                   [id](const std::thread& t) { return t.get_id() == id; });
            if (it != m_threads.end()) {
                it->join();
                m_threads.erase(it);
            }
        }
        m_ended.clear();
    }

    std::mutex m_lock;
    std::vector<std::thread> m_threads;
    std::vector<std::thread::id> m_ended;
};

WorkerRegistry& Workers()
{
    static WorkerRegistry registry;
    return registry;
}

unsigned long long NowMs()
{
    using namespace std::chrono;
    return (unsigned long long)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The target with its extension removed (only one after the last '/', the
// system's only separator).
CString WithoutExtension(const CString& path)
{
    const int dot = path.ReverseFind('.');
    const int slash = path.ReverseFind('/');
    return dot > slash ? path.Left(dot) : path;
}

// The system's notice sound, played by the user-interface thread.
void PlayDoneSound()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}
}  // namespace

CQuakeCompiler::CQuakeCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                               bool runAfter)
    : m_pDoc(doc), m_target(target ? target : ""), m_bRunAfter(runAfter), m_tools(tools)
{
    char path[kExportPathSize] = "";
    if (doc)
        doc->GetMapExportPathName(path, kExportPathSize);
    m_exportPath = path;
    if (CQuakeGame* game = Game()) {
        m_gameDir = game->GetGameDir();
        m_gameName = game->GetName();
        m_run = game->GetRunSettings();
        m_gameIndex = game->GetGameIndex();
    }
}

CQuakeCompiler::~CQuakeCompiler() = default;

void CQuakeCompiler::Abort() { m_abort = true; }

bool CQuakeCompiler::Aborted() const { return m_abort.load() || OS_FatalExitBegun(); }

void CQuakeCompiler::Start()
{
    // Registered before the worker runs, so that a document closed at once
    // still finds the compile to abort and wait for.
    m_pDoc->BeginMapCompile(this);
    Workers().Launch([this] { Worker(this); });
}

void CQuakeCompiler::Worker(CQuakeCompiler* compiler)
{
    compiler->Run();
    compiler->m_pDoc->EndMapCompile(compiler);
    delete compiler;
    Workers().Ended(std::this_thread::get_id());
}

void CQuakeCompiler::JoinAllWorkers() { Workers().JoinAll(); }

CQuakeGame* CQuakeCompiler::Game() const
{
    return m_pDoc ? dynamic_cast<CQuakeGame*>(m_pDoc->GamePlugin()) : nullptr;
}

void CQuakeCompiler::Run()
{
    const unsigned long long start = NowMs();
    RunTools();
    if (!Aborted())
        PlaceResults();
    FinishRun(start);
    if (m_bRunAfter)
        RunGameOn(m_target);
}

void CQuakeCompiler::RunTools()
{
    const CString& folder = m_gameDir;
    const CString mapArgument = WithoutExtension(m_target);
    for (const CQuakeTool& tool : m_tools) {
        if (Aborted())
            break;
        if (!tool.m_enabled) {
            m_pDoc->WriteToCompileWindow("SKIPPING %s\n", tool.m_name.c_str());
            continue;
        }
        // Nothing to start: said here, by name, rather than a box from the
        // process runner that names no tool. Blanks name no program either.
        CString program = tool.m_exePath;
        program.Trim();
        if (program.IsEmpty()) {
            // Without the tool that makes the ".bsp" the others would work
            // on an earlier compile's map, and the game would play that.
            if (tool.m_name == kBspTool) {
                m_failure = CStringFormat("%s has no program set; set its program in Configure", tool.m_name.c_str());
                break;
            }
            m_pDoc->WriteToCompileWindow("SKIPPING %s: no program is set for it.\n", tool.m_name.c_str());
            continue;
        }
        const bool makesBsp = tool.m_name == kBspTool;
        const BspState before = StateOf(BspPath());
        const BspState map = makesBsp ? StateOf(m_target) : BspState{};
        BspState leaksBefore[2];
        if (makesBsp)
            for (int i = 0; i < 2; ++i)
                leaksBefore[i] = StateOf(LeakPath(i));
        // Each tool works on what the one before it made: after a failure
        // the rest would only work on a broken or an old map.
        if (!RunTool(tool, folder.IsEmpty() ? nullptr : folder.c_str(), mapArgument) || Aborted())
            break;
        if (makesBsp) {
            // A map that leaks has no portal file, so the visibility tool
            // would only fail on it (or crash); the leak is what to mend.
            const int leak = LeakLeft(leaksBefore);
            if (leak >= 0) {
                m_failure = LeakFailure(leak);
                break;
            }
            // A QBsp that ends well but builds nothing would leave the later
            // tools and the game the earlier compile's map.
            // Nor is an empty or cut-off file, or another game's, a build: the
            // later tools and the game would fail on it, and Quake 2's copy
            // back would put it over the game's good map.
            if (!BuiltSince(before, StateOf(BspPath()), map) || !IsGameBsp(BspPath(), m_gameIndex)) {
                m_failure = CStringFormat("%s ended without building %s", tool.m_name.c_str(), BspPath().c_str());
                break;
            }
            continue;
        }
        // Every later stage rewrites the map in its turn; one that removed,
        // emptied or cut it leaves nothing worth copying or playing.
        if (!StateOf(BspPath()).there) {
            m_failure = before.there ? CStringFormat("%s removed %s", tool.m_name.c_str(), BspPath().c_str())
                                     : CStringFormat("%s ended without %s", tool.m_name.c_str(), BspPath().c_str());
            break;
        }
        if (!IsGameBsp(BspPath(), m_gameIndex)) {
            m_failure = CStringFormat("%s left %s broken: it is no whole map of the game", tool.m_name.c_str(),
                                      BspPath().c_str());
            break;
        }
    }
}

CString CQuakeCompiler::LeakPath(int which) const
{
    return WithoutExtension(m_target) + (which == 0 ? ".lin" : ".pts");
}

int CQuakeCompiler::LeakLeft(const BspState before[2]) const
{
    for (int i = 0; i < 2; ++i)
        if (BuiltSince(before[i], StateOf(LeakPath(i)), BspState{}))
            return i;
    return -1;
}

CString CQuakeCompiler::LeakFailure(int which) const
{
    // Every game shows the trace its compiler wrote with View Leak Trace,
    // from beside the map the game reads (a Quake 2 private build copies it
    // back there).
    const CString shown = QuakeReplaceExtension(m_exportPath, which == 0 ? "lin" : "pts");
    return CStringFormat("%s found a leak; its trace is in %s, and View Leak Trace shows it", kBspTool,
                         shown.c_str());
}

CString CQuakeCompiler::BspPath() const { return WithoutExtension(m_target) + ".bsp"; }

CQuakeCompiler::BspState CQuakeCompiler::StateOf(const char* path)
{
    BspState state;
    struct stat st;
    if (::stat(path, &st) != 0)
        return state;
    state.there = true;
    state.device = (unsigned long long)st.st_dev;
    state.inode = (unsigned long long)st.st_ino;
    state.size = (long long)st.st_size;
    state.modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    state.changed = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return state;
}

bool CQuakeCompiler::BuiltSince(const BspState& before, const BspState& after, const BspState& map)
{
    if (!after.there || (map.there && after.modified < map.modified))
        return false;
    return !before.there || before.device != after.device || before.inode != after.inode ||
           before.size != after.size || before.modified != after.modified || before.changed != after.changed;
}

bool CQuakeCompiler::IsGameBsp(const char* path, int gameIndex)
{
    // Quake: the version 29, or the "BSP2" and "2PSB" forms of large maps,
    // and 15 lumps; Quake 2: "IBSP", or the "QBSP" of its compilers' larger
    // limits, version 38, and 19 lumps; Quake 3: "IBSP" version 46 and 17
    // lumps. Every number is little-endian, and every lump lies within the
    // file: one cut short is no map.
    static constexpr size_t kLumps[] = {15, 19, 17};
    const int game = gameIndex >= 0 && gameIndex <= 2 ? gameIndex : 0;
    const size_t first = game == 0 ? 4 : 8;
    const size_t header = first + 8 * kLumps[game];
    std::string head;
    long long size = 0;
    if (!QuakeReadRegularFile(path, &head, header, &size) || head.size() < header)
        return false;
    const auto word = [&](size_t at) {
        return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8 |
               uint32_t(uint8_t(head[at + 2])) << 16 | uint32_t(uint8_t(head[at + 3])) << 24;
    };
    const auto signature = [&](const char* text) { return head.compare(0, 4, text) == 0; };
    bool known = false;
    switch (game) {
    case 1:
        known = (signature("IBSP") || signature("QBSP")) && word(4) == 38;
        break;
    case 2:
        known = signature("IBSP") && word(4) == 46;
        break;
    default:
        known = word(0) == 29 || signature("BSP2") || signature("2PSB");
        break;
    }
    if (!known)
        return false;
    for (size_t i = 0; i < kLumps[game]; ++i) {
        const uint64_t offset = word(first + 8 * i), length = word(first + 8 * i + 4);
        if (offset + length > uint64_t(size))
            return false;
    }
    return true;
}

bool CQuakeCompiler::RunTool(const CQuakeTool& tool, const char* folder, const char* mapArgument)
{
    const CString arguments = ToolArguments(tool, mapArgument);
    const CString line = QuoteArgument(tool.m_exePath) + " " + arguments;
    m_pDoc->WriteToCompileWindow("************\nExecing %s: %s\n************\n", tool.m_name.c_str(), line.c_str());
    ConsoleRunReport report;
    // The program goes apart from the split: every byte of its path reaches
    // the system as the user set it.
    const bool ran = RunConsoleTool(tool.m_exePath, arguments, folder, m_pDoc, &m_abort, &report);
    if (report.leftProcesses)
        m_pDoc->WriteToCompileWindow("%s left processes running when it ended; they were ended.\n",
                                     tool.m_name.c_str());
    if (Aborted())
        return true;
    if (!ran && report.startError != 0) {
        m_failure = CStringFormat("%s could not be started: %s: %s", tool.m_name.c_str(), tool.m_exePath.c_str(),
                                  report.startFailure.c_str());
        OS_Prompt("Error!", (m_failure + ".").c_str(), PromptButtons::Ok, PromptIcon::Error);
    } else if (!ran && !report.captureFailure.empty())
        m_failure = CStringFormat("%s was not started: %s", tool.m_name.c_str(), report.captureFailure.c_str());
    else if (!ran)
        m_failure = CStringFormat("%s did not run to its end", tool.m_name.c_str());
    else if (report.endSignal != 0)
        m_failure = CStringFormat("%s was ended by signal %d (%s)", tool.m_name.c_str(), report.endSignal,
                                  sigdescr_np(report.endSignal) ? sigdescr_np(report.endSignal) : "unknown signal");
    else if (report.exitStatus != 0)
        m_failure = CStringFormat("%s ended with exit status %d", tool.m_name.c_str(), report.exitStatus);
    return !Failed();
}

void CQuakeCompiler::FinishRun(unsigned long long startMs)
{
    const int seconds = int((NowMs() - startMs) / 1000);
    m_pDoc->WriteToCompileWindow("************\n\nelapsed time: %d second(s)\n", seconds);
    if (Failed())
        m_pDoc->WriteToCompileWindow("Compile failed: %s.\n", m_failure.c_str());
    else
        m_pDoc->WriteToCompileWindow("done.\n");
    PlayDoneSound();
}

void CQuakeCompiler::RunGameOn(const char* mapPath)
{
    // An aborted or failed compile has no map worth playing.
    if (Aborted() || Failed() || m_gameName.IsEmpty())
        return;
    // A game that does not start is named as a tool is, in the window and in a box.
    const CString failure = CQuakeGame::StartGameWith(m_run, mapPath, m_gameName);
    if (failure.IsEmpty()) {
        m_pDoc->WriteToCompileWindow("************\nRunning %s\n************\n", m_gameName.c_str());
        return;
    }
    m_pDoc->WriteToCompileWindow("************\n%s\n************\n", failure.c_str());
    OS_Prompt("Error!", failure.c_str(), PromptButtons::Ok, PromptIcon::Error);
}

CString CQuakeCompiler::ToolCommandLine(const CQuakeTool& tool, const char* mapArgument)
{
    return QuoteArgument(tool.m_exePath) + " " + ToolArguments(tool, mapArgument);
}

CString CQuakeCompiler::ToolArguments(const CQuakeTool& tool, const char* mapArgument)
{
    // The bot tool (bspc) reads the compiled map named right after its
    // command line's -bsp2aas, the rest of its switches after that.
    if (tool.m_name == "Bots") {
        const CString user = tool.m_cmdLine.IsEmpty() ? CString() : " " + tool.m_cmdLine;
        return tool.m_stage + " " + QuoteArgument(CString(mapArgument) + ".bsp") + user + tool.BuildSwitches();
    }
    return tool.BuildCmdLine() + " " + QuoteArgument(mapArgument);
}

CString CQuakeCompiler::QuoteArgument(const char* text)
{
    return CString(QuoteCommandLineArgument(text));
}
