// The games' compiles end to end with the fake tool standing in for the
// compilers and the game: tool order, command lines, the compile window's
// lines, skipping, aborting, closing the document, the Quake 2 build folders
// with what comes back from them, long paths and the document's tool
// choices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/sdk/ICompileWindow.h"
#include "foundation/SplitCommandLine.h"
#include "plugin/quake/CQuake2Compiler.h"
#include "plugin/quake/CQuakeCompiler.h"
#include "plugin/quake/CQuakeTool.h"
#include "plugin/quake/QuakeCompile.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"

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

CQuakeTool Tool(const char* name, const std::string& cmdLine)
{
    CQuakeTool tool(name);
    tool.m_exePath = FakeToolPath().c_str();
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
        m_fixture = std::make_unique<QuakeDocFixture>(gameIndex);
        gameDir = m_fixture->folder.Native(gameFolder);
        std::filesystem::create_directories(gameDir);
        doc = m_fixture->NewDoc();
        ASSERT_NE(doc, nullptr);
        doc->SetPathName("/home/mapper/maps/dm1.ovx", false);
        auto owned = std::make_unique<TextWindow>();
        window = owned.get();
        doc->SetCompileWindow(std::move(owned));
    }

    void Configure(const std::vector<CQuakeTool>& tools, const std::vector<CString>& paks = {})
    {
        CQuakeGameSettings settings{FakeToolPath().c_str(), ("fake:record=" + Native("game.rec")).c_str(),
                                    gameDir.c_str(), tools, paks};
        g_settings = &settings;
        CQuakeGame::SetConfigDialogRunner(&ApplySettings);
        ASSERT_TRUE(Game()->Configure());
        g_settings = nullptr;
    }

    CQuakeGame* Game() { return m_fixture->Game(); }
    std::string Native(const std::string& name) { return m_fixture->folder.Native(name); }

    bool WaitForEnd()
    {
        for (int i = 0; i < 3000; ++i) {
            if (doc->GetLiveCompileCount() == 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The game, when started, records itself; give it time to do so.
    bool GameStarted() { return WaitForFile(Native("game.rec"), 3000ms); }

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
               Tool("QLight", "fake:line=light-out fake:record=" + Native("qlight.rec") + " fake:exit=2")});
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
        Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec") + " \"fake:file=" + built + ".bsp=long bsp\"")});
        doc->OnToolsCompilerunmap();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(std::filesystem::exists(exported + ".map"));
        FakeToolRecord record;
        ASSERT_TRUE(ReadFakeToolRecord(Native("qbsp.rec"), record));
        ASSERT_FALSE(record.args.empty());
        EXPECT_EQ(record.args.back(), built);
        EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), "long bsp");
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
    ASSERT_TRUE(WaitForFile(Native("qvis.pid"), 5000ms));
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

TEST_F(QuakeCompile, AToolThatCannotStartFailsAloneAndTheNextOneRuns)
{
    Bind(0, "games/quake");
    CQuakeTool missing = Tool("QBsp", "-v");
    missing.m_exePath = Native("no such tool").c_str();
    Configure({missing, Tool("QVis", "fake:line=vis-out")});
    prompts.ExpectBox(IDOK);
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "Unable to connect to process.\n", "Execing QVis",
                                         "vis-out\n", "done.\n"}));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind("Error!|", 0), 0u);
}

// A tool with no program has nothing to start: the compile window says
// which, and no box interrupts the compile for it.
TEST_F(QuakeCompile, AToolWithNoProgramIsSkippedByNameWithoutABox)
{
    Bind(0, "games/quake");
    CQuakeTool bsp = Tool("QBsp", "-v"), vis = Tool("QVis", "-fast");
    bsp.m_exePath = "";
    vis.m_exePath = "";
    Configure({bsp, vis, Tool("QLight", "fake:line=light-out")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    const std::string text = window->Text();
    EXPECT_TRUE(InOrder(text, {"SKIPPING QBsp: no program is set for it.\n", "SKIPPING QVis: no program is set for it.\n",
                               "************\nExecing QLight: ", "light-out\n", "done.\n"}));
    EXPECT_EQ(Count(text, "Execing"), 1u);
    EXPECT_TRUE(prompts.Shown().empty());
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

TEST_F(QuakeCompile, ClosingTheDocumentEndsTheCompileAndItsTool)
{
    Bind(0, "games/quake");
    Configure({Tool("QBsp", "fake:pid=" + Native("qbsp.pid") + " fake:sleep=30000"),
               Tool("QVis", "fake:record=" + Native("qvis.rec"))});
    doc->OnToolsCompilerunmap();
    ASSERT_TRUE(WaitForFile(Native("qbsp.pid"), 5000ms));
    const long pid = ReadPidFile(Native("qbsp.pid"));
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    doc.reset();
    EXPECT_FALSE(ProcessIsAlive(pid));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(Native("qvis.rec")));
    EXPECT_FALSE(std::filesystem::exists(Native("game.rec")));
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
    Configure({Tool("QBsp", "fake:record=" + Native("qbsp.rec") + " \"fake:file=" + built + ".bsp=bsp bytes\""),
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
    EXPECT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), "bsp bytes");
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
    Configure({Tool("QBsp", "\"fake:file=" + built + ".bsp=first bsp\" \"fake:file=" + built + ".lin=first lin\"")});
    doc->OnToolsCompilemap();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(QuakeDocFixture::ReadFile(exported + ".bsp"), "first bsp");
    ASSERT_EQ(QuakeDocFixture::ReadFile(exported + ".lin"), "first lin");

    struct Case {
        const char* what;
        std::string tool;  // the QBsp of this compile
        bool abort;
    };
    const Case cases[] = {
        {"a tool that builds nothing", "fake:line=nothing", false},
        {"an aborted compile", "\"fake:file=" + built + ".bsp=half a bsp\" fake:pid=" + Native("qbsp.pid") +
                                   " fake:sleep=30000",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fixture->folder.Write("games/q2 install/baseq2/maps/dm1.bsp", "the game's good bsp");
        Configure({Tool("QBsp", c.tool)});
        doc->OnToolsCompilerunmap();
        if (c.abort) {
            ASSERT_TRUE(WaitForFile(Native("qbsp.pid"), 5000ms));
            doc->OnToolsAbortactivecompile();
        }
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(InOrder(window->Text(), {"Execing QBsp", "done.\n"}));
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

}  // namespace
