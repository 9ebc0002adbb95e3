// The games' compiles end to end with the fake tool standing in for the
// compilers and the game: tool order, command lines, the compile window's
// lines, skipping, aborting, closing the document, the Quake 2 build folders
// with what comes back from them, long paths and the document's tool
// choices.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/ICompileWindow.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CCaptureFolder.h"
#include "foundation/CCmdUI.h"
#include "foundation/OSAlerts.h"
#include "foundation/RunProcess.h"
#include "foundation/SplitCommandLine.h"
#include "plugin/quake/CQuake2Compiler.h"
#include "plugin/quake/CQuakeBuildOptionsDialog.h"
#include "plugin/quake/CQuakeCompiler.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakeTool.h"
#include "plugin/quake/CQuakeUserData.h"
#include "plugin/quake/QuakeCompile.h"
#include "plugin/quake/QuakeText.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ElfFixtures.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/XcbApplication.h"

namespace {

using namespace std::chrono_literals;

class TextWindow : public ICompileWindow {
public:
    void AppendText(const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text += text;
    }
    void Show(bool show) override { m_visible = show; }
    bool IsVisible() const override { return m_visible; }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.clear();
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
    bool m_visible = false;
};

// Each piece appears in text after the one before it.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = text.find(piece, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing in order: \"" << piece << "\"\nin:\n" << text;
        at = found + piece.size();
    }
    return ::testing::AssertionSuccess();
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

using Strings = std::vector<std::string>;

// Whether the system's file times have moved past the change time of
// path, so that a change made now gets another one.
bool ClockPassed(const std::string& path, const std::string& probe)
{
    struct stat old, now;
    if (::stat(path.c_str(), &old) != 0)
        return false;
    std::ofstream(probe) << "probe";
    if (::stat(probe.c_str(), &now) != 0)
        return false;
    return now.st_ctim.tv_sec > old.st_ctim.tv_sec ||
           (now.st_ctim.tv_sec == old.st_ctim.tv_sec && now.st_ctim.tv_nsec > old.st_ctim.tv_nsec);
}

bool WaitForClockPast(const std::string& path, const std::string& probe)
{
    for (int i = 0; i < 5000; ++i) {
        if (ClockPassed(path, probe))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}


// Whether a process of the group runs (a zombie has ended).
bool GroupRuns(long group)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0, pgrp = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 && pgrp == group &&
            state != 'Z')
            return true;
    }
    return false;
}

// A tool the fake tool stands in for. A QBsp builds its map's ".bsp", as
// the real one does: a compile whose QBsp builds none fails.
CQuakeTool Tool(const char* name, const std::string& cmdLine)
{
    CQuakeTool tool(name);
    tool.m_exePath = FakeToolPath().c_str();
    tool.m_cmdLine = (std::string(name) == "QBsp" ? "fake:build=bsp " + cmdLine : cmdLine).c_str();
    return tool;
}

// The end of a Quake QBsp shell script: it builds the ".bsp" of the map it
// is given last, a version 29 header and text.
const char* const kBuildsTheBsp =
    "for arg do map=$arg; done\n{ printf '\\035\\000\\000\\000'; head -c 120 /dev/zero; echo built; } > \"$map.bsp\"\n";

// A ".bsp" as the fake tool builds one for the game (0 Quake, 1 Quake 2,
// 2 Quake 3): the game's header with zeroed lumps, then text.
std::string BspOf(int game, const std::string& text)
{
    if (game == 2)
        return std::string("IBSP\x2e\0\0\0", 8) + std::string(17 * 8, '\0') + text;
    if (game == 1)
        return std::string("IBSP\x26\0\0\0", 8) + std::string(19 * 8, '\0') + text;
    return std::string("\x1d\0\0\0", 4) + std::string(15 * 8, '\0') + text;
}

// The game's header (as BspOf) whose first lump holds the bytes after it,
// cut: the file ends before the lump does.
std::string CutBsp(int game)
{
    std::string bytes = BspOf(game, "");
    const size_t first = game == 0 ? 4 : 8;
    const uint32_t offset = uint32_t(bytes.size()), length = 4096;
    std::memcpy(bytes.data() + first, &offset, 4);
    std::memcpy(bytes.data() + first + 4, &length, 4);
    return bytes + "only the start of the lump";
}

// The same with the whole lump there.
std::string WholeBsp(int game)
{
    std::string bytes = BspOf(game, "");
    const size_t first = game == 0 ? 4 : 8;
    const uint32_t offset = uint32_t(bytes.size()), length = 26;
    std::memcpy(bytes.data() + first, &offset, 4);
    std::memcpy(bytes.data() + first + 4, &length, 4);
    return bytes + "the whole of the first lump";
}

// A QBsp that ends with status 0 and builds nothing.
CQuakeTool QBspBuildingNothing(const std::string& cmdLine)
{
    CQuakeTool tool = Tool("QBsp", "");
    tool.m_cmdLine = cmdLine.c_str();
    return tool;
}

CQuakeGameSettings* g_settings = nullptr;
bool ApplySettings(CQuakeGameSettings* settings, const char*, const char*)
{
    *settings = *g_settings;
    return true;
}

// Seams of the compile put back after each test.
struct SeamGuard {
    ~SeamGuard()
    {
        QuakeSetBuildOptionsRunner(nullptr);
        QuakeSetDocumentTools(nullptr);
        QuakeSetWalExporter(nullptr);
        QuakeSetPakExtractor(nullptr);
        CQuakeGame::SetConfigDialogRunner(nullptr);
    }
};

class QuakeCompile : public ::testing::Test {
protected:
    void Bind(int gameIndex, const std::string& gameFolder)
    {
        // A document of an earlier Bind goes while its game is still there
        // to take back the game's data of it.
        doc.reset();
        window = nullptr;
        m_fixture = std::make_unique<QuakeDocFixture>(gameIndex);
        gameDir = m_fixture->folder.Native(gameFolder);
        // A game folder as installed: it holds the game's own folder.
        static const char* const kOwnFolders[] = {"/id1", "/baseq2", "/baseq3"};
        std::filesystem::create_directories(gameDir + kOwnFolders[gameIndex]);
        doc = m_fixture->NewDoc();
        ASSERT_NE(doc, nullptr);
        doc->SetPathName("/home/mapper/maps/dm1.ovx", false);
        auto owned = std::make_unique<TextWindow>();
        window = owned.get();
        doc->SetCompileWindow(std::move(owned));
    }

    void Configure(const std::vector<CQuakeTool>& tools, const std::vector<CString>& paks = {})
    {
        ConfigureIn(gameDir, tools, paks);
    }

    // The game's folder as the user set it, another spelling of gameDir.
    void ConfigureIn(const std::string& folder, const std::vector<CQuakeTool>& tools,
                     const std::vector<CString>& paks = {})
    {
        CQuakeGameSettings settings{FakeToolPath().c_str(), ("fake:record=" + Native("game.rec")).c_str(),
                                    folder.c_str(), tools, paks};
        g_settings = &settings;
        CQuakeGame::SetConfigDialogRunner(&ApplySettings);
        ASSERT_TRUE(Game()->Configure());
        g_settings = nullptr;
    }

    // The document as File > Open makes it of a map file: imported through
    // the game's importer, and named after it with ".ovx" beside it.
    void Import(const std::string& mapPath)
    {
        doc = std::make_unique<COrvexDoc>();
        CQuakeMap importer;
        sysPendingImporter = &importer;
        const bool opened = doc->OnOpenDocument(mapPath.c_str());
        sysPendingImporter = nullptr;
        ASSERT_TRUE(opened);
        doc->SetPathName(QuakeReplaceExtension(mapPath.c_str(), "ovx"), false);
        auto owned = std::make_unique<TextWindow>();
        window = owned.get();
        doc->SetCompileWindow(std::move(owned));
    }

    // Closed without a save and opened again from path, as the user does.
    void Reopen(const std::string& path)
    {
        doc->OnCloseDocument();
        doc = std::make_unique<COrvexDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
        doc->SetPathName(path.c_str(), false);
        auto owned = std::make_unique<TextWindow>();
        window = owned.get();
        doc->SetCompileWindow(std::move(owned));
    }

    CQuakeGame* Game() { return m_fixture->Game(); }
    std::string Native(const std::string& name) { return m_fixture->folder.Native(name); }

    bool WaitForEnd()
    {
        const auto until = std::chrono::steady_clock::now() + kWaitLimit;
        while (doc->GetLiveCompileCount() != 0) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // The game, when started, records itself.
    bool GameStarted() { return WaitForFile(Native("game.rec")); }

    SeamGuard m_seams;
    ScriptedPrompts prompts;
    std::unique_ptr<QuakeDocFixture> m_fixture;
    std::string gameDir;
    std::unique_ptr<COrvexDoc> doc;
    TextWindow* window = nullptr;
};

TEST(QuakeToolCmdLine, SwitchesFollowTheCommandLineAndExtraArguments)
{
    struct Case {
        const char* name;
        const char* cmdLine;
        const char* extra;
        int mask;
        const char* expected;
    };
    const Case cases[] = {
        {"always option only", "-v", "-meta", 0, "-v -meta -verbose"},
        {"chosen option too", "-v", "-meta", 1, "-v -meta -fast -verbose"},
        {"no extra arguments", "-v", "", 1, "-v -fast -verbose"},
        {"a mask bit no option has", "", "", 4, " -verbose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuakeTool tool("QBsp");
        tool.m_cmdLine = c.cmdLine;
        tool.m_extraArgs = c.extra;
        tool.m_optionMask = c.mask;
        tool.m_options.push_back({"Fast", "-fast", 1, false});
        tool.m_options.push_back({"Verbose", "-verbose", 0, true});
        EXPECT_STREQ(tool.BuildCmdLine().c_str(), c.expected);
    }
}

TEST(QuakeToolCmdLine, MapPathsReachTheToolAsOneArgument)
{
    const char* paths[] = {
        "/games/quake/id1/maps/dm1",
        "/games/my quake/id1/maps/dm 1",
        "/games/q;rm -rf x/id1/maps/$(touch y)`id`",
        "/games/\"quoted\"/maps/a\"b",
        "/games/back\\slash\\\\/maps/end\\",
        "/games/tab\there/maps/%s%n",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        CQuakeTool tool("QVis");
        tool.m_exePath = "/opt/tools/qvis";
        tool.m_cmdLine = "-level 4";
        const CString line = CQuakeCompiler::ToolCommandLine(tool, path);
        EXPECT_EQ(SplitCommandLine(line), (std::vector<std::string>{"/opt/tools/qvis", "-level", "4", path}));
    }
    CQuakeTool tool("QVis");
    tool.m_exePath = "/opt/tools/qvis";
    tool.m_cmdLine = "-v";
    tool.m_extraArgs = "-meta";
    tool.m_options.push_back({"Verbose", "-verbose", 0, true});
    EXPECT_STREQ(CQuakeCompiler::ToolCommandLine(tool, "/games/quake/id1/maps/dm1").c_str(),
                 "\"/opt/tools/qvis\" -v -meta -verbose \"/games/quake/id1/maps/dm1\"");
}

TEST(Quake2Build, InPlaceOnlyUnderAFolderNamedQuake2)
{
    struct Case {
        const char* path;
        bool inPlace;
    };
    const Case cases[] = {
        {"/games/Quake2/baseq2/maps/dm1.map", true},
        {"/games/QUAKE2 install/baseq2/maps/dm1.map", true},
        {"/games/q2/baseq2/maps/dm1.map", false},
        {"/games/q2/baseq2/maps/quake2dm.map", false},
        {"/baseq2/maps/quake2.map", false},
        // One name in the current folder here, not a quake2 folder.
        {"C:\\Games\\Quake2\\baseq2\\maps\\dm1.map", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CQuake2Compiler::BuildsInPlace(c.path), c.inPlace);
    }
}

TEST_F(QuakeCompile, ToolsRunInTurnInTheGameFolderAndTheGameStartsAfterDone)
{
    Bind(0, "games/my quake;$(x)");
    Configure({Tool("QBsp", "fake:line=bsp-out fake:record=" + Native("qbsp.rec")),
               Tool("QVis", "fake:line=vis-out fake:record=" + Native("qvis.rec")),
               Tool("QLight", "fake:line=light-out fake:record=" + Native("qlight.rec"))});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    const std::string target = gameDir + "/id1/maps/dm1.map";
    EXPECT_TRUE(std::filesystem::exists(target));
    const std::string mapArg = gameDir + "/id1/maps/dm1";
    const std::string text = window->Text();
    const std::string fake = "\"" + FakeToolPath() + "\" ";
    EXPECT_TRUE(InOrder(text, {"************\nExecing QBsp: " + fake, "\"" + mapArg + "\"\n************\n", "bsp-out\n",
                               "************\nExecing QVis: ", "vis-out\n", "************\nExecing QLight: ", "light-out\n",
                               "************\n\nelapsed time: ", " second(s)\ndone.\n",
                               "************\nRunning Quake\n************\n"}));
    for (const char* rec : {"qbsp.rec", "qvis.rec", "qlight.rec"}) {
        SCOPED_TRACE(rec);
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native(rec), record));
        EXPECT_EQ(std::filesystem::canonical(record.cwd), std::filesystem::canonical(gameDir));
        ASSERT_FALSE(record.args.empty());
        EXPECT_EQ(record.args.back(), mapArg);
    }
    ASSERT_TRUE(GameStarted());
    FakeToolRecord game;
    ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
    EXPECT_EQ(game.args.back(), "dm1");
}

// A path past any fixed 1024 reaches the export and the tools whole.
TEST_F(QuakeCompile, AGameFolderWithALongPathGetsTheWholeMapPath)
{
    std::string folder = "games";
    for (int i = 0; i < 5; ++i)
        folder += "/" + std::string(220, char('a' + i));
    Bind(0, folder);
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    const std::string target = gameDir + "/id1/maps/dm1.map";
    ASSERT_GT(target.size(), 1100u);
    EXPECT_TRUE(std::filesystem::exists(target));
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    ASSERT_FALSE(record.args.empty());
    EXPECT_EQ(record.args.back(), gameDir + "/id1/maps/dm1");
}

// The same for the other games' compile and run: the tools get the whole
// map path, the results come back to it, and the game runs on the map.
TEST_F(QuakeCompile, Quake2AndQuake3CompileAndRunWithALongPath)
{
    struct Case {
        const char* what;
        int game;
        const char* install;  // the last folder of the game's path
        const char* maps;
        bool privateBuild;
    };
    const Case cases[] = {
        {"Quake 2 in place", 1, "quake2", "/baseq2/maps/dm1", false},
        {"Quake 2 in the private folder", 1, "q2", "/baseq2/maps/dm1", true},
        {"Quake 3", 2, "quake3", "/baseq3/maps/dm1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        std::string folder = "games";
        for (int i = 0; i < 5; ++i)
            folder += "/" + std::string(220, char('a' + i));
        Bind(c.game, folder + "/" + c.install);
        if (c.game == 2)
            QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
        const std::string exported = gameDir + c.maps;
        ASSERT_GT(exported.size(), 1100u);
        const std::string built = c.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1" : exported;
        Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec") + " \"fake:bspfile=" + built + ".bsp=long bsp\"")});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(std::filesystem::exists(exported + ".map"));
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
        ASSERT_FALSE(record.args.empty());
        EXPECT_EQ(record.args.back(), built);
        EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), BspOf(c.game, "long bsp"));
        ASSERT_TRUE(GameStarted());
        FakeToolRecord game;
        ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
        ASSERT_FALSE(game.args.empty());
        EXPECT_EQ(game.args.back(), "dm1");
    }
}

// The game a compile starts afterwards is the one configured when the
// compile began: Configure on the user-interface thread may change the
// game's settings while the worker runs.
TEST_F(QuakeCompile, TheGameRunsWithTheSettingsTakenWhenTheCompileStarted)
{
    Bind(0, "games/quake");
    Configure({});
    const std::string target = gameDir + "/id1/maps/dm1.map";
    CQuakeCompiler* compiler = Game()->NewCompiler(target.c_str(), {}, doc.get(), true);
    const std::string other = Native("games/other");
    std::filesystem::create_directories(other);
    CQuakeGameSettings changed{FakeToolPath().c_str(), ("fake:record=" + Native("changed.rec")).c_str(),
                               other.c_str(), {}, {}};
    g_settings = &changed;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(Game()->Configure());
    g_settings = nullptr;
    compiler->Start();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(GameStarted());
    FakeToolRecord game;
    ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
    EXPECT_EQ(std::filesystem::canonical(game.cwd), std::filesystem::canonical(gameDir));
    ASSERT_FALSE(game.args.empty());
    EXPECT_EQ(game.args.back(), "dm1");
    EXPECT_FALSE(std::filesystem::exists(Native("changed.rec")));
}

