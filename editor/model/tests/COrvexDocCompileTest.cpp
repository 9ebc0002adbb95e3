// The document's side of compiling: export paths, the compile export, the
// compile slot with its workers, closing during a compile, the Compile menu
// and the leak trace, with a game, an exporter, a window and compilers that
// record what the document does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/CPluginMapCompiler.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/ICompileWindow.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/RunProcess.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/StubPluginGame.h"

namespace {

// The prompt helper records each box as caption and text joined by '|', which is the form these
// constants compare against.
constexpr const char* kNoPathText = "Error!|You can't compile or run a map without saving it first!";
constexpr const char* kAbortText =
    "Abort Compilation|You currently have a compile running for this map. Would you like to abort it?";

// Records every export as "path|compile" or "path|plain" and, when given a vector, the world
// position of each object in the main and selected lists. It also counts Release calls. Release
// deletes the exporter, so it cannot be used after that.
class RecordingExporter : public CPluginFileExport {
public:
    explicit RecordingExporter(bool result, std::vector<std::string>* calls, int* releases,
                               std::vector<vec3>* places = nullptr)
        : m_result(result), m_calls(calls), m_releases(releases), m_places(places)
    {
    }
    void Release() override
    {
        ++*m_releases;
        delete this;
    }
    bool Export(const char* path, bool forCompile, COrvexDoc* doc) override
    {
        m_calls->push_back(std::string(path) + (forCompile ? "|compile" : "|plain"));
        // Where the objects are as the file is written.
        for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
            for (CMapObject* o = list->head; o && m_places; o = static_cast<CMapObject*>(o->next))
                m_places->push_back(o->GetObjectWorldPos());
        return m_result;
    }
    const char* GetTypeName() override { return "Test map"; }
    const char* GetExtension() override { return "map"; }

private:
    bool m_result;
    std::vector<std::string>* m_calls;
    int* m_releases;
    std::vector<vec3>* m_places;
};

// A game whose maps folder is /games/test/maps and whose compile and run
// only record their calls.
class CompileTestGame : public StubPluginGame {
public:
    const char* GetName() override { return "CompileTestGame"; }
    int GetDataVersion() override { return 1; }
    // Cuts the title at its last '.' and puts the rest under the maps folder with ".map", so
    // "dm1.ovx" gives "/games/test/maps/dm1.map". With noFolder set it writes "" as a game with no
    // maps folder would.
    void GetMapPath(const char* title, char* out, int outLen) override
    {
        if (noFolder) {
            out[0] = '\0';
            return;
        }
        std::string name = title;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
        const std::string path = "/games/test/maps/" + name + ".map";
        std::snprintf(out, size_t(outLen), "%s", path.c_str());
    }
    // Returns null when hasExporter is false, so the document sees a game without a compile
    // exporter. Each exporter writes into this game's vectors and counter.
    CPluginFileExport* NewCompileExporter() override
    {
        return hasExporter ? new RecordingExporter(exportResult, &exports, &exporterReleases, &exportedPlaces)
                           : nullptr;
    }
    CLinkedList<CShader>* GetTextureList() override { return &shaders; }
    void CompileMap(COrvexDoc*, bool runAfter) override { compiles.push_back(runAfter); }
    bool HasPointFile(COrvexDoc*) override { return pointFile; }
    // Counts every load but sets the two-point leak trace only while pointFile is set.
    void LoadPointFile(COrvexDoc* doc) override
    {
        ++pointFileLoads;
        const vec3 points[2] = {vec3(1, 2, 3), vec3(4, 5, 6)};
        if (pointFile)
            doc->SetLeakTrace(points, 2);
    }
    void RunGame(const char* mapPath) override { runs.push_back(mapPath ? mapPath : "<none>"); }

    bool hasExporter = true;

