// The games' settings in their prefs section, their paths and runs, texture
// lists, point files and factories; the tool-options files and the
// build-options choosing; the locale-free number text the plug-in writes.
#include "foundation/SplitCommandLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "foundation/OSMemory.h"
#include "foundation/OSPrefs.h"
#include "foundation/tests/TestFolder.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeBuildOptions.h"
#include "plugin/quake/CQuakeCompiler.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/CQuakeTool.h"
#include "plugin/quake/QuakePrefs.h"
#include "plugin/quake/QuakeText.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/tests/BrushFixtures.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// A prefs document holding one section parsed from text.
struct Prefs {
    // Parses the whole text into one tree, then finds the "Quake" section in it. The initialiser
    // for section reads root, so root must be declared first, as it is.
    explicit Prefs(const std::string& text)
        : root(OS_PrefsParse(text.data(), unsigned(text.size()))), section(OS_PrefsFindSection(root, "Quake"))
    {
    }
    // Releases the tree parsed in the constructor; section was found inside that tree, so neither
    // pointer is used after a Prefs is gone.
    ~Prefs() { OS_PrefsFree(root); }
    // Returns the entry's text as stored, with its quotes and doubled quotes (840 against 841
    // shows the difference from OS_PrefsGetString, which unquotes). "<missing>" stands for an
    // absent entry so that it can't be confused with an empty value.
    std::string Value(const char* name)
    {
        OSPrefsEntry* e = OS_PrefsFindEntry(section, name);
        return e ? e->value : "<missing>";
    }
    OSPrefsNode* root;
    OSPrefsSection* section;
};

// The tool's options parsed from text (the block is released by the parser).
CQuakeTool Parse(const char* name, const std::string& text)
{
    CQuakeTool tool(name);
    // Allocates at least one byte, so empty text still yields a block to hand to the parser, which
    // releases it. No NUL is appended; the parser gets the length explicitly, so for empty text it
    // reads zero bytes.
    void* data = OS_AllocAPointer_Release(unsigned(text.size() ? text.size() : 1), __FILE__, __LINE__);
    std::memcpy(data, text.data(), text.size());
    CQuakeTool::ParseToolOpts(&tool, data, unsigned(text.size()));
    // The parsed options, mask and flags come back in the returned tool; the block is no longer
    // needed.
    return tool;
}

struct GameFolder {
    // The test folder becomes the start folder, so the "base/" files the tests write into it are
    // found as "/base/..." (see ShippedGameType). guard is declared before folder, so it is built
    // first and outlives it.
    GameFolder() { folder.UseAsStartFolder(); }
    PrefixGuard guard;
    TestFolder folder;
};
}  // namespace

TEST(QuakePrefs, ValuesAreQuotedAndReadBack)
{
    // Three stored forms: an unquoted path, a bare empty value and a quoted empty value. The
    // "missing" case below has no entry at all.
    Prefs prefs("[Quake]\nplain = C:\\Games\\Quake\nempty =\nquotedEmpty = \"\"\n");
    OS_PrefsPutString(prefs.section, "odd", "say \"hi\"\tnow");
    // Inside the quotes, each '"' is doubled and the tab becomes '"' followed by 't'. The stored
    // line therefore holds no raw tab or lone quote, and 841 reads it back unchanged.
    EXPECT_EQ(prefs.Value("odd"), "\"say \"\"hi\"\"\"tnow\"");
    EXPECT_STREQ(OS_PrefsGetString(prefs.section, "odd", "x"), "say \"hi\"\tnow");
    // A second put of the same name is what Value then reads: the new text, quoted.
    OS_PrefsPutString(prefs.section, "odd", "again");
    EXPECT_EQ(prefs.Value("odd"), "\"again\"");

    struct Case {
        const char* name;
        const char* expected;
    };
    // An unquoted empty value counts as absent and gives the default, while a quoted empty value
    // gives "". Only the quotes tell the two apart.
    const Case cases[] = {{"plain", "C:\\Games\\Quake"}, {"empty", "def"}, {"quotedEmpty", ""}, {"missing", "def"}};
    for (const Case& c : cases)
        EXPECT_STREQ(OS_PrefsGetString(prefs.section, c.name, "def"), c.expected) << c.name;
    // With a 5-byte buffer, at most 4 characters are copied, plus the NUL: "C:\Games\Quake"
    // becomes "C:\G".
    char cut[5];
    OS_PrefsGetString(prefs.section, "plain", "", cut, sizeof cut);
    EXPECT_STREQ(cut, "C:\\G");
    // Unquoting stops at the first quote that isn't doubled, so the text after it ("cd") is
    // dropped. An opening quote that never closes yields the rest of the text.
    EXPECT_STREQ(OS_PrefsUnquoteValue("\"ab\"cd\""), "ab");
    EXPECT_STREQ(OS_PrefsUnquoteValue("\"open"), "open");
}

TEST(QuakePrefs, ValuesOfTodaysFilesReadAsBefore)
{
    struct Case {
        const char* stored;
        const char* read;
    };
    // Each row is a value as it might stand in a file, and what reading gives. Text after the
    // closing quote (a comment or ":x") is ignored. A '\' is never an escape. An unquoted value is
    // kept whole, quotes included.
    const Case cases[] = {
        {"\"C:\\Games\\Quake\"", "C:\\Games\\Quake"},
        {"C:\\Games\\Quake", "C:\\Games\\Quake"},
        {"\"/g/a\"\"b:c\\d\"", "/g/a\"b:c\\d"},
        {"\"a\"\"t\\n\"", "a\"t\\n"},  // a doubled '"' before a letter is still a '"'
        {"\"x\"\"\"\"r\"", "x\"\"r"},
        {"\"a\tb\"", "a b"},  // a tab typed into the file reads as a blank
        {"\"/games/q\" // main", "/games/q"},
        {"\"/games/q\":x", "/games/q"},
        {"\"trailing\\\"", "trailing\\"},
        {"-game x:\\y \"z\"", "-game x:\\y \"z\""},
        {"\"\"", ""},
        {"\"open", "open"},
    };
    for (const Case& c : cases) {
        // Each case gets a section of its own, so no case can see another's entry.
        Prefs prefs(std::string("[Quake]\nGameDir = ") + c.stored + "\n");
        EXPECT_STREQ(OS_PrefsGetString(prefs.section, "GameDir", "def"), c.read) << c.stored;
    }
}