TEST_F(QuakeCompile, CompileAloneDoesNotStartTheGameAndDisabledToolsAreSkipped)
{
    Bind(0, "games/quake");
    std::vector<CQuakeTool> tools = {Tool("QBsp", "fake:line=never"), Tool("QVis", "fake:line=never"),
                                     Tool("QLight", "fake:line=never")};
    for (CQuakeTool& tool : tools)
        tool.m_enabled = false;
    Configure(tools);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    const std::string text = window->Text();
    EXPECT_TRUE(InOrder(text, {"SKIPPING QBsp\n", "SKIPPING QVis\n", "SKIPPING QLight\n",
                               "************\n\nelapsed time: 0 second(s)\ndone.\n"}));
    EXPECT_EQ(Count(text, "Execing"), 0u);
    EXPECT_EQ(Count(text, "never"), 0u);
    EXPECT_EQ(Count(text, "Running"), 0u);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
}

TEST_F(QuakeCompile, AbortDuringTheSecondToolSkipsTheRestAndStartsNoGame)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:line=bsp-out"),
               Tool("QVis", "fake:pid=" + Native("qvis.pid") + " fake:sleep=30000"),
               Tool("QLight", "fake:record=" + Native("qlight.rec"))});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForFile(Native("qvis.pid")));
    const long pid = ReadPidFile(Native("qvis.pid"));
    doc->OnToolsAbortactivecompile();
    EXPECT_EQ(doc->GetMapCompiler(), nullptr);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(ProcessIsAlive(pid));
    const std::string text = window->Text();
    EXPECT_TRUE(InOrder(text, {"Execing QVis", "Compilation Aborted.\n", "elapsed time: ", "done.\n"}));
    EXPECT_EQ(Count(text, "Execing QLight"), 0u);
    EXPECT_EQ(Count(text, "Running"), 0u);
    EXPECT_FALSE(std::filesystem::exists(Native("qlight.rec")));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
}

// The tools after it would work on an old map or none: the compile does
// not start, and the box and the window name the tool, its path and why.
TEST_F(QuakeCompile, AToolThatCannotStartStopsTheCompileAndIsNamed)
{
    struct Case {
        const char* what;
        const char* path;     // in the test folder
        const char* content;  // null: no file there
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "no such tool", nullptr, "No such file or directory"},
        {"missing, with quotes in its path", "no \"such\" tool", nullptr, "No such file or directory"},
        {"not a program", "notes.txt", "plain text\n", "Permission denied"},
        {"a script whose interpreter is missing", "qbsp.sh", "#!/no/such/interp -x\necho never\n",
         "its interpreter /no/such/interp is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(0, "games/quake");
        const std::string path = Native(c.path);
        if (c.content) {
            m_fixture->folder.Write(c.path, c.content);
            // Only a script may run; the plain file stays no program.
            if (c.content[0] == '#')
                ::chmod(path.c_str(), 0755);
        }
        CQuakeTool missing = Tool("QBsp", "-v");
        missing.m_exePath = path.c_str();
        Configure({missing, Tool("QVis", "fake:line=vis-out")});
        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDOK);
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string said = "QBsp could not be started: " + path + ": " + c.reason + ".";
        const std::string text = window->Text();
        EXPECT_EQ(text, "Compile failed: " + said + "\n");
        EXPECT_FALSE(std::filesystem::exists(gameDir + "/id1/maps/dm1.map"));
        EXPECT_EQ(Count(text, "done.\n"), 0u);
        EXPECT_EQ(Count(text, "Running"), 0u);
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said);
    }
}

// Every byte of the program's path reaches the system, quotes and blanks
// too, and the tool gets it as the name it was started under.
TEST_F(QuakeCompile, AToolPathWithQuotesStarts)
{
    const char* paths[] = {"tools/q\"bsp", "my \"tools\"/qbsp 2", "tools/\"qbsp\""};
    Bind(0, "games/quake");
    for (const char* name : paths) {
        SCOPED_TRACE(name);
        const std::string path = Native(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(::symlink(FakeToolPath().c_str(), path.c_str()), 0);
        std::filesystem::remove(Native("qbsp.rec"));
        CQuakeTool bsp = Tool("QBsp", "-v \"fake:record=" + Native("qbsp.rec") + "\"");
        bsp.m_exePath = path.c_str();
        Configure({bsp});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
        EXPECT_EQ(record.args, (Strings{path, "fake:build=bsp", "-v", "fake:record=" + Native("qbsp.rec"),
                                        gameDir + "/id1/maps/dm1"}));
    }
}

// The game too starts by its path as it is, quotes and all.
TEST_F(QuakeCompile, AGamePathWithQuotesStarts)
{
    Bind(0, "games/quake");
    const std::string path = Native("my \"games\"/qu\"ake");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(::symlink(FakeToolPath().c_str(), path.c_str()), 0);
    CQuakeGameSettings settings{path.c_str(), ("fake:record=" + Native("game.rec")).c_str(), gameDir.c_str(),
                                {Tool("QBsp", "fake:line=built")}, {}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(Game()->Configure());
    g_settings = nullptr;
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"built\n", "done.\n", "Running Quake"})) << window->Text();
    ASSERT_TRUE(GameStarted());
    FakeToolRecord game;
    ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
    EXPECT_EQ(game.args, (Strings{path, "fake:record=" + Native("game.rec"), "+map", "dm1"}));
}

// A game that does not start is named as a tool that does not: by the
// game's name, with its program and why, in the compile window before
// anything is built (Compile & Run) and in the box; Run Map gives the box.
TEST_F(QuakeCompile, AGameThatCannotStartIsNamedInTheWindowAndTheBox)
{
    struct Case {
        const char* what;
        int game;
        const char* program;  // in the test folder; null: as given in blank
        const char* blank;
        const char* content;  // null: no file there
        const char* said;     // after the game's name; "@" stands for the program's path
    };
    const Case cases[] = {
        {"missing", 0, "no such quake", nullptr, nullptr, " could not be started: @: No such file or directory."},
        {"blank", 0, nullptr, "", nullptr, " has no program set; set it in Configure."},
        {"blanks", 0, nullptr, " \t ", nullptr, " has no program set; set it in Configure."},
        {"a script whose interpreter is missing", 0, "quake.sh", nullptr, "#!/no/such/interp\n",
         " could not be started: @: its interpreter /no/such/interp is missing."},
        {"a script with DOS line ends", 0, "quake.sh", nullptr, "#!/bin/sh\r\nexit 0\r\n",
         " could not be started: @: its first line ends in a carriage return (DOS line ends)."},
        {"an empty file", 0, "quake", nullptr, "", " could not be started: @: it is an empty file, not a program."},
        {"Quake 2, missing", 1, "no such quake2", nullptr, nullptr,
         " could not be started: @: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(c.game, c.game == 0 ? "games/quake" : "games/quake2");
        const std::string program = c.program ? Native(c.program) : c.blank;
        if (c.content) {
            m_fixture->folder.Write(c.program, c.content);
            ::chmod(program.c_str(), 0755);
        }
        std::string said = c.said;
        if (const size_t at = said.find('@'); at != std::string::npos)
            said.replace(at, 1, program);
        said = Game()->GetName() + said;
        // Built in place: Quake 2 in a folder named quake2.
        const std::string built = gameDir + (c.game == 0 ? "/id1/maps/dm1.bsp" : "/baseq2/maps/dm1.bsp");
        CQuakeGameSettings settings{program.c_str(), "", gameDir.c_str(),
                                    {Tool("QBsp", "\"fake:bspfile=" + built + "=bsp\" fake:line=built")}, {}};
        g_settings = &settings;
        CQuakeGame::SetConfigDialogRunner(&ApplySettings);
        ASSERT_TRUE(Game()->Configure());
        g_settings = nullptr;

        // Compile & Run judges the game before anything is written or run.
        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDOK);
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_EQ(text, "Compile failed: " + said + "\n");
        EXPECT_FALSE(std::filesystem::exists(built));
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said);

        prompts.ExpectBox(IDOK);
        doc->OnToolsRunmap();
        ASSERT_EQ(prompts.Shown().size(), shown + 2);
        EXPECT_EQ(prompts.Shown()[shown + 1], "Error!|" + said);
    }
}

// Without the tool that makes the ".bsp" the others would work on an
// earlier compile's map and the game would play it: the compile does not
// start and says what to do, in the window and in the box a QBsp that
// cannot start gets.
TEST_F(QuakeCompile, WithoutAProgramForQBspNothingRunsAndNoGameStarts)
{
    for (const char* blank : {"", " \t "}) {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        doc.reset();
        Bind(0, "games/quake");
        m_fixture->folder.Write("games/quake/id1/maps/dm1.bsp", "an earlier compile's bsp");
        CQuakeTool bsp = Tool("QBsp", "-v");
        bsp.m_exePath = blank;
        Configure({bsp, Tool("QVis", "fake:record=" + Native("qvis.rec")),
                   Tool("QLight", "fake:record=" + Native("qlight.rec"))});
        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDOK);
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_EQ(text, "Compile failed: QBsp has no program set; set its program in Configure.\n");
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown()[shown], "Error!|QBsp has no program set; set its program in Configure.");
        EXPECT_FALSE(std::filesystem::exists(gameDir + "/id1/maps/dm1.map"));
        EXPECT_EQ(Count(text, "SKIPPING"), 0u);
        EXPECT_EQ(Count(text, "done.\n"), 0u);
        EXPECT_EQ(Count(text, "Running"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
        EXPECT_FALSE(std::filesystem::exists(Native("qlight.rec")));
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
    }
}

// A later tool with no program is skipped by name (an unlit map is a real
// workflow), and no box interrupts the compile for it.
TEST_F(QuakeCompile, ALaterToolWithNoProgramIsSkippedByNameWithoutABox)
{
    Bind(0, "games/quake");
    CQuakeTool vis = Tool("QVis", "-fast"), light = Tool("QLight", "-extra");
    vis.m_exePath = "";
    light.m_exePath = " \t ";  // blanks name no program either
    Configure({Tool("QBsp", "fake:line=bsp-out"), vis, light});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    const std::string text = window->Text();
    EXPECT_TRUE(InOrder(text, {"************\nExecing QBsp: ", "bsp-out\n", "SKIPPING QVis: no program is set for it.\n",
                               "SKIPPING QLight: no program is set for it.\n", "done.\n", "Running Quake"}));
    EXPECT_EQ(Count(text, "Execing"), 1u);
    EXPECT_TRUE(prompts.Shown().empty());
}

// What a tool leaves running in its group would write on after it: into
// the capture, over the next tool's map. It ends with the tool, and the
// window says so.
TEST_F(QuakeCompile, ProcessesAToolLeavesRunningEndWithIt)
{
    Bind(0, "games/quake");
    const std::string group = Native("qbsp.group"), left = Native("left.pid");
    m_fixture->folder.Write("qbsp.sh", "#!/bin/sh\necho $$ > '" + group + "'\nsleep 60 &\necho $! > '" + left +
                                           "'\necho bsp-out\n" + kBuildsTheBsp);
    ::chmod(Native("qbsp.sh").c_str(), 0755);
    CQuakeTool bsp = Tool("QBsp", "");
    bsp.m_exePath = Native("qbsp.sh").c_str();
    Configure({bsp, Tool("QVis", "fake:line=vis-out")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    const long leader = ReadPidFile(group), sleeper = ReadPidFile(left);
    ASSERT_GT(leader, 0);
    ASSERT_GT(sleeper, 0);
    // Killed, the sleeper may take a moment to be gone.
    bool gone = false;
    for (const auto until = std::chrono::steady_clock::now() + kWaitLimit;
         !gone && std::chrono::steady_clock::now() < until;) {
        gone = !GroupRuns(leader);
        if (!gone)
            std::this_thread::sleep_for(10ms);
    }
    if (!gone)
        ::kill(pid_t(sleeper), SIGKILL);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "bsp-out\n",
                                         "QBsp left processes running when it ended; they were ended.\n",
                                         "Execing QVis", "vis-out\n", "done.\n"}));
}

// Whatever a tool leaves behind ends with it, wherever it went: a new
// session, a process that ignores the polite request, one whose parent
// already ended. By the time the compile ends none of them runs, and the
// window names the tool.
TEST_F(QuakeCompile, EveryProcessAToolLeavesEndsWithItWhereverItWent)
{
    struct Case {
        const char* what;
        const char* start;  // a shell command that leaves a process behind; "@" is its pid file
    };
    const Case cases[] = {
        {"in a new session", "setsid sh -c 'echo $$ > \"@\"; exec sleep 60' &"},
        {"ignoring SIGTERM", "sh -c 'trap \"\" TERM; echo $$ > \"@\"; exec sleep 60' &"},
        {"in a new session, ignoring SIGTERM, its parent gone",
         "(setsid sh -c 'trap \"\" TERM; echo $$ > \"@\"; exec sleep 60' &) ; true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(0, "games/quake");
        const std::string pidFile = Native("left.pid");
        std::string start = c.start;
        start.replace(start.find('@'), 1, pidFile);
        // The tool waits until its leftover runs, so that it is there to be found.
        m_fixture->folder.Write("qbsp.sh", "#!/bin/sh\n" + start + "\nwhile [ ! -s '" + pidFile +
                                               "' ]; do sleep 0.01; done\necho bsp-out\n" + kBuildsTheBsp);
        ::chmod(Native("qbsp.sh").c_str(), 0755);
        CQuakeTool bsp = Tool("QBsp", "");
        bsp.m_exePath = Native("qbsp.sh").c_str();
        Configure({bsp, Tool("QVis", "fake:line=vis-out")});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        const long left = ReadPidFile(pidFile);
        ASSERT_GT(left, 0);
        const bool alive = ProcessIsAlive(left);
        if (alive)
            ::kill(pid_t(left), SIGKILL);
        EXPECT_FALSE(alive);
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "bsp-out\n",
                                             "QBsp left processes running when it ended; they were ended.\n",
                                             "Execing QVis", "vis-out\n", "done.\n"}))
            << window->Text();
    }
}

// What a tool leaves behind is ended however it goes about it: one that
// starts a successor again and again, in its own session or in a new
// session each time, outruns any single round of kills, and one that needs
// a moment to end well when asked gets the grace time before it is killed.
// So at the compile's end, where the window says they were ended, and at
// an Abort.
TEST_F(QuakeCompile, LeftoversThatRespawnOrNeedTheGraceTimeEndAsTheyShould)
{
    struct Case {
        const char* what;
        const char* chain;  // the fake tool's action that leaves the chain
        bool abort;         // aborted while the tool runs, else it ends by itself
    };
    const Case cases[] = {
        {"a chain in a session of its own, at the end", "chain", false},
        {"a chain in a new session each time, at the end", "chain-sessions", false},
        {"a chain in a session of its own, at an Abort", "chain", true},
        {"a chain in a new session each time, at an Abort", "chain-sessions", true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(0, "games/quake");
        const std::string n = std::to_string(run++);
        const std::string lock = Native("chain" + n + ".lock"), written = Native("term" + n + ".out"),
                          pid = Native("qbsp" + n + ".pid");
        const std::string leave = "fake:" + std::string(c.chain) + "=" + lock + " fake:term-write=" + written;
        Configure({Tool("QBsp", leave + (c.abort ? " fake:pid=" + pid + " fake:sleep=3600000" : " fake:line=bsp-out")),
                   Tool("QVis", "fake:line=vis-out")});
        doc->OnToolsCompilemap();
        if (c.abort) {
            ASSERT_TRUE(WaitForFile(pid));
            doc->OnToolsAbortactivecompile();
        }
        ASSERT_TRUE(WaitForEnd());
        // Every process of the chain held the lock: it is free once none runs.
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const bool chainGone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        // A chain that got away ends at this.
        m_fixture->folder.Write("chain" + n + ".lock.stop", "");
        EXPECT_TRUE(chainGone);
        EXPECT_EQ(QuakeDocFixture::ReadFile(written), "ended in its own time\n");
        const long writer = ReadPidFile(written + ".pid");
        ASSERT_GT(writer, 0);
        const bool writerGone = !ProcessIsAlive(writer);
        if (!writerGone)
            ::kill(pid_t(writer), SIGKILL);
        EXPECT_TRUE(writerGone);
        if (c.abort) {
            EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "Compilation Aborted.\n", "done.\n"}))
                << window->Text();
            EXPECT_EQ(Count(window->Text(), "Execing QVis"), 0u);
        } else {
            EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "bsp-out\n",
                                                 "QBsp left processes running when it ended; they were ended.\n",
                                                 "Execing QVis", "vis-out\n", "done.\n"}))
                << window->Text();
        }
    }
}

