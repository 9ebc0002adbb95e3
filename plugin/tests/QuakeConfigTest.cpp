// The game's configuration dialog: the archive list and its Remove button,
// the program and folder choosers, Cancel through the game's Configure, and
// the lists' scroll range.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>

#include "editor/dialogs/tests/ModalDriver.h"
#include "foundation/OSPrefs.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/tests/TestFolder.h"
#include "plugin/quake/CHScrollListBox.h"
#include "plugin/quake/CQuakeConfig.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeCompiler.h"
#include "plugin/quake/CQuakeGame.h"
#include "foundation/SplitCommandLine.h"
#include "tests/support/ScriptedPrompts.h"
#include <QDialogButtonBox>

namespace {
// Builds settings with a game program, its folder and two tools, QBsp at index 0 and QVis at index
// 1; the tests rely on this order, since the tool fields first show row 0 and switching to row 1
// shows "/tools/qvis" and "-fast".
CQuakeGameSettings Settings()
{
    CQuakeGameSettings s;
    s.exePath = "/games/quake/quake";
    s.gameDir = "/games/quake";
    s.tools = {CQuakeTool("QBsp"), CQuakeTool("QVis")};
    s.tools[0].m_exePath = "/tools/qbsp";
    s.tools[1].m_exePath = "/tools/qvis";
    s.tools[1].m_cmdLine = "-fast";
    return s;
}

// Chooses path in the open-file dialog that the next modal run shows.
void ChooseFile(const std::string& path, std::string* title = nullptr, QString* nameFilter = nullptr,
                bool* caseFree = nullptr)
{
    // The handler is only registered here and runs when the next dialog shows, so ChooseFile must
    // come before the call that opens the chooser; the out pointers are captured by value and
    // written then, so the caller's variables must still be alive at that call.
    WhenModalShows([=](QDialog* d) {
        // qobject_cast gives null if the modal is not a file dialog; the ASSERT then ends only
        // this lambda, not the test.
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        if (title)
            *title = files->windowTitle().toStdString();
        if (nameFilter)
            *nameFilter = files->selectedNameFilter();
        // Case-free means the filter flags lack QDir::CaseSensitive, which is what lets "PAK0.PAK"
        // match "*.pak".
        if (caseFree)
            *caseFree = !(files->filter() & QDir::CaseSensitive);
        files->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(files)->accept();
    });
}
}  // namespace

// The Remove button is enabled only while the archive list has rows, and removing keeps the
// selection on the same index, or on the new last row.
TEST(QuakeConfig, RemoveFollowsTheArchiveList)
{
    TestApp();
    TestFolder folder;
    folder.Write("id1/PAK0.PAK", "PACK");
    folder.Write("id1/pak1.pak", "PACK");
    CQuakeGameSettings s = Settings();
    // The archive patterns are given separated by semicolons; the chooser shows them with spaces,
    // as "Quake Texture Files (*.pak *.wad)".
    CQuakeConfig dialog(&s, "Quake", "*.pak;*.wad");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), "Configure Quake");
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled()) << "no archives";

    std::string title;
    QString filter;
    bool caseFree = false;
    ChooseFile(folder.Native("id1/PAK0.PAK"), &title, &filter, &caseFree);
    dialog.OnAddPak();
    EXPECT_EQ(title, "Add Quake Pak File");
    EXPECT_EQ(filter, "Quake Texture Files (*.pak *.wad)");
    EXPECT_TRUE(caseFree) << "PAK0.PAK is listed under *.pak";
    ASSERT_EQ(s.pakPaths.size(), 1u);
    EXPECT_EQ(std::string(s.pakPaths[0]), folder.Native("id1/PAK0.PAK")) << "the name keeps its letter case";
    EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
    EXPECT_EQ(dialog.PakList()->currentRow(), 0);

    // pak1.pak is added twice and the list keeps both copies, giving three rows; each added row
    // becomes the current one, so the current row ends at 2.
    ChooseFile(folder.Native("id1/pak1.pak"));
    dialog.OnAddPak();
    ChooseFile(folder.Native("id1/pak1.pak"));
    dialog.OnAddPak();
    ASSERT_EQ(dialog.PakList()->count(), 3);
    EXPECT_EQ(dialog.PakList()->currentRow(), 2);
    dialog.PakList()->setCurrentRow(1);
    // Trace: rows [PAK0, pak1, pak1] with row 1 current; removing gives [PAK0, pak1] and row 1 is
    // still valid, so it stays current; the next removal leaves [PAK0], where index 1 no longer
    // exists, so row 0 becomes current.
    dialog.OnRemovePak();
    EXPECT_EQ(dialog.PakList()->currentRow(), 1) << "the same index again";
    dialog.OnRemovePak();
    EXPECT_EQ(dialog.PakList()->currentRow(), 0) << "the last line when the last was removed";
    EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
    dialog.OnRemovePak();
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    EXPECT_TRUE(s.pakPaths.empty());
}

