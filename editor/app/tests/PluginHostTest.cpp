// The plug-in host without a main frame: which libraries it takes, the game
// types it accepts, the plug-in menu items it builds and runs, and the order
// in which it lets go.
#include <gtest/gtest.h>

#include <QAction>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/app/PluginHost.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CMenu.h"
#include "foundation/OSPaths.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Texts(CMenu* menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        QAction* a = menu->ActionAt(i);
        CString text;
        menu->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        texts.push_back(a && a->isSeparator() ? "-" : text.c_str());
    }
    return texts;
}

class Console : public ISysShell {
public:
    Console() : m_previous(Sys_SetShell(this)) {}
    ~Console() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { text_ += text; }
    void RedrawWindows(int) override {}
    std::string text_;

private:
    ISysShell* m_previous;
};

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        folder.MakeFolder("base/plugins");
        folder.MakeFolder("markers");
        folder.UseAsStartFolder();
        OS_SetPrefix(OS_PREFIX_CONFIG, OS_NativeToPathString(folder.Native("config").c_str()).c_str());
        setenv("ORVEX_FAKE_MARKERS", folder.Native("markers").c_str(), 1);
        Copy(SHELL_FAKE_PLUGIN_PATH, "base/plugins/fake.so");
        folder.Write("base/fake.txt", "Fake FakeGame\n@worldspawn : \"World\" { }\n");
    }
    void TearDown() override
    {
        Sys_ShutdownPlugins();
        unsetenv("ORVEX_FAKE_MARKERS");
    }
    void Copy(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(from, folder.Native(to), std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<std::string> GameNames()
    {
        std::vector<std::string> names;
        for (CPluginGame* g = sysPluginGameList.head; g; g = static_cast<CPluginGame*>(g->next))
            names.push_back(g->GetName());
        return names;
    }
    std::string Log() { return ReadAll(folder.Native("markers/log")); }

    // A menu bar like the document's: File with its three separators after
    // Save As, Edit with its eleven own items.
    void MakeDocumentMenuBar()
    {
        bar.CreateMenu();
        popups.push_back(std::make_unique<CMenu>());
        file = popups.back().get();
        file->CreatePopupMenu();
        for (const char* t : {"&New", "&Open...", "&Close", "&Save", "Save &As..."})
            file->AppendMenu(MF_STRING, 1, t);
        for (int i = 0; i < 3; ++i)
            file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, 2, "Recent File");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, 3, "E&xit");
        bar.AppendMenu(MF_POPUP, file, "&File");
        popups.push_back(std::make_unique<CMenu>());
        edit = popups.back().get();
        edit->CreatePopupMenu();
        for (int i = 0; i < 11; ++i)
            edit->AppendMenu(MF_STRING, 4, CStringFormat("own %d", i).c_str());
        bar.AppendMenu(MF_POPUP, edit, "&Edit");
    }

    PrefixGuard prefixes;
    TestFolder folder;
    std::vector<std::unique_ptr<CMenu>> popups;
    CMenu bar;
    CMenu* file = nullptr;
    CMenu* edit = nullptr;
};

TEST_F(PluginHost, LibrariesThatAreNoPluginsArePassedOverWithoutAWord)
{
    Copy(std::string(REJECTED_PLUGIN_DIR) + "/rejected_no_exports.so", "base/plugins/a.so");
    Copy(std::string(REJECTED_PLUGIN_DIR) + "/rejected_version.so", "base/plugins/b.SO");
    Copy(std::string(REJECTED_PLUGIN_DIR) + "/rejected_no_root.so", "base/plugins/c.so");
    folder.Write("base/plugins/junk.so", "not a library at all");
    Copy(TWO_ROOT_PLUGIN_PATH, "base/plugins/two.so");
    Copy(SHELL_FAKE_PLUGIN_PATH, "base/plugins/notes.txt");  // not a library name
    Sys_InitPlugins();  // any box would fail the test
    std::vector<std::string> names = GameNames();
    std::sort(names.begin() + 0, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fake0", "Fake1", "FakeGame"}));
    // Two roots of one library give their games in index order.
    const std::vector<std::string> inOrder = GameNames();
    const auto f0 = std::find(inOrder.begin(), inOrder.end(), "Fake0");
    ASSERT_NE(f0 + 1, inOrder.end());
    EXPECT_EQ(*(f0 + 1), "Fake1");
    EXPECT_NE(sysPluginImporterList.head, nullptr);
    EXPECT_EQ(sysPluginImporterList.head->next, nullptr);
}

TEST_F(PluginHost, AGameTypeNamingNoLoadedGameIsRefusedWithAMessage)
{
    folder.Write("base/wrongcase.txt", "Wrong fakegame\n@worldspawn : \"World\" { }\n");
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    Sys_InitPlugins();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0],
              "Error|Cannot find plugin 'fakegame' referenced from game type 'Wrong'. Game type will be ignored.");
    EXPECT_NE(Sys_FindGameDef("Fake"), nullptr);
    EXPECT_EQ(Sys_FindGameDef("Wrong"), nullptr);
    EXPECT_EQ(Sys_FindPluginGame("fakegame"), nullptr);
    EXPECT_NE(Sys_FindPluginGame("FakeGame"), nullptr);
}