    bool noFolder = false;
    bool exportResult = true;
    bool pointFile = false;
    int exporterReleases = 0;
    int pointFileLoads = 0;
    std::vector<std::string> exports;
    std::vector<vec3> exportedPlaces;
    std::vector<bool> compiles;
    std::vector<std::string> runs;
    CLinkedList<CShader> shaders{true};
};

// Text may arrive from a worker thread.
class RecordingWindow : public ICompileWindow {
public:
    // The mutex guards only the text. visible, shows and clears are plain fields that only the
    // test thread reads.
    void AppendText(const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text += text;
    }
    void Show(bool show) override
    {
        visible = show;
        ++shows;
    }
    bool IsVisible() const override { return visible; }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.clear();
        ++clears;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

    bool visible = false;
    int shows = 0;
    int clears = 0;

private:
    std::mutex m_mutex;
    std::string m_text;
};

// A compile whose worker prints until it is aborted (or told to finish),
// then a last line, then ends with the document as the game's workers do.
class LoopingCompiler : public CPluginMapCompiler {
public:
    // Flags polled by the test thread while the worker sets them, hence atomics.
    struct Watch {
        // Set just before the worker reports its end to the document / after.
        std::atomic<bool> ending{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> aborted{false};
        std::atomic<bool> finish{false};
    };

    // Registers the compiler with the document before the worker starts, so the slot is filled
    // when Start returns. The thread is detached and the compiler deletes itself at the end, so
    // the returned pointer is only good until then.
    static LoopingCompiler* Start(COrvexDoc* doc, const char* name, Watch* watch)
    {
        auto* compiler = new LoopingCompiler(doc, name, watch);
        doc->BeginMapCompile(compiler);
        std::thread([compiler] { compiler->Work(); }).detach();
        return compiler;
    }

    // Sets both the worker's stop flag and the test-visible flag and returns at once, without
    // waiting for the worker.
    void Abort() override
    {
        m_abort = true;
        m_watch->aborted = true;
    }

private:
    LoopingCompiler(COrvexDoc* doc, const char* name, Watch* watch) : m_doc(doc), m_name(name), m_watch(watch) {}

    // Polls every 5 ms for an abort or finish, then waits 50 ms so its last line arrives after the
    // abort. It then prints "<name> done." and ends with the document.
    void Work()
    {
        while (!m_abort && !m_watch->finish)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The last lines after an abort, as a tool's end and "done." are.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_doc->WriteToCompileWindow("%s done.\n", m_name.c_str());
        // The Watch pointer is copied to a local because delete this frees m_watch with the
        // object, and ended is set after the deletion.
        Watch* watch = m_watch;
        // ending is set before EndMapCompile, so a test can tell whether the document waited for
        // the worker to reach its end.
        watch->ending = true;
        m_doc->EndMapCompile(this);
        delete this;
        watch->ended = true;
    }

    COrvexDoc* m_doc;
    std::string m_name;
    Watch* m_watch;
    std::atomic<bool> m_abort{false};
};

// Polls every 10 ms until the flag is set or kWaitLimit passes. It returns the flag, so a timeout
// fails the assertion instead of hanging.
bool WaitFor(const std::atomic<bool>& flag)
{
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
}

class CompileDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.UseAsStartFolder();
        // The definition file pairs the game type with this plugin's name. Together with the
        // plugin list and sysNewGameType, this binds SetupGameDef to the fixture's game.
        m_folder.Write("base/compiletest.txt", "CompileTestType CompileTestGame\n");
        m_gameDef = CGameDef::LoadFromFile("/base/compiletest.txt");
        ASSERT_NE(m_gameDef, nullptr);
        sysGameDefList.AddItem(m_gameDef);
        sysPluginGameList.AddItem(&game);
        sysNewGameType = "CompileTestType";
        doc = std::make_unique<COrvexDoc>();
        ASSERT_TRUE(doc->SetupGameDef(false));
        ASSERT_EQ(doc->GamePlugin(), &game);
    }