TEST(QuakeConfig, ChosenProgramFillsTheGameFolder)
{
    TestApp();
    TestFolder folder;
    folder.Write("opt/quake/QuakeSpasm", "#!");
    CQuakeGameSettings s = Settings();
    CQuakeConfig dialog(&s, "Quake", "*.pak;*.wad");
    dialog.OnInitDialog();
    std::string title;
    QString filter;
    ChooseFile(folder.Native("opt/quake/QuakeSpasm"), &title, &filter);
    dialog.OnBrowseExe();
    EXPECT_EQ(title, "Locate Quake Executable");
    EXPECT_EQ(filter, "All Files (*)") << "Linux programs have no .exe";
    EXPECT_EQ(dialog.ExePathEdit()->text().toStdString(), folder.Native("opt/quake/QuakeSpasm"));
    EXPECT_EQ(std::string(s.exePath), folder.Native("opt/quake/QuakeSpasm"));
    // The game folder becomes the chosen program's parent: opt/quake/QuakeSpasm gives opt/quake.
    EXPECT_EQ(std::string(s.gameDir), folder.Native("opt/quake"));

    // The selected tool's program and command line.
    EXPECT_EQ(dialog.ToolPathEdit()->text(), "/tools/qbsp");
    // Changing the tool row reloads the path and command-line fields from that tool's settings.
    dialog.ToolList()->setCurrentRow(1);
    EXPECT_EQ(dialog.ToolPathEdit()->text(), "/tools/qvis");
    EXPECT_EQ(dialog.ToolCmdLineEdit()->text(), "-fast");
    ChooseFile(folder.Native("opt/quake/QuakeSpasm"), &title);
    // The chooser's title names the selected tool, and the chosen path is written to that tool
    // only; tools[0] keeps "/tools/qbsp".
    dialog.OnBrowseTool();
    EXPECT_EQ(title, "Locate QVis Executable");
    EXPECT_EQ(std::string(s.tools[1].m_exePath), folder.Native("opt/quake/QuakeSpasm"));
    EXPECT_EQ(std::string(s.tools[0].m_exePath), "/tools/qbsp");
}

// The Game Directory says what it holds (the folder above the game's own
// one), and says when the folder typed holds none; the game's Configure
// hands the dialog its own folder.
TEST(QuakeConfig, TheGameDirectorySaysWhatItHolds)
{
    TestApp();
    TestFolder folder;
    folder.MakeFolder("quake/id1/maps");
    CQuakeGameSettings s = Settings();
    s.gameDir = folder.Native("quake").c_str();
    s.ownFolder = "id1";
    CQuakeConfig dialog(&s, "Quake", "*.pak;*.wad");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GameDirNote()->text().toStdString(), "The folder that holds id1 (not id1 itself).");
    // The note updates as soon as the text changes, without OK: quake/id1 holds no "id1"
    // subfolder, so the note gains its suffix, and typing quake again drops it.
    dialog.GameDirEdit()->setText(QString::fromStdString(folder.Native("quake/id1")));
    EXPECT_EQ(dialog.GameDirNote()->text().toStdString(),
              "The folder that holds id1 (not id1 itself): this one holds no id1 folder.");
    dialog.GameDirEdit()->setText(QString::fromStdString(folder.Native("quake")));
    EXPECT_EQ(dialog.GameDirNote()->text().toStdString(), "The folder that holds id1 (not id1 itself).");

    // A static local can be reached by the captureless lambda below.
    static CString s_own;
    CQuakeGame::SetConfigDialogRunner([](CQuakeGameSettings* settings, const char*, const char*) {
        s_own = settings->ownFolder;
        // The runner reports false without showing any dialog, so only the settings that each
        // game's Configure passes in are checked.
        return false;
    });
    // Indexes 0, 1 and 2 build the Quake, Quake 2 and Quake 3 games, whose own folders are id1,
    // baseq2 and baseq3.
    for (int index = 0; index < 3; ++index) {
        std::unique_ptr<CQuakeGame> game(index == 0 ? new CQuakeGame() : index == 1 ? new CQuake2Game() : static_cast<CQuakeGame*>(new CQuake3Game()));
        game->Configure();
        EXPECT_EQ(std::string(s_own), index == 0 ? "id1" : index == 1 ? "baseq2" : "baseq3");
    }
    // Clears the runner so no later test reaches this lambda.
    CQuakeGame::SetConfigDialogRunner(nullptr);
}