// The game is no tool's leftover: started after one compile, it plays on
// through the next.
TEST_F(QuakeCompile, TheGameAnEarlierCompileStartedOutlivesTheNextCompile)
{
    Bind(0, "games/quake");
    const std::string gamePid = Native("game.pid");
    CQuakeGameSettings settings{FakeToolPath().c_str(), ("fake:pid=" + gamePid + " fake:sleep=30000").c_str(),
                                gameDir.c_str(),
                                {Tool("QBsp", "\"fake:bspfile=" + gameDir + "/id1/maps/dm1.bsp=bsp\"")}, {}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(Game()->Configure());
    g_settings = nullptr;
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WaitForFile(gamePid));
    const long game = ReadPidFile(gamePid);
    ASSERT_GT(game, 0);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
    EXPECT_TRUE(ProcessIsAlive(game));
    ::kill(pid_t(game), SIGKILL);
}

// A NUL the tool writes is shown as a mark; the rest of its line and the
// lines after it are all there.
TEST_F(QuakeCompile, ToolOutputAfterANulByteIsShown)
{
    Bind(0, "games/quake");
    m_fixture->folder.Write("qbsp.sh", "#!/bin/sh\nprintf 'before\\000after\\nnext line\\n\\000\\n'\necho last\n" +
                                           std::string(kBuildsTheBsp));
    ::chmod(Native("qbsp.sh").c_str(), 0755);
    CQuakeTool bsp = Tool("QBsp", "");
    bsp.m_exePath = Native("qbsp.sh").c_str();
    Configure({bsp});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "************\nbefore\xE2\x90\x80" "after\nnext line\n"
                                                         "\xE2\x90\x80\nlast\n",
                                         "done.\n"}))
        << window->Text();
}

// The compilers write their logs, leaks and missing shaders to standard
// error as much as to standard output: the window shows both, in the order
// the tool wrote them, in every game.
TEST_F(QuakeCompile, WhatAToolWritesToStandardErrorIsShownInOrderWithItsOutput)
{
    const struct {
        int game;
        const char* folder;
    } cases[] = {{0, "games/quake"}, {1, "games/quake2"}, {2, "games/quake3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("game " + std::to_string(c.game));
        Bind(c.game, c.folder);
        if (c.game == 1)
            QuakeSetWalExporter([](CQuakeGame*, const char*, COrvexDoc*) {});
        if (c.game == 2)
            QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
        Configure({Tool("QBsp", "\"fake:line=reading the map\" \"fake:err=**** leaked ****\" \"fake:out=written \" "
                                "\"fake:errout=half on error, \" \"fake:line=half on output\"")});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "************\nreading the map\n**** leaked ****\n"
                                                             "written half on error, half on output\n",
                                             "done.\n"}))
            << window->Text();
    }
}

TEST_F(QuakeCompile, TwoCompilesInARowEachGetTheirOwnWindowText)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:line=bsp-out")});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_EQ(Count(text, "Execing QBsp"), 1u);
        EXPECT_EQ(Count(text, "done.\n"), 1u);
        EXPECT_EQ(doc->GetMapCompiler(), nullptr);
    }
}

// A cleaner of /tmp that takes the capture folder between two compiles
// does not stop the second; a capture file that cannot be made is named
// with why, and the tool counts as not started.
TEST_F(QuakeCompile, TheCaptureFolderGoneOrItsFileInTheWayIsNoMysteryFailure)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:line=bsp-out"), Tool("QVis", "fake:line=vis-out")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"bsp-out\n", "vis-out\n", "done.\n"}));

    std::filesystem::remove_all(CCaptureFolder::Editor().Path());
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "bsp-out\n", "Execing QVis", "vis-out\n", "done.\n"}))
        << window->Text();

    // Something in the way of the next capture file's name.
    const std::string next = CCaptureFolder::Editor().FileFor(sysTempFileCounter.load());
    ASSERT_EQ(::mkdir(next.c_str(), 0700), 0);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ::rmdir(next.c_str());
    const std::string why = "the capture file " + next + " could not be made: File exists";
    const std::string text = window->Text();
    EXPECT_TRUE(InOrder(text, {"Execing QBsp", "Child I/O failure: " + why + ".\n", "elapsed time: ",
                               "Compile failed: QBsp was not started: " + why + ".\n"}))
        << text;
    EXPECT_EQ(Count(text, "bsp-out\n"), 0u);
    EXPECT_EQ(Count(text, "Execing QVis"), 0u);
    EXPECT_EQ(Count(text, "done.\n"), 0u);
}

TEST_F(QuakeCompile, ClosingTheDocumentEndsTheCompileAndItsTool)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:pid=" + Native("qbsp.pid") + " fake:sleep=30000"),
               Tool("QVis", "fake:record=" + Native("qvis.rec"))});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForFile(Native("qbsp.pid")));
    const long pid = ReadPidFile(Native("qbsp.pid"));
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    doc.reset();
    EXPECT_FALSE(ProcessIsAlive(pid));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
    EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
}

// A fatal exit while a tool runs ends the editor at once, and the tool's
// keeper ends the tool: nothing waits for a tool that never ends.
using QuakeCompileDeathTest = QuakeCompile;
TEST_F(QuakeCompileDeathTest, AFatalExitDuringACompileEndsTheEditorAndTheToolAtOnce)
{
    // The death test's new run of the program writes the tool's id where
    // this one reads it.
    TestFolder mine;
    if (!std::getenv("ORVEX_FATAL_TOOL_PID"))
        ::setenv("ORVEX_FATAL_TOOL_PID", mine.Native("qbsp.pid").c_str(), 1);
    const std::string pidFile = std::getenv("ORVEX_FATAL_TOOL_PID");
    EXPECT_EXIT(
        {
            Bind(0, "games/quake");
            Configure({Tool("QBsp", "fake:pid=" + pidFile + " fake:sleep=3600000")});
            doc->OnToolsCompilemap();
            if (!WaitForFile(pidFile))
                ::_exit(3);
            CPromptService::Install(nullptr);
            // An editor still there a minute after its fatal exit was kept by the tool.
            ::alarm(60);
            OS_ExitMsg("Memory Allocation Failure! file: %s, line %d", "QuakeCompile.cpp", 120);
        },
        ::testing::ExitedWithCode(255), "OS_Exit: Memory Allocation Failure! file: QuakeCompile.cpp, line 120");
    const long pid = ReadPidFile(pidFile);
    ASSERT_GT(pid, 0);
    // The keeper gives it the grace time after SIGTERM; this waits far longer.
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    while (ProcessIsAlive(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ProcessIsAlive(pid)) << "the tool outlived the editor";
    if (ProcessIsAlive(pid))
        ::kill(pid_t(pid), SIGKILL);
    ::unsetenv("ORVEX_FATAL_TOOL_PID");
}

namespace {
// The box of a fatal exit, held up until the compile has ended; it then
// says on standard error whether a later tool or the game ran meanwhile.
class HeldFatalBox final : public CPromptService {
public:
    COrvexDoc* doc = nullptr;
    std::string qvisRecord, gameRecord;
    int Ask(const PromptRequest& request) override
    {
        const auto until = std::chrono::steady_clock::now() + kWaitLimit;
        while (doc->GetLiveCompileCount() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        // A later tool or game started just before would have written by now.
        std::this_thread::sleep_for(200ms);
        std::fprintf(stderr, "held %s: compiles=%d qvis=%d game=%d\n", request.caption.c_str(),
                     doc->GetLiveCompileCount(), int(std::filesystem::exists(qvisRecord)),
                     int(std::filesystem::exists(gameRecord)));
        return IDOK;
    }
    bool AskLine(const char*, const char*, CString&) override { return false; }
};
}  // namespace

// While a fatal exit's box is up the compile stops: the running tool ends
// at once, though it would run for an hour, and no later tool and no game
// starts.
TEST_F(QuakeCompileDeathTest, WhileAFatalBoxIsUpTheCompileStops)
{
    EXPECT_EXIT(
        {
            Bind(0, "games/quake");
            const std::string pidFile = Native("qbsp.pid");
            Configure({Tool("QBsp", "fake:pid=" + pidFile + " fake:sleep=3600000"),
                       Tool("QVis", "fake:record=" + Native("qvis.rec"))});
            doc->OnToolsCompilerunmap();
            if (!WaitForFile(pidFile))
                ::_exit(3);
            static HeldFatalBox box;
            box.doc = doc.get();
            box.qvisRecord = Native("qvis.rec");
            box.gameRecord = Native("game.rec");
            CPromptService::Install(&box);
            ::alarm(60);
            OS_ExitMsg("Memory Allocation Failure! file: %s, line %d", "QuakeCompile.cpp", 120);
        },
        ::testing::ExitedWithCode(255), "held OS_Exit:: compiles=0 qvis=0 game=0");
}

// A PACK archive holding the given files.
std::string PackWith(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string data, directory;
    auto le32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    for (const auto& [name, bytes] : files) {
        std::string entry = name;
        entry.resize(56, '\0');
        directory += entry;
        le32(directory, uint32_t(12 + data.size()));
        le32(directory, uint32_t(bytes.size()));
        data += bytes;
    }
    std::string pack = "PACK";
    le32(pack, uint32_t(12 + data.size()));
    le32(pack, uint32_t(directory.size()));
    return pack + data + directory;
}

TEST_F(QuakeCompile, Quake2InAFolderNamedQuake2BuildsInPlaceWithTheColormapFromItsArchive)
{
    Bind(1, "games/QuaKe2");
    const std::string colormap("PCX\0colormap bytes\x7f", 20);
    const std::string pak = Native("games/QuaKe2/baseq2/pak0.pak");
    std::filesystem::create_directories(gameDir + "/baseq2");
    m_fixture->folder.Write("games/QuaKe2/baseq2/pak0.pak", PackWith({{"maps/x.bsp", "junk"}, {"pics/colormap.pcx", colormap}}));
    static std::string s_walFolder;
    s_walFolder.clear();
    QuakeSetWalExporter([](CQuakeGame*, const char* folder, COrvexDoc*) { s_walFolder = folder; });
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))}, {pak.c_str()});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window->Text().find("Non standard"), std::string::npos);
    EXPECT_EQ(QuakeDocFixture::ReadFile(gameDir + "/baseq2/pics/colormap.pcx"), colormap);
    EXPECT_EQ(s_walFolder, gameDir + "/baseq2/textures");
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    EXPECT_EQ(record.args.back(), gameDir + "/baseq2/maps/dm1");
}

TEST_F(QuakeCompile, Quake2ElsewhereBuildsInThePrivateFolderAndCopiesTheResultsBack)
{
    Bind(1, "games/q2 install");
    // The game's own colormap lies in its folder and goes to the build unchanged.
    m_fixture->folder.Write("games/q2 install/baseq2/pics/colormap.pcx", "own colormap");
    const std::string build = QuakeBuildFolder();
    ASSERT_FALSE(build.empty());
    EXPECT_EQ(std::filesystem::status(build).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const std::string built = build + "/quake2/baseq2/maps/dm1";
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec") + " \"fake:bspfile=" + built + ".bsp=bsp bytes\""),
               Tool("QVis", "\"fake:file=" + built + ".lin=lin bytes\"")});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Non standard Q2 directory detected, building in temp directory for tools "
                                         "compatibility.\n",
                                         "Execing QBsp", "done.\n", "Running Quake2"}));
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    EXPECT_EQ(record.args.back(), built);
    EXPECT_EQ(QuakeDocFixture::ReadFile(build + "/quake2/baseq2/pics/colormap.pcx"), "own colormap");
    const std::string exported = gameDir + "/baseq2/maps/dm1";
    EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), BspOf(1, "bsp bytes"));
    EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".lin"), "lin bytes");
    ASSERT_TRUE(GameStarted());
    FakeToolRecord game;
    ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
    EXPECT_EQ(game.args.back(), "dm1");
}

// The private build folder serves every compile: the game gets back only
// what a compile that ran to its end built in it.
TEST_F(QuakeCompile, Quake2CopiesBackOnlyWhatAFinishedCompileBuilt)
{
    Bind(1, "games/q2 install");
    const std::string built = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1";
    const std::string exported = gameDir + "/baseq2/maps/dm1";
    // The leak trace of the earlier compile comes from a later tool: one from QBsp would be a leak.
    Configure({Tool("QBsp", "\"fake:bspfile=" + built + ".bsp=first bsp\""),
               Tool("QVis", "\"fake:file=" + built + ".lin=first lin\"")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), BspOf(1, "first bsp"));
    ASSERT_EQ(QuakeDocFixture::ReadFile(exported + ".lin"), "first lin");

    struct Case {
        const char* what;
        std::string tool;  // the QBsp of this compile
        bool abort;
    };
    const Case cases[] = {
        {"a tool that builds nothing", "fake:line=nothing", false},
        {"an aborted compile", "\"fake:bspfile=" + built + ".bsp=half a bsp\" fake:pid=" + Native("qbsp.pid") +
                                   " fake:sleep=30000",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fixture->folder.Write("games/q2 install/baseq2/maps/dm1.bsp", "the game's good bsp");
        Configure({QBspBuildingNothing(c.tool)});
        doc->OnToolsCompilerunmap();
        if (c.abort) {
            ASSERT_TRUE(WaitForFile(Native("qbsp.pid")));
            doc->OnToolsAbortactivecompile();
        }
        ASSERT_TRUE(WaitForEnd());
        // A QBsp that builds nothing fails the compile; an abort ends as it always has.
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", c.abort ? "done.\n"
                                                                     : "Compile failed: QBsp ended without building " +
                                                                           built + ".bsp.\n"}))
            << window->Text();
        EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), "the game's good bsp");
        // The compile removed the old leak trace; none came back.
        EXPECT_FALSE(std::filesystem::exists(exported + ".lin"));
        for (const auto& entry : std::filesystem::directory_iterator(gameDir + "/baseq2/maps"))
            EXPECT_NE(entry.path().extension(), ".saving") << entry.path();
    }
}

TEST_F(QuakeCompile, Quake2WithoutAColormapWritesNone)
{
    Bind(1, "games/quake2");
    Configure({Tool("QBsp", "fake:line=ran")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "ran\n", "done.\n"}));
    EXPECT_TRUE(std::filesystem::is_directory(gameDir + "/baseq2/pics"));
    EXPECT_FALSE(std::filesystem::exists(gameDir + "/baseq2/pics/colormap.pcx"));
}

TEST_F(QuakeCompile, Quake3ExtractsItsArchivesFirstAndRunsTheGameOnTheExportedMap)
{
    Bind(2, "games/quake3");
    static std::atomic<int> s_extractions;
    s_extractions = 0;
    QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) { ++s_extractions; });
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(s_extractions, 1);
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n", "************\nRunning Quake3\n************\n"}));
    ASSERT_TRUE(GameStarted());
}

std::vector<CQuakeTool>* g_docTools = nullptr;

TEST_F(QuakeCompile, TheDocumentsChoicesGoToTheDialogAndItsAnswerBackToTheDocument)
{
    Bind(0, "games/quake");
    CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
    bsp.m_options.push_back({"Fast", "-fast", 1, false});
    bsp.m_options.push_back({"Leak", "-leaktest", 2, false});
    Configure({bsp, Tool("QVis", "fake:record=" + Native("qvis.rec"))});
    std::vector<CQuakeTool> choices(2);
    choices[0].m_extraArgs = "-extra";
    choices[0].m_optionMask = 1 | 8;  // 8: no option of the tool has it
    choices[1].m_enabled = false;
    g_docTools = &choices;
    QuakeSetDocumentTools([](COrvexDoc*) { return g_docTools; });

    static std::vector<CQuakeTool> s_shown;
    static bool s_answer;
    QuakeSetBuildOptionsRunner([](std::vector<CQuakeTool>* tools, const char*) {
        s_shown = *tools;
        (*tools)[0].m_optionMask = 2;
        return s_answer;
    });

    s_answer = false;
    doc->OnToolsCompilemap();
    ASSERT_EQ(s_shown.size(), 2u);
    EXPECT_EQ(s_shown[0].m_optionMask, 1);
    EXPECT_STREQ(s_shown[0].m_extraArgs.c_str(), "-extra");
    EXPECT_FALSE(s_shown[1].m_enabled);
    EXPECT_EQ(choices[0].m_optionMask, 1 | 8);
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(gameDir + "/id1/maps/dm1.map"));

    s_answer = true;
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(choices[0].m_optionMask, 2);
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    EXPECT_NE(std::find(record.args.begin(), record.args.end(), "-extra"), record.args.end());
    EXPECT_NE(std::find(record.args.begin(), record.args.end(), "-leaktest"), record.args.end());
    EXPECT_EQ(std::find(record.args.begin(), record.args.end(), "-fast"), record.args.end());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "SKIPPING QVis\n", "done.\n"}));
    g_docTools = nullptr;
}