    void TearDown() override
    {
        // The document goes first, while the game and definition it refers to are still
        // registered. The game is a fixture member and is only unlinked; the loaded definition is
        // deleted.
        doc.reset();
        sysPluginGameList.RemoveItem(&game);
        sysGameDefList.DeleteItem(m_gameDef);
        sysNewGameType = "";
    }

    // The document takes ownership of the window. The raw pointer kept for checks stays valid
    // while the document lives.
    RecordingWindow* GiveWindow()
    {
        auto window = std::make_unique<RecordingWindow>();
        RecordingWindow* seen = window.get();
        doc->SetCompileWindow(std::move(window));
        return seen;
    }

    PrefixGuard m_prefixes;
    TestFolder m_folder;
    CGameDef* m_gameDef = nullptr;
    CompileTestGame game;
    ScriptedPrompts prompts;
    std::unique_ptr<COrvexDoc> doc;
};

TEST_F(CompileDocTest, EveryEntryRefusesAMapThatWasNeverSaved)
{
    RecordingWindow* window = GiveWindow();
    struct Case {
        const char* name;
        bool (*run)(COrvexDoc* doc);
    };
    const Case cases[] = {
        {"SaveIfNoPath", [](COrvexDoc* d) { return d->SaveIfNoPath(); }},
        {"ExportMapForCompile",
         [](COrvexDoc* d) {
             // This case counts as a failure if it returns true or writes anything into out.
             char out[1024] = "untouched";
             return d->ExportMapForCompile(out, sizeof out) || std::strcmp(out, "untouched") != 0;
         }},
        {"OnToolsRunmap",
         [](COrvexDoc* d) {
             d->OnToolsRunmap();
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts an OK for the one box it should show.
        prompts.ExpectBox(IDOK);
        EXPECT_FALSE(c.run(doc.get()));
        ASSERT_FALSE(prompts.Shown().empty());
        EXPECT_EQ(prompts.Shown().back(), kNoPathText);
    }
    EXPECT_TRUE(game.exports.empty());
    EXPECT_TRUE(game.runs.empty());
    // None of the refused entries exported, ran or showed the compile window.
    EXPECT_EQ(window->shows, 0);
}

TEST_F(CompileDocTest, ExportNamesComeFromTheDocumentsFileName)
{
    struct Case {
        const char* docPath;
        const char* fullPath;
        const char* name;
    };
    const Case cases[] = {
        {"/home/mapper/work/e1m1.ovx", "/games/test/maps/e1m1.map", "e1m1.map"},
        {"e1m1.ovx", "/games/test/maps/e1m1.map", "e1m1.map"},
        // Only '/' separates: names holding '\' or ':' keep their own exports.
        {"/home/mapper/work/a\\e1m1.ovx", "/games/test/maps/a\\e1m1.map", "a\\e1m1.map"},
        {"/home/mapper/work/a:e1m1.ovx", "/games/test/maps/a:e1m1.map", "a:e1m1.map"},
        {"C:\\maps\\dm1.ovx", "/games/test/maps/C:\\maps\\dm1.map", "C:\\maps\\dm1.map"},
        {"disk:maps:base", "/games/test/maps/disk:maps:base.map", "disk:maps:base.map"},
    };
    // The name after the last '/' loses its last extension and goes under the maps folder.
    // "/home/mapper/work/e1m1.ovx" has title "e1m1.ovx", giving "e1m1.map", and "disk:maps:base"
    // has no dot, so ".map" is just appended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docPath);
        doc->SetPathName(c.docPath, false);
        char full[1024];
        char name[1024];
        doc->GetMapExportPathName(full, sizeof full);
        doc->GetMapExportName(name, sizeof name);
        EXPECT_STREQ(full, c.fullPath);
        EXPECT_STREQ(name, c.name);
    }
}

// A path or name that does not fit is never cut: a cut one names another
// file. The getters give "", the compile's export says why and writes nothing.
TEST_F(CompileDocTest, ExportNamesStayInsideTheCallersBufferAndAreNeverCut)
{
    doc->SetPathName("/maps/longername.ovx", false);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A length of 5 is shorter than "longername.map" needs. Only the terminator may be written,
    // and buffer[1] still being '#' shows it.
    doc->GetMapExportName(buffer, 5);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[1], '#');
    std::memset(buffer, '#', sizeof buffer);
    doc->GetMapExportPathName(buffer, 5);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[1], '#');

    game.hasExporter = true;
    GiveWindow();
    std::memset(buffer, '#', sizeof buffer);
    prompts.ExpectBox(IDOK);
    // The compile export shows a path error instead, leaves even buffer[0] untouched and calls no
    // exporter.
    EXPECT_FALSE(doc->ExportMapForCompile(buffer, 5));
    ASSERT_FALSE(prompts.Shown().empty());
    EXPECT_EQ(prompts.Shown().back().rfind("Error|The map's path", 0), 0u) << prompts.Shown().back();
    EXPECT_EQ(buffer[0], '#');
    EXPECT_TRUE(game.exports.empty());
}