// OK with a Game Directory that cannot hold the game's maps (the game's own
// folder itself, or one without it) asks first; No keeps the dialog open,
// Yes takes it. A folder that holds the own folder, or none, is taken at once.
TEST(QuakeConfig, OkAsksAboutAGameDirectoryThatCannotHoldTheMaps)
{
    TestApp();
    TestFolder folder;
    folder.MakeFolder("quake/id1/maps");
    folder.MakeFolder("baseq2");
    folder.MakeFolder("empty");
    struct Case {
        const char* own;
        const char* dir;     // below the test folder; empty: none
        const char* fault;   // what the box says of it; null: no box
    };
    // A trailing slash still counts as the own folder itself; an empty directory, like a folder
    // that holds the own folder, is taken with no box.
    const Case cases[] = {
        {"id1", "quake/id1", " is the id1 folder itself"},
        {"id1", "quake/id1/", " is the id1 folder itself"},
        {"baseq2", "baseq2", " is the baseq2 folder itself"},
        {"id1", "empty", " holds no id1 folder"},
        {"id1", "quake", nullptr},
        {"id1", "", nullptr},
    };
    for (const Case& c : cases) {
        // Each case runs with both answers; where no box is expected, the answer is never used.
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.dir) + (answer == IDYES ? " yes" : " no"));
            ScriptedPrompts prompts;
            CQuakeGameSettings s = Settings();
            s.ownFolder = c.own;
            // An empty entry stands for no Game Directory, not for the test folder itself.
            const std::string dir = *c.dir ? folder.Native(c.dir) : std::string();
            s.gameDir = dir.c_str();
            CQuakeConfig dialog(&s, "Quake", "*.pak;*.wad");
            dialog.OnInitDialog();
            // The result starts at -1 so that a dialog left open by No can be told apart from
            // Rejected (0) and Accepted (1).
            dialog.setResult(-1);
            if (c.fault)
                prompts.ExpectBox(answer);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // OK is clicked through the button box, so the check runs as it would for a user's
            // click.
            buttons->button(QDialogButtonBox::Ok)->click();
            if (!c.fault) {
                EXPECT_TRUE(prompts.Shown().empty());
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                continue;
            }
            ASSERT_EQ(prompts.Shown().size(), 1u);
            // The box is recorded as title and text joined by "|"; the text names the folder, the
            // fault from the table, and the own folder it must hold.
            EXPECT_EQ(prompts.Shown()[0], "Game Directory|The Game Directory " + dir + c.fault +
                                              ": it must be the folder that holds " + c.own +
                                              ", or no compile can write its map where the game reads it."
                                              "\n\nKeep it anyway?");
            EXPECT_EQ(dialog.result(), answer == IDYES ? int(QDialog::Accepted) : -1);
            // Either answer leaves the typed folder in the settings; No only keeps the dialog
            // open.
            EXPECT_EQ(std::string(s.gameDir), dir);
        }
    }
}

// Default settings have no tools, so every tool control is disabled; no chooser handler is
// registered, so OnBrowseTool must return without opening one.
TEST(QuakeConfig, NoToolsDisableTheToolControls)
{
    TestApp();
    CQuakeGameSettings s;
    CQuakeConfig dialog(&s, "Quake3", "*.pk3");
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.ToolList()->isEnabled());
    EXPECT_FALSE(dialog.ToolPathEdit()->isEnabled());
    EXPECT_FALSE(dialog.ToolCmdLineEdit()->isEnabled());
    EXPECT_FALSE(dialog.BrowseToolButton()->isEnabled());
    dialog.OnBrowseTool();  // nothing to browse for
}