TEST(QuakeGameSettings, GameFolderAndProgramSurviveTwoStarts)
{
    GameFolder g;
    // The file is named in native form for writing and in the prefs' path form for loading and
    // saving.
    const std::string file = g.folder.Native("plugins.ini");
    const std::string prefsPath = OS_NativeToPathString(file.c_str());
    // One start: the settings read, a configuration saved as the editor does
    // it (the section rebuilt), and the whole file written again at the end.
    auto start = [&](CQuakeGame& game, bool configure) {
        // Every start loads the file from scratch. Nothing read in one start carries over to the
        // next except through the file itself.
        OSPrefsNode* root = OS_PrefsLoad(prefsPath.c_str());
        game.LoadSettings(OS_PrefsFindSection(root, game.GetName()));
        // Only an accepted Configure rebuilds the section: it is deleted and found again before
        // SaveSettings writes into it. The file is then saved twice on this path.
        if (configure && game.Configure()) {
            OS_PrefsDeleteSection(root, game.GetName());
            game.SaveSettings(OS_PrefsFindSection(root, game.GetName()));
            EXPECT_EQ(OS_PrefsSave(root, prefsPath.c_str()), 0);
        }
        // Every start writes the whole file back, changed or not. A value must therefore survive a
        // write and a read without gaining or losing quotes.
        EXPECT_EQ(OS_PrefsSave(root, prefsPath.c_str()), 0);
        OS_PrefsFree(root);
    };

    // A line of the user's that reads as an entry named "[note]".
    g.folder.Write("plugins.ini", "[Quake]\n  [note] = value\nGameDir = \"/games/quake\"\n"
                                  "EXEPath = \"/games/quake/quake\"\n[Quake2]\nGameDir = \"/games/q2\"\n");
    // Two rounds: the first write-back must leave the values exactly as the user wrote them, so
    // the second start reads the same.
    for (int round = 1; round <= 2; ++round) {
        CQuakeGame game;
        start(game, false);
        EXPECT_STREQ(game.GetGameDir(), "/games/quake") << "start " << round;
        EXPECT_STREQ(game.GetExePath(), "/games/quake/quake") << "start " << round;
    }

    // Every byte of a folder's or program's name but NUL is Linux's to allow.
    static const char* const kFolder = "/games/my\tquake\nnew\r\"1\"";
    static const char* const kProgram = "/games/my\tquake\nnew\r\"1\"/\r\nquake\t";
    // Captureless, so it can be handed to SetConfigDialogRunner. It writes the settings' copies
    // and returns true, so Configure takes them.
    auto runner = [](CQuakeGameSettings* s, const char*, const char*) {
        s->gameDir = kFolder;
        s->exePath = kProgram;
        // The leading tab and trailing newline must not be trimmed on the way through the file.
        s->tools[0].m_exePath = "\t/tools/qbsp\n";
        return true;
    };
    // The previous runner is kept and put back at 928, so later tests get it again.
    auto old = CQuakeGame::SetConfigDialogRunner(runner);
    {
        CQuakeGame game;
        start(game, true);
    }
    CQuakeGame::SetConfigDialogRunner(old);
    for (int round = 1; round <= 2; ++round) {
        CQuakeGame game;
        start(game, false);
        EXPECT_STREQ(game.GetGameDir(), kFolder) << "start " << round;
        EXPECT_STREQ(game.GetExePath(), kProgram) << "start " << round;
        ASSERT_FALSE(game.GetTools().empty());
        EXPECT_STREQ(game.GetTools()[0].m_exePath, "\t/tools/qbsp\n") << "start " << round;
        // The "Quake2" section shares the file; rewriting the "Quake" section must leave it
        // readable as before.
        CQuake2Game quake2;
        start(quake2, false);
        EXPECT_STREQ(quake2.GetGameDir(), "/games/q2") << "start " << round;
    }
}

TEST(QuakeGameSettings, LoadAndSaveTheSection)
{
    GameFolder g;
    // The values mix quoted and unquoted forms. pak_2 is empty and pak_3 follows it.
    Prefs prefs("[Quake]\nEXEPath = \"/games/quake/quake\"\nEXECmdLine = -window\nGameDir = \"/games/quake\"\n"
                "QBsp_path = \"/tools/qbsp\"\nQVis_cmdline = \"-level 4\"\n"
                "pak_0 = \"/a.pak\"\npak_1 = /b.wad\npak_2 = \"\"\npak_3 = \"/d.pak\"\n");
    CQuakeGame game;
    game.LoadSettings(prefs.section);
    EXPECT_STREQ(game.GetExePath(), "/games/quake/quake");
    EXPECT_STREQ(game.GetExeCmdLine(), "-window");
    EXPECT_STREQ(game.GetGameDir(), "/games/quake");
    // Three tools come back, although only QBsp and QVis keys are given: the tool list belongs to
    // the game, and keys only fill it in.
    ASSERT_EQ(game.GetTools().size(), 3u);
    EXPECT_STREQ(game.GetTools()[0].m_exePath, "/tools/qbsp");
    EXPECT_STREQ(game.GetTools()[1].m_cmdLine, "-level 4");
    // Only pak_0 and pak_1 are read: reading stops at the empty pak_2, so "/d.pak" is not loaded.
    ASSERT_EQ(game.GetPakPaths().size(), 2u);
    EXPECT_STREQ(game.GetPakPaths()[1], "/b.wad");

    // Saving goes into a fresh, empty section, so the names below are exactly what SaveSettings
    // writes.
    Prefs saved("[Quake]\n");
    game.SaveSettings(saved.section);
    std::vector<std::string> names;
    // Walks the nodes after the section header up to the root or the first node that is not an
    // entry, i.e. this section's entries in the order they were written.
    for (OSPrefsNode* n = saved.section->next; n != saved.root && n->kind == kPrefsEntry; n = n->next)
        names.push_back(static_cast<OSPrefsEntry*>(n)->name);
    // Every tool writes a path and a command line, including QLight, which had no keys; only the
    // two paks read are written.
    const std::vector<std::string> expected = {"EXEPath",    "EXECmdLine",     "GameDir",     "QBsp_path",
                                               "QBsp_cmdline", "QVis_path",    "QVis_cmdline", "QLight_path",
                                               "QLight_cmdline", "pak_0",      "pak_1"};
    EXPECT_EQ(names, expected);
    // Saved values are quoted even when they were read unquoted.
    EXPECT_EQ(saved.Value("EXECmdLine"), "\"-window\"");
    // A tool with no path is saved as a quoted empty value, which reads back as "" rather than as
    // the default.
    EXPECT_EQ(saved.Value("QLight_path"), "\"\"");
}