// Paths far past a fixed 1024 come through whole; one longer than a native
// path may be is refused with a message by every entry that forms it.
TEST_F(CompileDocTest, LongExportPathsComeWholeOrAreRefused)
{
    GiveWindow();
    // "/games/test/maps/" is 17 characters and ".map" is 4, so the whole path is 1521 characters.
    // That is past 1024 but within the 4096-byte buffer.
    const std::string name(1500, 'n');
    doc->SetPathName(("/maps/" + name + ".ovx").c_str(), false);
    const std::string whole = "/games/test/maps/" + name + ".map";
    std::vector<char> out(4096, '#');
    ASSERT_TRUE(doc->ExportMapForCompile(out.data(), int(out.size())));
    EXPECT_EQ(std::string(out.data()), whole);
    ASSERT_EQ(game.exports.size(), 1u);
    EXPECT_EQ(game.exports[0], whole + "|compile");
    doc->GetMapExportPathName(out.data(), int(out.size()));
    EXPECT_EQ(std::string(out.data()), whole);
    doc->OnToolsRunmap();
    EXPECT_EQ(game.runs, std::vector<std::string>{whole});

    // A 3000-character name is expected to be refused. Export and run each show the path error,
    // neither adds a call, and the getter gives "".
    doc->SetPathName(("/maps/" + std::string(3000, 'n') + ".ovx").c_str(), false);
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(doc->ExportMapForCompile(out.data(), int(out.size())));
    prompts.ExpectBox(IDOK);
    doc->OnToolsRunmap();
    ASSERT_EQ(prompts.Shown().size(), 2u);
    for (const std::string& shown : prompts.Shown())
        EXPECT_EQ(shown.rfind("Error|The map's path", 0), 0u) << shown;
    EXPECT_EQ(game.exports.size(), 1u);
    EXPECT_EQ(game.runs.size(), 1u);
    doc->GetMapExportPathName(out.data(), int(out.size()));
    EXPECT_STREQ(out.data(), "");
}

TEST_F(CompileDocTest, CompileExportShowsAndEmptiesTheWindowAndReleasesTheExporter)
{
    RecordingWindow* window = GiveWindow();
    // Text from an earlier compile must be cleared by the export.
    window->AppendText("an earlier compile\n");
    doc->SetPathName("/maps/dm1.ovx", false);
    char out[1024];
    ASSERT_TRUE(doc->ExportMapForCompile(out, sizeof out));
    EXPECT_STREQ(out, "/games/test/maps/dm1.map");
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(window->clears, 1);
    EXPECT_EQ(window->Text(), "");
    ASSERT_EQ(game.exports.size(), 1u);
    EXPECT_EQ(game.exports[0], "/games/test/maps/dm1.map|compile");
    EXPECT_EQ(game.exporterReleases, 1);
    // A compile export leaves the document unmodified.
    EXPECT_FALSE(doc->IsModified());
}