TEST(QuakeConfig, CancelLeavesEverySettingAsItWas)
{
    TestApp();
    PrefixGuard prefixes;
    TestFolder folder;
    folder.UseAsStartFolder();
    // Tool keys are the tool name followed by "_path" or "_cmdline", and pak_0 and pak_1 load two
    // archives in that order.
    const std::string text = "[Quake]\nEXEPath = /games/quake/quake\nEXECmdLine = -window\nGameDir = /games/quake\n"
                             "QBsp_path = /tools/qbsp\nQVis_cmdline = -fast\npak_0 = /a.pak\npak_1 = /b.wad\n";
    OSPrefsNode* root = OS_PrefsParse(text.data(), unsigned(text.size()));
    CQuakeGame game;
    game.LoadSettings(OS_PrefsFindSection(root, "Quake"));
    OS_PrefsFree(root);
    // The real dialog is installed as the runner; the previous one is restored at the end.
    auto old = CQuakeGame::SetConfigDialogRunner(CQuakeConfig::Run);

    // Every setting is touched, including removing archive row 0, so after Cancel each getter
    // shows whether an edit leaked through.
    auto edit = [](QDialog* d) {
        auto* c = static_cast<CQuakeConfig*>(d);
        c->ExePathEdit()->setText("/elsewhere/quake");
        c->ExeCmdLineEdit()->setText("-fullscreen");
        c->GameDirEdit()->setText("/elsewhere");
        c->ToolPathEdit()->setText("/other/qbsp");
        // The path typed for row 0 must survive the switch to row 1; the Accept pass below shows
        // that tools[0] took "/other/qbsp".
        c->ToolList()->setCurrentRow(1);
        c->ToolCmdLineEdit()->setText("-level 4");
        c->PakList()->setCurrentRow(0);
        c->OnRemovePak();
    };
    WhenModalShows([&](QDialog* d) {
        edit(d);
        // After Cancel, Configure returns false and each value reads as loaded, so the dialog's
        // edits must not reach the game before Accept.
        d->reject();
    });
    EXPECT_FALSE(game.Configure());
    EXPECT_STREQ(game.GetExePath(), "/games/quake/quake");
    EXPECT_STREQ(game.GetExeCmdLine(), "-window");
    EXPECT_STREQ(game.GetGameDir(), "/games/quake");
    EXPECT_STREQ(game.GetTools()[0].m_exePath, "/tools/qbsp");
    EXPECT_STREQ(game.GetTools()[1].m_cmdLine, "-fast");
    ASSERT_EQ(game.GetPakPaths().size(), 2u);

    WhenModalShows([&](QDialog* d) {
        edit(d);
        d->accept();
    });
    // The same edits accepted: removing row 0 leaves only "/b.wad".
    EXPECT_TRUE(game.Configure());
    EXPECT_STREQ(game.GetExePath(), "/elsewhere/quake");
    EXPECT_STREQ(game.GetExeCmdLine(), "-fullscreen");
    EXPECT_STREQ(game.GetGameDir(), "/elsewhere");
    EXPECT_STREQ(game.GetTools()[0].m_exePath, "/other/qbsp");
    EXPECT_STREQ(game.GetTools()[1].m_cmdLine, "-level 4");
    ASSERT_EQ(game.GetPakPaths().size(), 1u);
    EXPECT_STREQ(game.GetPakPaths()[0], "/b.wad");
    CQuakeGame::SetConfigDialogRunner(old);
}