TEST_F(QuakeCompile, AnEarlierLeakTraceIsDeletedBeforeTheCompile)
{
    Bind(1, "games/quake2");
    m_fixture->folder.Write("games/quake2/baseq2/maps/dm1.lin", "0 0 0\n1 1 1\n");
    Configure({Tool("QBsp", "fake:line=ran")});
    ASSERT_TRUE(Game()->HasPointFile(doc.get()));
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(Game()->HasPointFile(doc.get()));
}

// --- what a compile may replace

// The sentences of the compile's question.
const std::string kNotKnownAsOwn = " is already there, and nothing shows that a compile of this document wrote it.";
const std::string kChangedSince = " has changed since the last compile this document knows of wrote it.";
const std::string kWritesTheMap = " The compile writes the map as the editor holds it in its place.";
const std::string kWritesItsOwn = " The compile writes its own file in its place.";

// A hand-made map in the game's maps folder: text the editor does not keep
// (the comment) besides one box.
std::string HandMadeMap()
{
    std::string m = "// made by hand\n{\n\"classname\" \"worldspawn\"\n{\n";
    const char* faces[] = {"( -64 -64 64 ) ( -64 64 64 ) ( 64 -64 64 )",   "( -64 -64 -64 ) ( 64 -64 -64 ) ( -64 64 -64 )",
                           "( -64 -64 -64 ) ( -64 -64 64 ) ( 64 -64 -64 )", "( -64 64 -64 ) ( 64 64 -64 ) ( -64 64 64 )",
                           "( -64 -64 -64 ) ( -64 64 -64 ) ( -64 -64 64 )", "( 64 -64 -64 ) ( 64 -64 64 ) ( 64 64 -64 )"};
    for (const char* face : faces)
        m += std::string(face) + " base 0 0 0 1 1\n";
    return m + "}\n}\n";
}

TEST_F(QuakeCompile, ACompileReplacesTheMapItWasImportedFromOnlyWhenTheUserSaysSo)
{
    Bind(0, "games/quake");
    const std::string map = gameDir + "/id1/maps/dm1.map";
    m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
    Import(map);
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    const std::string question = "Compile|" + map + " is the map this document was imported from.";

    // Cancel: nothing is written and nothing runs.
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind(question, 0), 0u) << prompts.Shown()[0];
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_FALSE(std::filesystem::exists(gameDir + "/id1/maps/dm1.wad"));
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
    EXPECT_NE(window->Text().find("Compile cancelled: " + map + " was not replaced.\n"), std::string::npos);

    // Yes: the export takes its place and the tools run.
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(prompts.Shown().size(), 2u);
    EXPECT_NE(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_TRUE(std::filesystem::exists(Native("qbsp.rec")));

    // The file is this document's compile's own now: no question.
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(prompts.Shown().size(), 2u);

    // Written again by hand, it is asked for again.
    m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 3u);
    EXPECT_EQ(prompts.Shown()[2].rfind(question, 0), 0u) << prompts.Shown()[2];
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);

    // A read-only map is refused as File > Export refuses it, without a question.
    ASSERT_EQ(::chmod(map.c_str(), 0444), 0);
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ::chmod(map.c_str(), 0644);
    const std::string refusal = "Export file: '" + map + "' is read only!\n";
    ASSERT_EQ(prompts.Shown().size(), 4u);
    EXPECT_EQ(prompts.Shown()[3], "Error|" + refusal);
    EXPECT_NE(window->Text().find(refusal), std::string::npos);
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
}

// A map the document was not imported from is asked for too: another
// document's export, or a file put there by hand.
TEST_F(QuakeCompile, ACompileAsksBeforeReplacingAMapItDidNotWrite)
{
    Bind(2, "games/quake3");
    QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
    const std::string map = gameDir + "/baseq3/maps/dm1.map";
    m_fixture->folder.Write("games/quake3/baseq3/maps/dm1.map", HandMadeMap());
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilerunmap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Compile|" + map + kNotKnownAsOwn + kWritesTheMap + "\n\nReplace it?");
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
}

// The WAD a Quake compile writes beside the map gets the map's question:
// one for every file in the way, and Cancel writes nothing.
TEST_F(QuakeCompile, AHandMadeWadBesideTheMapIsAskedAboutWithTheMap)
{
    Bind(0, "games/quake");
    const std::string map = gameDir + "/id1/maps/dm1.map", wad = gameDir + "/id1/maps/dm1.wad";
    const std::string handMadeWad("WAD2\0\0\0\0\x0c\0\0\0 made by hand", 25);
    m_fixture->folder.Write("games/quake/id1/maps/dm1.wad", handMadeWad);
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Compile|" + wad + kNotKnownAsOwn + kWritesItsOwn + "\n\nReplace it?");
    EXPECT_EQ(QuakeDocFixture::ReadFile(wad), handMadeWad);
    EXPECT_FALSE(std::filesystem::exists(map));
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
    EXPECT_NE(window->Text().find("Compile cancelled: " + wad + " was not replaced.\n"), std::string::npos);

    // With a map in the way too, one question names both.
    m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[1], "Compile|" + map + kNotKnownAsOwn + kWritesTheMap + "\n\n" + wad + kNotKnownAsOwn +
                                      kWritesItsOwn + "\n\nReplace them?");
    EXPECT_EQ(QuakeDocFixture::ReadFile(wad), handMadeWad);
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_NE(window->Text().find("Compile cancelled: " + map + " and " + wad + " were not replaced.\n"),
              std::string::npos);

    // OK replaces both; from then on they are the compile's own.
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_NE(QuakeDocFixture::ReadFile(wad), handMadeWad);
    EXPECT_EQ(QuakeDocFixture::ReadFile(wad).substr(0, 4), "WAD2");
    EXPECT_TRUE(std::filesystem::exists(Native("qbsp.rec")));
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(prompts.Shown().size(), 3u);
}

// An export that fails ends the compile with a line that says so: no tool
// runs, no game starts and the window never ends as if it were waiting.
TEST_F(QuakeCompile, AnExportThatFailsEndsTheCompileWithALineThatSaysSo)
{
    Bind(0, "games/quake");
    // A folder where the WAD must go: the WAD cannot be made, even after
    // the user said it may be replaced.
    std::filesystem::create_directories(gameDir + "/id1/maps/dm1.wad");
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilerunmap();
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_TRUE(InOrder(window->Text(), {"error opening wad file!\n",
                                         "Compile failed: the map could not be exported, so no tool was run.\n"}))
        << window->Text();
    EXPECT_EQ(window->Text().find("done."), std::string::npos) << window->Text();
    // Nothing was started that could still run the tool or the game.
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
    EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
}

// The files the last compile wrote are kept with the document: after a
// save and a reopen they are still its own. A document saved before its
// compile cannot know them, and its question says only that.
TEST_F(QuakeCompile, AfterAReopenTheFilesTheLastCompileWroteAreNotAskedAbout)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:line=bsp-out")});
    const std::string saved = Native("dm1.ovx");
    const auto reopen = [&](const std::string& path) {
        doc->OnCloseDocument();
        doc = std::make_unique<COrvexDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
        doc->SetPathName(path.c_str(), false);
        auto owned = std::make_unique<TextWindow>();
        window = owned.get();
        doc->SetCompileWindow(std::move(owned));
    };

    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    reopen(saved);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));

    // A document saved before its first compile and closed unsaved after
    // it holds nothing of that compile.
    doc->OnCloseDocument();
    doc = m_fixture->NewDoc();
    const std::string second = Native("dm2.ovx");
    doc->SetPathName(second.c_str(), false);
    ASSERT_TRUE(doc->OnSaveDocument(second.c_str()));
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(prompts.Shown().empty());
    reopen(second);
    const std::string map2 = gameDir + "/id1/maps/dm2.map", wad2 = gameDir + "/id1/maps/dm2.wad";
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Compile|" + map2 + kNotKnownAsOwn + kWritesTheMap + "\n\n" + wad2 + kNotKnownAsOwn +
                                      kWritesItsOwn + "\n\nReplace them?");

    // A file saved after the compile that follows is changed since the one it knows.
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(doc->OnSaveDocument(second.c_str()));
    std::filesystem::remove(map2);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(prompts.Shown().size(), 2u);
    reopen(second);
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 3u);
    EXPECT_EQ(prompts.Shown()[2], "Compile|" + map2 + kChangedSince + kWritesTheMap + "\n\n" + wad2 + kChangedSince +
                                      kWritesItsOwn + "\n\nReplace them?");
}

// The file as the compile left it, to the nanosecond: another program's
// change of the same size is asked about, also one that sets the old
// modification time back (cp -p, touch -r), and also after a reopen.
TEST_F(QuakeCompile, AnotherProgramsSameSizeChangeToTheMapIsAskedAbout)
{
    struct Case {
        const char* what;
        bool oldTime;  // the change keeps the map's modification time
        bool reopen;   // the document is saved, and opened again after the change
    };
    const Case cases[] = {
        {"a new time", false, false},
        {"the old time", true, false},
        {"a new time, after a reopen", false, true},
        {"the old time, after a reopen", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(0, "games/quake");
        const std::string map = gameDir + "/id1/maps/dm1.map";
        Configure({Tool("QBsp", "fake:line=bsp-out")});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        const std::string saved = Native("dm1.ovx");
        if (c.reopen) {
            ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
        }
        std::string text = QuakeDocFixture::ReadFile(map);
        ASSERT_FALSE(text.empty());
        struct stat before;
        ASSERT_EQ(::stat(map.c_str(), &before), 0);
        // The change comes at a later tick of the file clock than the export.
        ASSERT_TRUE(WaitForClockPast(map, Native("probe")));
        text[0] = text[0] == '/' ? '#' : '/';
        {
            std::fstream out(map, std::ios::in | std::ios::out | std::ios::binary);
            out.write(text.data(), std::streamsize(text.size()));
        }
        timespec times[2] = {before.st_atim, before.st_mtim};
        // A new modification time, whatever the clock's grain.
        if (!c.oldTime)
            times[1].tv_sec += 1;
        ASSERT_EQ(::utimensat(AT_FDCWD, map.c_str(), times, 0), 0);
        struct stat after;
        ASSERT_EQ(::stat(map.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_mtim.tv_sec == before.st_mtim.tv_sec,
                  c.oldTime);
        if (c.reopen)
            Reopen(saved);

        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDCANCEL);
        doc->OnToolsCompilemap();
        EXPECT_EQ(prompts.Shown().size(), shown + 1);
        if (prompts.Shown().size() > shown) {
            EXPECT_EQ(prompts.Shown()[shown], "Compile|" + map + kChangedSince + kWritesTheMap + "\n\nReplace it?");
        }
        EXPECT_EQ(QuakeDocFixture::ReadFile(map), text);
        ASSERT_TRUE(WaitForEnd());
    }
}

// A change of the metadata of the files the last compile wrote (a chmod, a
// hard link, a read, a new access time) leaves what they hold: the next
// compile replaces them without a question, also after a reopen.
TEST_F(QuakeCompile, AMetadataChangeOfTheFilesTheLastCompileWroteIsNotAskedAbout)
{
    struct Change {
        const char* what;
        std::function<bool(const std::string&)> apply;
    };
    const Change changes[] = {
        {"chmod", [](const std::string& p) { return ::chmod(p.c_str(), 0640) == 0; }},
        {"hard link", [](const std::string& p) { return ::link(p.c_str(), (p + ".link").c_str()) == 0; }},
        {"read", [](const std::string& p) { return !QuakeDocFixture::ReadFile(p).empty(); }},
        {"access time",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
             return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
         }},
    };
    for (const Change& change : changes) {
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE(change.what);
            SCOPED_TRACE(reopen ? "after a reopen" : "in the same session");
            doc.reset();
            Bind(0, "games/quake");
            const std::string map = gameDir + "/id1/maps/dm1.map";
            Configure({Tool("QBsp", "fake:line=bsp-out")});
            doc->OnToolsCompilemap();
            ASSERT_TRUE(WaitForEnd());
            const std::string saved = Native("dm1.ovx");
            if (reopen) {
                ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
            }
            // The change comes at a later tick of the file clock than the export.
            ASSERT_TRUE(WaitForClockPast(map, Native("probe")));
            ASSERT_TRUE(change.apply(map));
            if (reopen)
                Reopen(saved);
            const size_t shown = prompts.Shown().size();
            doc->OnToolsCompilemap();
            ASSERT_TRUE(WaitForEnd());
            EXPECT_EQ(prompts.Shown().size(), shown) << (prompts.Shown().empty() ? "" : prompts.Shown().back());
            EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"})) << window->Text();
        }
    }
}

// After a reopen, a compile that replaces the files it knows gives the
// document something to save; closed without a save, the next compile's
// question says only what the document knows.
TEST_F(QuakeCompile, ACompileAfterAReopenMarksTheDocumentAndItsQuestionStaysTrue)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:line=bsp-out")});
    const std::string saved = Native("dm1.ovx");
    const std::string map = gameDir + "/id1/maps/dm1.map", wad = gameDir + "/id1/maps/dm1.wad";
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    Reopen(saved);
    ASSERT_FALSE(doc->IsModified());
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_TRUE(doc->IsModified()) << "the files the compile wrote are kept with the document";

    // Closed without its save: the document knows the earlier compile only.
    Reopen(saved);
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Compile|" + map + kChangedSince + kWritesTheMap + "\n\n" + wad + kChangedSince +
                                      kWritesItsOwn + "\n\nReplace them?");

    // Saved this time: the next compile after a reopen asks nothing.
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    Reopen(saved);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
}

// The files a compile wrote are its own however the game's folder is spelled
// the next time: with a trailing '/', or through a link.
TEST_F(QuakeCompile, TheGameFolderSpelledAnotherWayKnowsItsOwnFiles)
{
    Bind(0, "games/quake");
    const std::string link = Native("games/link");
    std::filesystem::create_directory_symlink(gameDir, link);
    const std::vector<CQuakeTool> tools = {Tool("QBsp", "fake:line=bsp-out")};
    Configure(tools);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    for (const std::string& folder : {gameDir + "/", link, gameDir}) {
        SCOPED_TRACE(folder);
        ConfigureIn(folder, tools);
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(prompts.Shown().empty());
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
    }

    // Changed by hand, the map is one a compile of this document wrote.
    m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
    ConfigureIn(link, tools);
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Compile|" + link + "/id1/maps/dm1.map" + kChangedSince + kWritesTheMap +
                                      "\n\nReplace it?");
    EXPECT_EQ(QuakeDocFixture::ReadFile(gameDir + "/id1/maps/dm1.map"), HandMadeMap());
}

// The map a document was imported from is named as such after a save and
// a reopen too: it holds what the editor does not keep.
TEST_F(QuakeCompile, TheMapTheDocumentWasImportedFromIsNamedAfterAReopen)
{
    Bind(0, "games/quake");
    const std::string map = gameDir + "/id1/maps/dm1.map";
    m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
    Import(map);
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    const std::string saved = Native("dm1.ovx");
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    Reopen(saved);
    prompts.ExpectBox(IDCANCEL);
    doc->OnToolsCompilemap();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind("Compile|" + map + " is the map this document was imported from.", 0), 0u)
        << prompts.Shown()[0];
    EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
}

// After the game's folder moves, the map the document was imported from is
// still named as such: it is known by its file, also after a reopen.
TEST_F(QuakeCompile, TheMapTheDocumentWasImportedFromIsNamedAfterTheGameFolderMoves)
{
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "after a reopen" : "in the same session");
        doc.reset();
        Bind(0, "games/quake");
        m_fixture->folder.Write("games/quake/id1/maps/dm1.map", HandMadeMap());
        Import(gameDir + "/id1/maps/dm1.map");
        const std::string saved = Native("dm1.ovx");
        ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
        const std::string moved = Native("games/quake moved");
        std::filesystem::rename(gameDir, moved);
        ConfigureIn(moved, {Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
        if (reopen)
            Reopen(saved);
        const std::string map = moved + "/id1/maps/dm1.map";
        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDCANCEL);
        doc->OnToolsCompilemap();
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        const std::string& asked = prompts.Shown().back();
        EXPECT_EQ(asked.rfind("Compile|" + map + " is the map this document was imported from.", 0), 0u) << asked;
        EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
        EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
    }
}

// The test's folder first in PATH; put back however the test ends.
struct PathFirst {
    std::string old;
    explicit PathFirst(const std::string& folder) : old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", (folder + ":" + old).c_str(), 1);
    }
    ~PathFirst() { ::setenv("PATH", old.c_str(), 1); }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;
};

