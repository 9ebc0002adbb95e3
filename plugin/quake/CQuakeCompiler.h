#pragma once
// A compile of one map: the game's tools run one after another on a worker
// thread through the editor's process runner, their output in the
// document's compile window. The document holds the compile from its start
// to its end and can abort it; the compile deletes itself when its worker
// ends, and the plug-in waits for every worker before it goes.
#include <atomic>
#include <vector>

#include "editor/sdk/CPluginMapCompiler.h"
#include "foundation/CString.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeTool.h"

class COrvexDoc;
class CQuakeGame;

class CQuakeCompiler : public CPluginMapCompiler {
public:
    CQuakeCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc, bool runAfter);
    ~CQuakeCompiler() override;
    CQuakeCompiler(const CQuakeCompiler&) = delete;
    CQuakeCompiler& operator=(const CQuakeCompiler&) = delete;

    // Only sets the abort flag; the worker ends by itself.
    void Abort() override;
    // Registers the compile with the document and starts its worker; from
    // here on the compiler belongs to its worker.
    virtual void Start();
    // The tools in turn, the closing lines, then the game when asked for.
    virtual void Run();

    // The tool's full command line as the compile window shows it: its
    // quoted executable, then its arguments.
    static CString ToolCommandLine(const CQuakeTool& tool, const char* mapArgument);
    // The tool's arguments: its switches and the quoted map path without
    // extension (the program is started apart from them).
    static CString ToolArguments(const CQuakeTool& tool, const char* mapArgument);
    // An argument quoted so that the Windows splitting rules give it back unchanged.
    static CString QuoteArgument(const char* text);

    // Waits for every compile worker of the plug-in to end.
    static void JoinAllWorkers();

protected:
    // Aborted by the user, or a fatal exit has begun (its box is up and the
    // editor ends when it closes): no later tool and no game starts.
    bool Aborted() const;
    // A tool failed, or a result could not be put in place: what the
    // compile built is not to be used.
    bool Failed() const { return !m_failure.IsEmpty(); }
    // After the tools, unless the compile was aborted, before the closing
    // lines: a result that cannot be put in place fails the compile here.
    virtual void PlaceResults() {}
    // "Running" and the game on mapPath, unless the compile was aborted or failed.
    void RunGameOn(const char* mapPath);
    CQuakeGame* Game() const;

    COrvexDoc* m_pDoc;
    CString m_target;
    CString m_exportPath;
    // The game's folder and what running it needs, taken on the
    // user-interface thread with the rest: Configure may change the game's
    // own while the worker runs.
    CString m_gameDir;
    CString m_gameName;
    CQuakeGame::RunSettings m_run;
    int m_gameIndex = 0;  // 0 Quake, 1 Quake 2, 2 Quake 3
    bool m_bRunAfter;
    std::atomic<bool> m_abort{false};
    std::vector<CQuakeTool> m_tools;
    // Why the compile failed, naming the tool and how it ended; empty while it has not.
    CString m_failure;

private:
    // A file as it was at one moment: the map's ".bsp" as QBsp started and
    // ended, and the map it was given. The compile tells by them whether
    // QBsp built a ".bsp".
    struct BspState {
        bool there = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0, changed = 0;  // times in nanoseconds
    };
    CString BspPath() const;
    static BspState StateOf(const char* path);
    // Whether QBsp left a ".bsp" other than the one it found: one there
    // now that differs in file, size, modification or change time, and
    // that is not older than the map it was given. A file no one touched
    // keeps all of these, so an old map never passes for a new one, however
    // coarse the file times are.
    static bool BuiltSince(const BspState& before, const BspState& after, const BspState& map);
    // Whether the file at path starts as a ".bsp" of the game does: long
    // enough for the game's header and with its signature.
    static bool IsGameBsp(const char* path, int gameIndex);
    // The leak traces QBsp may leave beside the map: 0 ".lin", 1 ".pts".
    CString LeakPath(int which) const;
    // The trace QBsp left in this compile (one other than before it ran),
    // or -1 when it left none.
    int LeakLeft(const BspState before[2]) const;
    // The failure a leak gives, saying where its trace is shown.
    CString LeakFailure(int which) const;
    void RunTools();
    // False when the tool did not run to its end with status 0 (m_failure
    // then says why); an abort is no failure.
    bool RunTool(const CQuakeTool& tool, const char* folder, const char* mapArgument);
    void FinishRun(unsigned long long startMs);
    static void Worker(CQuakeCompiler* compiler);
};