// A box a track animation can carry: leaving its pose gives back its corners.
class CarriedBox : public DocBox {
public:
    using DocBox::DocBox;
    CMapObject* Clone() override { return new CarriedBox(*this); }

protected:
    void CopyObject(CMapObject* src, COrvexDoc*) override
    {
        // Only CarriedBox objects reach this here, so the cast holds; only the bounds are copied.
        auto* from = static_cast<CarriedBox*>(src);
        m_mins = from->m_mins;
        m_maxs = from->m_maxs;
    }
};

TEST_F(CompileDocTest, ACompileExportInTheTrackModeWritesCarriedObjectsWhereTheyBelong)
{
    auto* box = new CarriedBox(vec3(0, 0, 0), vec3(2, 2, 2));
    doc->AssignUID(box);
    doc->AddObjectToMap(box);
    doc->StartTrackAnimationMode();
    box->Select(doc.get(), nullptr, true);
    ASSERT_TRUE(box->IsInAnimationMode());
    // The box's bounds 0..2 put its centre at (1,1,1); the animation pose moves it to x=500.
    box->SetAnimTransform(doc.get(), vec3(500, 0, 0), vec3::zero);
    ASSERT_FLOAT_EQ(box->GetObjectWorldPos().x, 500.0f);
    GiveWindow();
    doc->SetPathName("/maps/dm1.ovx", false);
    char out[1024];
    ASSERT_TRUE(doc->ExportMapForCompile(out, sizeof out));
    // The exporter saw the one object at x=1, y=1, its own place rather than the animated one.
    ASSERT_EQ(game.exportedPlaces.size(), 1u);
    EXPECT_FLOAT_EQ(game.exportedPlaces[0].x, 1.0f);
    EXPECT_FLOAT_EQ(game.exportedPlaces[0].y, 1.0f);
    // The animation goes on as it was.
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_FLOAT_EQ(box->GetObjectWorldPos().x, 500.0f);
    doc->EndTrackAnimationMode();
    EXPECT_FLOAT_EQ(box->GetObjectWorldPos().x, 1.0f);
}

TEST_F(CompileDocTest, CompileExportIsRefusedWhileTheGameHasNoFolder)
{
    GiveWindow();
    doc->SetPathName("/maps/dm1.ovx", false);
    game.noFolder = true;
    // This local prompts object shadows the fixture's member, so the one-box count covers only
    // this test's prompt.
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    char out[16] = "untouched";
    EXPECT_FALSE(doc->ExportMapForCompile(out, sizeof out));
    EXPECT_STREQ(out, "untouched");
    EXPECT_TRUE(game.exports.empty());
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind("Error|", 0), 0u);
}