// Quake 3's stage is no part of the field: typed there, text goes after the
// stage, and a file saved with the stage in the field shows the user's text.
TEST(QuakeConfig, Quake3TextTypedInTheFieldFollowsTheStage)
{
    TestApp();
    PrefixGuard prefixes;
    TestFolder folder;
    folder.UseAsStartFolder();
    // Both tools run one program; QVis carries the single word "-vis", and QRad carries "-light
    // -v".
    const std::string text = "[Quake3]\nQVis_path = /tools/q3map2\nQVis_cmdline = \"-vis\"\n"
                             "QRad_path = /tools/q3map2\nQRad_cmdline = \"-light -v\"\n";
    OSPrefsNode* root = OS_PrefsParse(text.data(), unsigned(text.size()));
    CQuake3Game game;
    game.LoadSettings(OS_PrefsFindSection(root, "Quake3"));
    OS_PrefsFree(root);
    auto old = CQuakeGame::SetConfigDialogRunner(CQuakeConfig::Run);
    QString visField, radField;
    WhenModalShows([&](QDialog* d) {
        auto* c = static_cast<CQuakeConfig*>(d);
        // Row 2 is QRad and row 1 QVis; QRad is read first so the typing afterwards goes into
        // QVis's field.
        c->ToolList()->setCurrentRow(2);
        radField = c->ToolCmdLineEdit()->text();
        c->ToolList()->setCurrentRow(1);
        visField = c->ToolCmdLineEdit()->text();
        c->ToolCmdLineEdit()->setFocus();
        // Moving the cursor to the end without selecting makes the typed text append rather than
        // replace.
        c->ToolCmdLineEdit()->end(false);
        QTest::keyClicks(c->ToolCmdLineEdit(), "-threads 2");
        d->accept();
    });
    EXPECT_TRUE(game.Configure());
    CQuakeGame::SetConfigDialogRunner(old);
    EXPECT_EQ(visField, "");
    EXPECT_EQ(radField, "-v");
    // Trace: the program, then the held stage "-vis", then the typed "-threads 2", then the map
    // path, even though the field showed "" before typing.
    EXPECT_EQ(SplitCommandLine(CQuakeCompiler::ToolCommandLine(game.GetTools()[1], "/q3/baseq3/maps/dm1").c_str()),
              (std::vector<std::string>{"/tools/q3map2", "-vis", "-threads", "2", "/q3/baseq3/maps/dm1"}));
    EXPECT_EQ(SplitCommandLine(CQuakeCompiler::ToolCommandLine(game.GetTools()[2], "/q3/baseq3/maps/dm1").c_str()),
              (std::vector<std::string>{"/tools/q3map2", "-light", "-v", "/q3/baseq3/maps/dm1"}));
}

// The extent is the LineWidth of the widest row, where LineWidth is the text's advance plus 3
// pixels, and it is 0 when the list is empty.
TEST(HScrollListBox, ScrollRangeIsTheWidestLine)
{
    TestApp();
    CHScrollListBox list;
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
    const QString shortLine = "a.pak", longLine = "/a/very/long/path/to/some/archive/pak0.pak",
                  midLine = "/games/quake/id1/pak1.pak";
    list.AddString(shortLine);
    list.AddString(longLine);
    // Inserting at 0 gives the rows [mid, short, long], so deleting row 2 removes the long line
    // and the extent falls to the mid line.
    list.InsertString(0, midLine);
    EXPECT_EQ(list.GetHorizontalExtent(), list.LineWidth(longLine));
    EXPECT_EQ(list.LineWidth(longLine), list.fontMetrics().horizontalAdvance(longLine) + 3);
    list.DeleteString(2);
    EXPECT_EQ(list.GetHorizontalExtent(), list.LineWidth(midLine)) << "shrinks to the next widest";
    // An index past the last row returns -1.
    EXPECT_EQ(list.DeleteString(7), -1);
    list.ResetContent();
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
}

TEST(HScrollListBox, TheScrollBarReachesTheEndOfTheWidestLine)
{
    TestApp();
    CHScrollListBox list;
    // At 120 pixels the lines overflow; the assertion below checks that they do.
    list.resize(120, 80);
    list.show();
    const QString longLine = "/a/very/long/path/to/some/archive/pak0.pak", midLine = "/games/quake/id1/pak1.pak";
    list.AddString("a.pak");
    list.AddString(longLine);
    list.AddString(midLine);
    QScrollBar* bar = list.horizontalScrollBar();
    const int visible = list.viewport()->width();
    ASSERT_GT(list.LineWidth(midLine), visible) << "the lines must not fit for the test to mean anything";
    // The bar's maximum is the extent minus the viewport width: an extent of 300 with a viewport
    // of 100 gives 200.
    EXPECT_EQ(bar->maximum(), list.LineWidth(longLine) - visible);
    EXPECT_EQ(bar->pageStep(), visible);
    // Resizing the window keeps the range on the extent.
    list.resize(160, 80);
    // The resize changes the viewport width, so the maximum is recomputed from the same extent.
    EXPECT_EQ(bar->maximum(), list.LineWidth(longLine) - list.viewport()->width());
    list.DeleteString(1);
    EXPECT_EQ(bar->maximum(), list.LineWidth(midLine) - list.viewport()->width()) << "shrinks to the next widest";
    list.ResetContent();
    // With no rows the extent is 0, and so is the maximum.
    EXPECT_EQ(bar->maximum(), 0);
}