TEST(QuakeGame, PathsRunsAndFactories)
{
    GameFolder g;
    // All three games read one section. The folder is unquoted; the program's path holds a blank.
    Prefs prefs("[Quake]\nEXEPath = \"/games/my quake/quake\"\nEXECmdLine = \"-width 640\"\nGameDir = /games/q\n");
    CQuakeGame quake;
    CQuake2Game quake2;
    CQuake3Game quake3;
    CQuakeGame* games[] = {&quake, &quake2, &quake3};
    // Each game puts its maps under its own base folder inside GameDir: id1, baseq2 or baseq3.
    const char* maps[] = {"/games/q/id1/maps/e1m1.map", "/games/q/baseq2/maps/e1m1.map", "/games/q/baseq3/maps/e1m1.map"};
    const char* names[] = {"Quake", "Quake2", "Quake3"};
    for (int i = 0; i < 3; ++i) {
        games[i]->LoadSettings(prefs.section);
        char path[256];
        // The ".ovx" extension is replaced, and a name with no extension gets ".map"; both give
        // the same path.
        games[i]->GetMapPath("e1m1.ovx", path, sizeof path);
        EXPECT_STREQ(path, maps[i]);
        games[i]->GetMapPath("e1m1", path, sizeof path);
        EXPECT_STREQ(path, maps[i]);
        EXPECT_STREQ(games[i]->GetName(), names[i]);
        // Each game's brushes carry the game's index (0, 1 or 2) in m_gameKind.
        std::unique_ptr<CMapObject> brush(games[i]->NewObject(CMapObject::kClassBrush, 0));
        ASSERT_NE(dynamic_cast<CQBrush*>(brush.get()), nullptr);
        EXPECT_EQ(static_cast<CQBrush*>(brush.get())->m_gameKind, i);
        // A class other than the brush class gives null, not an object.
        EXPECT_EQ(games[i]->NewObject(2, 1), nullptr);
        // Exporter kind 0 writes ".map" files; kind 1 gives none. The exporter is handed back
        // through Release.
        CPluginFileExport* exporter = games[i]->NewMapExporter(0);
        ASSERT_NE(exporter, nullptr);
        EXPECT_STREQ(exporter->GetExtension(), "map");
        exporter->Release();
        EXPECT_EQ(games[i]->NewMapExporter(1), nullptr);
    }
    // An 8-byte buffer holds 7 characters of the path plus the NUL: "/games/".
    char small[8];
    quake.GetMapPath("e1m1", small, sizeof small);
    EXPECT_STREQ(small, "/games/");
    {
        // No game folder: no maps folder either, so nothing lands under the root.
        CQuakeGame unset;
        // The buffer starts as "x" so that a call which wrote nothing would show.
        char path[64] = "x";
        unset.GetMapPath("e1m1", path, sizeof path);
        EXPECT_STREQ(path, "");
    }
    // The program is quoted because of its blank. The stored command line follows, then "+map" and
    // the map's name without its folder or extension.
    EXPECT_STREQ(quake.GetRunCommandLine("/games/q/id1/maps/e1m1.map"),
                 "\"/games/my quake/quake\" -width 640 +map e1m1");
    // With no map, no "+map" is added.
    EXPECT_STREQ(quake.GetRunCommandLine(nullptr), "\"/games/my quake/quake\" -width 640");
    // A map name with a blank still reaches the game as one argument.
    const std::vector<std::string> args = SplitCommandLine(quake.GetRunCommandLine("/games/q/id1/maps/my map.map"));
    // Five arguments: the program, "-width", "640", "+map" and the name, so "my map" stays one
    // argument.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[4], "my map");
    // '\' is part of the map's name here: the game gets all of it.
    const std::vector<std::string> backslash =
        SplitCommandLine(quake.GetRunCommandLine("/games/q/id1/maps/dm\\1.map"));
    // Only '/' separates folders, so "dm\1" is the whole map name.
    ASSERT_EQ(backslash.size(), 5u);
    EXPECT_EQ(backslash[4], "dm\\1");

    // Extensions by index, with null past the last one: Quake has pak and wad, Quake 2 only pak,
    // Quake 3 pk3.
    EXPECT_STREQ(quake.GetPakExtension(0), "pak");
    EXPECT_STREQ(quake.GetPakExtension(1), "wad");
    EXPECT_EQ(quake.GetPakExtension(2), nullptr);
    EXPECT_STREQ(quake2.GetPakExtension(0), "pak");
    EXPECT_EQ(quake2.GetPakExtension(1), nullptr);
    EXPECT_STREQ(quake3.GetPakExtension(0), "pk3");
    CPluginFileExport* q2 = quake2.NewCompileExporter();
    EXPECT_STREQ(q2->GetTypeName(), "Quake2 Map");
    q2->Release();
}

TEST(QuakeGame, TextureListKeepsTheFirstOfEachDisplayName)
{
    GameFolder g;
    using namespace fixtures;
    // a.wad holds "wall" and a 64-square "floor"; b.wad holds a 32-square "floor" and "sky".
    const Bytes first = Wad2({{"wall", 'D', Miptex("wall", 16, 16)}, {"floor", 'D', Miptex("floor", 64, 64)}});
    g.folder.Write("a.wad", std::string(first.begin(), first.end()));
    const Bytes second = Wad2({{"floor", 'D', Miptex("floor", 32, 32)}, {"sky", 'D', Miptex("sky", 16, 16)}});
    g.folder.Write("b.wad", std::string(second.begin(), second.end()));
    g.folder.Write("broken.wad", "WAD2 not really");
    // The broken file sits between the two good ones, as pak_1.
    const std::string text = "[Quake]\npak_0 = \"" + g.folder.Native("a.wad") + "\"\npak_1 = \"" +
                             g.folder.Native("broken.wad") + "\"\npak_2 = \"" + g.folder.Native("b.wad") + "\"\n";
    Prefs prefs(text);
    CQuakeGame game;
    game.LoadSettings(prefs.section);
    CLinkedList<CShader>* list = game.GetTextureList();
    std::vector<std::string> names;
    for (CShader* s = list->head; s; s = static_cast<CShader*>(s->next))
        names.push_back(s->GetDisplayName());
    // "sky" comes from b.wad, so the broken file is skipped without ending the list. "floor"
    // appears once.
    EXPECT_EQ(names, (std::vector<std::string>{"wall", "floor", "sky"}));
    int w = 0, h = 0;
    // The second entry is "floor" at 64 wide, so the first wad's copy won over b.wad's 32.
    static_cast<CQuakeTex*>(list->head->next)->GetSize(&w, &h);
    EXPECT_EQ(w, 64);
    // A second call returns the same list rather than building a new one.
    EXPECT_EQ(game.GetTextureList(), list);
}

TEST(QuakeGame, ConfigureTakesTheDialogsCopiesOnlyOnOk)
{
    GameFolder g;
    CQuakeGame game;
    Prefs prefs("[Quake]\nGameDir = /old\n");
    game.LoadSettings(prefs.section);
    // These are static so the captureless runner can reach them; a captureless lambda can't use
    // the test's locals.
    static std::string seenFilter, seenName;
    static bool answer;
    answer = false;
    auto runner = [](CQuakeGameSettings* s, const char* name, const char* filter) {
        seenName = name;
        seenFilter = filter;
        s->gameDir = "/new";
        s->pakPaths.push_back("/x.pak");
        return answer;
    };
    auto old = CQuakeGame::SetConfigDialogRunner(runner);
    // The runner changed the settings it was given, but the answer was false, so the game keeps
    // "/old".
    EXPECT_FALSE(game.Configure());
    EXPECT_STREQ(game.GetGameDir(), "/old");
    // The filter is made from the game's pak extensions, pak and wad, each as "*.ext".
    EXPECT_EQ(seenFilter, "*.pak;*.wad");
    EXPECT_EQ(seenName, "Quake");
    answer = true;
    // With a true answer, both the folder and the added pak are taken.
    EXPECT_TRUE(game.Configure());
    EXPECT_STREQ(game.GetGameDir(), "/new");
    EXPECT_EQ(game.GetPakPaths().size(), 1u);
    CQuakeGame::SetConfigDialogRunner(old);
}