TEST_F(CompileDocTest, CompileExportFailsWithoutAnExporterOrWhenTheExportFails)
{
    GiveWindow();
    doc->SetPathName("/maps/dm1.ovx", false);
    struct Case {
        const char* name;
        bool hasExporter;
        bool exportResult;
        int releases;
    };
    // Without an exporter nothing is released, and a failing exporter is still released once.
    // Either way out keeps its text.
    const Case cases[] = {{"no exporter", false, true, 0}, {"failed export", true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.hasExporter = c.hasExporter;
        game.exportResult = c.exportResult;
        game.exporterReleases = 0;
        char out[64] = "untouched";
        EXPECT_FALSE(doc->ExportMapForCompile(out, sizeof out));
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(game.exporterReleases, c.releases);
    }
}

TEST_F(CompileDocTest, SecondCompileAsksAndCancelKeepsTheFirstRunning)
{
    RecordingWindow* window = GiveWindow();
    doc->SetPathName("/maps/dm1.ovx", false);
    LoopingCompiler::Watch first;
    LoopingCompiler* running = LoopingCompiler::Start(doc.get(), "first", &first);
    // Cancel keeps the first compile: it is not aborted, nothing is exported and the window is not
    // cleared.
    prompts.ExpectBox(IDCANCEL);
    char out[1024];
    EXPECT_FALSE(doc->ExportMapForCompile(out, sizeof out));
    EXPECT_EQ(prompts.Shown().back(), kAbortText);
    EXPECT_EQ(doc->GetMapCompiler(), running);
    EXPECT_FALSE(first.aborted);
    EXPECT_TRUE(game.exports.empty());
    EXPECT_EQ(window->clears, 0);

    // OK aborts the first compile. first.ending already being true on return shows the document
    // waited for that worker to reach its end before exporting.
    prompts.ExpectBox(IDOK);
    EXPECT_TRUE(doc->ExportMapForCompile(out, sizeof out));
    // The first compile has ended before the new export was written.
    EXPECT_TRUE(first.aborted);
    EXPECT_TRUE(first.ending);
    // Waiting for ended keeps the detached worker from outliving the fixture.
    WaitFor(first.ended);
    EXPECT_EQ(doc->GetMapCompiler(), nullptr);
    EXPECT_EQ(doc->GetLiveCompileCount(), 0);
    EXPECT_EQ(game.exports.size(), 1u);
}

TEST_F(CompileDocTest, AnAbortedWorkerThatEndsLateLeavesTheNewerCompileInTheSlot)
{
    RecordingWindow* window = GiveWindow();
    LoopingCompiler::Watch old, newer;
    LoopingCompiler::Start(doc.get(), "old", &old);
    // Aborting empties the slot at once and shows the window, while the old worker still runs its
    // last 50 ms.
    doc->OnToolsAbortactivecompile();
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(old.aborted);
    EXPECT_EQ(doc->GetMapCompiler(), nullptr);

    // The newer compile takes the slot before the old worker ends. When the old one ends, the slot
    // must still hold the newer compiler.
    LoopingCompiler* current = LoopingCompiler::Start(doc.get(), "newer", &newer);
    ASSERT_TRUE(WaitFor(old.ended));
    EXPECT_EQ(doc->GetMapCompiler(), current);
    EXPECT_EQ(doc->GetLiveCompileCount(), 1);

    newer.finish = true;
    ASSERT_TRUE(WaitFor(newer.ended));
    EXPECT_EQ(doc->GetMapCompiler(), nullptr);
    // Both workers' last lines reach the window, the old one first.
    EXPECT_EQ(window->Text(), "old done.\nnewer done.\n");
}

TEST_F(CompileDocTest, AbortCommandDisablesItselfAtOnceWhileTheWorkerStillPrints)
{
    RecordingWindow* window = GiveWindow();
    LoopingCompiler::Watch watch;
    LoopingCompiler::Start(doc.get(), "tool", &watch);
    // While a compile runs, the abort update is enabled and the run-map update is not.
    CCmdUI abortBefore(35028), runMapBefore(35025);
    doc->OnUpdateToolsAbortactivecompile(&abortBefore);
    doc->OnUpdateToolsRunmap(&runMapBefore);
    EXPECT_TRUE(abortBefore.IsEnabled());
    EXPECT_FALSE(runMapBefore.IsEnabled());

    // After the abort the slot is empty, so abort disables and run map enables at once. The live
    // count still shows the worker, whose last line still reaches the window.
    doc->OnToolsAbortactivecompile();
    CCmdUI abortAfter(35028), runMapAfter(35025);
    doc->OnUpdateToolsAbortactivecompile(&abortAfter);
    doc->OnUpdateToolsRunmap(&runMapAfter);
    EXPECT_FALSE(abortAfter.IsEnabled());
    EXPECT_TRUE(runMapAfter.IsEnabled());
    EXPECT_EQ(doc->GetLiveCompileCount(), 1);
    ASSERT_TRUE(WaitFor(watch.ended));
    EXPECT_EQ(window->Text(), "tool done.\n");
}

TEST_F(CompileDocTest, ClosingOrDestroyingTheDocumentAbortsAndWaitsForItsWorkers)
{
    struct Case {
        const char* name;
        void (*close)(std::unique_ptr<COrvexDoc>& doc);
    };
    const Case cases[] = {
        {"OnCloseDocument", [](std::unique_ptr<COrvexDoc>& d) { d->OnCloseDocument(); }},
        {"destructor", [](std::unique_ptr<COrvexDoc>& d) { d.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass ends with doc.reset(), so every pass after the first makes a new
        // document here.
        if (!doc) {
            sysNewGameType = "CompileTestType";
            doc = std::make_unique<COrvexDoc>();
            ASSERT_TRUE(doc->SetupGameDef(false));
        }
        GiveWindow();
        LoopingCompiler::Watch aborted, running;
        LoopingCompiler::Start(doc.get(), "aborted", &aborted);
        // KillCompile aborts the first compile and frees the slot, so a second can start while the
        // first worker still runs.
        doc->KillCompile();
        LoopingCompiler::Start(doc.get(), "running", &running);
        c.close(doc);
        // Closing must wait for both workers to reach their end: the one already aborted and the
        // running one it aborts.
        EXPECT_TRUE(aborted.ending);
        EXPECT_TRUE(running.aborted);
        EXPECT_TRUE(running.ending);
        doc.reset();
        // Waiting for ended keeps neither detached worker alive past this pass.
        WaitFor(aborted.ended);
        WaitFor(running.ended);
    }
}

TEST_F(CompileDocTest, CompileCommandsAskTheGameAndRunCommandsStartIt)
{
    doc->SetPathName("/home/mapper/dm1.ovx", false);
    doc->OnToolsCompilemap();
    doc->OnToolsCompilerunmap();
    // Compile passes false and Compile & Run passes true as the game's runAfter.
    EXPECT_EQ(game.compiles, (std::vector<bool>{false, true}));
    doc->OnToolsRunmap();
    doc->OnToolsRunkorvath();
    EXPECT_EQ(game.runs, (std::vector<std::string>{"/games/test/maps/dm1.map", "<none>"}));
}

TEST_F(CompileDocTest, CompilerOutputTogglesTheWindowOnceItExists)
{
    CCmdUI none(35029);
    // Before any window exists, the output toggle is disabled.
    doc->OnUpdateViewMapcompileroutput(&none);
    EXPECT_FALSE(none.IsEnabled());
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Without a widget application there is no window to make; text is dropped.
        doc->ShowCompileWindow(true);
        EXPECT_EQ(doc->GetCompileWindow(), nullptr);
        doc->WriteToCompileWindow("dropped\n");
    }

    RecordingWindow* window = GiveWindow();
    // Each toggle flips the window's visibility, and the update's check mark follows it.
    doc->OnViewMapcompileroutput();
    CCmdUI shown(35029);
    doc->OnUpdateViewMapcompileroutput(&shown);
    EXPECT_TRUE(shown.IsEnabled());
    EXPECT_EQ(shown.GetCheck(), 1);
    doc->OnViewMapcompileroutput();
    CCmdUI hidden(35029);
    doc->OnUpdateViewMapcompileroutput(&hidden);
    EXPECT_TRUE(hidden.IsEnabled());
    EXPECT_EQ(hidden.GetCheck(), 0);
    EXPECT_FALSE(window->visible);
}

TEST_F(CompileDocTest, LeakTraceTogglesAndReloadsOnlyWhilePointsAreShown)
{
    struct State {
        bool viewEnabled, viewChecked, reloadEnabled;
    };
    // Reads both commands' states through fresh CCmdUI objects each time.
    auto state = [this] {
        CCmdUI view(35072), reload(35073);
        doc->OnUpdateToolsViewleaktrace(&view);
        doc->OnUpdateToolsReloadleaktrace(&reload);
        return State{view.IsEnabled(), view.GetCheck() == 1, reload.IsEnabled()};
    };
    State s = state();
    EXPECT_FALSE(s.viewEnabled);
    EXPECT_FALSE(s.reloadEnabled);

    game.pointFile = true;
    s = state();
    EXPECT_TRUE(s.viewEnabled);
    EXPECT_FALSE(s.viewChecked);
    EXPECT_FALSE(s.reloadEnabled);

    // Viewing loads the point file once and shows two points. Reload loads again while the points
    // are shown, and toggling off clears them without loading.
    doc->OnToolsViewleaktrace();
    EXPECT_EQ(doc->GetLeakTraceCount(), 2);
    s = state();
    EXPECT_TRUE(s.viewChecked);
    EXPECT_TRUE(s.reloadEnabled);

    doc->OnToolsReloadleaktrace();
    EXPECT_EQ(game.pointFileLoads, 2);
    EXPECT_EQ(doc->GetLeakTraceCount(), 2);

    doc->OnToolsViewleaktrace();
    EXPECT_EQ(doc->GetLeakTraceCount(), 0);
    EXPECT_EQ(game.pointFileLoads, 2);
    s = state();
    EXPECT_FALSE(s.viewChecked);
    EXPECT_FALSE(s.reloadEnabled);
}

TEST_F(CompileDocTest, TheCommandMapRunsEachCommandAndAsksItsState)
{
    CCmdTarget target;
    // AddCompileCommands fills the target's command map, so each id below is dispatched through
    // OnCmdMsg as a menu would.
    doc->AddCompileCommands(&target);
    doc->SetPathName("/maps/dm1.ovx", false);
    ASSERT_TRUE(target.OnCmdMsg(35027, CCmdTarget::kCommand, nullptr, nullptr));
    ASSERT_TRUE(target.OnCmdMsg(35026, CCmdTarget::kCommand, nullptr, nullptr));
    EXPECT_EQ(game.compiles, (std::vector<bool>{false, true}));
    ASSERT_TRUE(target.OnCmdMsg(35031, CCmdTarget::kCommand, nullptr, nullptr));
    EXPECT_EQ(game.runs, (std::vector<std::string>{"<none>"}));

    LoopingCompiler::Watch watch;
    LoopingCompiler::Start(doc.get(), "tool", &watch);
    struct Case {
        unsigned id;
        bool enabled;
    };
    // With a compile running, no window and no point file, only abort is enabled; run map,
    // compiler output and both leak-trace commands are not.
    const Case cases[] = {{35025, false}, {35028, true}, {35029, false}, {35072, false}, {35073, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CCmdUI ui(c.id);
        ASSERT_TRUE(target.OnCmdMsg(c.id, CCmdTarget::kUpdateCommandUI, &ui, nullptr));
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
    }
    ASSERT_TRUE(target.OnCmdMsg(35028, CCmdTarget::kCommand, nullptr, nullptr));
    EXPECT_TRUE(watch.aborted);
    ASSERT_TRUE(WaitFor(watch.ended));

    // The texts must match CompileCommands in number and order, and "&&" writes a literal '&' in a
    // menu text.
    const char* texts[] = {"Run Map...\tCtrl+F5", "Compile && Run Map...\tF5", "Compile Map...\tF7",
                           "Abort Active Compile...\tCtrl+Break", "Run Game...\tF9", "&Compiler Output",
                           "View Leak Trace", "Reload Leak Trace"};
    ASSERT_EQ(COrvexDoc::CompileCommands().size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_STREQ(COrvexDoc::CompileCommands()[i].menuText, texts[i]);
}

TEST_F(CompileDocTest, ToolOutputFromTheRunnerReachesTheCompileWindowAsPlainText)
{
    RecordingWindow* window = GiveWindow();
    // The fake tool prints a line holding '%' sequences and exits with 3. The window must show the
    // sequences as they are, and the run still reports success.
    const std::string line = "\"" + FakeToolPath() + "\" \"fake:line=100% %s %n done\" fake:exit=3";
    std::atomic<bool> abort{false};
    ASSERT_TRUE(RunConsoleProcess(nullptr, line.c_str(), m_folder.Path().c_str(), doc.get(), &abort));
    EXPECT_EQ(window->Text(), "100% %s %n done\n");
}

}  // namespace