TEST_F(PluginHost, MenusWithAndWithoutADocumentAndEveryRebuildStartsAtTheFirstId)
{
    Sys_InitPlugins();
    MakeDocumentMenuBar();
    sysNewGameType = "Fake";
    COrvexDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::vector<std::string> expectedFile = {"&New", "&Open...", "&Close", "&Save", "Save &As...", "-",
                                                   "Import Fake Map...", "-", "Export Fake Map...", "-",
                                                   "Recent File", "-", "E&xit"};
    for (int round = 0; round < 2; ++round) {
        Sys_BuildPluginMenus(&bar, &doc);
        EXPECT_EQ(Texts(file), expectedFile) << round;
        ASSERT_EQ(edit->GetMenuItemCount(), 12);
        EXPECT_EQ(Texts(edit).back(), "Configure FakeGame...");
        EXPECT_EQ(file->GetMenuItemID(6), 37001u);
        EXPECT_EQ(file->GetMenuItemID(8), 37002u);
        EXPECT_EQ(edit->GetMenuItemID(11), 37003u);
        EXPECT_EQ(Sys_PluginMenuItemCount(), 3);
    }
    // A rebuild releases the exporter its item held.
    Sys_BuildPluginMenus(&bar, nullptr);
    EXPECT_NE(Log().find("exporter-released"), std::string::npos);
    EXPECT_EQ(edit->GetMenuItemCount(), 1);  // without a document only the plug-in items
    EXPECT_EQ(Sys_PluginMenuItemCount(), 2);

    // An id of the range without an item is enabled and swallowed.
    CCmdUI state(37500);
    state.Enable(false);
    EXPECT_TRUE(Sys_PluginCommand(37500, CCmdTarget::kUpdateCommandUI, &state));
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_TRUE(Sys_PluginCommand(37500, CCmdTarget::kCommand, nullptr));
    doc.OnCloseDocument();
}

TEST_F(PluginHost, AnItemWhoseCommandRebuildsTheMenusOutlivesItsOwnCommand)
{
    Sys_InitPlugins();
    MakeDocumentMenuBar();
    static CMenu* s_bar;
    static int s_imports;
    s_bar = &bar;
    s_imports = 0;
    sysImportFileProc = [](CPluginFileImport* importer) {
        // The open that an import makes rebuilds the menus (twice here).
        Sys_BuildPluginMenus(s_bar, nullptr);
        Sys_BuildPluginMenus(s_bar, nullptr);
        s_imports += importer ? 1 : 0;
    };
    Sys_BuildPluginMenus(&bar, nullptr);
    EXPECT_TRUE(Sys_PluginCommand(37001, CCmdTarget::kCommand, nullptr));
    sysImportFileProc = nullptr;
    EXPECT_EQ(s_imports, 1);
    EXPECT_EQ(Sys_PluginMenuItemCount(), 2);
    EXPECT_EQ(Texts(file)[3], "Import Fake Map...");
}

TEST_F(PluginHost, MoreThanAThousandItemsStopAtTheLastIdWithAConsoleLine)
{
    for (int i = 0; i < 1005; ++i)
        folder.Write(CStringFormat("base/t%04d.txt", i).c_str(),
                     CStringFormat("T%d FakeGame\n@worldspawn : \"World\" { }\n", i).c_str());
    Console console;
    Sys_InitPlugins();
    MakeDocumentMenuBar();
    Sys_BuildPluginMenus(&bar, nullptr);
    EXPECT_EQ(Sys_PluginMenuItemCount(), 1000);
    EXPECT_NE(console.text_.find("Too many plug-in menu items"), std::string::npos);
    EXPECT_EQ(edit->GetMenuItemID(edit->GetMenuItemCount() - 1), 38000u);
}

TEST_F(PluginHost, ShutdownReleasesImportersGamesThenRootsAndWritesTheSettings)
{
    folder.Write("plugins.ini", "[FakeGame]\nruns = 2\n[Unknown]\nkeep = yes\n");
    Sys_InitPlugins();
    Sys_ShutdownPlugins();
    const std::string log = Log();
    const size_t importer = log.find("importer-released"), game = log.find("game-released"),
                 root = log.find("root-released");
    ASSERT_NE(root, std::string::npos) << log;
    EXPECT_LT(importer, game);
    EXPECT_LT(game, root);
    EXPECT_EQ(sysPluginGameList.head, nullptr);
    EXPECT_EQ(sysPluginList.head, nullptr);
    // What was read is written back (the games do not save again).
    const std::string ini = ReadAll(folder.Native("plugins.ini"));
    EXPECT_NE(ini.find("runs = 2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Unknown]"), std::string::npos) << ini;
}

}  // namespace