TEST(QuakeGame, PointFilesHoldAtLeastTwoPoints)
{
    struct Case {
        const char* text;
        int points;
    };
    // Seven numbers give two points, and the seventh is dropped. Five numbers give one whole point
    // and read as 0, below the least of two. Three lines give three points.
    const Case cases[] = {{"1 2 3 4 5 6 7", 2}, {"1 2 3 4 5", 0}, {"", 0}, {"0.5 -1 2\n3 4 5\n6 7 8\n", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Index 1 is Quake 2, hence the baseq2 folder below.
        QuakeDocFixture fixture(1);
        Prefs prefs("[Quake]\nGameDir = \"" + fixture.folder.Path() + "/game\"\n");
        fixture.Game()->LoadSettings(prefs.section);
        auto doc = fixture.NewDoc();
        // The document lives under "maps" in the test folder, but the point file is looked for
        // under the game folder's baseq2/maps, with the document's name and ".lin".
        doc->SetPathName((fixture.folder.Path() + "/maps/leaky.ovx").c_str(), false);
        char path[1024];
        fixture.Game()->GetPointFilePath(doc.get(), path, sizeof path);
        EXPECT_EQ(std::string(path), fixture.folder.Path() + "/game/baseq2/maps/leaky.lin");
        // Before the file is written, there is no point file.
        EXPECT_FALSE(fixture.Game()->HasPointFile(doc.get()));
        fixture.WriteFile("game/baseq2/maps/leaky.lin", c.text);
        EXPECT_EQ(fixture.Game()->HasPointFile(doc.get()), true);
        fixture.Game()->LoadPointFile(doc.get());
        EXPECT_EQ(doc->GetLeakTraceCount(), c.points);
        if (c.points > 0) {
            // The x of the first two points: "1 2 3 4 5 6 7" gives (1,2,3) and (4,5,6); the
            // three-line case gives (0.5,-1,2) and (3,4,5).
            EXPECT_EQ(doc->GetLeakTrace()[1].x, c.points == 2 ? 4.0f : 3.0f);
            EXPECT_EQ(doc->GetLeakTrace()[0].x, c.points == 2 ? 1.0f : 0.5f);
        }
    }
    CQuakeGame quake;
    // A null document gives false.
    EXPECT_FALSE(quake.HasPointFile(nullptr));
}

TEST(QuakeToolOpts, OptionsBitsMasksAndModes)
{
    struct Case {
        const char* name;
        const char* tool;
        const char* text;
        std::vector<std::string> switches;
        std::vector<int> bits;
        int mask;
    };
    // Options get bits 1, 2, 4... in the order read; an "always" option gets bit 0 and doesn't use
    // up a bit. The mask holds the bits of options whose mode is "on" in any case, e.g. 2 for "b =
    // -b : On" after a and the always option. Comments and other blocks are skipped, and a block
    // that never closes keeps what it read.
    const Case cases[] = {
        {"on, then a quoted switch with a blank", "QVis",
         "QVis { \"Fast\" = -fast : on \"Level\" = \"-level 4\" }", {"-fast", "-level 4"}, {1, 2}, 1},
        {"an always option takes no bit", "QBsp", "QBsp { a = -a always = -x : ALWAYS b = -b : On }",
         {"-a", "-x", "-b"}, {1, 0, 2}, 2},
        {"the block name in any case", "QBsp", "qbsp { a = -a }", {"-a"}, {1}, 0},
        {"other modes are off", "QRad", "QRad { a = -a : maybe b = -b }", {"-a", "-b"}, {1, 2}, 0},
        {"other blocks and comments around it", "QLight",
         "QBsp { x = -x } // QLight { no = -no }\nQLight { e = -extra : on }", {"-extra"}, {1}, 1},
        {"no block", "Bots", "QBsp { x = -x }", {}, {}, 0},
        {"a name without a brace", "QVis", "QVis a = -a }", {}, {}, 0},
        {"a block that never closes", "QVis", "QVis { a = -a b = -b", {"-a", "-b"}, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CQuakeTool tool = Parse(c.tool, c.text);
        std::vector<std::string> switches;
        std::vector<int> bits;
        for (const CQuakeToolOpt& o : tool.m_options) {
            switches.push_back(o.m_switch.str());
            bits.push_back(o.m_bit);
            // An option is "always" exactly when it has bit 0.
            EXPECT_EQ(o.m_always, o.m_bit == 0);
        }
        EXPECT_EQ(switches, c.switches);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(tool.m_optionMask, c.mask);
        EXPECT_TRUE(tool.m_enabled);
    }
    // With 33 options, option 31 gets 1 << 31 and option 32 gets 1 again.
    std::string many = "QBsp {";
    for (int i = 0; i < 33; ++i)
        many += " o" + std::to_string(i) + " = -o";
    const CQuakeTool wide = Parse("QBsp", many + " }");
    ASSERT_EQ(wide.m_options.size(), 33u);
    EXPECT_EQ(wide.m_options[31].m_bit, int(1u << 31));
    EXPECT_EQ(wide.m_options[32].m_bit, 1);
}

TEST(QuakeToolOpts, SyntaxErrorsShowOneBoxAndKeepWhatWasRead)
{
    struct Case {
        const char* text;
        const char* box;
        size_t kept;
    };
    // A missing '=' keeps the one option read before it, and so does text ending after '='. Text
    // ending after ':' keeps none, because option a is not yet complete.
    const Case cases[] = {
        {"QVis { a = -a b -b }", "Tool opts parsing error!|Expected =", 1},
        {"QVis { a = -a b =", "Tool opts parsig error!|Expected token!", 1},
        {"QVis { a = -a :", "Tool opts parsig error!|Expected token!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedPrompts prompts;
        // One message box is expected and answered OK. The check below shows that exactly one was
        // shown, with its title and text joined by '|'.
        prompts.ExpectBox(IDOK);
        const CQuakeTool tool = Parse("QVis", c.text);
        EXPECT_EQ(prompts.Shown(), std::vector<std::string>{c.box});
        EXPECT_EQ(tool.m_options.size(), c.kept);
    }
}

TEST(QuakeToolOpts, TheShippedFilesServeEveryTool)
{
    GameFolder g;
    // The shipped option files are copied into base/ of the start folder; the tool lists below are
    // built from these copies.
    for (const char* name : {"quake.opts", "quake2.opts", "quake3.opts"}) {
        std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + name);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << name;
        g.folder.Write(std::string("base/") + name, text);
    }
    CQuakeGame quake;
    CQuake2Game quake2;
    CQuake3Game quake3;
    struct Case {
        CQuakeGame* game;
        std::vector<std::string> tools;
    };
    // The tools per game, in list order; Quake 3 has a fourth, "Bots".
    const Case cases[] = {{&quake, {"QBsp", "QVis", "QLight"}},
                          {&quake2, {"QBsp", "QVis", "QRad"}},
                          {&quake3, {"QBsp", "QVis", "QRad", "Bots"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game->GetName());
        std::vector<CQuakeTool> tools;
        c.game->BuildToolList(tools);
        std::vector<std::string> names;
        for (const CQuakeTool& t : tools) {
            names.push_back(t.m_name.str());
            EXPECT_FALSE(t.m_options.empty()) << t.m_name;
            // No settings were loaded, so no tool has a program yet.
            EXPECT_TRUE(t.m_exePath.IsEmpty());
        }
        EXPECT_EQ(names, c.tools);
        // Fast vis is on by default in every game.
        EXPECT_NE(tools[1].m_optionMask, 0);
    }
}

namespace {
// The shipped tool-option files in a start folder of their own.
struct ShippedOpts : GameFolder {
    // The same copying as in TheShippedFilesServeEveryTool, done for each fixture.
    ShippedOpts()
    {
        for (const char* name : {"quake.opts", "quake2.opts", "quake3.opts"}) {
            std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + name);
            folder.Write(std::string("base/") + name,
                         std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
    }
};

// The first word of a switch, the one the tool matches (a value may follow).
std::string SwitchWord(const CString& text)
{
    const std::string s = text.str();
    // With no blank, find gives npos and the whole switch is the word.
    return s.substr(0, s.find(' '));
}
}  // namespace

TEST(QuakeToolOpts, EveryShippedSwitchIsOneItsToolAccepts)
{
    // What each tool takes. Quake: the switches that ericw-tools 0.18 and
    // id's originals both read; Quake 2: qbsp3, qvis3, qrad3; Quake 3:
    // q3map2's bsp, vis and light stages and bspc.
    const std::set<std::string> quakeBsp = {"-verbose", "-onlyents", "-nofill", "-noclip", "-nodetail",
                                            "-subdivide", "-nowater"};
    const std::set<std::string> quakeVis = {"-fast", "-level", "-v", "-threads"};
    const std::set<std::string> quakeLight = {"-extra", "-threads", "-dist", "-range", "-light"};
    const std::set<std::string> qbsp3 = {"-v", "-onlyents", "-leaktest", "-nowater", "-nodetail", "-nofill",
                                         "-noweld", "-nocsg", "-noshare", "-notjunc", "-noopt", "-noprune",
                                         "-nomerge", "-nosubdiv", "-fulldetail", "-micro", "-verboseentities",
                                         "-chop", "-block", "-blocks", "-threads", "-draw", "-glview", "-tmpout"};
    const std::set<std::string> qvis3 = {"-fast", "-v", "-level", "-nosort", "-threads", "-tmpin", "-tmpout"};
    const std::set<std::string> qrad3 = {"-extra", "-bounce", "-threads", "-chop", "-v", "-dump", "-scale",
                                         "-ambient", "-maxlight", "-nopvs", "-tmpin", "-tmpout"};
    const std::set<std::string> q3bsp = {"-meta", "-leaktest", "-v", "-patchmeta", "-nodetail", "-nowater",
                                         "-samplesize", "-notjunc", "-nosubdivide", "-onlyents"};
    const std::set<std::string> q3vis = {"-vis", "-fast", "-saveprt", "-v", "-merge", "-nopassage"};
    const std::set<std::string> q3light = {"-light", "-fast", "-extra", "-extrawide", "-filter", "-patchshadows",
                                           "-v", "-bounce", "-samples", "-super", "-gamma", "-dark"};
    const std::set<std::string> bspc = {"-bsp2aas", "-forcesidesvisible", "-optimize", "-grapplereach",
                                        "-noverbose", "-threads", "-nocsg", "-freetree"};
    ShippedOpts shipped;
    CQuakeGame quake;
    CQuake2Game quake2;
    CQuake3Game quake3;
    struct Case {
        CQuakeGame* game;
        // One set of accepted switches per tool, in the order BuildToolList gives the tools.
        std::vector<const std::set<std::string>*> accepted;  // per tool in list order
    } cases[] = {{&quake, {&quakeBsp, &quakeVis, &quakeLight}},
                 {&quake2, {&qbsp3, &qvis3, &qrad3}},
                 {&quake3, {&q3bsp, &q3vis, &q3light, &bspc}}};
    for (const Case& c : cases) {
        std::vector<CQuakeTool> tools;
        c.game->BuildToolList(tools);
        ASSERT_EQ(tools.size(), c.accepted.size()) << c.game->GetName();
        for (size_t t = 0; t < tools.size(); ++t) {
            SCOPED_TRACE(std::string(c.game->GetName()) + " " + tools[t].m_name.str());
            EXPECT_FALSE(tools[t].m_options.empty());
            // Only each option's first word is checked, since the text after it may be a value
            // such as "4" in "-level 4".
            for (const CQuakeToolOpt& option : tools[t].m_options)
                EXPECT_EQ(c.accepted[t]->count(SwitchWord(option.m_switch)), 1u) << option.m_switch;
            // The shipped files set no user command line.
            EXPECT_TRUE(tools[t].m_cmdLine.IsEmpty()) << tools[t].m_cmdLine;
            // A tool's stage, when it has one, must also be a switch that tool accepts.
            if (!tools[t].m_stage.IsEmpty()) {
                EXPECT_EQ(c.accepted[t]->count(SwitchWord(tools[t].m_stage)), 1u) << tools[t].m_stage;
            }
        }
    }
}

TEST(QuakeToolOpts, Quake3StagesComeFirstAndTheBotToolReadsTheCompiledMap)
{
    ShippedOpts shipped;
    CQuake3Game quake3;
    std::vector<CQuakeTool> tools;
    quake3.BuildToolList(tools);
    ASSERT_EQ(tools.size(), 4u);
    for (CQuakeTool& tool : tools) {
        // Each tool's program is named after the tool, so each argv below starts with its own
        // path.
        tool.m_exePath = "/tools/" + tool.m_name;
        tool.m_extraArgs = "-threads 2";
        // A mask of -1 turns on every option bit. Always options appear whatever the mask.
        tool.m_optionMask = -1;
    }
    // Order of the arguments: program, stage (if any), extra arguments, options, then the map
    // without its extension. The bot tool is the exception: the map with ".bsp" goes right after
    // its stage, before the extra arguments. The blank in "dm 1" keeps the map one argument.
    struct Case {
        size_t tool;
        std::vector<std::string> argv;
    } cases[] = {
        {0, {"/tools/QBsp", "-threads", "2", "-meta", "-leaktest", "-v", "/q3/baseq3/maps/dm 1"}},
        {1, {"/tools/QVis", "-vis", "-threads", "2", "-fast", "-saveprt", "/q3/baseq3/maps/dm 1"}},
        {2, {"/tools/QRad", "-light", "-threads", "2", "-fast", "-extra", "-filter", "-patchshadows",
             "/q3/baseq3/maps/dm 1"}},
        {3, {"/tools/Bots", "-bsp2aas", "/q3/baseq3/maps/dm 1.bsp", "-threads", "2", "-forcesidesvisible",
             "-optimize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tools[c.tool].m_name.str());
        // The line is built as one string and split back into arguments, so quoting mistakes show
        // up as wrong arguments.
        const CString line = CQuakeCompiler::ToolCommandLine(tools[c.tool], "/q3/baseq3/maps/dm 1");
        EXPECT_EQ(SplitCommandLine(line.c_str()), c.argv) << line;
    }
}

// The stage is the tool's own command line: Configure's field holds the
// user's text alone, text typed there reaches the stage after its switch,
// and settings written with the stage in the field (as files of older
// editors hold it, also with text run into it) read as the user's text.
TEST(QuakeToolOpts, Quake3StagesAreNoPartOfTheUsersCommandLine)
{
    ShippedOpts shipped;
    struct Case {
        const char* stored;  // QVis_cmdline; null: none
        const char* user;    // what Configure's field shows
        const char* saved;   // what the settings get back
        std::vector<std::string> argv;
    };
    // The stored command line, the user's part shown, what is saved again, and the resulting
    // arguments. A stage run into the text ("-vis-threads 2") or preceded by blanks and a tab is
    // split off. "-visible" is not the stage, so it stays the user's text and "-vis" is still put
    // in front.
    const Case cases[] = {
        {nullptr, "", "-vis", {"/tools/q3map2", "-vis", "-fast", "/q3/baseq3/maps/dm1"}},
        {"", "", "-vis", {"/tools/q3map2", "-vis", "-fast", "/q3/baseq3/maps/dm1"}},
        {"-vis", "", "-vis", {"/tools/q3map2", "-vis", "-fast", "/q3/baseq3/maps/dm1"}},
        {"-vis -threads 2", "-threads 2", "-vis -threads 2",
         {"/tools/q3map2", "-vis", "-threads", "2", "-fast", "/q3/baseq3/maps/dm1"}},
        {"-vis-threads 2", "-threads 2", "-vis -threads 2",
         {"/tools/q3map2", "-vis", "-threads", "2", "-fast", "/q3/baseq3/maps/dm1"}},
        {"  -vis\t-saveprt", "-saveprt", "-vis -saveprt",
         {"/tools/q3map2", "-vis", "-saveprt", "-fast", "/q3/baseq3/maps/dm1"}},
        {"-visible 1", "-visible 1", "-vis -visible 1",
         {"/tools/q3map2", "-vis", "-visible", "1", "-fast", "/q3/baseq3/maps/dm1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        CQuake3Game quake3;
        Prefs prefs(std::string("[Quake3]\nQVis_path = /tools/q3map2\n") +
                    (c.stored ? std::string("QVis_cmdline = \"") + c.stored + "\"\n" : std::string()));
        quake3.LoadSettings(OS_PrefsFindSection(prefs.root, "Quake3"));
        // tools[1] is the vis tool. It is copied so that the mask below leaves the game's settings
        // alone.
        CQuakeTool vis = quake3.GetTools()[1];
        EXPECT_STREQ(vis.m_cmdLine, c.user);
        // Mask 1 turns on only the first option, "-fast", as each argv shows.
        vis.m_optionMask = 1;
        EXPECT_EQ(SplitCommandLine(CQuakeCompiler::ToolCommandLine(vis, "/q3/baseq3/maps/dm1").c_str()), c.argv);
        // Saving puts the stage back in front of the user's text, separated by one blank; with no
        // text, only the stage is saved.
        quake3.SaveSettings(OS_PrefsFindSection(prefs.root, "Quake3"));
        EXPECT_STREQ(OS_PrefsGetString(OS_PrefsFindSection(prefs.root, "Quake3"), "QVis_cmdline", "<none>"),
                     c.saved);
    }
    // Text typed in the field of a tool with a stage: bspc's -bsp2aas keeps
    // the compiled map right after it.
    CQuake3Game quake3;
    std::vector<CQuakeTool> tools;
    quake3.BuildToolList(tools);
    // tools[3] is the bot tool. The typed text goes after the map that follows its stage, then the
    // options.
    tools[3].m_exePath = "/tools/bspc";
    tools[3].m_cmdLine = "-threads 2";
    tools[3].m_optionMask = -1;
    EXPECT_EQ(SplitCommandLine(CQuakeCompiler::ToolCommandLine(tools[3], "/q3/baseq3/maps/dm1").c_str()),
              (std::vector<std::string>{"/tools/bspc", "-bsp2aas", "/q3/baseq3/maps/dm1.bsp", "-threads", "2",
                                        "-forcesidesvisible", "-optimize"}));
}

namespace {
// A shipped game-type file, loaded as the editor loads it.
std::unique_ptr<CGameDef> ShippedGameType(GameFolder& g, const char* name)
{
    std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + name);
    g.folder.Write(std::string("base/") + name,
                   std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // The file was written to base/ in the start folder, so it is loaded as "/base/name".
    return std::unique_ptr<CGameDef>(CGameDef::LoadFromFile((std::string("/base/") + name).c_str()));
}

std::set<std::string> ChoiceValues(CEntDef* def, const char* key)
{
    std::set<std::string> values;
    // A null class or a missing key gives an empty set, so the count checks below fail rather than
    // crash.
    CObjProp* prop = def ? def->FindKey(key) : nullptr;
    for (CObjProp* c = prop ? prop->GetChoices()->head : nullptr; c; c = static_cast<CObjProp*>(c->next))
        values.insert(c->GetString());
    return values;
}
}  // namespace

TEST(QuakeGameTypes, QuakeClassesCarryTheSkillFlagsAndTheLightToolsKeys)
{
    GameFolder g;
    std::unique_ptr<CGameDef> quake = ShippedGameType(g, "quake.txt");
    ASSERT_TRUE(quake);
    int placeable = 0;
    for (CEntDef* def = quake->EntDefList()->head; def; def = static_cast<CEntDef*>(def->next)) {
        // Base classes are not placed in the map, so only placed classes must offer the flags.
        if (def->IsBaseClass())
            continue;
        ++placeable;
        const std::set<std::string> flags = ChoiceValues(def, "spawnflags");
        // Every placed class must offer these four spawnflag values among its choices.
        for (const char* bit : {"256", "512", "1024", "2048"})
            EXPECT_EQ(flags.count(bit), 1u) << def->GetClassNameA() << " " << bit;
    }
    // More than 80 placed classes, so an almost empty file can't pass.
    EXPECT_GT(placeable, 80);
    for (const char* name : {"light", "light_fluoro", "light_torch_small_walltorch", "light_flame_large_yellow"})
        for (const char* key : {"target", "angle", "wait", "light", "style"})
            EXPECT_NE(quake->EntDefForName(name)->FindKey(key), nullptr) << name << " " << key;
    for (const char* name : {"misc_teleporttrain", "event_lightning", "misc_noisemaker"})
        EXPECT_NE(quake->EntDefForName(name), nullptr) << name;
    // The world is no placed class and keeps no flags.
    EXPECT_EQ(quake->Worldspawn()->FindKey("spawnflags"), nullptr);
}

TEST(QuakeGameTypes, Quake2HasItsTurretsActorsAndDecorations)
{
    GameFolder g;
    std::unique_ptr<CGameDef> quake2 = ShippedGameType(g, "quake2.txt");
    ASSERT_TRUE(quake2);
    for (const char* name : {"turret_breach", "turret_base", "turret_driver", "misc_actor", "target_actor",
                             "misc_insane", "func_clock", "target_string", "trigger_elevator", "misc_banner",
                             "misc_satellite_dish", "misc_deadsoldier", "misc_gib_arm", "misc_gib_leg",
                             "misc_gib_head", "misc_bigviper", "misc_viper", "misc_viper_bomb",
                             "misc_strogg_ship", "misc_blackhole", "misc_eastertank", "misc_easterchick",
                             "misc_easterchick2"})
        EXPECT_NE(quake2->EntDefForName(name), nullptr) << name;
    CObjProp* flags = quake2->EntDefForName("func_door_secret")->FindKey("spawnflags");
    ASSERT_NE(flags, nullptr);
    bool alwaysShoot = false;
    for (CObjProp* c = flags->GetChoices()->head; c; c = static_cast<CObjProp*>(c->next))
        alwaysShoot = alwaysShoot || (std::string(c->GetName()) == "Always shoot" && std::string(c->GetString()) == "1");
    EXPECT_TRUE(alwaysShoot);
}

TEST(QuakeBuildOptions, ChecksAndExtraArgumentsFollowTheClicks)
{
    // QBsp has one option, on. QVis has a (bit 1), an always option (bit 0) and f (bit 2), all
    // off. QLight has no options.
    std::vector<CQuakeTool> tools = {Parse("QBsp", "QBsp { v = -v : on }"),
                                     Parse("QVis", "QVis { a = -a always = -x : always f = -fast }"),
                                     CQuakeTool("QLight")};
    tools[1].m_extraArgs = "-threads 2";
    CQuakeBuildOptions options(&tools);
    // The first tool is current at the start, with its one option shown checked.
    ASSERT_EQ(options.GetCurrentTool(), 0);
    EXPECT_EQ(options.GetOptionRows().size(), 1u);
    EXPECT_TRUE(options.GetOptionRows()[0].checked);
    options.SetEditText("-extra");
    // Changing tool stores the edit text into the tool being left and shows the new tool's extra
    // arguments.
    options.SelectTool(1);
    EXPECT_STREQ(tools[0].m_extraArgs, "-extra");
    EXPECT_STREQ(options.GetEditText(), "-threads 2");
    const auto rows = options.GetOptionRows();
    // Two rows for three options: always options get no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].displayName, "f");
    EXPECT_FALSE(rows[1].checked);
    // A row carries the option's index in m_options, here 2 for f. Toggling it sets f's bit,
    // giving a mask of 2.
    options.ToggleOption(rows[1].option);
    EXPECT_EQ(tools[1].m_optionMask, 2);
    // Index 1 is the always option; toggling it leaves the mask alone.
    options.ToggleOption(1);  // the always option cannot be switched
    EXPECT_EQ(tools[1].m_optionMask, 2);
    options.ToggleTool(1);
    EXPECT_FALSE(tools[1].m_enabled);
    EXPECT_TRUE(options.IsToolChecked(0));
    options.SetEditText("");
    // Accept stores the edit text into the current tool, QVis, clearing its "-threads 2".
    options.Accept();
    EXPECT_STREQ(tools[1].m_extraArgs, "");
    std::vector<CQuakeTool> none;
    // With no tools, there is no current tool and there are no rows, and Accept has no tool to
    // write to.
    CQuakeBuildOptions empty(&none);
    EXPECT_EQ(empty.GetCurrentTool(), -1);
    EXPECT_TRUE(empty.GetOptionRows().empty());
    empty.Accept();
}

TEST(QuakeText, NumbersAreReadAndWrittenInTheCForm)
{
    // Leading digits are read and trailing junk ignored; text with no number reads 0, and a
    // leading blank is skipped.
    const std::pair<const char*, float> floats[] = {{"12", 12.0f},  {"-7", -7.0f},   {"+3", 3.0f},    {"0.5", 0.5f},
                                                    {"1e3", 1000.0f}, {"12abc", 12.0f}, {"abc", 0.0f},  {"--1", 0.0f},
                                                    {" 4.25", 4.25f}, {"-0.125", -0.125f}, {"1234567890123", 1234567890123.0f}};
    for (const auto& [text, value] : floats)
        EXPECT_EQ(QuakeParseFloat(text), value) << text;
    // Integers out of range are clamped to the int limits.
    const std::pair<const char*, int> ints[] = {{"42", 42},   {"-3", -3},  {"7x", 7},
                                                {"x", 0},     {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, value] : ints)
        EXPECT_EQ(QuakeParseInt(text), value) << text;
    // Floats are written with six significant digits, as printf's %g gives them: 1/3 becomes
    // "0.333333" and 1e6 becomes "1e+06".
    const std::pair<float, const char*> written[] = {{1.0f, "1"}, {0.5f, "0.5"}, {1.0f / 3.0f, "0.333333"},
                                                     {1e6f, "1e+06"}, {123456.0f, "123456"}, {-0.0001f, "-0.0001"}};
    for (const auto& [value, text] : written) {
        std::string out;
        QuakeAppendFloat(out, value);
        EXPECT_EQ(out, text);
    }
    // The dot in the folder "a.b" is no extension, so ".map" is appended.
    EXPECT_STREQ(QuakeReplaceExtension("/a.b/c", "map"), "/a.b/c.map");
    EXPECT_STREQ(QuakeReplaceExtension("/a/c.ovx", "lin"), "/a/c.lin");
    // Only '/' separates: '\' and ':' are part of a name.
    EXPECT_STREQ(QuakeFileName("/a/b\\c.map"), "b\\c.map");
    EXPECT_STREQ(QuakeFolderOf("/a/b\\c.map"), "/a");
    // '\' belongs to the name "b.x\c", so everything from its dot on is replaced: "/a/b.map".
    EXPECT_STREQ(QuakeReplaceExtension("/a/b.x\\c", "map"), "/a/b.map");
}

// The import reads each number of a face line once: whether it is a number,
// and its value, as the two separate readings give them, bit for bit.
TEST(QuakeText, ReadingANumberOnceGivesWhatBothReadingsGive)
{
    // The texts cover signs, missing digits, exponents that underflow or overflow, hex, junk
    // before or after, blanks, and lengths past a double's precision.
    const char* texts[] = {"0", "-0", "+0", "12", "-7", "+3", "123456789", "1234567890", "-9999999999999999",
                           "12345678901234567890123", "0.5", "-0.125", "1020.4650878906", "-1050.46508789062",
                           ".5", "5.", "-.5", "1e3", "1E-3", "-2.5e+2", "1e-400", "-1e-400", "1e400", "4.9e-324",
                           "inf", "-nan", "12abc", "0x10", "1.5.2", "--2", "+-2", "-", "+", ".", "", "e5", "1e",
                           "1234567890123456789012345678901234567890123456789012345678901234567890", " 4.25", "7-",
                           "12 ", "00000000000012", "1.0000000000000002", "0.30000000000000004", "1020.4650878906",
                           "-0.0", "0.1", "123456789.012345", "1234567890.12345", "12345678901.234567",
                           "0.000000000000001", "0.0000000000000001", "9007199254740993.0", "448.1", "-96.75", "1.5e", "1.5x", "1..5"};
    for (const char* text : texts) {
        // Preset to -1 so an output the reader never wrote still gets compared.
        double once = -1;
        const bool number = QuakeReadNumber(text, &once);
        EXPECT_EQ(number, QuakeIsNumber(text)) << '"' << text << '"';
        const double twice = QuakeParseDouble(text);
        // The bits are compared, so 0 and -0 differ. Any two NaNs pass, since their bits may
        // differ.
        EXPECT_TRUE(std::memcmp(&once, &twice, sizeof once) == 0 || (std::isnan(once) && std::isnan(twice)))
            << '"' << text << "\": " << once << " against " << twice;
    }
    // Four hundred nines overflow a double.
    std::string text(400, '9');
    double once = 0;
    EXPECT_EQ(QuakeReadNumber(text.c_str(), &once), QuakeIsNumber(text.c_str()));
    EXPECT_EQ(once, QuakeParseDouble(text.c_str()));
    // Decimals of every length with the point anywhere, as maps write them.
    std::mt19937 random(46);
    int wrong = 0;
    // Stops after ten failures so one fault doesn't flood the output.
    for (int i = 0; i < 100000 && wrong < 10; ++i) {
        const int digits = 1 + int(random() % 20);
        std::string decimal = random() % 2 ? "-" : "";
        // The point goes before the digit at index point, so point == digits gives no point. For
        // example, three digits with point 1 give "d.dd".
        const int point = int(random() % unsigned(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                decimal += '.';
            decimal += char('0' + random() % 10);
        }
        const bool number = QuakeReadNumber(decimal.c_str(), &once);
        const double twice = QuakeParseDouble(decimal.c_str());
        if (number != QuakeIsNumber(decimal.c_str()) || std::memcmp(&once, &twice, sizeof once) != 0) {
            ++wrong;
            ADD_FAILURE() << '"' << decimal << "\": " << once << " against " << twice;
        }
    }
}

// The same for the integers of a Quake 2 or Quake 3 face line.
TEST(QuakeText, ReadingAnIntegerOnceGivesWhatBothReadingsGive)
{
    // The texts cover the int limits and just past them, numbers too long for any int, leading
    // zeros, decimals, hex and junk.
    const char* texts[] = {"0", "-0", "+0", "7", "-3", "134217728", "2147483647", "2147483648", "-2147483648",
                           "-2147483649", "4294967295", "4294967296", "99999999999", "-99999999999",
                           "123456789012345678", "1234567890123456789", "99999999999999999999999",
                           "00000000000000000001", "1.5", "1e3", "0x10", "12abc", "--1", "+-1", "-", "+", "", " 4", "4 ",
                           "abc"};
    for (const char* text : texts) {
        int once = -1;
        const bool integer = QuakeReadInteger(text, &once);
        EXPECT_EQ(integer, QuakeIsInteger(text)) << '"' << text << '"';
        // The value must match QuakeParseInt even when the text is not an integer.
        EXPECT_EQ(once, QuakeParseInt(text)) << '"' << text << '"';
    }
}

TEST(QuakeGame, RunGameStartsTheGameInItsFolder)
{
    struct Case {
        const char* map;
        std::vector<std::string> tail;
    };
    // With a map, "+map" and its name follow the command line; with no map, nothing follows.
    const Case cases[] = {{"/games/q/id1/maps/e1m1.map", {"+map", "e1m1"}}, {nullptr, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map ? c.map : "no map");
        GameFolder g;
        // The game folder's name holds a blank, which the working directory must keep.
        g.folder.MakeFolder("game dir");
        const std::string record = g.folder.Native("run.rec");
        // The program is the test tool, and its command line tells it where to record its run.
        Prefs prefs("[Quake]\nEXEPath = \"" + FakeToolPath() + "\"\nEXECmdLine = \"fake:record=" + record +
                    "\"\nGameDir = \"" + g.folder.Native("game dir") + "\"\n");
        CQuakeGame game;
        game.LoadSettings(prefs.section);
        game.RunGame(c.map);
        ASSERT_TRUE(WaitForFile(record));
        FakeToolRecord run;
        // The file is there before the game has finished writing it.
        const auto failSafe = std::chrono::steady_clock::now() + kWaitLimit;
        // Polls every 20 ms until the record reads completely or the time limit passes.
        while (!ReadFakeToolRecord(record, run) && std::chrono::steady_clock::now() < failSafe)
            usleep(20000);
        ASSERT_TRUE(ReadFakeToolRecord(record, run));
        // The game runs in its game folder.
        EXPECT_EQ(run.cwd, g.folder.Native("game dir"));
        std::vector<std::string> expected = {"fake:record=" + record};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // The arguments after the program: the stored command line, then the map's arguments.
        EXPECT_EQ(std::vector<std::string>(run.args.begin() + 1, run.args.end()), expected);
    }
}

TEST(QuakeGame, FaceAndVertexModesReachEverySelectedBrush)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    CQBrush* selected[2];
    // Two equal boxes are selected; the third box is only added to the map.
    for (CQBrush*& b : selected) {
        const auto planes = brushtest::Box(vec3(0, 0, 0), vec3(64, 64, 64));
        b = CQBrush::BrushFromPlanes(planes.data(), 0, int(planes.size()));
        ASSERT_NE(b, nullptr);
        doc->AssignUID(b);
        doc->AddObjectToSelection(b);
    }
    const auto planes = brushtest::Box(vec3(100, 0, 0), vec3(164, 64, 64));
    CQBrush* other = CQBrush::BrushFromPlanes(planes.data(), 0, int(planes.size()));
    doc->AssignUID(other);
    doc->AddObjectToMap(other);
    // True when every face of the brush has the given selected flag.
    auto allFaces = [](CQBrush* b, bool on) {
        for (int f = 0; f < b->m_faceCount; ++f)
            if (b->m_faces[size_t(f)].m_selected != on)
                return false;
        return true;
    };
    // Face mode selects every face of each selected brush and none of the other brush's faces;
    // leaving it clears them.
    fixture.Game()->SetFaceEditMode(doc.get(), true);
    EXPECT_TRUE(allFaces(selected[0], true) && allFaces(selected[1], true));
    EXPECT_TRUE(allFaces(other, false));
    fixture.Game()->SetFaceEditMode(doc.get(), false);
    EXPECT_TRUE(allFaces(selected[0], false) && allFaces(selected[1], false));

    fixture.Game()->SetVertEditMode(doc.get(), true);
    // A box has eight corners, so a selected brush gets eight vertex handles and the unselected
    // brush gets none.
    EXPECT_EQ(selected[0]->m_vertexHandleCount, 8);
    EXPECT_EQ(other->m_vertexHandleCount, 0);
    // A picked vertex handle goes to the selected handles and back.
    CPickObject* picks[] = {selected[0]->m_vertexHandles[0], selected[1]};
    // With true, the picked handle moves into the document's selected manipulators; with false and
    // a count of 1, it goes back to the manipulator list.
    fixture.Game()->AddVertManipulators(doc.get(), 2, picks, true);
    EXPECT_EQ(selected[0]->m_vertexHandles[0]->GetHolder(), doc->GetSelectedManipulatorList());
    fixture.Game()->AddVertManipulators(doc.get(), 1, picks, false);
    EXPECT_EQ(selected[0]->m_vertexHandles[0]->GetHolder(), doc->GetManipulatorList());
    fixture.Game()->SetVertEditMode(doc.get(), false);
    // Leaving vertex mode removes the handles.
    EXPECT_EQ(selected[0]->m_vertexHandleCount, 0);
}