// A compile that cannot run writes nothing: whatever the system would
// refuse to start is found before the question and the export, in every
// game, and the window and the box say why.
TEST_F(QuakeCompile, ACompileThatCannotRunAsksNothingAndWritesNothing)
{
    struct Case {
        const char* what;
        const char* tool;     // the tool that cannot run: QBsp or QVis
        const char* program;  // in the test folder ("afolder" and "notes.txt" are always there); " ": blank
        bool inPath;          // the program is a bare name, its file in the folder bin of PATH
        const char* content;  // null: nothing written for the case
        int mode;
        const char* said;     // after "Compile failed: "; @ the program's path, % the test folder
    };
    const Case cases[] = {
        {"a blank QBsp", "QBsp", " ", false, nullptr, 0, "QBsp has no program set; set its program in Configure."},
        {"a missing QBsp", "QBsp", "no such qbsp", false, nullptr, 0, "QBsp could not be started: @: No such file or directory."},
        {"a file without the run bit", "QBsp", "notes.txt", false, nullptr, 0,
         "QBsp could not be started: @: Permission denied."},
        {"a folder", "QBsp", "afolder", false, nullptr, 0, "QBsp could not be started: @: it is a folder, not a program."},
        {"an empty file with the run bit", "QBsp", "empty", false, "", 0755,
         "QBsp could not be started: @: it is an empty file, not a program."},
        {"a text file with the run bit", "QBsp", "qbsp.txt", false, "plain text\n", 0755,
         "QBsp could not be started: @: it is neither a program nor a script (a first line starting with \"#!\")."},
        {"\"#!\" alone", "QBsp", "qbsp.sh", false, "#!\necho never\n", 0755,
         "QBsp could not be started: @: its first line \"#!\" names no interpreter."},
        {"a folder as interpreter", "QBsp", "qbsp.sh", false, "#!%/afolder\necho never\n", 0755,
         "QBsp could not be started: @: its interpreter %/afolder cannot be run: it is a folder, not a program."},
        {"a file without the run bit as interpreter", "QBsp", "qbsp.sh", false, "#! %/notes.txt -x\necho never\n", 0755,
         "QBsp could not be started: @: its interpreter %/notes.txt cannot be run: Permission denied."},
        {"DOS line ends", "QBsp", "qbsp.sh", false, "#!/bin/sh\r\necho never\r\n", 0755,
         "QBsp could not be started: @: its first line ends in a carriage return (DOS line ends)."},
        {"a bare name found in PATH whose interpreter is missing", "QBsp", "orvex-test-qbsp", true,
         "#!/no/such/interp\necho never\n", 0755,
         "QBsp could not be started: orvex-test-qbsp (found in PATH as %/bin/orvex-test-qbsp): its interpreter "
         "/no/such/interp is missing."},
        {"a missing QVis", "QVis", "no such qvis", false, nullptr, 0, "QVis could not be started: @: No such file or directory."},
        {"a QVis with DOS line ends", "QVis", "qvis.sh", false, "#!/bin/sh\r\necho never\r\n", 0755,
         "QVis could not be started: @: its first line ends in a carriage return (DOS line ends)."},
    };
    struct Game {
        const char* what;
        int index;
        const char* folder;
        const char* maps;
    };
    const Game games[] = {
        {"Quake", 0, "games/quake", "/id1/maps/"},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/"},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/"},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/"},
    };
    static int s_prepared = 0;
    for (const Game& g : games) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(g.what) + ": " + c.what);
            doc.reset();
            Bind(g.index, g.folder);
            s_prepared = 0;
            QuakeSetWalExporter([](CQuakeGame*, const char*, COrvexDoc*) { ++s_prepared; });
            QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) { ++s_prepared; });
            const std::string privateMap = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.map";
            std::filesystem::remove(privateMap);
            const std::string folder = m_fixture->folder.Path();
            const auto fill = [&](std::string text, const std::string& program) {
                for (size_t at; (at = text.find('%')) != std::string::npos;)
                    text.replace(at, 1, folder);
                for (size_t at; (at = text.find('@')) != std::string::npos;)
                    text.replace(at, 1, program);
                return text;
            };
            const std::string map = gameDir + g.maps + "dm1.map";
            m_fixture->folder.Write(std::string(g.folder) + g.maps + "dm1.map", HandMadeMap());
            m_fixture->folder.MakeFolder("afolder");
            m_fixture->folder.Write("notes.txt", "plain text\n");
            m_fixture->folder.MakeFolder("bin");
            const std::string relative = c.inPath ? std::string("bin/") + c.program : c.program;
            const std::string file = Native(relative);
            if (c.content) {
                m_fixture->folder.Write(relative, fill(c.content, ""));
                ::chmod(file.c_str(), mode_t(c.mode));
            }
            const PathFirst pathFirst(Native("bin"));
            const std::string program = std::string(c.program) == " " ? " " : c.inPath ? c.program : file;
            CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
            CQuakeTool vis = Tool("QVis", "fake:record=" + Native("qvis.rec"));
            (std::string(c.tool) == "QBsp" ? bsp : vis).m_exePath = program.c_str();
            Configure({bsp, vis});
            const std::string said = fill(c.said, program);
            const size_t shown = prompts.Shown().size();
            prompts.ExpectBox(IDOK);
            doc->OnToolsCompilerunmap();
            EXPECT_EQ(doc->GetLiveCompileCount(), 0);
            EXPECT_EQ(window->Text(), "Compile failed: " + said + "\n");
            EXPECT_EQ(prompts.Shown().size(), shown + 1);
            if (prompts.Shown().size() > shown) {
                EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said);
            }
            EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
            EXPECT_FALSE(std::filesystem::exists(gameDir + g.maps + "dm1.wad"));
            EXPECT_FALSE(std::filesystem::exists(privateMap));
            EXPECT_EQ(s_prepared, 0);
            EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
            EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
        }
    }
}

// Programs the system would start only to fail at once, or would refuse,
// as QBsp, as a later tool and as the game of a Compile & Run, in every
// game: nothing is asked, written or started, and the window and the box
// give the true reason.
TEST_F(QuakeCompile, EveryProgramThatCannotStartIsRefusedAsToolOrGameBeforeAnythingIsWritten)
{
    // What the kinds below run or name, in a folder of PATH of its own.
    TestFolder aux;
    aux.Write("bin/orvex-test-vax", ElfOfAnotherMachine());
    aux.Write("bin/loader.txt", std::string(200, 'x') + "\n");
    aux.Write("bin/chain1", "#!/bin/sh\necho never\n");
    for (int i = 2; i <= 5; ++i)
        aux.Write("bin/chain" + std::to_string(i), "#!" + aux.Native("bin/chain" + std::to_string(i - 1)) + "\n");
    for (const char* file : {"bin/orvex-test-vax", "bin/loader.txt", "bin/chain1", "bin/chain2", "bin/chain3",
                             "bin/chain4", "bin/chain5"})
        ::chmod(aux.Native(file).c_str(), 0755);
    const PathFirst auxInPath(aux.Native("bin"));
    struct Kind {
        const char* what;
        const char* file;  // in the test folder's bin
        std::string content;
        int mode;
        bool bare;           // named by its bare name, found in PATH
        bool needsNonRoot;   // root reads every file
        std::string reason;  // % the test folder, $ the PATH
    };
    const Kind kinds[] = {
        {"env naming a program in no folder of PATH", "env-tool", "#!/usr/bin/env orvex-no-such-compiler\n", 0755,
         false, false, "its interpreter orvex-no-such-compiler (run through /usr/bin/env) is in no folder of PATH ($)"},
        {"the same found in PATH", "orvex-test-env-tool", "#!/usr/bin/env orvex-no-such-compiler\n", 0755, true,
         false, "its interpreter orvex-no-such-compiler (run through /usr/bin/env) is in no folder of PATH ($)"},
        {"env with DOS line ends", "env-dos", "#!/usr/bin/env sh\r\necho never\r\n", 0755, false, false,
         "its first line ends in a carriage return (DOS line ends)"},
        {"a program whose loader is missing", "no-loader", ElfProgram("/no/such/ld-orvex.so.2"), 0755, false, false,
         "its program loader /no/such/ld-orvex.so.2 is missing"},
        {"a program of another machine", "vax", ElfOfAnotherMachine(), 0755, false, false,
         "it is a program for another machine (VAX, 32-bit; this system runs " + OwnElfKindName() + " programs)"},
        {"a program cut short", "cut", ElfProgramCutTo("", 150), 0755, false, false,
         "it is a program cut short: 150 bytes of the " + std::to_string(ElfProgram("").size()) +
             " its header names"},
        {"a script that may be run but not read", "unreadable.sh", "#!/bin/sh\necho never\n", 0311, false, true,
         "it may be run but not read, and a script must be read by its interpreter (give it the read bit)"},
        {"a shared library", "library.so", SharedLibraryBytes(), 0755, false, false,
         "it is a shared library, not a program"},
        {"a program whose shared library is missing", "needs-missing", ProgramNeedingLibrary("libQ.so.9"), 0755,
         false, false,
         "it needs the shared library libQ.so.9, which the program loader finds in none of the folders it looks in"},
        {"a program whose loader is a text", "text-loader", ElfProgram(aux.Native("bin/loader.txt")), 0755, false,
         false, "its program loader %/bin/loader.txt is no program loader of this kind (it is no program at all)"},
        {"env naming a program of another machine", "env-vax", "#!/usr/bin/env orvex-test-vax\n", 0755, false, false,
         "its interpreter orvex-test-vax (run through /usr/bin/env as %/bin/orvex-test-vax) cannot be run: it is a "
         "program for another machine (VAX, 32-bit; this system runs " + OwnElfKindName() + " programs)"},
        {"env given an option and a name as one argument", "env-i", "#!/usr/bin/env -i sh\n", 0755, false, false,
         "env cannot read its first line \"#!/usr/bin/env -i sh\": it takes \"-i sh\" for options, and ' ' is none "
         "of its own (the system hands env the rest of that line as one argument; \"-S\" splits it)"},
        {"env given no name", "env-none", "#!/usr/bin/env\necho never\n", 0755, false, false,
         "its first line \"#!/usr/bin/env\" gives env no program, so env runs the script itself again, over and "
         "over (the system hands env the rest of that line as one argument)"},
        {"env given a setting and a name as one argument", "env-set", "#!/usr/bin/env FOO=1 sh\n", 0755, false, false,
         "its first line \"#!/usr/bin/env FOO=1 sh\" gives env no program, so env runs the script itself again, "
         "over and over (the system hands env the rest of that line as one argument)"},
        {"env told to unset a variable and a name as one argument", "env-unset", "#!/usr/bin/env -u FOO sh\n", 0755,
         false, false,
         "its first line \"#!/usr/bin/env -u FOO sh\" gives env no program, so env runs the script itself again, "
         "over and over (the system hands env the rest of that line as one argument)"},
        {"six scripts, each the interpreter of the next", "chain6", "#!" + aux.Native("bin/chain5") + "\n", 0755,
         false, false,
         "its interpreters are scripts more than 5 deep, each run by the next, and the system takes no more"},
    };
    struct InGame {
        const char* what;
        int index;
        const char* folder;
        const char* maps;
    };
    const InGame games[] = {
        {"Quake", 0, "games/quake", "/id1/maps/"},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/"},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/"},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/"},
    };
    const char* const roles[] = {"QBsp", "QVis", "game"};
    static int s_prepared = 0;
    for (const InGame& g : games) {
        for (const Kind& k : kinds) {
            if (k.needsNonRoot && ::geteuid() == 0)
                continue;
            for (const char* role : roles) {
                SCOPED_TRACE(std::string(g.what) + ": " + k.what + " as " + role);
                doc.reset();
                Bind(g.index, g.folder);
                s_prepared = 0;
                QuakeSetWalExporter([](CQuakeGame*, const char*, COrvexDoc*) { ++s_prepared; });
                QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) { ++s_prepared; });
                const std::string privateMap = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.map";
                std::filesystem::remove(privateMap);
                const std::string map = gameDir + g.maps + "dm1.map";
                m_fixture->folder.Write(std::string(g.folder) + g.maps + "dm1.map", HandMadeMap());
                const std::string file = Native(std::string("bin/") + k.file);
                m_fixture->folder.Write(std::string("bin/") + k.file, k.content);
                ::chmod(file.c_str(), mode_t(k.mode));
                const PathFirst pathFirst(Native("bin"));
                const std::string program = k.bare ? k.file : file;
                CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
                CQuakeTool vis = Tool("QVis", "fake:record=" + Native("qvis.rec"));
                std::string game = FakeToolPath();
                const std::string name = std::string(role) == "game" ? Game()->GetName() : role;
                if (std::string(role) == "QBsp")
                    bsp.m_exePath = program.c_str();
                else if (std::string(role) == "QVis")
                    vis.m_exePath = program.c_str();
                else
                    game = program;
                CQuakeGameSettings settings{game.c_str(), ("fake:record=" + Native("game.rec")).c_str(),
                                            gameDir.c_str(), {bsp, vis}, {}};
                g_settings = &settings;
                CQuakeGame::SetConfigDialogRunner(&ApplySettings);
                ASSERT_TRUE(Game()->Configure());
                g_settings = nullptr;
                std::string reason = k.reason;
                if (const size_t at = reason.find('$'); at != std::string::npos)
                    reason.replace(at, 1, std::getenv("PATH"));
                if (const size_t at = reason.find('%'); at != std::string::npos)
                    reason.replace(at, 1, aux.Path());
                // A tool found in PATH is named with where it was found.
                const std::string where = k.bare && std::string(role) != "game"
                                              ? program + " (found in PATH as " + file + ")"
                                              : program;
                const std::string said = name + " could not be started: " + where + ": " + reason + ".";
                const size_t shown = prompts.Shown().size();
                prompts.ExpectBox(IDOK);
                doc->OnToolsCompilerunmap();
                EXPECT_EQ(doc->GetLiveCompileCount(), 0);
                EXPECT_EQ(window->Text(), "Compile failed: " + said + "\n");
                ASSERT_EQ(prompts.Shown().size(), shown + 1);
                EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said);
                EXPECT_EQ(QuakeDocFixture::ReadFile(map), HandMadeMap());
                EXPECT_FALSE(std::filesystem::exists(gameDir + g.maps + "dm1.wad"));
                EXPECT_FALSE(std::filesystem::exists(privateMap));
                EXPECT_EQ(s_prepared, 0);
                EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
                EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
                EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
            }
        }
    }
}

// Programs the system runs, though the ways they are started are out of
// the ordinary, are no refusal: as QBsp, as a later tool and as the game
// of a Compile & Run, in every game, each runs.
TEST_F(QuakeCompile, EveryProgramTheSystemRunsRunsAsToolOrGame)
{
    struct Kind {
        const char* what;
        const char* file;  // in the test folder's bin
        std::string content;
        int mode;
    };
    std::ifstream fakeTool(FakeToolPath(), std::ios::binary);
    const std::string fakeBytes((std::istreambuf_iterator<char>(fakeTool)), std::istreambuf_iterator<char>());
    TestFolder aux;
    const Kind kinds[] = {
        {"five scripts, each the interpreter of the next, the first run by the tool", "run5",
         "#!" + aux.Native("bin/run4") + "\n", 0755},
        {"env splitting a setting and the tool's path", "env-split",
         "#!/usr/bin/env -S ORVEX_SPLIT=1 " + FakeToolPath() + "\n", 0755},
        {"a program that may be run but not read", "run-only", fakeBytes, 0711},
    };
    aux.Write("bin/run1", "#!" + FakeToolPath() + "\n");
    for (int i = 2; i <= 4; ++i)
        aux.Write("bin/run" + std::to_string(i), "#!" + aux.Native("bin/run" + std::to_string(i - 1)) + "\n");
    for (const char* file : {"bin/run1", "bin/run2", "bin/run3", "bin/run4"})
        ::chmod(aux.Native(file).c_str(), 0755);
    struct InGame {
        const char* what;
        int index;
        const char* folder;
    };
    const InGame games[] = {
        {"Quake", 0, "games/quake"},
        {"Quake 2 in place", 1, "games/quake2"},
        {"Quake 2 in the private folder", 1, "games/q2"},
        {"Quake 3", 2, "games/quake3"},
    };
    const char* const roles[] = {"QBsp", "QVis", "game"};
    for (const InGame& g : games) {
        for (const Kind& k : kinds) {
            for (const char* role : roles) {
                SCOPED_TRACE(std::string(g.what) + ": " + k.what + " as " + role);
                doc.reset();
                Bind(g.index, g.folder);
                QuakeSetWalExporter([](CQuakeGame*, const char*, COrvexDoc*) {});
                QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
                const std::string file = Native(std::string("bin/") + k.file);
                m_fixture->folder.Write(std::string("bin/") + k.file, k.content);
                ::chmod(file.c_str(), mode_t(k.mode));
                for (const char* record : {"qbsp.rec", "qvis.rec", "game.rec"})
                    std::filesystem::remove(Native(record));
                CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
                CQuakeTool vis = Tool("QVis", "fake:record=" + Native("qvis.rec"));
                std::string game = FakeToolPath();
                if (std::string(role) == "QBsp")
                    bsp.m_exePath = file.c_str();
                else if (std::string(role) == "QVis")
                    vis.m_exePath = file.c_str();
                else
                    game = file;
                CQuakeGameSettings settings{game.c_str(), ("fake:record=" + Native("game.rec")).c_str(),
                                            gameDir.c_str(), {bsp, vis}, {}};
                g_settings = &settings;
                CQuakeGame::SetConfigDialogRunner(&ApplySettings);
                ASSERT_TRUE(Game()->Configure());
                g_settings = nullptr;
                doc->OnToolsCompilerunmap();
                ASSERT_TRUE(WaitForEnd());
                EXPECT_EQ(Count(window->Text(), "could not be started"), 0u) << window->Text();
                FakeToolRecord record;
                EXPECT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record)) << window->Text();
                EXPECT_TRUE(ReadFakeToolRecord(Native("qvis.rec"), record)) << window->Text();
                EXPECT_TRUE(WaitForFile(Native("game.rec")));
                EXPECT_TRUE(ReadFakeToolRecord(Native("game.rec"), record)) << window->Text();
            }
        }
    }
}

// A relative tool path and game folder are taken from the folder of the
// settings file, wherever the editor was started; a tool not found says
// where it was looked for.
TEST_F(QuakeCompile, RelativeToolPathsAndGameFoldersAreTakenFromTheSettingsFolder)
{
    Bind(0, "games/quake");
    m_fixture->folder.Write("plugins.ini", "[Quake]\n");
    const std::string settings = Sys_PluginSettingsFolder().c_str();
    ASSERT_EQ(std::filesystem::canonical(settings), std::filesystem::canonical(Native("")));
    std::filesystem::create_directories(Native("tools"));
    ASSERT_EQ(::symlink(FakeToolPath().c_str(), Native("tools/qbsp").c_str()), 0);
    CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
    bsp.m_exePath = "tools/qbsp";
    ConfigureIn("games/quake", {bsp});
    EXPECT_STREQ(Game()->GetGameDir().c_str(), (settings + "/games/quake").c_str());
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp: \"" + settings + "/tools/qbsp\"", "done.\n", "Running Quake"}))
        << window->Text();
    EXPECT_TRUE(std::filesystem::exists(gameDir + "/id1/maps/dm1.map"));
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    EXPECT_EQ(std::filesystem::canonical(record.cwd), std::filesystem::canonical(gameDir));
    EXPECT_EQ(record.args.back(), settings + "/games/quake/id1/maps/dm1");
    ASSERT_TRUE(GameStarted());
    FakeToolRecord game;
    ASSERT_TRUE(ReadFakeToolRecord(Native("game.rec"), game));
    EXPECT_EQ(std::filesystem::canonical(game.cwd), std::filesystem::canonical(gameDir));

    struct Case {
        const char* program;
        std::string where;
    };
    const char* path = std::getenv("PATH");
    const Case cases[] = {
        {"tools/none", settings + "/tools/none (\"tools/none\" taken from the folder of plugins.ini)"},
        {"no-such-orvex-tool", std::string("no-such-orvex-tool (looked for in the folders of PATH, ") +
                                   (path ? path : "/bin:/usr/bin") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        bsp.m_exePath = c.program;
        ConfigureIn("games/quake", {bsp});
        const size_t shown = prompts.Shown().size();
        prompts.ExpectBox(IDOK);
        doc->OnToolsCompilemap();
        const std::string said = "QBsp could not be started: " + c.where + ": No such file or directory.";
        EXPECT_EQ(window->Text(), "Compile failed: " + said + "\n");
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said);
    }
}

// A QBsp that ends with status 0 but builds nothing fails the compile: the
// later tools and the game would get the earlier compile's map.
TEST_F(QuakeCompile, AQBspThatBuildsNothingFailsTheCompile)
{
    struct Case {
        const char* what;
        int game;
        const char* folder;
        const char* maps;
        bool privateBuild;
    };
    const Case cases[] = {
        {"Quake", 0, "games/quake", "/id1/maps/", false},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/", false},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/", true},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(c.game, c.folder);
        if (c.game == 2) {
            QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
        }
        const std::string old = gameDir + c.maps + "dm1.bsp";
        m_fixture->folder.Write(c.folder + std::string(c.maps) + "dm1.bsp", "an earlier compile's bsp");
        const std::string built = c.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.bsp" : old;
        if (c.privateBuild) {
            // What an earlier compile left in the private folder is no map of this one.
            std::filesystem::create_directories(std::filesystem::path(built).parent_path());
            m_fixture->folder.Write("private.bsp", "an earlier private bsp");
            std::filesystem::copy_file(Native("private.bsp"), built, std::filesystem::copy_options::overwrite_existing);
        }
        Configure({QBspBuildingNothing("fake:line=qbsp-out"), Tool("QVis", "fake:record=" + Native("qvis.rec"))});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_TRUE(InOrder(text, {"Execing QBsp", "qbsp-out\n", "************\n\nelapsed time: ",
                                   "Compile failed: QBsp ended without building " + built + ".\n"}))
            << text;
        EXPECT_EQ(Count(text, "Execing QVis"), 0u);
        EXPECT_EQ(Count(text, "done.\n"), 0u);
        EXPECT_EQ(Count(text, "Running"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
        EXPECT_EQ(QuakeDocFixture::ReadFile(old), "an earlier compile's bsp");
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
    }

    // A ".bsp" put in place with a time before the map's is no build of it.
    doc.reset();
    Bind(0, "games/quake");
    const std::string bsp = gameDir + "/id1/maps/dm1.bsp";
    m_fixture->folder.Write("games/quake/id1/maps/dm1.bsp", "an earlier compile's bsp");
    m_fixture->folder.Write("qbsp.sh", "#!/bin/sh\nfor arg do map=$arg; done\nprintf 'a restored bsp' > \"$map.bsp\"\n"
                                       "touch -d '2001-01-01 00:00:00' \"$map.bsp\"\n");
    ::chmod(Native("qbsp.sh").c_str(), 0755);
    CQuakeTool restoring = QBspBuildingNothing("");
    restoring.m_exePath = Native("qbsp.sh").c_str();
    Configure({restoring});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "Compile failed: QBsp ended without building " + bsp + ".\n"}))
        << window->Text();
    EXPECT_EQ(QuakeDocFixture::ReadFile(bsp), "a restored bsp");
    EXPECT_EQ(Count(window->Text(), "Running"), 0u);
}

// Bytes as the fake tool's file action decodes them.
std::string FakeFileText(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes)
        text += CStringFormat("\\x%02x", c).c_str();
    return text;
}

// A ".bsp" that is empty, cut short, or not the game's is no build: the
// compile fails as for none, nothing runs on it, and Quake 2's private
// build leaves the game's own file as it was.
TEST_F(QuakeCompile, ABspThatIsEmptyShortOrNotTheGamesIsNoBuild)
{
    struct Game {
        const char* what;
        int index;
        const char* folder;
        const char* maps;
        bool privateBuild;
        int other;  // a game whose ".bsp" this one does not read
    };
    const Game games[] = {
        {"Quake", 0, "games/quake", "/id1/maps/", false, 1},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/", false, 2},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/", true, 0},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/", false, 1},
    };
    for (const Game& g : games) {
        const std::string header = BspOf(g.index, "");
        struct Bad {
            const char* what;
            std::string bytes;
        };
        const Bad bads[] = {
            {"empty", ""},
            {"shorter than the header", header.substr(0, header.size() - 1)},
            {"signature only", header.substr(0, g.index == 0 ? 4 : 8)},
            {"another game's", BspOf(g.other, "another game's map")},
            {"text", std::string(200, 'x')},
            // A bad signature beside the game's good version.
            {"a bad signature", g.index == 0 ? "\x1e" + header.substr(1)
                                             : "XBSP" + header.substr(4)},
            {"cut short", CutBsp(g.index)},
        };
        for (const Bad& bad : bads) {
            SCOPED_TRACE(std::string(g.what) + ": " + bad.what);
            doc.reset();
            Bind(g.index, g.folder);
            if (g.index == 2) {
                QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
            }
            const std::string good = BspOf(g.index, "the game's good bsp");
            const std::string old = gameDir + g.maps + "dm1.bsp";
            m_fixture->folder.Write(g.folder + std::string(g.maps) + "dm1.bsp", good);
            const std::string built = g.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.bsp" : old;
            Configure({QBspBuildingNothing("\"fake:file=" + built + "=" + FakeFileText(bad.bytes) + "\""),
                       Tool("QVis", "fake:record=" + Native("qvis.rec"))});
            doc->OnToolsCompilerunmap();
            ASSERT_TRUE(WaitForEnd());
            const std::string text = window->Text();
            EXPECT_TRUE(InOrder(text, {"Execing QBsp", "************\n\nelapsed time: ",
                                       "Compile failed: QBsp ended without building " + built + ".\n"}))
                << text;
            EXPECT_EQ(Count(text, "done.\n"), 0u);
            EXPECT_EQ(Count(text, "Running"), 0u);
            EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
            EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
            EXPECT_EQ(QuakeDocFixture::ReadFile(built), bad.bytes);
            if (g.privateBuild) {
                EXPECT_EQ(QuakeDocFixture::ReadFile(old), good);
            }
        }
        // The game's own header, and the header of the large maps of Quake.
        std::vector<std::string> goods = {header};
        if (g.index == 0) {
            goods.push_back("BSP2" + header.substr(4));
            goods.push_back("2PSB" + header.substr(4));
        }
        // The form Quake 2's compilers write with their larger limits.
        if (g.index == 1)
            goods.push_back("QBSP" + header.substr(4));
        // Lumps that lie within the file.
        goods.push_back(WholeBsp(g.index));
        for (const std::string& bytes : goods) {
            SCOPED_TRACE(std::string(g.what) + ": " + bytes.substr(0, 4));
            doc.reset();
            Bind(g.index, g.folder);
            if (g.index == 2) {
                QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
            }
            const std::string built = g.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.bsp"
                                                     : gameDir + g.maps + "dm1.bsp";
            Configure({QBspBuildingNothing("\"fake:file=" + built + "=" + FakeFileText(bytes) + "\"")});
            doc->OnToolsCompilemap();
            ASSERT_TRUE(WaitForEnd());
            EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"})) << window->Text();
            EXPECT_EQ(QuakeDocFixture::ReadFile(gameDir + g.maps + "dm1.bsp"), bytes);
        }
    }
}

// A QBsp may write the same bytes in place and set the old modification
// time back (as a tool that keeps a file's time does): only the change
// time tells the file was written, and it was built.
TEST_F(QuakeCompile, AQBspThatRewritesTheSameBytesWithTheOldTimeBuilds)
{
    Bind(0, "games/quake");
    const std::string bsp = gameDir + "/id1/maps/dm1.bsp";
    m_fixture->folder.Write("games/quake/id1/maps/dm1.bsp", BspOf(0, "the same map"));
    // A time ahead of the export's: the file was written on a machine whose clock runs ahead.
    struct stat before;
    ASSERT_EQ(::stat(bsp.c_str(), &before), 0);
    timespec ahead[2] = {before.st_atim, before.st_mtim};
    ahead[0].tv_sec += 86400;
    ahead[1].tv_sec += 86400;
    ASSERT_EQ(::utimensat(AT_FDCWD, bsp.c_str(), ahead, 0), 0);
    ASSERT_EQ(::stat(bsp.c_str(), &before), 0);
    ASSERT_TRUE(WaitForClockPast(bsp, Native("probe")));
    m_fixture->folder.Write("qbsp.sh", "#!/bin/sh\nfor arg do map=$arg; done\ntouch -r \"$map.bsp\" \"$map.ref\"\n"
                                       "cat \"$map.bsp\" > \"$map.copy\"\ncat \"$map.copy\" > \"$map.bsp\"\n"
                                       "touch -r \"$map.ref\" \"$map.bsp\"\n");
    ::chmod(Native("qbsp.sh").c_str(), 0755);
    CQuakeTool rewriting = QBspBuildingNothing("");
    rewriting.m_exePath = Native("qbsp.sh").c_str();
    Configure({rewriting, Tool("QVis", "fake:line=vis-out")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "Execing QVis", "vis-out\n", "done.\n"})) << window->Text();
    // Only the change time differs from what QBsp found.
    struct stat after;
    ASSERT_EQ(::stat(bsp.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(QuakeDocFixture::ReadFile(bsp), BspOf(0, "the same map"));
}

// --- every stage's map

// After every stage the map is checked as after QBsp: a stage that removes,
// empties, cuts or replaces it with another game's fails the compile by its
// name, and nothing is copied back or started; one that leaves a whole map
// goes on to "done." and the game.
TEST_F(QuakeCompile, EveryStagesMapIsCheckedAsQBspsIs)
{
    struct Game {
        const char* what;
        int index;
        const char* folder;
        const char* maps;
        bool privateBuild;
        const char* third;  // the tool after QVis
        int other;
    };
    const Game games[] = {
        {"Quake", 0, "games/quake", "/id1/maps/", false, "QLight", 1},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/", false, "QRad", 2},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/", true, "QRad", 0},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/", false, "QRad", 1},
    };
    enum What { kRemoves, kEmpties, kCuts, kAnotherGames, kRewritesWhole };
    struct Outcome {
        const char* what;
        What kind;
        const char* said;  // after the stage's name; @ the ".bsp"
    };
    const Outcome outcomes[] = {
        {"removes it", kRemoves, " removed @"},
        {"empties it", kEmpties, " left @ broken: it is no whole map of the game"},
        {"cuts it", kCuts, " left @ broken: it is no whole map of the game"},
        {"writes another game's", kAnotherGames, " left @ broken: it is no whole map of the game"},
        {"rewrites it whole", kRewritesWhole, nullptr},
    };
    for (const Game& g : games) {
        for (const char* stage : {"QVis", g.third}) {
            for (const Outcome& o : outcomes) {
                SCOPED_TRACE(std::string(g.what) + ": " + stage + " " + o.what);
                doc.reset();
                Bind(g.index, g.folder);
                if (g.index == 2)
                    QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
                const std::string old = gameDir + g.maps + "dm1.bsp";
                const std::string good = BspOf(g.index, "the game's good bsp");
                m_fixture->folder.Write(g.folder + std::string(g.maps) + "dm1.bsp", good);
                const std::string built =
                    g.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1.bsp" : old;
                std::string bytes;
                CQuakeTool breaking(stage);
                if (o.kind == kRemoves) {
                    m_fixture->folder.Write("stage.sh", "#!/bin/sh\nrm -f '" + built + "'\n");
                    ::chmod(Native("stage.sh").c_str(), 0755);
                    breaking.m_exePath = Native("stage.sh").c_str();
                } else {
                    bytes = o.kind == kEmpties       ? std::string()
                            : o.kind == kCuts        ? CutBsp(g.index)
                            : o.kind == kAnotherGames ? BspOf(g.other, "another game's")
                                                      : WholeBsp(g.index);
                    breaking = Tool(stage, "\"fake:file=" + built + "=" + FakeFileText(bytes) + "\"");
                }
                std::vector<CQuakeTool> tools = {Tool("QBsp", ""), Tool("QVis", "fake:line=vis-out"),
                                                 Tool(g.third, "fake:line=light-out")};
                (std::string(stage) == "QVis" ? tools[1] : tools[2]) = breaking;
                tools.push_back(Tool("Bots", "fake:record=" + Native("after.rec")));
                if (g.index != 2)
                    tools.pop_back();
                Configure(tools);
                doc->OnToolsCompilerunmap();
                ASSERT_TRUE(WaitForEnd());
                const std::string text = window->Text();
                if (!o.said) {
                    EXPECT_TRUE(InOrder(text, {"Execing QBsp", "Execing " + std::string(stage), "done.\n",
                                               "Running"}))
                        << text;
                    EXPECT_EQ(QuakeDocFixture::ReadFile(old), bytes);
                    continue;
                }
                std::string said = std::string(stage) + o.said;
                said.replace(said.find('@'), 1, built);
                EXPECT_TRUE(InOrder(text, {"Execing QBsp", "Execing " + std::string(stage), "elapsed time: ",
                                           "Compile failed: " + said + ".\n"}))
                    << text;
                // The failure is the window's last line.
                EXPECT_EQ(text.substr(text.size() - said.size() - 2), said + ".\n");
                EXPECT_EQ(Count(text, "done.\n"), 0u);
                EXPECT_EQ(Count(text, "Running"), 0u);
                if (std::string(stage) == "QVis") {
                    EXPECT_EQ(Count(text, "Execing " + std::string(g.third)), 0u);
                }
                EXPECT_FALSE(std::filesystem::exists(Native("after.rec")));
                EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
                // Quake 2's private build copies nothing broken over the game's map.
                if (g.privateBuild) {
                    EXPECT_EQ(QuakeDocFixture::ReadFile(old), good);
                }
            }
        }
    }
}

// A map that leaks: QBsp ends well but leaves a leak trace. The window's
// last line says so and where the trace is; the visibility tool, which
// needs the portal file a leaking map has not, is not started, nor the
// game; View Leak Trace is on and shows the trace, in every game and for
// either kind of trace a compiler writes.
TEST_F(QuakeCompile, ALeakIsNamedAsTheCauseAndTheVisibilityToolDoesNotStart)
{
    struct Leak {
        const char* what;
        int index;
        const char* folder;
        const char* maps;
        bool privateBuild;
        const char* trace;  // the extension QBsp writes
    };
    const Leak games[] = {
        {"Quake", 0, "games/quake", "/id1/maps/", false, "pts"},
        {"Quake with a .lin", 0, "games/quake", "/id1/maps/", false, "lin"},
        {"Quake 2 in place", 1, "games/quake2", "/baseq2/maps/", false, "lin"},
        {"Quake 2 in the private folder", 1, "games/q2", "/baseq2/maps/", true, "lin"},
        {"Quake 2 in the private folder with a .pts", 1, "games/q2", "/baseq2/maps/", true, "pts"},
        {"Quake 3", 2, "games/quake3", "/baseq3/maps/", false, "lin"},
        {"Quake 3 with a .pts", 2, "games/quake3", "/baseq3/maps/", false, "pts"},
    };
    for (const Leak& g : games) {
        SCOPED_TRACE(g.what);
        doc.reset();
        Bind(g.index, g.folder);
        if (g.index == 2)
            QuakeSetPakExtractor([](CQuakeGame*, COrvexDoc*) {});
        const std::string base =
            g.privateBuild ? QuakeBuildFolder() + "/quake2/baseq2/maps/dm1" : gameDir + g.maps + "dm1";
        const std::string trace = base + "." + g.trace;
        // Where the game's map is: a private build's trace comes back there.
        const std::string shownTrace = gameDir + g.maps + "dm1." + g.trace;
        // As q3map2 does: the leak said 130 lines up, the map built, status 0.
        std::string lines;
        for (int i = 0; i < 130; ++i)
            lines += " fake:line=line" + std::to_string(i);
        Configure({Tool("QBsp", "fake:line=**********************\\x20LEAKED \"fake:file=" + trace +
                                    "=-64 32.5 16\\n0 0 0\\n128 0 0\\n\"" + lines),
                   Tool("QVis", "fake:record=" + Native("qvis.rec")),
                   Tool(g.index == 0 ? "QLight" : "QRad", "fake:record=" + Native("qvis.rec"))});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        const std::string last =
            "Compile failed: QBsp found a leak; its trace is in " + shownTrace + ", and View Leak Trace shows it.\n";
        EXPECT_TRUE(InOrder(text, {"Execing QBsp", "line129\n", "elapsed time: ", last})) << text;
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
        EXPECT_EQ(Count(text, "Execing QVis"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
        EXPECT_EQ(Count(text, "Running"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
        // The menu item is on, and shows the trace the compile found.
        char pointFile[1024];
        Game()->GetPointFilePath(doc.get(), pointFile, sizeof pointFile);
        EXPECT_EQ(std::string(pointFile), shownTrace);
        CCmdUI view(35072);
        doc->OnUpdateToolsViewleaktrace(&view);
        EXPECT_TRUE(view.IsEnabled());
        doc->OnToolsViewleaktrace();
        ASSERT_EQ(doc->GetLeakTraceCount(), 3);
        EXPECT_EQ(doc->GetLeakTrace()[0].x, -64.0f);
        EXPECT_EQ(doc->GetLeakTrace()[0].y, 32.5f);
        EXPECT_EQ(doc->GetLeakTrace()[2].x, 128.0f);
        doc->SetLeakTrace(nullptr, 0);
        // The next compile starts without it: what is there after it is its own.
        Configure({Tool("QBsp", "")});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_FALSE(std::filesystem::exists(shownTrace));
        CCmdUI after(35072);
        doc->OnUpdateToolsViewleaktrace(&after);
        EXPECT_FALSE(after.IsEnabled());
    }

    // A leak trace an earlier compile left, untouched by this one, is no leak of it.
    doc.reset();
    Bind(0, "games/quake");
    m_fixture->folder.Write("games/quake/id1/maps/dm1.pts", "0 0 0\n64 0 0\n");
    Configure({Tool("QBsp", ""), Tool("QVis", "fake:line=vis-out")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QVis", "vis-out\n", "done.\n"})) << window->Text();
}

// A ".bsp" that is a FIFO (or anything else that is not a regular file) is
// no build, and the check never opens it: the compile ends instead of
// waiting for a writer that never comes.
TEST_F(QuakeCompile, ABspThatIsAFifoIsNoBuildAndHoldsNothing)
{
    for (const char* stage : {"QBsp", "QVis"}) {
        SCOPED_TRACE(stage);
        doc.reset();
        Bind(1, "games/q2");
        const bool first = std::string(stage) == "QBsp";
        const std::string built = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1";
        // QBsp leaves a FIFO for its map; QVis puts FIFOs in the map's and the leak trace's place.
        const std::string fifos = first ? "'" + built + ".bsp'" : "'" + built + ".bsp' '" + built + ".lin'";
        m_fixture->folder.Write("fifo.sh", "#!/bin/sh\nrm -f " + fifos + "\nmkfifo " + fifos + "\n");
        ::chmod(Native("fifo.sh").c_str(), 0755);
        CQuakeTool fifo(stage);
        fifo.m_exePath = Native("fifo.sh").c_str();
        Configure({first ? fifo : Tool("QBsp", ""), first ? Tool("QVis", "fake:line=vis-out") : fifo});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        const std::string said = first ? "QBsp ended without building " + built + ".bsp"
                                       : "QVis left " + built + ".bsp broken: it is no whole map of the game";
        EXPECT_TRUE(InOrder(text, {"elapsed time: ", "Compile failed: " + said + ".\n"})) << text;
        EXPECT_EQ(Count(text, "Running"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
        std::filesystem::remove(built + ".bsp");
        std::filesystem::remove(built + ".lin");
    }
}

// Quake's "Game Directory" is the folder above "id1": a compile whose game
// folder holds no folder of the game's own (the own folder itself chosen,
// or another) says so before the build options are asked and before
// anything is written, in every game.
TEST_F(QuakeCompile, AGameFolderWithoutTheGamesOwnFolderWritesNothing)
{
    struct Game {
        int index;
        const char* folder;
        const char* own;
    };
    const Game games[] = {{0, "games/quake", "id1"}, {1, "games/quake2", "baseq2"}, {2, "games/quake3", "baseq3"}};
    static int s_asked;
    for (const Game& g : games) {
        for (const bool itself : {true, false}) {
            SCOPED_TRACE(std::string(g.own) + (itself ? " itself" : " elsewhere"));
            doc.reset();
            Bind(g.index, g.folder);
            QuakeSetBuildOptionsRunner([](std::vector<CQuakeTool>*, const char*) {
                ++s_asked;
                return true;
            });
            s_asked = 0;
            // The user chose the game's own folder itself, or an empty one.
            const std::string chosen = itself ? gameDir + "/" + g.own : Native("games/empty");
            std::filesystem::create_directories(chosen);
            ConfigureIn(chosen, {Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
            const std::string fault = itself ? " is the " + std::string(g.own) + " folder itself"
                                             : " holds no " + std::string(g.own) + " folder";
            const std::string said = "the game folder " + chosen + fault +
                                     "; set Game Directory in Configure to the folder that holds " + g.own;
            for (const bool run : {true, false}) {
                window->Clear();
                const size_t shown = prompts.Shown().size();
                prompts.ExpectBox(IDOK);
                if (run)
                    doc->OnToolsCompilerunmap();
                else
                    doc->OnToolsCompilemap();
                EXPECT_EQ(s_asked, 0) << "the build options were asked first";
                EXPECT_EQ(doc->GetLiveCompileCount(), 0);
                EXPECT_EQ(window->Text(), "Compile failed: " + said + ".\n");
                ASSERT_EQ(prompts.Shown().size(), shown + 1);
                EXPECT_EQ(prompts.Shown()[shown], "Error!|" + said + ".");
                EXPECT_FALSE(std::filesystem::exists(chosen + "/" + g.own));
                EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));
            }
        }
    }
}

// --- tools that fail

// A tool as a shell script that writes half a map and a leak trace and then
// ends as ending says.
std::string FailingTool(TestFolder& folder, const std::string& name, const std::string& built, const char* ending)
{
    const std::string script = "#!/bin/sh\nulimit -c 0\nprintf 'half a bsp' > '" + built + ".bsp'\nprintf '0 0 0\\n64 0 0\\n' > '" +
                               built + ".lin'\n" + ending + "\n";
    folder.Write(name, script);
    const std::string path = folder.Native(name);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST_F(QuakeCompile, AFailedToolStopsTheCompileAndTheGamesGoodBspStays)
{
    struct Case {
        const char* what;
        const char* ending;
        const char* said;
    };
    const Case cases[] = {
        {"exits with 1", "exit 1", "Compile failed: QBsp ended with exit status 1.\n"},
        {"is killed", "kill -KILL $$", "Compile failed: QBsp was ended by signal 9 (Killed).\n"},
        {"crashes", "kill -SEGV $$", "Compile failed: QBsp was ended by signal 11 (Segmentation fault).\n"},
    };
    Bind(1, "games/q2 install");
    const std::string built = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1";
    const std::string exported = gameDir + "/baseq2/maps/dm1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fixture->folder.Write("games/q2 install/baseq2/maps/dm1.bsp", "the game's good bsp");
        std::filesystem::remove(Native("qvis.rec"));
        CQuakeTool bsp = Tool("QBsp", "");
        bsp.m_exePath = FailingTool(m_fixture->folder, "qbsp.sh", built, c.ending).c_str();
        Configure({bsp, Tool("QVis", "fake:record=" + Native("qvis.rec")),
                   Tool("QRad", "fake:record=" + Native("qvis.rec"))});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_TRUE(InOrder(text, {"Execing QBsp", "elapsed time: ", c.said})) << text;
        EXPECT_EQ(Count(text, "Execing QVis"), 0u);
        EXPECT_EQ(Count(text, "done.\n"), 0u);
        EXPECT_EQ(Count(text, "Running"), 0u);
        EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
        EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), "the game's good bsp");
        // The leak trace shows where the map leaks.
        EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".lin"), "0 0 0\n64 0 0\n");
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
    }
}

// A compiled map that cannot be copied back fails the compile as a failed
// tool does: the window's last line names the file and why, never after a
// "done.", and the game does not start on the old map.
TEST_F(QuakeCompile, ACompiledMapThatCannotBeCopiedBackFailsTheCompile)
{
    struct Case {
        const char* what;
        bool folder;  // a folder in the map's place, else a read-only map
    };
    const Case cases[] = {{"read only", false}, {"a folder in its place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(1, "games/q2 install");
        const std::string built = QuakeBuildFolder() + "/quake2/baseq2/maps/dm1";
        const std::string bsp = gameDir + "/baseq2/maps/dm1.bsp";
        std::string reason;
        const size_t shown = prompts.Shown().size();
        if (c.folder) {
            std::filesystem::create_directories(bsp);
            reason = "'" + bsp + "' is not a regular file; it is not replaced";
        } else {
            m_fixture->folder.Write("games/q2 install/baseq2/maps/dm1.bsp", "the game's good bsp");
            ASSERT_EQ(::chmod(bsp.c_str(), 0444), 0);
            reason = "'" + bsp + "' is read only: the compile does not replace it";
            prompts.ExpectBox(IDOK);
        }
        Configure({Tool("QBsp", "\"fake:bspfile=" + built + ".bsp=new bsp\"")});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_TRUE(InOrder(text, {"Execing QBsp", reason + ".\n", "************\n\nelapsed time: ",
                                   "Compile failed: the compiled map could not be copied back: " + reason + ".\n"}))
            << text;
        EXPECT_EQ(Count(text, "done.\n"), 0u);
        EXPECT_EQ(Count(text, "Running"), 0u);
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(bsp));
            EXPECT_EQ(prompts.Shown().size(), shown);
        } else {
            ::chmod(bsp.c_str(), 0644);
            EXPECT_EQ(QuakeDocFixture::ReadFile(bsp), "the game's good bsp");
            ASSERT_EQ(prompts.Shown().size(), shown + 1);
            EXPECT_EQ(prompts.Shown()[shown], "Error|" + reason + ".\n");
        }
        EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
    }
}

// --- the build options dialog, driven as the user drives it

void ClickCheckBox(QListWidget* list, int row)
{
    const QRect box = CQuakeBuildOptionsDialog::CheckBoxRect(list, row);
    ASSERT_TRUE(box.isValid()) << "row " << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// On the row's text, away from its check box.
void ClickRow(QListWidget* list, int row)
{
    ASSERT_NE(list->item(row), nullptr) << "row " << row;
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.right() - 8, rect.center().y()));
}

void Type(QLineEdit* edit, const char* text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Each row as its text, with "+" when checked and "-" when not.
std::vector<std::string> Rows(QListWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back((list->item(i)->checkState() == Qt::Checked ? "+" : "-") + list->item(i)->text().toStdString());
    return rows;
}

bool Has(const std::vector<std::string>& args, const char* arg)
{
    return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST_F(QuakeCompile, TheBuildOptionsDialogChoosesWhatTheCompileRunsAndTheDocumentKeepsIt)
{
    if (!HasXDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(EnsureXcbApplication());
    Bind(0, "games/quake");
    CQuakeTool bsp = Tool("QBsp", "fake:record=" + Native("qbsp.rec"));
    bsp.m_options = {{"Fast", "-fast", 1, false}, {"Verbose", "-verbose", 0, true}, {"Leak Test", "-leaktest", 2, false}};
    bsp.m_optionMask = 1;  // Fast is on by default
    Configure({bsp, Tool("QVis", "fake:record=" + Native("qvis.rec")),
               Tool("QLight", "fake:record=" + Native("qlight.rec"))});
    QuakeSetBuildOptionsRunner(&CQuakeBuildOptionsDialog::Run);

    bool shown = false;
    WhenModalShows([&](QDialog* d) {
        shown = true;
        auto* dialog = dynamic_cast<CQuakeBuildOptionsDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Build Options");
        QListWidget* tools = dialog->ToolList();
        QListWidget* options = dialog->OptionList();
        QLineEdit* edit = dialog->CommandLineEdit();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kWaitLimitMs));
        EXPECT_EQ(Rows(tools), (Strings{"+QBsp", "+QVis", "+QLight"}));
        EXPECT_EQ(tools->currentRow(), 0);
        EXPECT_EQ(Rows(options), (Strings{"+Fast", "-Leak Test"})) << "the always option is not shown";
        EXPECT_EQ(edit->text(), "");

        ClickCheckBox(options, 1);
        ClickCheckBox(options, 0);
        ClickRow(options, 1);  // only the check box changes an option
        EXPECT_EQ(Rows(options), (Strings{"-Fast", "+Leak Test"}));
        Type(edit, "-extra 1");
        // A tool's check box changes only whether it runs.
        ClickCheckBox(tools, 1);
        EXPECT_EQ(Rows(tools), (Strings{"+QBsp", "-QVis", "+QLight"}));
        EXPECT_EQ(tools->currentRow(), 0);
        EXPECT_EQ(Rows(options), (Strings{"-Fast", "+Leak Test"}));
        EXPECT_EQ(edit->text(), "-extra 1");
        // A click on a row makes its tool current; the edit's text stays with the tool it was typed for.
        ClickRow(tools, 2);
        EXPECT_EQ(tools->currentRow(), 2);
        EXPECT_TRUE(Rows(options).empty());
        EXPECT_EQ(edit->text(), "");
        Type(edit, "-light");
        ClickRow(tools, 0);
        EXPECT_EQ(edit->text(), "-extra 1");
        EXPECT_EQ(Rows(options), (Strings{"-Fast", "+Leak Test"}));
        ClickRow(tools, 2);
        EXPECT_EQ(edit->text(), "-light");
        // The space bar works the current row's check box.
        tools->setFocus();
        QTest::keyClick(tools, Qt::Key_Space);
        EXPECT_EQ(Rows(tools), (Strings{"+QBsp", "-QVis", "-QLight"}));
        QTest::keyClick(tools, Qt::Key_Space);
        // OK takes the edit's text for the current tool.
        Type(edit, "-bounce 2");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    doc->OnToolsCompilemap();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(doc->IsModified()) << "the document's choices changed";
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "SKIPPING QVis\n", "Execing QLight", "done.\n"}));
    FakeToolRecord qbsp, qlight;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), qbsp));
    ASSERT_TRUE(ReadFakeToolRecord(Native("qlight.rec"), qlight));
    EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
    // The tool line: the command line, the extra arguments, the options, the map.
    ASSERT_GE(qbsp.args.size(), 6u);
    EXPECT_EQ(Strings(qbsp.args.end() - 5, qbsp.args.end()),
              (Strings{"-extra", "1", "-verbose", "-leaktest", gameDir + "/id1/maps/dm1"}));
    EXPECT_FALSE(Has(qbsp.args, "-fast"));
    ASSERT_GE(qlight.args.size(), 3u);
    EXPECT_EQ(Strings(qlight.args.end() - 3, qlight.args.end()), (Strings{"-bounce", "2", gameDir + "/id1/maps/dm1"}));

    // Cancel starts nothing and keeps the document's choices.
    std::filesystem::remove(Native("qbsp.rec"));
    shown = false;
    WhenModalShows([&](QDialog* d) {
        shown = true;
        auto* dialog = dynamic_cast<CQuakeBuildOptionsDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kWaitLimitMs));
        EXPECT_EQ(Rows(dialog->ToolList()), (Strings{"+QBsp", "-QVis", "+QLight"}));
        EXPECT_EQ(Rows(dialog->OptionList()), (Strings{"-Fast", "+Leak Test"}));
        EXPECT_EQ(dialog->CommandLineEdit()->text(), "-extra 1");
        ClickCheckBox(dialog->ToolList(), 1);
        ClickCheckBox(dialog->OptionList(), 0);
        Type(dialog->CommandLineEdit(), "-other");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    doc->OnToolsCompilemap();
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("qbsp.rec")));

    // Saved with the document and back after a reopen.
    const std::string saved = Native("dm1.ovx");
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    COrvexDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(saved.c_str()));
    CQuakeUserData* data = CQuakeGame::UserDataOf(&reopened);
    ASSERT_NE(data, nullptr);
    const std::vector<CQuakeTool>& kept = data->GetTools();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[0].m_enabled);
    EXPECT_EQ(kept[0].m_optionMask, 2);
    EXPECT_STREQ(kept[0].m_extraArgs.c_str(), "-extra 1");
    EXPECT_FALSE(kept[1].m_enabled);
    EXPECT_TRUE(kept[2].m_enabled);
    EXPECT_STREQ(kept[2].m_extraArgs.c_str(), "-bounce 2");
    reopened.OnCloseDocument();
}

// Each choice of the dialog is kept with the document, so any one change
// alone gives it something to save; OK without a change gives it nothing.
TEST_F(QuakeCompile, EachChangeInBuildOptionsMarksTheDocumentModified)
{
    if (!HasXDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(EnsureXcbApplication());
    struct Case {
        const char* what;
        std::function<void(CQuakeBuildOptionsDialog*)> change;
        bool modified;
    };
    const Case cases[] = {
        {"a tool's check", [](CQuakeBuildOptionsDialog* d) { ClickCheckBox(d->ToolList(), 1); }, true},
        {"an option's check", [](CQuakeBuildOptionsDialog* d) { ClickCheckBox(d->OptionList(), 0); }, true},
        {"the additional command line", [](CQuakeBuildOptionsDialog* d) { Type(d->CommandLineEdit(), "-extra"); },
         true},
        {"nothing", [](CQuakeBuildOptionsDialog*) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        Bind(0, "games/quake");
        // With no program for QBsp the compile stops after the dialog and
        // exports nothing: only the dialog's choices can mark the document.
        CQuakeTool bsp = Tool("QBsp", "fake:line=bsp-out");
        bsp.m_exePath = "";
        bsp.m_options = {{"Fast", "-fast", 1, false}};
        Configure({bsp, Tool("QVis", "fake:line=vis-out")});
        QuakeSetBuildOptionsRunner(&CQuakeBuildOptionsDialog::Run);
        doc->SetModifiedFlag(false);
        prompts.ExpectBox(IDOK);
        bool shown = false;
        WhenModalShows([&](QDialog* d) {
            shown = true;
            auto* dialog = dynamic_cast<CQuakeBuildOptionsDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kWaitLimitMs));
            c.change(dialog);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        doc->OnToolsCompilemap();
        EXPECT_TRUE(shown);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(window->Text(), "Compile failed: QBsp has no program set; set its program in Configure.\n");
        EXPECT_EQ(doc->IsModified(), c.modified);
    }
}

// A ':' in the game's folder and in the map's name is part of those names:
// the old leak trace is found, shown and deleted, and the colormap is read.
TEST_F(QuakeCompile, ALeakTraceAndACompileOnAPathWithAColon)
{
    Bind(1, "games/e1:q2 install");
    doc->SetPathName("/home/mapper/maps/e1:m1.ovx", false);
    m_fixture->folder.Write("games/e1:q2 install/baseq2/pics/colormap.pcx", "own colormap");
    const std::string trace = gameDir + "/baseq2/maps/e1:m1.lin";
    m_fixture->folder.Write("games/e1:q2 install/baseq2/maps/e1:m1.lin", "0 0 0\n8 8 8\n16 0 0\n");
    // A file where a ':' taken for a separator would lead.
    m_fixture->folder.Write("games/e1/q2 install/baseq2/maps/e1/m1.lin", "1 1 1\n2 2 2\n");
    const std::string build = QuakeBuildFolder();
    ASSERT_FALSE(build.empty());
    std::filesystem::remove(build + "/quake2/baseq2/pics/colormap.pcx");  // an earlier compile's
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
    ASSERT_TRUE(Game()->HasPointFile(doc.get()));
    Game()->LoadPointFile(doc.get());
    ASSERT_EQ(doc->GetLeakTraceCount(), 3);
    EXPECT_EQ(doc->GetLeakTrace()[1].x, 8.0f);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(std::filesystem::exists(trace));
    EXPECT_FALSE(Game()->HasPointFile(doc.get()));
    EXPECT_TRUE(std::filesystem::exists(Native("games/e1/q2 install/baseq2/maps/e1/m1.lin")));
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
    EXPECT_EQ(record.args.back(), build + "/quake2/baseq2/maps/e1:m1");
    EXPECT_EQ(QuakeDocFixture::ReadFile(build + "/quake2/baseq2/pics/colormap.pcx"), "own colormap");
}

// --- names the user chose keep '\' and their letter case

// A compile deletes its own map's old leak trace only: not another map's
// that differs in letter case, nor one where a '\' taken for a separator
// would lead.
TEST_F(QuakeCompile, ACompileDeletesOnlyItsOwnLeakTrace)
{
    const struct {
        const char* map;    // the document's name
        const char* other;  // another map's leak trace beside it
    } cases[] = {
        {"DM1", "dm1.lin"},
        {"le\\vel", "le/vel.lin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        Bind(1, "games/quake2");
        doc->SetPathName(("/home/mapper/maps/" + std::string(c.map) + ".ovx").c_str(), false);
        const std::string other = gameDir + "/baseq2/maps/" + c.other;
        m_fixture->folder.Write("games/quake2/baseq2/maps/" + std::string(c.other), "0 0 0\n1 1 1\n");
        Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))});
        EXPECT_FALSE(Game()->HasPointFile(doc.get()));
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
        EXPECT_EQ(QuakeDocFixture::ReadFile(other), "0 0 0\n1 1 1\n");
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
        EXPECT_EQ(record.args.back(), gameDir + "/baseq2/maps/" + c.map);
        EXPECT_TRUE(std::filesystem::exists(gameDir + "/baseq2/maps/" + c.map + ".map"));
    }
}

// The leak trace a compile of a map whose name holds '\' leaves is the one
// View Leak Trace shows, and the next compile deletes it.
TEST_F(QuakeCompile, TheLeakTraceOfAMapWhoseNameHoldsABackslashShows)
{
    Bind(1, "games/quake2");
    doc->SetPathName("/home/mapper/maps/le\\vel.ovx", false);
    m_fixture->folder.Write("games/quake2/baseq2/maps/le/vel.lin", "1 1 1\n2 2 2\n");
    const std::string trace = gameDir + "/baseq2/maps/le\\vel.lin";
    Configure({Tool("QBsp", "\"fake:file=" + trace + "=0 0 0\\n8 8 8\\n16 0 0\\n\"")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(QuakeDocFixture::ReadFile(trace), "0 0 0\n8 8 8\n16 0 0\n");
    EXPECT_TRUE(Game()->HasPointFile(doc.get()));
    doc->OnToolsViewleaktrace();
    ASSERT_EQ(doc->GetLeakTraceCount(), 3);
    EXPECT_EQ(doc->GetLeakTrace()[1].x, 8.0f);
    Configure({Tool("QBsp", "fake:line=ran")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(std::filesystem::exists(trace));
    EXPECT_EQ(QuakeDocFixture::ReadFile(gameDir + "/baseq2/maps/le/vel.lin"), "1 1 1\n2 2 2\n");
}

// A game folder and a tool's path holding '\' are used as they are: the map
// and its texture files go to the game's folder, the tool starts there, and
// no folder tree is made where a '\' taken for a separator would lead.
TEST_F(QuakeCompile, AGameFolderAndAToolPathHoldingABackslashCompile)
{
    const struct {
        int game;
        const char* folder;
        const char* maps;
    } cases[] = {
        {0, "games/my\\quake", "/id1/maps/"},
        {1, "games/my\\quake2", "/baseq2/maps/"},
        {1, "games/my\\q2", "/baseq2/maps/"},
        {2, "games/my\\quake3", "/baseq3/maps/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Bind(c.game, c.folder);
        // The tool lies in a folder whose name holds '\' too.
        const std::string tools = Native("tool\\s");
        std::filesystem::create_directories(tools);
        const std::string exe = tools + "/q\\bsp";
        std::filesystem::create_symlink(FakeToolPath(), exe);
        CQuakeTool bsp = Tool("QBsp", "fake:line=ran fake:record=" + Native("qbsp.rec"));
        bsp.m_exePath = exe.c_str();
        Configure({bsp});
        doc->OnToolsCompilemap();
        ASSERT_TRUE(WaitForEnd());
        const std::string text = window->Text();
        EXPECT_TRUE(InOrder(text, {"Execing QBsp: \"" + exe + "\"", "ran\n", "done.\n"}));
        EXPECT_EQ(text.find("Compile failed"), std::string::npos) << text;
        EXPECT_EQ(text.find("error opening wad file!"), std::string::npos) << text;
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
        EXPECT_EQ(std::filesystem::canonical(record.cwd), std::filesystem::canonical(gameDir));
        EXPECT_TRUE(std::filesystem::exists(gameDir + c.maps + "dm1.map"));
        if (c.game == 0) {
            EXPECT_TRUE(std::filesystem::exists(gameDir + c.maps + "dm1.wad"));
        }
        if (c.game == 1 && CQuake2Compiler::BuildsInPlace((gameDir + c.maps + "dm1.map").c_str())) {
            EXPECT_TRUE(std::filesystem::is_directory(gameDir + "/baseq2/textures"));
        }
        if (c.game == 2) {
            EXPECT_TRUE(std::filesystem::is_directory(gameDir + "/baseq3/scripts"));
        }
        EXPECT_FALSE(std::filesystem::exists(Native("games/my"))) << "a '\\' was taken for a separator";
        EXPECT_FALSE(std::filesystem::exists(Native("tool"))) << "a '\\' was taken for a separator";
    }
}

// --- the WAD of a Quake compile

// The WAD2 file's lumps by name, each with its bytes.
std::vector<std::pair<std::string, std::string>> WadLumps(const std::string& wad)
{
    std::vector<std::pair<std::string, std::string>> lumps;
    auto le = [&](size_t at) {
        return int32_t(uint32_t((unsigned char)wad[at]) | uint32_t((unsigned char)wad[at + 1]) << 8 |
                       uint32_t((unsigned char)wad[at + 2]) << 16 | uint32_t((unsigned char)wad[at + 3]) << 24);
    };
    if (wad.size() < 12 || wad.compare(0, 4, "WAD2") != 0)
        return lumps;
    const int count = le(4), directory = le(8);
    for (int i = 0; i < count; ++i) {
        const size_t e = size_t(directory) + 32 * size_t(i);
        if (e + 32 > wad.size())
            return {};
        std::string name = wad.substr(e + 16, 16);
        name = name.substr(0, name.find('\0'));
        lumps.emplace_back(name, wad.substr(size_t(le(int(e))), size_t(le(int(e + 4)))));
    }
    return lumps;
}

// A map naming later animation frames ("+1floorsw" itself, and "+0button",
// whose animation runs to "+2button" and "+bbutton") compiles with a WAD
// that holds every texture a face names and every frame of its animation,
// as the compilers look for them; the "wad" key names that WAD where the
// compilers look: a whole path as it stands, else beside the map (as some
// take it) and from the working folder (as others do).
TEST_F(QuakeCompile, AQuakeCompilesWadHoldsEveryFrameOfItsAnimationsAndTheKeyFindsIt)
{
    Bind(0, "games/quake");
    std::vector<fixtures::Bytes> miptex;
    const char* names[] = {"+0button", "+1button", "+2button", "+abutton", "+bbutton",
                           "+0floorsw", "+1floorsw", "wall", "+1other", "+0other"};
    for (int i = 0; i < 10; ++i)
        miptex.push_back(fixtures::Miptex(names[i], 16, 8, i));
    const fixtures::Bytes pak = fixtures::Pack({{"maps/a.bsp", fixtures::Bsp(miptex)}});
    m_fixture->folder.Write("games/quake/id1/pak0.pak", std::string(pak.begin(), pak.end()));
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec"))}, {CString(Native("games/quake/id1/pak0.pak").c_str())});
    std::string map = "{\n\"classname\" \"worldspawn\"\n{\n";
    const char* faces[] = {"( -64 -64 64 ) ( -64 64 64 ) ( 64 -64 64 ) +1FLOORSW",
                           "( -64 -64 -64 ) ( 64 -64 -64 ) ( -64 64 -64 ) +0BUTTON",
                           "( -64 -64 -64 ) ( -64 -64 64 ) ( 64 -64 -64 ) wall",
                           "( -64 64 -64 ) ( 64 64 -64 ) ( -64 64 64 ) wall",
                           "( -64 -64 -64 ) ( -64 64 -64 ) ( -64 -64 64 ) +0button",
                           "( 64 -64 -64 ) ( 64 -64 64 ) ( 64 64 -64 ) wall"};
    for (const char* face : faces)
        map += std::string(face) + " 0 0 0 1 1\n";
    map += "}\n}\n";
    m_fixture->folder.Write("src/e1m2.map", map);
    Import(Native("src/e1m2.map"));
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    FakeToolRecord record;
    ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record)) << window->Text();

    const std::string wadPath = gameDir + "/id1/maps/e1m2.wad";
    const std::string wad = QuakeDocFixture::ReadFile(wadPath);
    std::map<std::string, std::string> lumps;
    for (const auto& lump : WadLumps(wad))
        EXPECT_TRUE(lumps.insert(lump).second) << "one lump of each name: " << lump.first;
    std::set<std::string> wanted = {"+1floorsw", "+0floorsw", "+0button", "+1button",
                                    "+2button",  "+abutton",  "+bbutton", "wall"};
    std::set<std::string> got;
    for (const auto& [name, bytes] : lumps)
        got.insert(name);
    EXPECT_EQ(got, wanted);
    for (int i = 0; i < 10; ++i) {
        if (!lumps.count(names[i]))
            continue;
        EXPECT_TRUE(lumps[names[i]] == std::string(miptex[size_t(i)].begin(), miptex[size_t(i)].end()))
            << names[i] << ": the stored miptex, unchanged";
    }

    // The "wad" key, resolved by the compilers' rules from what QBsp was given.
    const std::string text = QuakeDocFixture::ReadFile(gameDir + "/id1/maps/e1m2.map");
    const size_t key = text.find("\"wad\" \"");
    ASSERT_NE(key, std::string::npos) << text;
    const size_t start = key + 7, end = text.find('"', start);
    const std::string value = text.substr(start, end - start);
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(value.find(';'), std::string::npos) << value;
    const std::string mapArg = record.args.back();
    const std::string mapFolder = mapArg.substr(0, mapArg.rfind('/'));
    std::vector<std::string> opened;
    if (value[0] == '/')
        opened = {value};
    else
        opened = {mapFolder + "/" + value, record.cwd + "/" + value};
    for (const std::string& path : opened) {
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " for \"" << value << "\"";
        EXPECT_TRUE(std::filesystem::equivalent(path, wadPath)) << path;
    }
}

}  // namespace
