// The whole application under an X display: start-up with a fake plug-in,
// documents through the main frame, the child frame's panes, settings and
// shutdown.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QOpenGLContext>
#include <QSettings>
#include <GL/gl.h>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QPointer>
#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <functional>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/app/CChildFrame.h"
#include "editor/app/CConsoleDialog.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/CStatusBarWithProgress.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/OrvexMap.h"
#include "editor/app/CMapViewPane.h"
#include "editor/app/CShellViewServices.h"
#include "editor/dialogs/CAboutDlg.h"
#include "editor/dialogs/CCheckMapDialog.h"
#include "editor/dialogs/CViewParmsMenu.h"
#include "editor/views/IViewServices.h"
#include "editor/views/CMapView.h"
#include "editor/app/COrvexApp.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/IMapPane.h"
#include "editor/app/PluginHost.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/CObjectCreatorTree.h"
#include "editor/dialogs/CTrackAnimDialog.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/model/COrientation.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/CSplineTrackCreator.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include <QDockWidget>
#include <QTabWidget>
#include <QPushButton>
#include "editor/sdk/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RGLContext.h"
#include "editor/sdk/TexCache.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
#include "foundation/ReplaceFile.h"
#include "foundation/tests/KilledSave.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/XcbApplication.h"

extern char** environ;

namespace {

// Handles everything queued so far, the window system's answers included
// (what a user's session does between actions).
void Settle() { DrainEvents(); }

// Runs action once on the widget find returns, as soon as there is one:
// a popup or modal run shows its window and then turns its own event loop,
// in which this looks at every turn. The watch ends with the returned timer.
std::unique_ptr<QTimer> WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, find, action] {
        if (QWidget* w = find()) {
            t->stop();
            action(w);
        }
    });
    t->start(1);
    return timer;
}

QWidget* ActivePopup() { return QApplication::activePopupWidget(); }

std::vector<std::string> MenuTexts(CMenu* menu)
{
    std::vector<std::string> texts;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        QAction* a = menu->ActionAt(i);
        if (a && a->isSeparator()) {
            texts.push_back("-");
            continue;
        }
        CString text;
        menu->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        texts.push_back(text.c_str());
    }
    return texts;
}

CMenu* Popup(CMenu* bar, const char* caption)
{
    for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
        CString text;
        bar->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        if (text == caption)
            return bar->GetSubMenu(i);
    }
    return nullptr;
}

int CountObjects(COrvexDoc* doc)
{
    int n = 0;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CLLObject* o = list->head; o; o = o->next)
            ++n;
    return n;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}


struct Ran {
    int status = -1;
    std::string output;
};

// Runs argv with the environment changed (NAME=value sets, NAME= alone
// removes), standard output and error into one text.
Ran RunProgram(std::vector<std::string> argv, const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool replaced = false;
        for (const std::string& c : changes)
            if (v.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            env.push_back(v);
    }
    for (const std::string& c : changes)
        if (c.back() != '=')
            env.push_back(c);
    std::vector<char*> envp, args;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string out = std::filesystem::temp_directory_path() / ("orvex_run_" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Ran ran;
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0 &&
        waitpid(pid, &ran.status, 0) == pid)
        ran.output = ReadAll(out);
    posix_spawn_file_actions_destroy(&actions);
    std::filesystem::remove(out);
    return ran;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        run.MakeFolder("base/plugins");
        run.MakeFolder("editor/icons");
        run.MakeFolder("config");
        run.MakeFolder("markers");
        run.MakeFolder("maps");
        run.Write("base/fake.txt", "Fake FakeGame\n@worldspawn : \"World\" { }\n");
        std::filesystem::copy_file(SHELL_FAKE_PLUGIN_PATH, run.Native("base/plugins/fake.so"));
        setenv("XDG_CONFIG_HOME", run.Native("config").c_str(), 1);
        // Qt takes its settings folder once per process.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, run.Native("config").c_str());
        setenv("ORVEX_FAKE_MARKERS", run.Native("markers").c_str(), 1);
        options.programFolder = run.Path().c_str();
        options.fileChooser = [this](bool save, const char*, const char*, const char* proposed) {
            proposals.push_back(proposed ? proposed : "");
            EXPECT_FALSE(chosenFiles.empty()) << "unscripted file dialog (" << (save ? "save" : "open") << ")";
            if (chosenFiles.empty())
                return CString();
            CString path = chosenFiles.front().c_str();
            chosenFiles.erase(chosenFiles.begin());
            return path;
        };
        options.gameTypeChooser = [this](const char*, const char*, CString* chosen) {
            ++gameChoices;
            *chosen = gameTypeAnswer.c_str();
            return true;
        };
    }

    void TearDown() override
    {
        app.reset();
        Settle();
        unsetenv("ORVEX_FAKE_MARKERS");
    }

    bool Start(std::vector<CString> args = {})
    {
        app = std::make_unique<COrvexApp>();
        const bool ok = app->InitInstance(args, options);
        Settle();
        return ok;
    }

    void Stop()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        Settle();
    }

    CMainFrame* Frame() { return app ? app->MainFrame() : nullptr; }
    // Resizes the shown frame and waits until its contents have followed:
    // the new size comes back from the window system.
    void ResizeFrame(int w, int h)
    {
        const QSize before = Frame()->MdiArea()->size();
        Frame()->resize(w, h);
        EXPECT_TRUE(WaitFor([&] { return Frame()->MdiArea()->size() != before; }));
    }
    bool Marked(const char* name) { return std::filesystem::exists(run.Native(std::string("markers/") + name)); }
    // Saves doc as maps/name (asking for the name the first time), closes it
    // and opens the file again.
    COrvexDoc* SaveCloseAndReopen(COrvexDoc* doc, const char* name)
    {
        const std::string path = run.Native(std::string("maps/") + name);
        if (doc->GetPathName().IsEmpty())
            chosenFiles = {path};
        EXPECT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
        EXPECT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
        Settle();
        return Frame()->OpenDocumentFile(path.c_str());
    }

    // The copies stopped saves of maps/<stem>.ovx left beside it.
    std::vector<std::string> CopiesOf(const std::string& stem)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(run.Native("maps")))
            if (entry.path().filename().string().starts_with(stem + " (saved copy "))
                found.push_back(entry.path().string());
        return found;
    }

    // A document of the fake game with n things at (i*16, 0, 0).
    COrvexDoc* NewDocWithThings(int n)
    {
        COrvexDoc* doc = Frame()->NewDocument();
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return nullptr;
        for (int i = 0; i < n; ++i) {
            CMapObject* thing = doc->GamePlugin()->NewObject(77, 0);
            thing->SetObjectWorldPos(vec3(float(i * 16), 0, 0), doc);
            doc->AssignUID(thing);
            doc->AddObjectToMap(thing);
        }
        doc->SetModifiedFlag(true);
        return doc;
    }

    PrefixGuard prefixes;
    TestFolder run;
    ScriptedPrompts prompts;
    COrvexApp::Options options;
    std::unique_ptr<COrvexApp> app;
    std::vector<std::string> chosenFiles;
    // What each file dialog was given to start at.
    std::vector<std::string> proposals;
    int gameChoices = 0;
    std::string gameTypeAnswer = "Fake";
};

TEST_F(ShellTest, PlainStartShowsTheStartUpLinesInOrderBuildsTheMenusAndOpensNothing)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    const std::string console = frame->Console()->Edit().toPlainText().toStdString();
    const char* lines[] = {"loading controls...", "binding openGL...",        "initing burgerlib...",
                           "initing file system...", "initing texture cache...", "done."};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = console.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << console;
        at = found;
    }
    EXPECT_FALSE(frame->Console()->isVisible());
    EXPECT_TRUE(Marked("created"));
    // The application context shares with Qt's, and holds the three fonts'
    // glyph lists at their bases.
    ASSERT_NE(frame->GLContext(), nullptr);
    EXPECT_TRUE(QOpenGLContext::areSharing(frame->GLContext(), QOpenGLContext::globalShareContext()));
    ASSERT_TRUE(frame->BindGL());
    for (GLuint list : {1u + 'A', 256u + 'A', 512u + 'A', 1u + 254u})
        EXPECT_TRUE(glIsList(list)) << list;
    EXPECT_FALSE(glIsList(512u + 255u));
    frame->UnbindGL();
    EXPECT_TRUE(frame->ChildFrames().empty());
    EXPECT_EQ(Sys_GetActiveDocument(), nullptr);

    CMenu* bar = frame->PlainMenuBar();
    EXPECT_EQ(MenuTexts(Popup(bar, "&File")),
              (std::vector<std::string>{"&New\tCtrl+N", "&Open...\tCtrl+O", "-", "Import Fake Map...", "-",
                                        "Recent File", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts(Popup(bar, "&Edit")), (std::vector<std::string>{"Configure FakeGame..."}));
    // The plug-in's items route through the frame to the host.
    EXPECT_TRUE(CCommandRouter::Instance().IsEnabled(37002));
    EXPECT_TRUE(CCommandRouter::Instance().IsEnabled(37999));  // no item: enabled, and swallowed
    EXPECT_TRUE(CCommandRouter::Instance().Execute(37999));

    Stop();
    EXPECT_TRUE(Marked("game-released"));
    EXPECT_TRUE(Marked("root-released"));
    EXPECT_EQ(sysMainFrame, nullptr);
    EXPECT_EQ(sysConsole, nullptr);
    EXPECT_EQ(sysPluginGameList.head, nullptr);
    EXPECT_TRUE(std::filesystem::exists(run.Native("plugins.ini")));
}

TEST_F(ShellTest, EditorIconsGoIntoTheTextureCacheAtStartUpAndArePurgedAtShutdown)
{
    // A 2 x 2 uncompressed true-colour image, in a sub-folder of the icons.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    tga += std::string(12, '\x40');
    run.Write("editor/icons/lights/dot.tga", tga);
    run.Write("editor/icons/readme.txt", "not an image");
    ASSERT_TRUE(Start());
    EXPECT_EQ(sysNumUsedTextures, 1);
    bool found = false;
    for (int i = 0; i < MAX_CACHED_TEXTURES && !found; ++i) {
        TCImageInfo info{};
        if (TC_GetImageInfo(i, &info))
            found = info.sourceWidth == 2 && info.sourceHeight == 2;
    }
    EXPECT_TRUE(found);
    Stop();
    EXPECT_EQ(sysNumUsedTextures, 0);
}

TEST_F(ShellTest, OpenGLBelowOneTwoStopsStartUpBeforeAnyPlugin)
{
    // The driver takes its version override once per process: a process of its own.
    const std::string markers = "ORVEX_FAKE_MARKERS=" + run.Native("markers");
    const std::string config = "XDG_CONFIG_HOME=" + run.Native("config");
    const Ran old = RunProgram({SHELL_START_PROBE, run.Path()}, {"MESA_GL_VERSION_OVERRIDE=1.1", markers, config});
    ASSERT_TRUE(WIFEXITED(old.status)) << old.output;
    EXPECT_EQ(WEXITSTATUS(old.status), 1) << old.output;
    EXPECT_NE(old.output.find("BOX Error|Unable to intialize openGL system"), std::string::npos) << old.output;
    EXPECT_NE(old.output.find("FAILED"), std::string::npos) << old.output;
    EXPECT_FALSE(Marked("created"));

    // The same start on the driver as it is comes up and loads the plug-in.
    const Ran now = RunProgram({SHELL_START_PROBE, run.Path()}, {"MESA_GL_VERSION_OVERRIDE=", markers, config});
    ASSERT_TRUE(WIFEXITED(now.status)) << now.output;
    EXPECT_NE(now.output.find("STARTED"), std::string::npos) << now.output;
    EXPECT_EQ(now.output.find("BOX"), std::string::npos) << now.output;
    EXPECT_TRUE(Marked("created"));
}

TEST_F(ShellTest, ASaveThatReachesTheFileSizeLimitFailsAndTheEditorGoesOn)
{
    run.Write("maps/old.ovx", "old contents");
    // The probe starts with the signal's own action, as a user's session has it.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_DFL);
    const Ran ran = RunProgram({SHELL_START_PROBE, run.Path(), "--save-past-size-limit", run.Native("maps/old.ovx")},
                               {"ORVEX_FAKE_MARKERS=" + run.Native("markers"), "XDG_CONFIG_HOME=" + run.Native("config")});
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(WIFEXITED(ran.status)) << "ended by a signal: " << (WIFSIGNALED(ran.status) ? WTERMSIG(ran.status) : 0)
                                       << "\n" << ran.output;
    EXPECT_NE(ran.output.find("SAVE FAILED Unable to write"), std::string::npos) << ran.output;
    EXPECT_EQ(ReadAll(run.Native("maps/old.ovx")), "old contents");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(run.Native("maps")))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"old.ovx"}) << "the temporary file is removed";
}

TEST_F(ShellTest, NoPluginIsLoadedFromTheFolderTheEditorWasStartedIn)
{
    // The working directory holds a plug-in folder; the program's does not.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(run.Path());
    const Ran ran = RunProgram({SHELL_START_PROBE, "-"}, {"ORVEX_FAKE_MARKERS=" + run.Native("markers"),
                                                          "XDG_CONFIG_HOME=" + run.Native("config")});
    std::filesystem::current_path(cwd);
    EXPECT_NE(ran.output.find("STARTED"), std::string::npos) << ran.output;
    EXPECT_FALSE(Marked("created"));
}

// The program's folder is taken byte for byte, a ':' in its name too: its
// plug-ins and game types load from it.
TEST_F(ShellTest, AProgramFolderWithAColonInItsNameLoadsItsPlugins)
{
    const std::string folder = run.Native("ed:1");
    ASSERT_EQ(0, ::symlink(run.Path().c_str(), folder.c_str()));
    options.programFolder = folder.c_str();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Marked("created"));
    EXPECT_NE(NewDocWithThings(1), nullptr);
}

TEST_F(ShellTest, NewSaveCloseAndReopenKeepTheMap)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(3);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(gameChoices, 1);
    EXPECT_STREQ(doc->GetTitle().c_str(), "Map1");
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_EQ(Sys_GetActiveDocument(), doc);

    const std::string path = run.Native("maps/three.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_STREQ(doc->GetTitle().c_str(), "three.ovx");
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    EXPECT_TRUE(Frame()->ChildFrames().empty());

    COrvexDoc* again = Frame()->OpenDocumentFile(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CountObjects(again), 3);
    EXPECT_EQ(again->GetObjectList()->tail->GetObjectWorldPos().x, 32.0f);
    EXPECT_EQ(Frame()->RecentFiles().front(), path.c_str());
}

// A file has one tab whatever name it is opened by, so a save from one tab
// never undoes the work of another.
TEST_F(ShellTest, ASecondOpenOfOneFileByAnotherNameGoesToItsTab)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(2);
    ASSERT_NE(doc, nullptr);
    const std::string real = run.Native("maps/real.ovx");
    chosenFiles = {real};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    run.MakeFolder("elsewhere");
    ASSERT_EQ(0, ::symlink(real.c_str(), run.Native("maps/link.ovx").c_str()));
    ASSERT_EQ(0, ::link(real.c_str(), run.Native("elsewhere/hard.ovx").c_str()));
    ASSERT_EQ(0, ::symlink(run.Native("maps").c_str(), run.Native("linked").c_str()));
    COrvexDoc* other = NewDocWithThings(1);
    ASSERT_NE(other, nullptr);
    for (const char* name : {"maps/link.ovx", "elsewhere/hard.ovx", "linked/real.ovx", "linked/link.ovx"}) {
        SCOPED_TRACE(name);
        Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().back());
        EXPECT_EQ(Frame()->OpenDocumentFile(run.Native(name).c_str()), doc);
        EXPECT_EQ(Frame()->ChildFrames().size(), 2u);
        EXPECT_EQ(Sys_GetActiveDocument(), doc);
    }
    // Nor may another document be saved over it by another of its names.
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().back());
    chosenFiles = {run.Native("elsewhere/hard.ovx")};
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), true));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown().back(),
              "Orvex|" + run.Native("elsewhere/hard.ovx") + " is open in another tab. Save the map under another name.");
    // A copy of the file is another file and opens in a tab of its own.
    std::filesystem::copy_file(real, run.Native("maps/copy.ovx"));
    COrvexDoc* copy = Frame()->OpenDocumentFile(run.Native("maps/copy.ovx").c_str());
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(copy, doc);
    EXPECT_EQ(Frame()->ChildFrames().size(), 3u);
}

// Another program (or another editor) changed the file after this document
// read or wrote it: the save asks first, naming the file.
TEST_F(ShellTest, ASaveAsksBeforeReplacingAFileThatChangedOnDisk)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(2), nullptr);
    const std::string path = run.Native("maps/level.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    COrvexDoc* doc = Frame()->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    const std::string question = "Save|" + path +
                                 " has changed on disk since this map was opened or last saved (by another program "
                                 "or another editor).\nReplace it with this map?";
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"written over", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "another program's bytes"; }},
        {"replaced by a file of the same size", [&] {
             std::string bytes = ReadAll(path);
             bytes.back() ^= 1;
             run.Write("maps/other.tmp", bytes);
             std::filesystem::rename(run.Native("maps/other.tmp"), path);
         }},
    };
    auto lastBox = [this] { return prompts.Shown().empty() ? std::string() : prompts.Shown().back(); };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::string theirs = ReadAll(path);
        doc->SetModifiedFlag(true);
        prompts.ExpectBox(IDNO);
        EXPECT_FALSE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
        EXPECT_EQ(lastBox(), question);
        EXPECT_EQ(ReadAll(path), theirs);
        EXPECT_TRUE(doc->IsModified());
        prompts.ExpectBox(IDYES);
        EXPECT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
        EXPECT_EQ(lastBox(), question);
        EXPECT_NE(ReadAll(path), theirs);
        // Its own save is no change: the next save asks nothing.
        const size_t asked = prompts.Shown().size();
        EXPECT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
        EXPECT_EQ(prompts.Shown().size(), asked);
    }
    EXPECT_TRUE(prompts.AllUsed());
}

// A save over a map with a second name was stopped while the map was half
// written: its open fails, and the console comes up naming the copy that
// holds the new map whole, which opens.
TEST_F(ShellTest, AnOpenBesideAStoppedSavesCopyShowsTheConsoleNamingIt)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(3), nullptr);
    const std::string path = run.Native("maps/level.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    const std::string whole = ReadAll(path);
    run.Write("maps/level.ovx", std::string(whole.size(), 'o'));
    ASSERT_EQ(0, ::link(path.c_str(), run.Native("level-link.ovx").c_str()));
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::InPlaceHalfWritten,
                             [&] { OS_ReplaceFile(path.c_str(), whole.data(), whole.size()); }));
    const std::vector<std::string> copies = CopiesOf("level");
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_FALSE(Frame()->Console()->isVisible());
    prompts.ExpectBox(IDOK);  // the map is damaged
    EXPECT_EQ(Frame()->OpenDocumentFile(path.c_str()), nullptr);
    EXPECT_TRUE(prompts.AllUsed());
    EXPECT_TRUE(Frame()->Console()->isVisible());
    const std::string console = Frame()->Console()->Edit().toPlainText().toStdString();
    EXPECT_NE(console.find("A save of " + path + " was stopped before it finished; the newest complete map, the one it "
                           "was writing, is in " + copies[0] + "."),
              std::string::npos)
        << console;
    COrvexDoc* opened = Frame()->OpenDocumentFile(copies[0].c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(CountObjects(opened), 3);
}

// The first save of a new map, stopped at each of its steps, leaves only
// its temporary beside the name. An open of that name, from the menu or
// from the command line (where a file that does not open ends the editor),
// names what the save left before it says the file is not there: from the
// moment the map is whole on the disk, under a copy's name that opens,
// in the box and on the console.
TEST_F(ShellTest, AnOpenOfANameWhoseFirstSaveWasStoppedNamesTheMapItLeft)
{
    // What a first save of a map of three things writes.
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(3), nullptr);
    chosenFiles = {run.Native("scratch.ovx")};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    const std::string bytes = ReadAll(run.Native("scratch.ovx"));
    Stop();
    const std::string path = run.Native("maps/level.ovx");
    for (ReplaceStep step : {ReplaceStep::TempCreated, ReplaceStep::TempHalfWritten, ReplaceStep::TempWritten}) {
        for (bool fromMenu : {true, false}) {
            SCOPED_TRACE(ReplaceStepName(step));
            SCOPED_TRACE(fromMenu ? "File > Open" : "command line");
            std::filesystem::remove_all(run.Native("maps"));
            run.MakeFolder("maps");
            ASSERT_TRUE(SaveKilledAt(step, [&] { OS_ReplaceFile(path.c_str(), bytes.data(), bytes.size()); }));
            std::string temp;
            for (const auto& entry : std::filesystem::directory_iterator(run.Native("maps")))
                temp = entry.path().string();
            ASSERT_TRUE(temp.ends_with(".saving")) << temp;
            prompts.ExpectBox(IDOK);
            std::string console;
            if (fromMenu) {
                ASSERT_TRUE(Start());
                chosenFiles = {path};
                EXPECT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_OPEN));
                EXPECT_TRUE(Frame()->ChildFrames().empty());
                EXPECT_TRUE(Frame()->Console()->isVisible());
                console = Frame()->Console()->Edit().toPlainText().toStdString();
            } else {
                EXPECT_FALSE(Start({path.c_str()}));
                EXPECT_EQ(sysMainFrame, nullptr);
            }
            EXPECT_TRUE(prompts.AllUsed());
            ASSERT_FALSE(prompts.Shown().empty());
            const std::string box = prompts.Shown().back();
            const std::string missing = "Orvex|Cannot open " + path + ": no such file.";
            const std::vector<std::string> copies = CopiesOf("level");
            if (step == ReplaceStep::TempWritten) {
                ASSERT_EQ(copies.size(), 1u);
                const std::string named = "A save of " + path + " was stopped before it finished; the newest "
                                          "complete map, the one it was writing, is in " + copies[0] + ".";
                EXPECT_TRUE(box.starts_with(missing)) << box;
                EXPECT_NE(box.find(named), std::string::npos) << box;
                if (fromMenu) {
                    EXPECT_NE(console.find(named), std::string::npos) << console;
                }
                if (!Frame()) {
                    ASSERT_TRUE(Start());
                }
                COrvexDoc* opened = Frame()->OpenDocumentFile(copies[0].c_str());
                ASSERT_NE(opened, nullptr);
                EXPECT_EQ(CountObjects(opened), 3);
            } else {
                EXPECT_TRUE(copies.empty());
                EXPECT_EQ(box, missing);
                if (fromMenu) {
                    EXPECT_NE(console.find(temp + " is left beside " + path + " by a save that was stopped before "
                                           "its new content was complete"),
                              std::string::npos)
                        << console;
                }
            }
            Stop();
        }
    }
}

TEST_F(ShellTest, SaveAsANameOfAnotherKindWritesTheNativeFileOfThatName)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(2);
    ASSERT_NE(doc, nullptr);
    chosenFiles = {run.Native("maps/level.map")};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE_AS));
    EXPECT_FALSE(std::filesystem::exists(run.Native("maps/level.map")));
    EXPECT_EQ(ReadAll(run.Native("maps/level.ovx")).substr(0, 4), std::string("mxvo"));
    EXPECT_STREQ(doc->GetTitle().c_str(), "level.ovx");
    EXPECT_STREQ(doc->GetPathName().c_str(), run.Native("maps/level.ovx").c_str());
    EXPECT_FALSE(doc->IsModified());
    // The file it names opens again.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    COrvexDoc* again = Frame()->OpenDocumentFile(run.Native("maps/level.ovx").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CountObjects(again), 2);
}

TEST_F(ShellTest, EachDocumentHasItsFrameAndTheActiveOneTakesTheCommands)
{
    ASSERT_TRUE(Start());
    COrvexDoc* first = NewDocWithThings(1);
    COrvexDoc* second = NewDocWithThings(2);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Frame()->ChildFrames().size(), 2u);
    EXPECT_EQ(Sys_GetActiveDocument(), second);
    EXPECT_EQ(Frame()->windowTitle(), QString("Orvex - Map2"));
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
    Settle();
    EXPECT_EQ(Sys_GetActiveDocument(), first);
    EXPECT_EQ(Frame()->windowTitle(), QString("Orvex - Map1"));

    // Closing a modified map asks; Cancel keeps it, No closes it unsaved.
    prompts.ExpectBox(IDCANCEL);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    EXPECT_EQ(Frame()->ChildFrames().size(), 2u);
    prompts.ExpectBox(IDNO);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_EQ(Sys_GetActiveDocument(), second);
    EXPECT_EQ(prompts.Shown().back(), "Orvex|Save changes to Map1?");
}

TEST_F(ShellTest, StartWithANativeFileOpensOneDocumentWhosePanesShowIt)
{
    const std::string path = run.Native("maps/two.ovx");
    {
        ASSERT_TRUE(Start());
        NewDocWithThings(2);
        chosenFiles = {path};
        ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
        Stop();
    }
    gameChoices = 0;
    // Named relative to the working directory the editor was started in.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(run.Native("maps"));
    const bool started = Start({"two.ovx"});
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(started);
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    CChildFrame* child = Frame()->ChildFrames().front();
    EXPECT_EQ(CountObjects(child->GetDocument()), 2);
    EXPECT_EQ(child->GetDocument()->GetPathName(), path.c_str());
    const int kinds[4] = {2, 32, 128, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(child->Pane(i), nullptr);
        EXPECT_EQ(child->Pane(i)->GetViewKind(), kinds[i]);
        auto* pane = dynamic_cast<CMapViewPane*>(child->Pane(i));
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->View(), nullptr);
        EXPECT_EQ(pane->View()->GetDocument(), child->GetDocument());
        EXPECT_EQ(child->GetMapView(i), pane->View());
        EXPECT_GT(pane->PaintCount(), 0) << "pane " << i << " never drew";
    }
    EXPECT_EQ(gameChoices, 0);  // the native file names its game type
}

TEST_F(ShellTest, StartWithMapTextImportsItUnderANativeName)
{
    run.Write("maps/level.fmap", "0 0 0\n64 0 0\n0 64 0\n");
    ASSERT_TRUE(Start({run.Native("maps/level.fmap").c_str()}));
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    COrvexDoc* doc = Frame()->ChildFrames().front()->GetDocument();
    EXPECT_EQ(gameChoices, 1);
    EXPECT_EQ(CountObjects(doc), 3);
    EXPECT_STREQ(doc->GetTitle().c_str(), "level.ovx");
    EXPECT_EQ(doc->GetPathName(), run.Native("maps/level.ovx").c_str());
    // The Save that follows writes the native file and leaves the map text.
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    EXPECT_EQ(ReadAll(run.Native("maps/level.fmap")), "0 0 0\n64 0 0\n0 64 0\n");
    EXPECT_EQ(ReadAll(run.Native("maps/level.ovx")).substr(0, 4), std::string("mxvo"));
}

TEST_F(ShellTest, AFileDroppedOnTheWindowOpens)
{
    run.Write("maps/dropped.fmap", "8 8 8\n");
    ASSERT_TRUE(Start());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(run.Native("maps/dropped.fmap")))});
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);
    Settle();
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_EQ(CountObjects(Frame()->ChildFrames().front()->GetDocument()), 1);
    EXPECT_EQ(Frame()->windowTitle(), QString("Orvex - dropped.ovx"));
}

TEST_F(ShellTest, AFailedStartOpenEndsTheProgramCleanly)
{
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(Start({run.Native("maps/missing.ovx").c_str()}));
    EXPECT_TRUE(Marked("root-released"));
    EXPECT_EQ(sysMainFrame, nullptr);
}

TEST_F(ShellTest, AFailedImportOrExportLeavesNoRouteForTheNextSave)
{
    ASSERT_TRUE(Start());
    run.Write("maps/bad.fmap", "fail\n");
    chosenFiles = {run.Native("maps/bad.fmap")};
    prompts.ExpectBox(IDOK);  // "Failed to import ..."
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37001));  // File > Import Fake Map...
    Settle();
    EXPECT_EQ(sysPendingImporter, nullptr);
    EXPECT_TRUE(Frame()->ChildFrames().empty());

    COrvexDoc* doc = NewDocWithThings(1);
    ASSERT_NE(doc, nullptr);
    // An export to a folder that does not exist fails...
    chosenFiles = {run.Native("nowhere/out.fmap")};
    prompts.ExpectBox(IDOK);  // "Failed to export ..."
    CMenu* file = Popup(Frame()->DocumentMenuBar(), "&File");
    std::vector<std::string> texts = MenuTexts(file);
    const auto exportItem = std::find(texts.begin(), texts.end(), "Export Fake Map...");
    ASSERT_NE(exportItem, texts.end());
    ASSERT_TRUE(CCommandRouter::Instance().Execute(file->GetMenuItemID(int(exportItem - texts.begin()))));
    EXPECT_EQ(sysPendingExporter, nullptr);
    // ...and the plain Save after it writes the native file, not map text.
    const std::string path = run.Native("maps/after.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    EXPECT_EQ(ReadAll(path).substr(0, 4), std::string("mxvo"));
}

TEST_F(ShellTest, ImportFromTheMenuOpensTheMapWhileTheMenuIsRebuilt)
{
    ASSERT_TRUE(Start());
    run.Write("maps/dm1.fmap", "1 2 3\n");
    chosenFiles = {run.Native("maps/dm1.fmap")};
    // The import's own item is retired by the rebuild the open makes.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37001));
    Settle();
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_STREQ(Frame()->ChildFrames().front()->GetDocument()->GetTitle().c_str(), "dm1.ovx");
    EXPECT_EQ(MenuTexts(Popup(Frame()->DocumentMenuBar(), "&File")),
              (std::vector<std::string>{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S",
                                        "Save &As...", "-", "Import Fake Map...", "-", "Export Fake Map...", "-",
                                        "Recent File", "-", "E&xit"}));
    EXPECT_EQ(Popup(Frame()->DocumentMenuBar(), "&Edit")->GetMenuItemCount(), 12);
}

TEST_F(ShellTest, ClosingWithARunningCompileAbortsItBeforeThePluginGoes)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(1);
    ASSERT_NE(doc, nullptr);
    doc->GamePlugin()->CompileMap(doc, false);
    ASSERT_TRUE(WaitFor([&] { return Marked("compile-started"); }));
    EXPECT_EQ(doc->GetLiveCompileCount(), 1);
    prompts.ExpectBox(IDNO);  // save changes? no
    Frame()->close();
    Settle();
    EXPECT_TRUE(Marked("compile-ended"));
    EXPECT_TRUE(Marked("root-released"));
    Stop();
}

TEST_F(ShellTest, TheRecentFileListKeepsEightMostRecentFirstAcrossStarts)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 10; ++i)
        Frame()->AddToRecentFiles(CStringFormat("/maps/m%d.ovx", i).c_str());
    Frame()->AddToRecentFiles("/maps/m5.ovx");
    std::vector<CString> expected = {"/maps/m5.ovx", "/maps/m9.ovx", "/maps/m8.ovx", "/maps/m7.ovx",
                                     "/maps/m6.ovx", "/maps/m4.ovx", "/maps/m3.ovx", "/maps/m2.ovx"};
    EXPECT_EQ(Frame()->RecentFiles(), expected);
    std::vector<std::string> texts = MenuTexts(Popup(Frame()->PlainMenuBar(), "&File"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "&1 /maps/m5.ovx"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "&8 /maps/m2.ovx"), texts.end());
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->RecentFiles(), expected);
}

TEST_F(ShellTest, ExpandFillsTheFrameWithTheActiveViewAndRestoreBringsTheFourBack)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(0), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    Settle();
    int before[6];
    child->GetPaneSizes(before);
    for (int s : before)
        EXPECT_GT(s, 10);
    // Four equal quarters (within a splitter handle).
    EXPECT_NEAR(before[0], before[1], 8);
    EXPECT_NEAR(before[2], before[3], 8);

    child->SetActivePane(3);  // bottom-right: the perspective view
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_VIEW_EXPAND));
    EXPECT_TRUE(child->IsCollapsed());
    int expanded[6];
    child->GetShownPaneSizes(expanded);
    EXPECT_EQ(expanded[0], 0);
    EXPECT_GT(expanded[1], before[1]);
    EXPECT_EQ(expanded[4], 0);
    EXPECT_GT(expanded[5], before[5]);
    CCmdUI state(CMainFrame::ID_VIEW_EXPAND);
    CCommandRouter::Instance().Update(CMainFrame::ID_VIEW_EXPAND, &state);
    EXPECT_STREQ(state.GetText().c_str(), "Collapse View");

    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_VIEW_EXPAND));
    EXPECT_FALSE(child->IsCollapsed());
    int restored[6];
    child->GetPaneSizes(restored);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(restored[i], before[i], 2) << i;

    // Expanded, then resized: back to quarters.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_VIEW_EXPAND));
    ResizeFrame(Frame()->width() - 40, Frame()->height() - 40);
    EXPECT_FALSE(child->IsCollapsed());
    int quarters[6];
    child->GetPaneSizes(quarters);
    EXPECT_NEAR(quarters[0], quarters[1], 8);
    EXPECT_NEAR(quarters[4], quarters[5], 8);
}

TEST_F(ShellTest, AStoredLayoutIsAppliedOnceTheFrameIsShownThenResizesGiveQuarters)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Settle();
    int sizes[6];
    child->GetPaneSizes(sizes);
    const int total = sizes[0] + sizes[1], height = sizes[2] + sizes[3];
    const int stored[6] = {total / 4, total - total / 4, height / 3, height - height / 3, height / 5,
                           height - height / 5};
    child->SetPaneSizes(stored, false);
    const std::string path = run.Native("maps/layout.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(Frame()->SaveDocument(child, false));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();

    ASSERT_NE(Frame()->OpenDocumentFile(path.c_str()), nullptr);
    child = Frame()->ActiveChildFrame();
    // The stored layout goes on once the event loop has nothing left to do.
    EXPECT_TRUE(WaitFor([&] { return !child->IsRestorePending(); }));
    int applied[6];
    child->GetPaneSizes(applied);
    EXPECT_NEAR(applied[0], stored[0], 8);
    EXPECT_NEAR(applied[2], stored[2], 8);
    EXPECT_NEAR(applied[4], stored[4], 8);

    ResizeFrame(Frame()->width() - 30, Frame()->height() - 30);
    child->GetPaneSizes(applied);
    EXPECT_NEAR(applied[0], applied[1], 8);
    EXPECT_NEAR(applied[2], applied[3], 8);
}

TEST_F(ShellTest, MapViewKeysAreTakenOnlyWhileAPaneHasTheFocus)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Frame()->activateWindow();
    child->SetActivePane(1);
    QWidget* pane = child->Pane(1)->Widget();
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setFocus();
    // The focus follows the window's activation, which the server answers.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w", true);
    QApplication::sendEvent(pane, &repeat);
    EXPECT_FALSE(child->IsCollapsed());  // an auto-repeat is swallowed
    QTest::keyClick(pane, Qt::Key_W);
    EXPECT_TRUE(child->IsCollapsed());
    QTest::keyClick(pane, Qt::Key_W);
    EXPECT_FALSE(child->IsCollapsed());

    // With the console focused the same key is not a view command.
    Frame()->Console()->show();
    Frame()->Console()->activateWindow();
    Frame()->Console()->Edit().setFocus();
    Settle();
    QTest::keyClick(&Frame()->Console()->Edit(), Qt::Key_W);
    EXPECT_FALSE(child->IsCollapsed());
}

TEST_F(ShellTest, RedrawsReachTheActiveFramesPanesOfTheKindsAsked)
{
    ASSERT_TRUE(Start());
    Sys_RedrawWindows(-1);  // no document: nothing to do
    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Settle();
    auto pane = [&](int i) { return dynamic_cast<CMapViewPane*>(child->Pane(i)); };
    // Counted: the redraws each pane was asked for (the window system adds
    // paints of its own), then that an asked pane does paint again.
    auto requests = [&] {
        std::vector<int> c;
        for (int i = 0; i < 4; ++i)
            c.push_back(pane(i)->RedrawRequestCount());
        return c;
    };
    auto paints = [&] {
        std::vector<int> c;
        for (int i = 0; i < 4; ++i)
            c.push_back(pane(i)->PaintCount());
        return c;
    };
    struct Step {
        int mask;
        bool asked[4];
    } const steps[] = {
        {128, {false, false, true, false}},  // the texture browser, bottom-left
        {-129, {true, true, false, true}},   // every view but the texture browser
        {2 | 32, {true, true, false, false}},  // the front and top views
    };
    for (const Step& step : steps) {
        const std::vector<int> before = requests(), paintedBefore = paints();
        Sys_RedrawWindows(step.mask);
        const std::vector<int> after = requests();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[i], before[i] + (step.asked[i] ? 1 : 0)) << "mask " << step.mask << " pane " << i;
        for (int i = 0; i < 4; ++i) {
            if (!step.asked[i])
                continue;
            EXPECT_TRUE(WaitFor([&] { return pane(i)->PaintCount() > paintedBefore[i]; }))
                << "mask " << step.mask << " pane " << i << " never painted";
        }
    }
    EXPECT_EQ(Sys_GetActiveDocument(), child->GetDocument());
}

// An object menu that records the items it is asked to run.
class RecordingObjectMenu : public CObjectMenu {
public:
    void OnMenuItem(int id) override { ran.push_back(id); }
    std::vector<int> ran;
};

TEST_F(ShellTest, AnObjectMenuShownInAViewRunsItsItemThroughTheDocument)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    Settle();
    CMapView* view = Frame()->ActiveChildFrame()->GetMapView(3);
    ASSERT_NE(view, nullptr);
    RecordingObjectMenu menu;
    menu.AddMenuItem(5, "Five", false);
    menu.AddMenuItem(35051, "Show All", true);
    // Chooses the first item of the popup once it shows.
    auto watch = WhenShown(ActivePopup, [](QWidget* w) {
        if (auto* popup = qobject_cast<QMenu*>(w)) {
            popup->setActiveAction(popup->actions().value(0));
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    Sys_DisplayObjectMenu(view, 20, 20, &menu);
    Settle();
    EXPECT_EQ(sysObjectMenu, &menu);
    EXPECT_EQ(menu.ran, (std::vector<int>{5}));
    sysObjectMenu = nullptr;
}

// An object menu whose items below a popup item are all grey shows that
// item grey, at every depth; a popup item with one item that runs stays on.
TEST_F(ShellTest, AnObjectMenusPopupItemWithOnlyGreyItemsIsGreyItself)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    Settle();
    CMapView* view = Frame()->ActiveChildFrame()->GetMapView(3);
    ASSERT_NE(view, nullptr);
    class LinkMenu : public RecordingObjectMenu {
    public:
        void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override { cmdUI->Enable(id == 5 || id == 71); }
    } menu;
    menu.AddMenuItem(5, "Five", false);
    menu.AddMenuItem(64, "Link To Entity\nfunc_door", false);
    menu.AddMenuItem(65, "Link To Entity\ntrigger\nmultiple", false);
    menu.AddMenuItem(66, "Link To Entity\ntrigger\nonce", false);
    menu.AddMenuItem(70, "Other\nGrey", false);
    menu.AddMenuItem(71, "Other\nRuns", false);
    std::map<std::string, bool> states;
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* m, const std::string& path) {
        for (QAction* a : m->actions())
            if (!a->isSeparator()) {
                const std::string name = path + a->text().toStdString();
                states[name] = a->isEnabled();
                if (a->menu())
                    walk(a->menu(), name + "/");
            }
    };
    auto watch = WhenShown(ActivePopup, [&](QWidget* w) {
        if (auto* popup = qobject_cast<QMenu*>(w)) {
            walk(popup, "");
            popup->close();
        }
    });
    Sys_DisplayObjectMenu(view, 20, 20, &menu);
    Settle();
    const std::map<std::string, bool> expected = {
        {"Five", true},
        {"Link To Entity", false},
        {"Link To Entity/func_door", false},
        {"Link To Entity/trigger", false},
        {"Link To Entity/trigger/multiple", false},
        {"Link To Entity/trigger/once", false},
        {"Other", true},
        {"Other/Grey", false},
        {"Other/Runs", true},
    };
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(menu.ran.empty());
    sysObjectMenu = nullptr;
}

TEST_F(ShellTest, TheDocumentMenusCarryTheBrushFilterTheBrushToggleAndTheMapCheck)
{
    ASSERT_TRUE(Start());
    // The views' pieces are in place while the frame lives.
    EXPECT_NE(sysSelectionHandleFactory, nullptr);
    EXPECT_NE(dynamic_cast<CShellViewServices*>(View_Services()), nullptr);
    COrvexDoc* doc = NewDocWithThings(2);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Settle();

    CMenu* view = Popup(Frame()->DocumentMenuBar(), "&View");
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> viewTexts = MenuTexts(view);
    ASSERT_GE(viewTexts.size(), 2u);
    EXPECT_EQ(viewTexts.back(), "Toggle Brushes\t]");
    EXPECT_EQ(viewTexts[viewTexts.size() - 2], "Brush Filter");
    EXPECT_EQ(MenuTexts(Popup(view, "Brush Filter")),
              (std::vector<std::string>{"Filter All", "Filter None", "Re-Apply Filter", "-", "Filter All Clip",
                                        "Filter All Sky", "-", "Areaportal", "No Draw", "Solid", "Window", "Water",
                                        "Detail", "No Shadow", "Always Shadow", "Monster Clip", "Player Clip",
                                        "Camera Clip", "Corona Block", "Sky Box", "Sky Portal"}));
    EXPECT_EQ(MenuTexts(Popup(Frame()->DocumentMenuBar(), "&Compile")).back(), "Check Map For Errors...");
    EXPECT_EQ(Frame()->SelectByAttributesMenu()->GetMenuItemCount(), 14);

    // The filter items reach the document: Filter All checks each flag.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35047));
    CCmdUI solid(35034);
    CCommandRouter::Instance().Update(35034, &solid);
    EXPECT_EQ(solid.GetCheck(), 1);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35048));

    // '[' in a view toggles the brushes; F1 and F2 are the document's, never enabled.
    Frame()->activateWindow();
    QWidget* pane = child->Pane(1)->Widget();
    pane->setFocus();
    // The focus follows the window's activation, which the server answers.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));
    EXPECT_FALSE(doc->GetBrushesHidden());
    QTest::keyClick(pane, Qt::Key_BracketLeft);
    EXPECT_TRUE(doc->GetBrushesHidden());
    for (unsigned id : {35077u, 35081u}) {
        EXPECT_FALSE(CCommandRouter::Instance().IsEnabled(id)) << id;
    }

    // Check Map For Errors shows the check-map window on this document.
    ASSERT_TRUE(CCommandRouter::Instance().IsEnabled(35071));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35071));
    ASSERT_NE(Frame()->CheckMapDialog(), nullptr);
    EXPECT_TRUE(Frame()->CheckMapDialog()->isVisible());
    EXPECT_EQ(Frame()->CheckMapDialog()->Document(), doc);

    // The document's file requests come to the frame's file dialog; a name
    // typed without an extension gets the request's.
    chosenFiles = {run.Native("maps/drawing")};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35074));
    EXPECT_TRUE(chosenFiles.empty());
    EXPECT_TRUE(std::filesystem::exists(run.Native("maps/drawing.dxf")));
    Stop();
    EXPECT_EQ(sysSelectionHandleFactory, nullptr);
    EXPECT_EQ(dynamic_cast<CShellViewServices*>(View_Services()), nullptr);
}

TEST_F(ShellTest, ARightClickInAViewsCornerOpensItsViewMenuWhoseItemsComeBackToIt)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Settle();
    CMapView* front = child->GetMapView(0);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->GetViewType(), CMapView::kFront);
    // Chooses "Top" in the popup once it shows.
    bool shown = false;
    auto watch = WhenShown(ActivePopup, [&shown](QWidget* w) {
        auto* popup = qobject_cast<QMenu*>(w);
        if (!popup)
            return;
        for (QAction* a : popup->actions())
            if (a->text() == "Top") {
                shown = true;
                popup->setActiveAction(a);
                QTest::keyClick(popup, Qt::Key_Return);
                return;
            }
        popup->close();
    });
    QTest::mouseClick(front->GetWidget(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    Settle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(sysObjectMenu, front->GetViewMenu());
    EXPECT_EQ(front->GetViewType(), CMapView::kTop);
    EXPECT_EQ(front->GetLastViewType(), CMapView::kTop);
    // Grid Visible reaches the four views of the frame.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CCommandRouter::kObjectMenuFirst + CViewParmsMenu::kGridVisible));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(child->GetMapView(i)->GetGridVisible()) << i;
    sysObjectMenu = nullptr;
}

TEST_F(ShellTest, AViewClosedWhileItHoldsTheMouseLeavesNoCaptureBehind)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    Settle();
    CMapView* view = Frame()->ActiveChildFrame()->GetMapView(1);
    Sys_SetMouseCapture(view);
    EXPECT_EQ(QWidget::mouseGrabber(), view->GetWidget());
    prompts.ExpectBox(IDNO);  // not saved
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    EXPECT_TRUE(Frame()->ChildFrames().empty());
    Sys_SetMouseCapture(nullptr);  // the widget is gone: nothing to release
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ShellTest, AboutShowsTheAboutBox)
{
    ASSERT_TRUE(Start());
    bool shown = false;
    auto watch = WhenShown(QApplication::activeModalWidget, [&shown](QWidget* w) {
        if (auto* about = dynamic_cast<CAboutDlg*>(w)) {
            shown = true;
            about->accept();
        }
    });
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_APP_ABOUT));
    EXPECT_TRUE(shown);
}

TEST_F(ShellTest, TheConsoleItemShowsAndHidesTheConsoleAndIsCheckedWhileShown)
{
    ASSERT_TRUE(Start());
    CCommandRouter& router = CCommandRouter::Instance();
    ASSERT_TRUE(router.Execute(CMainFrame::ID_VIEW_CONSOLE));
    EXPECT_TRUE(Frame()->Console()->isVisible());
    CCmdUI state(CMainFrame::ID_VIEW_CONSOLE);
    router.Update(CMainFrame::ID_VIEW_CONSOLE, &state);
    EXPECT_EQ(state.GetCheck(), 1);
    // Its close button only hides it now.
    Frame()->Console()->close();
    Settle();
    EXPECT_FALSE(Frame()->Console()->isVisible());
    ASSERT_NE(Frame()->Console(), nullptr);
    router.Update(CMainFrame::ID_VIEW_CONSOLE, &state);
    EXPECT_EQ(state.GetCheck(), 0);
}

TEST_F(ShellTest, TheDockingBarsPanelFollowsTheActiveDocument)
{
    ASSERT_TRUE(Start());
    CObjPropView* panel = Frame()->PropertiesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(sysPropertyPanel, panel);
    auto* tabs = qobject_cast<QTabWidget*>(Frame()->DockingBar()->widget());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->widget(0), static_cast<QWidget*>(panel));
    EXPECT_EQ(tabs->tabText(0), "Properties");
    EXPECT_EQ(panel->Document(), nullptr);
    EXPECT_FALSE(panel->GroupTree()->isEnabled());

    COrvexDoc* first = NewDocWithThings(2);
    COrvexDoc* second = NewDocWithThings(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(panel->Document(), second);
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
    Settle();
    EXPECT_EQ(panel->Document(), first);
    EXPECT_EQ(panel->GroupTree()->Root()->childCount(), 2) << "rebuilt for the document shown";

    CCommandRouter& router = CCommandRouter::Instance();
    ASSERT_TRUE(router.Execute(CMainFrame::ID_VIEW_PROPERTIES));
    EXPECT_TRUE(Frame()->PropertiesDialog()->isVisible());
    EXPECT_EQ(panel->PropertiesButton()->text(), ">");
    ASSERT_TRUE(router.Execute(CMainFrame::ID_VIEW_PROPERTIES));
    EXPECT_FALSE(Frame()->PropertiesDialog()->isVisible());
    EXPECT_EQ(panel->PropertiesButton()->text(), "<");
    // The document's own View > Properties handler reaches the same window.
    first->OnViewProperties();
    EXPECT_TRUE(Frame()->PropertiesDialog()->isVisible());
    first->OnViewProperties();
    EXPECT_FALSE(Frame()->PropertiesDialog()->isVisible());
    EXPECT_EQ(panel->PropertiesButton()->text(), "<");
    // A double click in a view shows its object in the panel's tree.
    CMapObject* shown = first->GetObjectList()->GetItem(0);
    ASSERT_NE(shown, nullptr);
    View_Services()->SelectObjectItem(shown->GetUID());
    QTreeWidgetItem* current = panel->GroupTree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, panel->GroupTree()->FindItemByUID(shown->GetUID(), nullptr));
    // The game has no worldspawn properties to edit.
    CCmdUI state(CMainFrame::ID_EDIT_WORLDSPAWN);
    router.Update(CMainFrame::ID_EDIT_WORLDSPAWN, &state);
    EXPECT_FALSE(state.IsEnabled());

    prompts.ExpectBox(IDNO);
    prompts.ExpectBox(IDNO);
    ASSERT_TRUE(Frame()->CloseAllDocuments());
    Settle();
    EXPECT_EQ(panel->Document(), nullptr);
    EXPECT_FALSE(panel->GroupTree()->isEnabled());
}

TEST_F(ShellTest, TheProgressControlSitsRightAfterTheStatusText)
{
    ASSERT_TRUE(Start());
    CStatusBarWithProgress* bar = Frame()->StatusBar();
    Sys_ShowProgress("Loading Map:");
    Settle();
    EXPECT_TRUE(bar->IsProgressShown());
    EXPECT_EQ(bar->PaneText(0), QString("Loading Map:"));
    EXPECT_EQ(bar->Progress().width(), 400);
    EXPECT_TRUE(bar->Progress().isVisible());
    Sys_SetStatusBarRange(0, 70000);  // held to 16 bits
    EXPECT_EQ(bar->Progress().maximum(), 70000 & 0xFFFF);
    Sys_SetStatusBarPos(10);
    Sys_OffsetStatusBarPos(5);
    Sys_SetStatusBarStep(3);
    Sys_StepStatusBar();
    EXPECT_EQ(bar->Progress().value(), 18);
    Sys_HideProgress();
    EXPECT_FALSE(bar->IsProgressShown());
    Sys_StatusPrintf("Ready %d", 1);
    Sys_CoordPrintf("%s", std::string(5000, 'x').c_str());  // cut, not overrun
    EXPECT_EQ(bar->PaneText(0), QString("Ready 1"));
    EXPECT_EQ(bar->PaneText(1).size(), 2083);
}

TEST_F(ShellTest, ConfigureRewritesTheGameSectionAtTheEndOfTheSettings)
{
    run.Write("plugins.ini", "[FakeGame]\nruns=4\n[Other]\nkey=value\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37002));  // Edit > Configure FakeGame...
    EXPECT_TRUE(Marked("configured"));
    const std::string ini = ReadAll(run.Native("plugins.ini"));
    const size_t other = ini.find("[Other]"), fake = ini.find("[FakeGame]");
    ASSERT_NE(other, std::string::npos);
    ASSERT_NE(fake, std::string::npos);
    EXPECT_LT(other, fake) << ini;
    EXPECT_NE(ini.find("runs = 5"), std::string::npos) << ini;
}

TEST_F(ShellTest, SettingsGoToTheUserFolderWhereTheProgramFolderIsReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    run.Write("plugins.ini", "[FakeGame]\nruns=7\n");
    ASSERT_EQ(chmod(run.Path().c_str(), 0555), 0);
    const bool started = Start();
    ASSERT_TRUE(started);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37002));
    Stop();
    chmod(run.Path().c_str(), 0755);
    EXPECT_NE(ReadAll(run.Native("config/orvex/plugins.ini")).find("runs = 8"), std::string::npos);
    EXPECT_EQ(ReadAll(run.Native("plugins.ini")), "[FakeGame]\nruns=7\n");
}

// A read-only settings file is never replaced: after Configure a box says
// so; at shutdown, with no window left, standard error and the log do.
TEST_F(ShellTest, AReadOnlySettingsFileIsRefusedWithAMessage)
{
    const std::string before = "[FakeGame]\nruns=4\n";
    run.Write("plugins.ini", before);
    ASSERT_EQ(chmod(run.Native("plugins.ini").c_str(), 0444), 0);
    ASSERT_TRUE(Start());
    const std::string text =
        "Settings file: '" + run.Native("plugins.ini") + "' is read only! The plug-in settings were not saved.";
    prompts.ExpectBox(IDOK);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37002));  // Edit > Configure FakeGame...
    ASSERT_FALSE(prompts.Shown().empty());
    EXPECT_EQ(prompts.Shown().back(), "Error|" + text);
    EXPECT_EQ(ReadAll(run.Native("plugins.ini")), before);

    std::fflush(stderr);
    const int savedError = dup(2);
    const int capture = open(run.Native("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, 2);
    close(capture);
    const size_t boxes = prompts.Shown().size();
    Stop();
    std::fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    EXPECT_EQ(prompts.Shown().size(), boxes) << "no box at shutdown";
    EXPECT_NE(ReadAll(run.Native("stderr.txt")).find(text + "\n"), std::string::npos);
    EXPECT_EQ(ReadAll(run.Native("LogFile.txt")), text + "\n");
    EXPECT_EQ(ReadAll(run.Native("plugins.ini")), before);
    chmod(run.Native("plugins.ini").c_str(), 0644);
}

TEST(RunScript, RefusesClearlyWithoutADisplay)
{
    const Ran ran = RunProgram({"bash", std::string(ORVEX_SOURCE_DIR) + "/tools/run.sh"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(WIFEXITED(ran.status));
    EXPECT_NE(WEXITSTATUS(ran.status), 0);
    EXPECT_NE(ran.output.find("no display"), std::string::npos) << ran.output;
}

}  // namespace

TEST_F(ShellTest, EditCommandsRunFromTheirMenusAndKeysWithTheirStates)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(2);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Frame()->activateWindow();
    child->SetActivePane(1);  // the top view
    QWidget* pane = child->Pane(1)->Widget();
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setFocus();
    // The focus follows the window's activation, which the server answers.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));

    CMenu* bar = Frame()->DocumentMenuBar();
    CMenu* selection = Popup(bar, "&Selection");
    ASSERT_NE(selection, nullptr);
    const std::vector<std::string> items = MenuTexts(selection);
    for (const char* text : {"Select Object By UID...\tU", "Hide", "Make Group", "Open Group Mode\t\\",
                             "Center Views\t/", "Flip On Z Axis"})
        EXPECT_NE(std::find(items.begin(), items.end(), text), items.end()) << text;
    const std::vector<std::string> view = MenuTexts(Popup(bar, "&View"));
    EXPECT_NE(std::find(view.begin(), view.end(), "Vertices\t1"), view.end());

    // Check For Errors... sits in the Selection menu and needs a selection.
    auto selectionItem = [&](unsigned id) -> QAction* {
        CCommandRouter::Instance().UpdateActions(selection->GetSafeHmenu());
        for (int i = 0; i < selection->GetMenuItemCount(); ++i)
            if (selection->GetMenuItemID(i) == id)
                return selection->ActionAt(i);
        return nullptr;
    };
    QAction* check = selectionItem(35070);
    ASSERT_NE(check, nullptr) << "no Check For Errors... in the Selection menu";
    EXPECT_EQ(check->text().toStdString().rfind("Check For Errors...", 0), 0u) << check->text().toStdString();
    EXPECT_FALSE(check->isEnabled()) << "nothing selected";

    // The Edit menu's states follow the selection and the history.
    CMenu* edit = Popup(bar, "&Edit");
    auto itemState = [&](unsigned id, bool* enabled, std::string* text) {
        CCommandRouter::Instance().UpdateActions(edit->GetSafeHmenu());
        for (int i = 0; i < edit->GetMenuItemCount(); ++i)
            if (edit->GetMenuItemID(i) == id) {
                *enabled = edit->ActionAt(i)->isEnabled();
                CString t;
                edit->GetMenuString(unsigned(i), t, MF_BYPOSITION);
                *text = t.c_str();
                return;
            }
        ADD_FAILURE() << "no item " << id;
    };
    bool on = true;
    std::string text;
    itemState(CMainFrame::ID_EDIT_COPY, &on, &text);
    EXPECT_FALSE(on) << "nothing selected";
    itemState(CMainFrame::ID_EDIT_UNDO, &on, &text);
    EXPECT_FALSE(on);
    EXPECT_EQ(text, "Undo Action\tCtrl+Z");

    for (CMapObject* o : std::vector<CMapObject*>{doc->GetObjectList()->head,
                                                  static_cast<CMapObject*>(doc->GetObjectList()->head->next)})
        doc->AddObjectToSelection(o);
    doc->UpdateSelectionInterface();
    itemState(CMainFrame::ID_EDIT_COPY, &on, &text);
    EXPECT_TRUE(on);
    check = selectionItem(35070);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    ASSERT_NE(Frame()->CheckMapDialog(), nullptr);
    EXPECT_TRUE(Frame()->CheckMapDialog()->isVisible());
    EXPECT_EQ(Frame()->CheckMapDialog()->Document(), doc);
    ASSERT_GE(Frame()->CheckMapDialog()->List()->count(), 2);
    EXPECT_EQ(Frame()->CheckMapDialog()->List()->item(Frame()->CheckMapDialog()->List()->count() - 1)->text(),
              "Checked 2 object(s), found 0 error(s)")
        << "only the two selected objects are checked";
    Frame()->CheckMapDialog()->hide();
    Frame()->activateWindow();
    pane->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));

    // Ctrl+C, then Ctrl+V: two copies, selected, under one undo step. The
    // copies go where the pointer is, which must be over a map view: the
    // server's pointer is put over the pane first, wherever it rested.
    const QPoint over = pane->mapToGlobal(QPoint(pane->width() / 2, pane->height() / 2));
    QCursor::setPos(over);
    ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == over && QApplication::widgetAt(over) == pane; }));
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(sysClipboardDoc, doc);
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CountObjects(doc), 4);
    itemState(CMainFrame::ID_EDIT_UNDO, &on, &text);
    EXPECT_TRUE(on);
    EXPECT_EQ(text, "Undo Paste Objects\tCtrl+Z");
    // Cut stays disabled, also from its key.
    QTest::keyClick(pane, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(CountObjects(doc), 4);
    itemState(CMainFrame::ID_EDIT_CUT, &on, &text);
    EXPECT_FALSE(on);

    // The view keys: '1' vertex mode, Delete, Esc.
    QTest::keyClick(pane, Qt::Key_1);
    EXPECT_TRUE(doc->IsEditingVerts());
    QTest::keyClick(pane, Qt::Key_1);
    EXPECT_FALSE(doc->IsEditingVerts());
    QTest::keyClick(pane, Qt::Key_Delete);
    EXPECT_EQ(CountObjects(doc), 2);
    itemState(CMainFrame::ID_EDIT_UNDO, &on, &text);
    EXPECT_EQ(text, "Undo Delete\tCtrl+Z");
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CountObjects(doc), 4);
    EXPECT_NE(doc->GetSelectedObjectList()->head, nullptr);
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_EQ(doc->GetSelectedObjectList()->head, nullptr);
    const int undos = doc->GetUndoRedoManager()->GetUndoHistoryCount();
    QTest::keyClick(pane, Qt::Key_Escape);  // disabled now: nothing recorded
    EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undos);
    doc->SetModifiedFlag(false);
}

// The rotate commands turn the selection about the world axis the active view
// looks along, in the sense their names say as the view shows it: a thing
// right of the centre goes below it (CW) or above it (CCW), and 180 turns it
// to the other side. Every view kind, and perspective cameras along three
// axes.
TEST_F(ShellTest, RotateCommandsTurnTheSelectionAsTheActiveViewShowsItInEveryViewKind)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(0);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    auto* pane = dynamic_cast<CMapViewPane*>(child->Pane(3));
    ASSERT_NE(pane, nullptr);
    CMapView* view = pane->View();
    child->SetActivePane(3);
    CMapObject* things[2] = {};
    for (CMapObject*& thing : things) {
        thing = doc->GamePlugin()->NewObject(77, 0);
        doc->AssignUID(thing);
        doc->AddObjectToSelection(thing);
    }
    struct Case {
        int kind;
        vec3 cameraAngles;  // perspective only
    };
    const Case cases[] = {
        {CMapView::kFront, {}}, {CMapView::kBack, {}}, {CMapView::kLeft, {}},       {CMapView::kRight, {}},
        {CMapView::kTop, {}},   {CMapView::kBottom, {}}, {CMapView::kPerspective, {0, 0, 90}},
        {CMapView::kPerspective, {0, 0, 0}}, {CMapView::kPerspective, {0, 90, 0}},
    };
    auto near = [](const vec3& a, const vec3& b) {
        return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f && std::fabs(a.z - b.z) < 0.01f;
    };
    auto text = [](const vec3& v) {
        return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CMapView::ViewTypeString(c.kind)) + " " + text(c.cameraAngles));
        pane->SetViewKind(c.kind);
        if (c.kind == CMapView::kPerspective) {
            view->m_vCamera = vec3(16, -48, 32);
            view->m_Camera.set_angles(c.cameraAngles);
        }
        view->CalcSize();
        // The world point drawn at a window offset from the view's centre.
        auto at = [view](float dx, float dy) {
            vec3 p;
            view->WinXYToVec3(view->m_fHalfWidth + dx, view->m_fHalfHeight + dy, &p);
            return p;
        };
        things[0]->SetObjectWorldPos(at(40, 0), doc);
        things[1]->SetObjectWorldPos(at(-40, 0), doc);
        doc->UpdateSelectionInterface();
        const struct {
            unsigned id;
            vec3 expected;
        } steps[] = {{35012, at(0, 40)}, {35013, at(40, 0)}, {35013, at(0, -40)}, {35014, at(0, 40)}};
        for (const auto& step : steps) {
            ASSERT_TRUE(CCommandRouter::Instance().Execute(step.id)) << step.id;
            EXPECT_TRUE(near(things[0]->GetObjectWorldPos(), step.expected))
                << step.id << ": at " << text(things[0]->GetObjectWorldPos()) << ", expected " << text(step.expected);
        }
    }
    doc->SetModifiedFlag(false);
}

// The colour the window shows at the centre of a widget, read back from the
// X server (what the user sees, not what the widget last rendered).
static QRgb OnScreenAtCentre(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(widget->width() / 2, widget->height() / 2));
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

TEST_F(ShellTest, TheDocumentLeftShownAfterATabSwitchOrACloseDrawsItsViewsAtOnce)
{
    ASSERT_TRUE(Start());
    Frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kWaitLimitMs));
    ASSERT_TRUE(NewDocWithThings(1) && NewDocWithThings(1));
    CChildFrame* first = Frame()->ChildFrames().front();
    CChildFrame* second = Frame()->ChildFrames().back();
    // Where one document shows a 2D view (a grey background) the other shows
    // the perspective view (black), so what the window still holds of the
    // tab before is never taken for the new tab's drawing.
    first->Pane(1)->SetViewKind(1);
    second->Pane(0)->SetViewKind(1);
    auto grey = [](IMapPane* pane) { return (OnScreenAtCentre(pane->Widget()) & 0xFFFFFF) != 0; };
    ASSERT_TRUE(WaitFor([&] { return grey(second->Pane(1)); }));

    Frame()->MdiArea()->setActiveSubWindow(first);
    EXPECT_TRUE(WaitFor([&] { return grey(first->Pane(0)); })) << "the tab switched to stays black";
    prompts.ExpectBox(IDNO);  // not saved
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return grey(second->Pane(1)); })) << "the document left open stays black";
}

// W over a pane expands it and W again restores the four; every pane the
// expand squeezed to nothing draws again at once, read back from the X
// server, whichever pane was expanded. All four show 2D views, whose grey
// background tells a drawn pane from a black one.
TEST_F(ShellTest, AfterWExpandsAnyPaneAndWRestoresTheFourEveryPaneDrawsAtOnce)
{
    ASSERT_TRUE(Start());
    Frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kWaitLimitMs));
    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const int kinds[CChildFrame::kPaneCount] = {CMapView::kFront, CMapView::kTop, CMapView::kLeft, CMapView::kRight};
    for (int i = 0; i < CChildFrame::kPaneCount; ++i)
        child->Pane(i)->SetViewKind(kinds[i]);
    Frame()->activateWindow();
    auto drawn = [](IMapPane* pane) { return (OnScreenAtCentre(pane->Widget()) & 0xFFFFFF) != 0; };
    auto allDrawn = [&] {
        for (int i = 0; i < CChildFrame::kPaneCount; ++i)
            if (!drawn(child->Pane(i)))
                return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(allDrawn));

    for (int expanded = 0; expanded < CChildFrame::kPaneCount; ++expanded) {
        SCOPED_TRACE("pane " + std::to_string(expanded) + " expanded");
        QWidget* pane = child->Pane(expanded)->Widget();
        // The pointer over the pane makes it the active view and gives it the keys.
        QTest::mouseMove(pane, QPoint(pane->width() / 2, pane->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));
        ASSERT_EQ(child->ActivePaneIndex(), expanded);
        QTest::keyClick(pane, Qt::Key_W);
        ASSERT_TRUE(child->IsCollapsed());
        EXPECT_TRUE(WaitFor([&] { return drawn(child->Pane(expanded)); })) << "the expanded pane";
        QTest::keyClick(pane, Qt::Key_W);
        ASSERT_FALSE(child->IsCollapsed());
        EXPECT_TRUE(WaitFor(allDrawn)) << [&] {
            std::string black;
            for (int i = 0; i < CChildFrame::kPaneCount; ++i)
                if (!drawn(child->Pane(i)))
                    black += " " + std::to_string(i);
            return "black after the restore:" + black;
        }();
    }
    child->GetDocument()->SetModifiedFlag(false);
}

TEST_F(ShellTest, OneArrowPressInAViewIsOneNudgeAndOneUndoStepAndDeleteTakesAnyModifier)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = NewDocWithThings(5);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    Frame()->activateWindow();
    child->SetActivePane(1);  // the top view
    QWidget* pane = child->Pane(1)->Widget();
    pane->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));

    CMapObject* thing = doc->GetObjectList()->head;
    doc->AddObjectToSelection(thing);
    doc->UpdateSelectionInterface();
    const int undos = doc->GetUndoRedoManager()->GetUndoHistoryCount();
    const vec3 start = thing->GetObjectWorldPos();
    QTest::keyClick(pane, Qt::Key_Right);
    const vec3 pressed = thing->GetObjectWorldPos();
    EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undos + 1);
    // As far as one nudge made by the document itself.
    doc->NudgeSelection(8);
    const vec3 direct = thing->GetObjectWorldPos();
    EXPECT_NE(pressed.x, start.x);
    EXPECT_FLOAT_EQ(pressed.x - start.x, direct.x - pressed.x);
    EXPECT_FLOAT_EQ(pressed.y, start.y);
    EXPECT_FLOAT_EQ(pressed.z, start.z);

    // Delete deletes the selection whatever modifiers are held with it
    // (Shift+Delete is also the key of the disabled Cut).
    for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                                       Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        doc->ClearSelection();
        doc->AddObjectToSelection(doc->GetObjectList()->head);
        doc->UpdateSelectionInterface();
        const int before = CountObjects(doc);
        QTest::keyClick(pane, Qt::Key_Delete, held);
        EXPECT_EQ(CountObjects(doc), before - 1) << "modifiers " << int(held);
    }
    doc->SetModifiedFlag(false);
}

namespace {
// Runs action on the popup menu once it is open (it opens inside the click
// that asks for it, which only returns when the menu closes).
void WhenPopupShows(std::function<void(QMenu*)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            action(popup);
            *poll = nullptr;  // breaks the cycle
            return;
        }
        QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
}

bool ChooseInPopup(QMenu* popup, const char* text)
{
    for (QAction* a : popup->actions())
        if (a->text() == text && a->isEnabled()) {
            popup->setActiveAction(a);
            QTest::keyClick(popup, Qt::Key_Return);
            return true;
        }
    popup->close();
    return false;
}

// The window's note that it has no track, when it shows.
bool NoTrackNote(CTrackAnimDialog* window)
{
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().startsWith("No track") && l->isVisibleTo(window))
            return true;
    return false;
}

CSplineTrack* SelectedTrack(COrvexDoc* doc)
{
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* t = dynamic_cast<CSplineTrack*>(o))
            return t;
    return nullptr;
}
}  // namespace

TEST_F(ShellTest, ATrackMadeAtTheCursorOpensItsAnimationWindowFromItsMenuAndPlays)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = Frame()->ActiveChildFrame();
    CMapView* top = nullptr;
    for (int i = 0; i < 4 && !top; ++i)
        if (child->GetMapView(i)->GetViewType() == CMapView::kTop)
            top = child->GetMapView(i);
    ASSERT_NE(top, nullptr);
    QWidget* pane = top->GetWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane, kWaitLimitMs));
    // Off the grid the track's middle lies exactly under the cursor.
    top->SetGridSnap(false);

    // The creation tree offers the track; a click on it makes it current.
    CObjectCreatorTree* tree = Frame()->PropertiesPanel()->CreatorTree();
    QTreeWidgetItem* item = tree->FindCreatorItem(CSplineTrackCreator::kMenuName, tree->Root());
    ASSERT_NE(item, nullptr);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        tree->expandItem(p);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    ASSERT_NE(doc->CurrentObjectCreator(), nullptr);
    ASSERT_STREQ(doc->CurrentObjectCreator()->GetMenuName(), CSplineTrackCreator::kMenuName);

    // Alt and the right button make one at the cursor, in one undo step.
    const QPoint at(pane->width() / 2, pane->height() / 2);
    const int undoBefore = doc->GetUndoRedoManager()->GetUndoHistoryCount();
    QTest::mouseClick(pane, Qt::RightButton, Qt::AltModifier, at);
    CSplineTrack* track = SelectedTrack(doc);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undoBefore + 1);
    ASSERT_EQ(track->GetSegmentCount(), 1);
    const int uid = track->GetUID();

    // Its menu opens the window on this track, document and segment.
    bool chosen = false;
    WhenPopupShows([&](QMenu* popup) { chosen = ChooseInPopup(popup, "Track Animation..."); });
    QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(WaitFor([&] { return chosen && Frame()->TrackAnimDialog()->isVisible(); }));
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    EXPECT_EQ(window->GetTrack(), track);
    EXPECT_EQ(window->GetSegment(), track->GetSegments()->head);
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(window->Control(CTrackAnimDialog::kSlider)->isEnabled());
    // Going back to the map from the window keeps the window and the mode.
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    Frame()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return Frame()->isActiveWindow(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(doc->IsInTrackAnimationMode());

    // A rotation key through the Add button's keyframe dialog.
    WhenModalShows([](QDialog* d) {
        auto* time = d->findChild<QLineEdit*>("edit1029");
        auto* value = d->findChild<QLineEdit*>("edit1056");
        ASSERT_NE(time, nullptr);
        ASSERT_NE(value, nullptr);
        time->setText("1.0");
        value->setText("0 90 0");
        d->accept();
    });
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kAddRotation)), Qt::LeftButton);
    ASSERT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head != nullptr, true);
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head->m_nTime, 1000);
    EXPECT_EQ(static_cast<QListWidget*>(window->Control(CTrackAnimDialog::kRotationList))->count(), 1);

    // Play runs to the end on a clock that moves half a second a look.
    int64_t now = 0;
    window->SetClock([&now] { return now += 500000; });
    window->Control(CTrackAnimDialog::kAnimateCamera)->setProperty("checked", true);
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kPlay)), Qt::LeftButton);
    EXPECT_TRUE(window->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !window->IsPlaying(); }));
    EXPECT_EQ(window->GetTime(), CSplineTrackCreator::kDuration);

    // Deleted with the window open: the mode ends with it, and the window
    // stays, saying it has no track; its slider reads nothing.
    auto* slider = static_cast<QSlider*>(window->Control(CTrackAnimDialog::kSlider));
    ASSERT_EQ(slider->value(), 10000);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35006));
    EXPECT_EQ(doc->ObjectForUID(uid), nullptr);
    EXPECT_EQ(window->GetTrack(), nullptr);
    EXPECT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(NoTrackNote(window));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 0) << "the slider agrees with the time shown";
    EXPECT_EQ(static_cast<QLineEdit*>(window->Control(CTrackAnimDialog::kTime))->text(), "0.000");
    slider->triggerAction(QSlider::SliderPageStepAdd);
    window->OnHScroll(5000);
    // Undo brings the track back into the window, and the mode with it.
    doc->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(window->GetTrack(), track);
    EXPECT_EQ(window->GetSegment(), track->GetSegments()->head);
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head->m_nTime, 1000);

    // Its key and then its making undone: no track again.
    doc->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(window->GetTrack(), track);
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
    doc->OnEditUndo();
    EXPECT_EQ(doc->ObjectForUID(uid), nullptr);
    EXPECT_EQ(window->GetTrack(), nullptr);
    EXPECT_FALSE(doc->IsInTrackAnimationMode());
    window->OnHScroll(2500);
    window->OnPlay();
    EXPECT_FALSE(window->IsPlaying());
}

namespace {
// Where the carried thing belongs, and where the track's end takes it.
const vec3 kOwnPlace(-1, 301, 0);
const vec3 kTrackEnd(300, 0, 0);

struct TrackScene {
    CSplineTrack* track = nullptr;
    CMapObject* thing = nullptr;
    int trackUID = -1, thingUID = -1;
};

bool At(CMapObject* o, const vec3& p)
{
    const vec3 q = o->GetObjectWorldPos();
    return std::fabs(q.x - p.x) < 1e-3f && std::fabs(q.y - p.y) < 1e-3f && std::fabs(q.z - p.z) < 1e-3f;
}

// The slider from the track's start to its end, as the user drags it.
void ScrubToTheEnd(CTrackAnimDialog* window)
{
    auto* slider = static_cast<QSlider*>(window->Control(CTrackAnimDialog::kSlider));
    slider->triggerAction(QSlider::SliderToMinimum);
    slider->triggerAction(QSlider::SliderToMaximum);
}

// A 2 s track to (300, 0, 0) and a thing at (-1, 301, 0) in doc; the
// track's window opens on it, the thing is selected in the mode (or before
// the window opens) and the slider takes it to the track's end.
TrackScene CarryAlongATrack(CMainFrame* frame, COrvexDoc* doc, bool selectedFirst = false)
{
    TrackScene s;
    s.track = new CSplineTrack;
    s.track->AddSegment(vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), kTrackEnd, 2000);
    s.track->RecalcSegmentTimes();
    doc->AssignUID(s.track);
    doc->AddObjectToMap(s.track);
    s.thing = doc->GamePlugin()->NewObject(77, 0);
    s.thing->SetObjectWorldPos(kOwnPlace, doc);
    doc->AssignUID(s.thing);
    doc->AddObjectToMap(s.thing);
    s.trackUID = s.track->GetUID();
    s.thingUID = s.thing->GetUID();
    if (selectedFirst)
        s.thing->Select(doc, nullptr, true);
    s.track->ShowAnimation(doc, s.track->GetSegments()->head);
    if (!selectedFirst)
        s.thing->Select(doc, nullptr, true);
    ScrubToTheEnd(frame->TrackAnimDialog());
    return s;
}

// The top view of the active frame at one unit a pixel with the track's
// middle at its centre; At(x) is where the point (x, 0, 0) shows.
struct TopPane {
    CMapView* view = nullptr;
    QWidget* pane = nullptr;
    QPoint At(float x) const
    {
        float wx = 0, wy = 0;
        view->MapXYToWinXY(x, 0.0f, &wx, &wy);
        return QPoint(int(wx + 0.5f), int(wy + 0.5f));
    }
};

TopPane TopPaneOnTheTrack(CMainFrame* frame)
{
    TopPane top;
    CChildFrame* child = frame->ActiveChildFrame();
    for (int i = 0; i < 4 && !top.view; ++i)
        if (child->GetMapView(i)->GetViewType() == CMapView::kTop)
            top.view = child->GetMapView(i);
    if (!top.view || !QTest::qWaitForWindowExposed(top.view->GetWidget(), kWaitLimitMs))
        return TopPane();
    top.pane = top.view->GetWidget();
    top.view->SetScale(1.0f);
    top.view->m_fCenterX = 150.0f;
    top.view->m_fCenterY = 0.0f;
    top.view->CalcSize();
    return top;
}

// The segment menu at (x, 0, 0) of the top view, and its item text chosen;
// true once done shows the item did its work.
bool ChooseOnSegment(const TopPane& top, float x, const char* text, const std::function<bool()>& done)
{
    bool chosen = false;
    WhenPopupShows([&chosen, text](QMenu* popup) { chosen = ChooseInPopup(popup, text); });
    QTest::mouseClick(top.pane, Qt::RightButton, Qt::NoModifier, top.At(x));
    return WaitFor([&] { return chosen && done(); });
}

// What the window shows in one of its fields, and the user typing into one.
std::string Shown(CTrackAnimDialog* window, int id)
{
    return static_cast<QLineEdit*>(window->Control(id))->text().toStdString();
}

void TypeInto(CTrackAnimDialog* window, int id, const char* text)
{
    auto* edit = static_cast<QLineEdit*>(window->Control(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool NoSegmentNote(CTrackAnimDialog* window)
{
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().startsWith("No segment") && l->isVisibleTo(window))
            return true;
    return false;
}
}  // namespace

TEST_F(ShellTest, EveryEndOfTheTrackModePutsTheCarriedObjectBack)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"the window's frame closes it", [&] { window->close(); }},
        // Escape does not close it, nor reach the main frame's Deselect.
        {"Escape changes nothing, then the frame closes it",
         [&] {
             COrvexDoc* shown = window->Document();
             const int selected = shown ? shown->GetSelectedObjectCount(-1, -1) : -1;
             QTest::keyClick(window->Control(CTrackAnimDialog::kTime), Qt::Key_Escape);
             EXPECT_TRUE(window->isVisible());
             EXPECT_TRUE(shown && shown->IsInTrackAnimationMode());
             EXPECT_EQ(shown ? shown->GetSelectedObjectCount(-1, -1) : -1, selected);
             window->close();
         }},
        {"another document gains the focus", [&] { ASSERT_NE(Frame()->NewDocument(), nullptr); }},
    };
    // Selected in the mode, or before the window opens: carried either way.
    for (bool selectedFirst : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(selectedFirst ? "selected before the window opens" : "selected in the mode");
            COrvexDoc* doc = Frame()->NewDocument();
            ASSERT_NE(doc, nullptr);
            TrackScene s = CarryAlongATrack(Frame(), doc, selectedFirst);
            ASSERT_TRUE(window->isVisible());
            ASSERT_TRUE(doc->IsInTrackAnimationMode());
            ASSERT_TRUE(At(s.thing, kTrackEnd)) << c.how;
            c.end();
            EXPECT_TRUE(WaitFor([&] { return !doc->IsInTrackAnimationMode(); })) << c.how;
            EXPECT_FALSE(window->isVisible()) << c.how;
            EXPECT_TRUE(At(s.thing, kOwnPlace)) << c.how;
            EXPECT_FALSE(s.thing->IsInAnimationMode()) << c.how;
        }
}

TEST_F(ShellTest, ASaveInTheTrackModeWritesTheCarriedObjectWhereItBelongs)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    ASSERT_TRUE(At(s.thing, kTrackEnd));
    const std::string path = run.Native("maps/carried.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    // The save leaves the animation as it was.
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(At(s.thing, kTrackEnd));

    // Closed (which ends the mode) and opened again: it is where it belongs.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    ASSERT_TRUE(Frame()->ChildFrames().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetTrack(), nullptr);
    COrvexDoc* again = Frame()->OpenDocumentFile(path.c_str());
    ASSERT_NE(again, nullptr);
    CMapObject* thing = again->ObjectForUID(s.thingUID);
    ASSERT_NE(thing, nullptr);
    EXPECT_TRUE(At(thing, kOwnPlace));
    EXPECT_FALSE(again->IsInTrackAnimationMode());
}

TEST_F(ShellTest, AnExportInTheTrackModeWritesTheCarriedObjectWhereItBelongs)
{
    ASSERT_TRUE(Start());
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    ASSERT_TRUE(At(s.thing, kTrackEnd));
    const std::string path = run.Native("maps/carried.fmap");
    chosenFiles = {path};
    CMenu* file = Popup(Frame()->DocumentMenuBar(), "&File");
    std::vector<std::string> texts = MenuTexts(file);
    const auto exportItem = std::find(texts.begin(), texts.end(), "Export Fake Map...");
    ASSERT_NE(exportItem, texts.end());
    ASSERT_TRUE(CCommandRouter::Instance().Execute(file->GetMenuItemID(int(exportItem - texts.begin()))));
    // The map text has the thing where it belongs; the animation goes on.
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("-1 301 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("300 0 0\n"), std::string::npos) << text;
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(At(s.thing, kTrackEnd));
}

TEST_F(ShellTest, DeletingTheTrackWithItsWindowOpenEndsTheModeAndUndoPutsAllBack)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    s.track->Select(doc, nullptr, true);
    ASSERT_TRUE(At(s.thing, kTrackEnd));
    // Delete takes the track and the thing carried along it.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35006));
    EXPECT_EQ(doc->ObjectForUID(s.trackUID), nullptr);
    EXPECT_EQ(doc->ObjectForUID(s.thingUID), nullptr);
    EXPECT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(NoTrackNote(window));
    // Undo brings both back, the thing where it belongs, and the window
    // and its mode back on the track.
    doc->OnEditUndo();
    auto* track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
    CMapObject* thing = doc->ObjectForUID(s.thingUID);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(thing, nullptr);
    // Carried again, at the pose of the window's time (0 since the track
    // went), on top of where it belongs.
    EXPECT_EQ(window->GetTime(), 0);
    EXPECT_TRUE(At(thing, vec3(0, 0, 0)));
    ASSERT_NE(thing->GetAnimSnapshot(), nullptr);
    EXPECT_TRUE(At(thing->GetAnimSnapshot(), kOwnPlace));
    EXPECT_EQ(window->GetTrack(), track);
    EXPECT_EQ(window->GetSegment(), track->GetSegments()->head);
    EXPECT_FALSE(NoTrackNote(window));
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
    // Deleted again by Redo; closing its document then hides the empty window.
    doc->OnEditRedo();
    ASSERT_EQ(doc->ObjectForUID(s.trackUID), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(doc->IsInTrackAnimationMode());
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetTrack(), nullptr);
    EXPECT_EQ(window->Document(), nullptr);
}

TEST_F(ShellTest, ATrackSelectedInTheModeKeepsItsWindowsEditsAndEachIsOneUndoStep)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    s.track->Select(doc, nullptr, true);
    ASSERT_TRUE(s.track->IsInAnimationMode());
    doc->SetModifiedFlag(false);
    CUndoRedoManager* undo = doc->GetUndoRedoManager();
    const int steps = undo->GetUndoHistoryCount();

    // A key through the Add button's keyframe dialog.
    WhenModalShows([](QDialog* d) {
        d->findChild<QLineEdit*>("edit1029")->setText("1.0");
        d->findChild<QLineEdit*>("edit1056")->setText("0 90 0");
        d->accept();
    });
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kAddRotation)), Qt::LeftButton);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(undo->GetUndoHistoryCount(), steps + 1);
    EXPECT_STREQ(undo->GetUndoPosition()->GetTitle(), "Add Rotation Keyframe");
    // A total of 6 s, applied.
    doc->SetModifiedFlag(false);
    auto* total = static_cast<QLineEdit*>(window->Control(CTrackAnimDialog::kTotalTime));
    total->selectAll();
    QTest::keyClicks(total, "6");
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kApply)), Qt::LeftButton);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(undo->GetUndoHistoryCount(), steps + 2);
    ASSERT_EQ(s.track->GetTotalTime(), 6000);
    // "No Motion" checked.
    doc->SetModifiedFlag(false);
    static_cast<QCheckBox*>(window->Control(CTrackAnimDialog::kNoMotion))->click();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(undo->GetUndoHistoryCount(), steps + 3);
    EXPECT_STREQ(undo->GetUndoPosition()->GetTitle(), "No Motion");
    ASSERT_FALSE(s.track->GetMotion());

    // The mode ends: the edits stay, as the window listed them.
    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_FALSE(s.track->GetMotion());
    EXPECT_EQ(s.track->GetTotalTime(), 6000);
    ASSERT_NE(s.track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
    EXPECT_EQ(s.track->GetKeyList(CSplineTrack::kRotationKeys)->head->m_nTime, 3000);
    EXPECT_EQ(static_cast<QListWidget*>(window->Control(CTrackAnimDialog::kRotationList))->count(), 1);

    // Each edit undoes on its own.
    doc->OnEditUndo();
    auto* track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->GetMotion());
    EXPECT_EQ(track->GetTotalTime(), 6000);
    doc->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetTotalTime(), 2000);
    ASSERT_NE(track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head->m_nTime, 1000);
    doc->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
}

TEST_F(ShellTest, DeletingAKeyInTheWindowIsAnUndoStepThatMarksTheDocumentModified)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    s.track->AddKeyFrame(CSplineTrack::kRotationKeys, 1000, vec3(0, 90, 0), nullptr);
    window->UpdateControls();
    doc->SetModifiedFlag(false);
    CUndoRedoManager* undo = doc->GetUndoRedoManager();
    const int steps = undo->GetUndoHistoryCount();
    auto* list = static_cast<QListWidget*>(window->Control(CTrackAnimDialog::kRotationList));
    ASSERT_EQ(list->count(), 1);
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(s.track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(undo->GetUndoHistoryCount(), steps + 1);
    EXPECT_STREQ(undo->GetUndoPosition()->GetTitle(), "Delete Keyframe");
    // Undo gives the key back, in the window too.
    doc->OnEditUndo();
    auto* track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);
    EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head->m_nTime, 1000);
    EXPECT_EQ(list->count(), 1);
}

TEST_F(ShellTest, WhatIsSelectedBeforeTheWindowOpensOrByUndoAndRedoInTheModeIsCarriedAndPutBack)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    // The thing is selected when the window opens; the slider carries it.
    TrackScene s = CarryAlongATrack(Frame(), doc, true);
    ASSERT_TRUE(At(s.thing, kTrackEnd)) << "selected before the window opened";
    const vec3 otherPlace(40, -200, 8);
    CMapObject* other = doc->GamePlugin()->NewObject(77, 0);
    other->SetObjectWorldPos(otherPlace, doc);
    doc->AssignUID(other);
    doc->AddObjectToMap(other);
    const int otherUID = other->GetUID();

    // Deselect (an undo step), then a click in the mode selects the other
    // thing (no undo step): it is the one carried.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35017));
    EXPECT_TRUE(At(s.thing, kOwnPlace));
    other->Select(doc, nullptr, true);
    ScrubToTheEnd(window);
    EXPECT_TRUE(At(other, kTrackEnd));
    EXPECT_TRUE(At(s.thing, kOwnPlace));

    // Undo selects the first thing again, Redo the other: each is carried.
    doc->OnEditUndo();
    ASSERT_TRUE(s.thing->IsSelected());
    EXPECT_TRUE(At(other, otherPlace));
    ScrubToTheEnd(window);
    EXPECT_TRUE(At(s.thing, kTrackEnd)) << "selected by Undo";
    doc->OnEditRedo();
    ASSERT_TRUE(other->IsSelected());
    EXPECT_TRUE(At(s.thing, kOwnPlace));
    ScrubToTheEnd(window);
    EXPECT_TRUE(At(other, kTrackEnd)) << "selected by Redo";
    doc->OnEditUndo();
    ScrubToTheEnd(window);
    ASSERT_TRUE(At(s.thing, kTrackEnd));

    // The mode ends: both are where they belong, and so in the saved file.
    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(At(s.thing, kOwnPlace));
    EXPECT_TRUE(At(other, otherPlace));
    COrvexDoc* again = SaveCloseAndReopen(doc, "selected.ovx");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->ObjectForUID(s.thingUID), nullptr);
    ASSERT_NE(again->ObjectForUID(otherUID), nullptr);
    EXPECT_TRUE(At(again->ObjectForUID(s.thingUID), kOwnPlace));
    EXPECT_TRUE(At(again->ObjectForUID(otherUID), otherPlace));
}

TEST_F(ShellTest, SegmentsSplitAndDeletedInTheModeStayAsEditedWhenItEndsAndInTheSavedFile)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    s.track->Select(doc, nullptr, true);
    ASSERT_TRUE(s.track->IsInAnimationMode());
    const TopPane top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    ASSERT_TRUE(top.pane->rect().contains(top.At(250.0f)));
    CUndoRedoManager* undo = doc->GetUndoRedoManager();
    const int steps = undo->GetUndoHistoryCount();

    // Split at its middle from the segment menu, then delete the second half.
    ASSERT_TRUE(ChooseOnSegment(top, 150.0f, "Split Segment", [&] { return s.track->GetSegmentCount() == 2; }));
    ASSERT_TRUE(ChooseOnSegment(top, 250.0f, "Delete Segment", [&] { return s.track->GetSegmentCount() == 1; }));
    EXPECT_EQ(undo->GetUndoHistoryCount(), steps + 2);
    const vec3 end = s.track->GetSegments()->head->m_p3;
    ASSERT_LT(end.x, 200.0f);

    // The mode ends: the path is as edited, the thing where it belongs.
    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    ASSERT_EQ(s.track->GetSegmentCount(), 1);
    EXPECT_FLOAT_EQ(s.track->GetSegments()->head->m_p3.x, end.x);
    EXPECT_TRUE(At(s.thing, kOwnPlace));

    // So is the saved file, whose two steps still undo the edits.
    COrvexDoc* again = SaveCloseAndReopen(doc, "split.ovx");
    ASSERT_NE(again, nullptr);
    auto* track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetSegmentCount(), 1);
    EXPECT_FLOAT_EQ(track->GetSegments()->head->m_p3.x, end.x);
    EXPECT_TRUE(At(again->ObjectForUID(s.thingUID), kOwnPlace));
    again->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetSegmentCount(), 2);
    again->OnEditUndo();
    track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetSegmentCount(), 1);
    EXPECT_FLOAT_EQ(track->GetSegments()->head->m_p3.x, kTrackEnd.x);
    again->SetModifiedFlag(false);
}

TEST_F(ShellTest, AfterTheSegmentMenuTheTrackWindowShowsTheTrackAsItIsAndAppliesWhatIsTypedToIt)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    // A 2 s track of one segment; the window is on it at its end.
    TrackScene s = CarryAlongATrack(Frame(), doc);
    s.track->Select(doc, nullptr, true);
    const TopPane top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    ASSERT_EQ(window->GetTime(), 2000);
    auto* apply = static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kApply));
    auto segment = [&](int i) {
        CSplineSegment* seg = s.track->GetSegments()->head;
        while (seg && i--)
            seg = static_cast<CSplineSegment*>(seg->next);
        return seg;
    };

    // Split: the window's segment is the first half, of 1 s; the carried
    // thing keeps the pose at the window's time.
    ASSERT_TRUE(ChooseOnSegment(top, 150.0f, "Split Segment", [&] { return s.track->GetSegmentCount() == 2; }));
    ASSERT_EQ(window->GetSegment(), segment(0));
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTotalTime), "2.000");
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kEndTime), "1.000");
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kDuration), "1.000");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(window->GetTime(), 2000);
    EXPECT_TRUE(At(s.thing, kTrackEnd));

    // The second half deleted: a 1 s track, the time within it.
    ASSERT_TRUE(ChooseOnSegment(top, 250.0f, "Delete Segment", [&] { return s.track->GetSegmentCount() == 1; }));
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTotalTime), "1.000");
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kEndTime), "1.000");
    EXPECT_EQ(window->GetTime(), 1000);
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTime), "1.000");
    EXPECT_TRUE(At(s.thing, segment(0)->m_p3));
    EXPECT_FALSE(apply->isEnabled());

    // An end of 0.5 typed and applied makes a 0.5 s track.
    TypeInto(window, CTrackAnimDialog::kEndTime, "0.5");
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(s.track->GetTotalTime(), 500);
    EXPECT_EQ(segment(0)->m_nDuration, 500);
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTotalTime), "0.500");

    // Split again and the half the window is on deleted: it says it has no
    // segment, and the track's total still applies.
    ASSERT_TRUE(ChooseOnSegment(top, 40.0f, "Split Segment", [&] { return s.track->GetSegmentCount() == 2; }));
    ASSERT_EQ(window->GetSegment(), segment(0));
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kEndTime), "0.250");
    ASSERT_TRUE(ChooseOnSegment(top, 20.0f, "Delete Segment", [&] { return s.track->GetSegmentCount() == 1; }));
    EXPECT_EQ(window->GetSegment(), nullptr);
    EXPECT_TRUE(NoSegmentNote(window));
    EXPECT_FALSE(window->Control(CTrackAnimDialog::kEndTime)->isEnabled());
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kEndTime), "");
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTotalTime), "0.250");
    TypeInto(window, CTrackAnimDialog::kTotalTime, "1");
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(s.track->GetTotalTime(), 1000);
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kTotalTime), "1.000");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(doc->IsInTrackAnimationMode());
}

namespace {
// A 2 s track of three segments along x, selected in doc: A from 0 to 150
// (0-1 s), B1 to 225 (1-1.5 s) and B2 to 300 (1.5-2 s).
CSplineTrack* ThreeSegmentTrack(COrvexDoc* doc)
{
    auto* track = new CSplineTrack;
    const float ends[4] = {0.0f, 150.0f, 225.0f, 300.0f};
    const int durations[3] = {1000, 500, 500};
    for (int i = 0; i < 3; ++i) {
        const float a = ends[i], third = (ends[i + 1] - ends[i]) / 3.0f;
        track->AddSegment(vec3(a, 0, 0), vec3(a + third, 0, 0), vec3(a + 2 * third, 0, 0),
                          vec3(ends[i + 1], 0, 0), durations[i]);
    }
    track->RecalcSegmentTimes();
    doc->AssignUID(track);
    doc->AddObjectToMap(track);
    track->Select(doc, nullptr, true);
    return track;
}

// Where the segments A, B1 and B2 of that track have their middles.
constexpr float kSegmentMiddle[3] = {75.0f, 187.5f, 262.5f};

CSplineSegment* SegmentAt(CSplineTrack* track, int i)
{
    CSplineSegment* s = track->GetSegments()->head;
    while (s && i--)
        s = static_cast<CSplineSegment*>(s->next);
    return s;
}

// The window's segment as it shows it, "start-end", or "none".
std::string ShownSegment(CTrackAnimDialog* window)
{
    if (NoSegmentNote(window))
        return "none";
    const QString start = static_cast<QLabel*>(window->Control(CTrackAnimDialog::kStartTime))->text();
    return start.mid(int(std::strlen("Start Time: "))).toStdString() + "-" + Shown(window, CTrackAnimDialog::kEndTime);
}

// The window opened from the segment menu at x.
bool OpenWindowOnSegment(const TopPane& top, CTrackAnimDialog* window, float x)
{
    window->close();
    return ChooseOnSegment(top, x, "Track Animation...", [window] { return window->isVisible(); });
}

// A duration of 0.125 s typed into the window's segment and applied: the
// segment the window shows is the one that changes, and only it.
void ApplyADurationChangesOnly(CTrackAnimDialog* window, CSplineTrack* track, int index)
{
    std::vector<int> durations;
    for (int i = 0; i < track->GetSegmentCount(); ++i)
        durations.push_back(SegmentAt(track, i)->m_nDuration);
    durations.at(size_t(index)) = 125;
    TypeInto(window, CTrackAnimDialog::kDuration, "0.125");
    auto* apply = static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kApply));
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    std::vector<int> now;
    for (int i = 0; i < track->GetSegmentCount(); ++i)
        now.push_back(SegmentAt(track, i)->m_nDuration);
    EXPECT_EQ(now, durations);
    EXPECT_EQ(Shown(window, CTrackAnimDialog::kDuration), "0.125");
}
}  // namespace

TEST_F(ShellTest, UndoAndRedoOfTheSegmentMenuKeepTheTrackWindowOnTheSegmentItShows)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    const char* const before[3] = {"0.000-1.000", "1.000-1.500", "1.500-2.000"};
    // The window on one segment; another (or the same) split or deleted from
    // its menu; what the window shows after the edit.
    const struct {
        int window;
        const char* item;
        int edited;
        const char* after;
    } cases[] = {
        {0, "Delete Segment", 0, "none"},        {0, "Delete Segment", 1, "0.000-1.000"},
        {0, "Delete Segment", 2, "0.000-1.000"}, {1, "Delete Segment", 0, "0.000-0.500"},
        {1, "Delete Segment", 1, "none"},        {1, "Delete Segment", 2, "1.000-1.500"},
        {2, "Delete Segment", 0, "0.500-1.000"}, {2, "Delete Segment", 1, "1.000-1.500"},
        {2, "Delete Segment", 2, "none"},        {0, "Split Segment", 0, "0.000-0.500"},
        {0, "Split Segment", 1, "0.000-1.000"},  {0, "Split Segment", 2, "0.000-1.000"},
        {1, "Split Segment", 0, "1.000-1.500"},  {1, "Split Segment", 1, "1.000-1.250"},
        {1, "Split Segment", 2, "1.000-1.500"},  {2, "Split Segment", 0, "1.500-2.000"},
        {2, "Split Segment", 1, "1.500-2.000"},  {2, "Split Segment", 2, "1.500-1.750"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("window on ") + before[c.window] + ", " + c.item + " " + before[c.edited]);
        COrvexDoc* doc = Frame()->NewDocument();
        ASSERT_NE(doc, nullptr);
        CSplineTrack* track = ThreeSegmentTrack(doc);
        const int uid = track->GetUID();
        const TopPane top = TopPaneOnTheTrack(Frame());
        ASSERT_NE(top.pane, nullptr);
        ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[c.window]));
        ASSERT_EQ(ShownSegment(window), before[c.window]);
        const bool split = std::strcmp(c.item, "Split Segment") == 0;
        ASSERT_TRUE(ChooseOnSegment(top, kSegmentMiddle[c.edited], c.item,
                                    [&] { return track->GetSegmentCount() == (split ? 4 : 2); }));
        EXPECT_EQ(ShownSegment(window), c.after);
        // Where the window's segment is in the edited track.
        const int edited = c.window == c.edited && !split ? -1 : c.window > c.edited ? c.window + (split ? 1 : -1)
                                                                                     : c.window;

        ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_UNDO));
        track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->GetSegmentCount(), 3);
        EXPECT_EQ(ShownSegment(window), before[c.window]) << "after Undo";
        EXPECT_EQ(window->Control(CTrackAnimDialog::kPlay)->isEnabled(), true) << "after Undo";
        ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_REDO));
        track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(ShownSegment(window), c.after) << "after Redo";
        if (edited >= 0) {
            SCOPED_TRACE("Apply after Redo");
            ApplyADurationChangesOnly(window, track, edited);
            // That edit undone, the window is on the same segment again.
            ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_UNDO));
            track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(ShownSegment(window), c.after);
        }
        ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_UNDO));
        track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(uid));
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->GetSegmentCount(), 3);
        EXPECT_EQ(ShownSegment(window), before[c.window]) << "after the second Undo";
        {
            SCOPED_TRACE("Apply after the second Undo");
            ApplyADurationChangesOnly(window, track, c.window);
        }
        window->close();
        doc->SetModifiedFlag(false);
        ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
        Settle();
    }
}

TEST_F(ShellTest, AnUndoStepReadFromTheSavedFileKeepsTheTrackWindowOnItsSegment)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    const int uid = ThreeSegmentTrack(doc)->GetUID();
    TopPane top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    // No Motion, through the window: an undo step of the track, saved with it.
    ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[0]));
    static_cast<QCheckBox*>(window->Control(CTrackAnimDialog::kNoMotion))->click();
    window->close();
    COrvexDoc* again = SaveCloseAndReopen(doc, "history.ovx");
    ASSERT_NE(again, nullptr);
    auto* track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(uid));
    ASSERT_NE(track, nullptr);
    ASSERT_FALSE(track->GetMotion());
    track->Select(again, nullptr, true);
    top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    // The middle one: neither the first nor the last place stands in for it.
    ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[1]));
    ASSERT_EQ(ShownSegment(window), "1.000-1.500");
    for (unsigned step : {CMainFrame::ID_EDIT_UNDO, CMainFrame::ID_EDIT_REDO}) {
        SCOPED_TRACE(step == CMainFrame::ID_EDIT_UNDO ? "Undo" : "Redo");
        ASSERT_TRUE(CCommandRouter::Instance().Execute(step));
        track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(uid));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetMotion(), step == CMainFrame::ID_EDIT_UNDO);
        EXPECT_EQ(window->GetTrack(), track);
        EXPECT_EQ(ShownSegment(window), "1.000-1.500");
    }
    window->close();
    again->SetModifiedFlag(false);
}

TEST_F(ShellTest, PlayIsOffWhileTheTrackWindowHasNoSegment)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    CSplineTrack* track = ThreeSegmentTrack(doc);
    const TopPane top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    auto* play = static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kPlay));
    ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[0]));
    EXPECT_TRUE(play->isEnabled());
    ASSERT_TRUE(
        ChooseOnSegment(top, kSegmentMiddle[0], "Delete Segment", [&] { return track->GetSegmentCount() == 2; }));
    ASSERT_TRUE(NoSegmentNote(window));
    EXPECT_FALSE(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(window->IsPlaying());
    // Opened on a segment again, it plays.
    ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[2]));
    EXPECT_TRUE(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(window->IsPlaying());
    window->close();
    doc->SetModifiedFlag(false);
}

TEST_F(ShellTest, ATimeTypedIntoTheTrackWindowDuringPlayIsTakenOnEnterOrWhenTheFieldIsLeft)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    CSplineTrack* track = ThreeSegmentTrack(doc);
    const TopPane top = TopPaneOnTheTrack(Frame());
    ASSERT_NE(top.pane, nullptr);
    ASSERT_TRUE(OpenWindowOnSegment(top, window, kSegmentMiddle[0]));
    // A 10 s track, and a clock that moves only when the test says.
    TypeInto(window, CTrackAnimDialog::kTotalTime, "10");
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kApply)), Qt::LeftButton);
    ASSERT_EQ(track->GetTotalTime(), 10000);
    int64_t now = 0;
    window->SetClock([&now] { return now; });
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kPlay)), Qt::LeftButton);
    ASSERT_TRUE(window->IsPlaying());
    auto* time = static_cast<QLineEdit*>(window->Control(CTrackAnimDialog::kTime));
    auto* slider = static_cast<QSlider*>(window->Control(CTrackAnimDialog::kSlider));
    auto* total = window->Control(CTrackAnimDialog::kTotalTime);
    // Play's passes, the timer's and these, between the user's keys.
    auto pass = [&](int64_t us) {
        now += us;
        window->OnPlayTick();
        Settle();
    };
    pass(1000000);
    ASSERT_EQ(window->GetTime(), 1000);

    // Into the field, all of it selected, and 7.5 typed a key at a time:
    // playing goes on and the slider with it, the field keeps what is typed.
    QTest::mouseClick(time, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return time->hasFocus(); }));
    pass(0);
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    pass(0);
    ASSERT_EQ(time->selectedText().toStdString(), "1.000");
    for (const char* key : {"7", ".", "5"}) {
        QTest::keyClicks(time, key);
        pass(250000);
    }
    EXPECT_EQ(time->text().toStdString(), "7.5");
    EXPECT_EQ(window->GetTime(), 1750);
    EXPECT_EQ(slider->value(), 1750);
    ASSERT_TRUE(window->IsPlaying());
    // Enter takes it; playing goes on from there.
    QTest::keyClick(time, Qt::Key_Return);
    EXPECT_EQ(window->GetTime(), 7500);
    EXPECT_EQ(slider->value(), 7500);
    EXPECT_EQ(time->text().toStdString(), "7.500");
    pass(100000);
    EXPECT_EQ(window->GetTime(), 7600);
    EXPECT_EQ(slider->value(), 7600);

    // Left without a key typed, the field shows the time again, which
    // its stale text does not change.
    total->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitFor([&] { return !time->hasFocus(); }));
    EXPECT_EQ(window->GetTime(), 7600);
    EXPECT_EQ(time->text().toStdString(), "7.600");
    pass(100000);
    EXPECT_EQ(time->text().toStdString(), "7.700");

    // Typed and then left: taken as the field loses the focus.
    QTest::mouseClick(time, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return time->hasFocus(); }));
    time->selectAll();
    QTest::keyClicks(time, "2.25");
    pass(100000);
    EXPECT_EQ(window->GetTime(), 7800);
    total->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitFor([&] { return !time->hasFocus(); }));
    EXPECT_EQ(window->GetTime(), 2250);
    EXPECT_EQ(time->text().toStdString(), "2.250");
    pass(50000);
    EXPECT_EQ(window->GetTime(), 2300);
    EXPECT_EQ(time->text().toStdString(), "2.300");
    EXPECT_TRUE(window->IsPlaying());
    window->close();
    doc->SetModifiedFlag(false);
}

TEST_F(ShellTest, UndoAndRedoInTheModeKeepWhatIsCarriedAndTheWindowsTime)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    TypeInto(window, CTrackAnimDialog::kTime, "1");
    ASSERT_EQ(window->GetTime(), 1000);
    vec3 middle;
    s.track->Evaluate(1000, &middle, nullptr, nullptr);
    ASSERT_TRUE(At(s.thing, middle));

    // A key through the window: an undo step of the track alone.
    WhenModalShows([](QDialog* d) {
        d->findChild<QLineEdit*>("edit1029")->setText("2.0");
        d->findChild<QLineEdit*>("edit1056")->setText("0 0 90");
        d->accept();
    });
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kAddRotation)), Qt::LeftButton);
    ASSERT_NE(s.track->GetKeyList(CSplineTrack::kRotationKeys)->head, nullptr);

    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "Undo" : "Redo");
        ASSERT_TRUE(CCommandRouter::Instance().Execute(undo ? CMainFrame::ID_EDIT_UNDO : CMainFrame::ID_EDIT_REDO));
        auto* track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(s.trackUID));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetKeyList(CSplineTrack::kRotationKeys)->head == nullptr, undo);
        EXPECT_EQ(window->GetTrack(), track);
        EXPECT_EQ(window->GetSegment(), track->GetSegments()->head);
        EXPECT_TRUE(doc->IsInTrackAnimationMode());
        // The same thing selected and carried, at the pose of the window's
        // time, which stayed.
        ASSERT_EQ(doc->ObjectForUID(s.thingUID), s.thing);
        EXPECT_TRUE(s.thing->IsSelected());
        EXPECT_TRUE(s.thing->IsInAnimationMode());
        EXPECT_FALSE(track->IsSelected());
        EXPECT_EQ(window->GetTime(), 1000);
        EXPECT_EQ(Shown(window, CTrackAnimDialog::kTime), "1.000");
        EXPECT_EQ(static_cast<QSlider*>(window->Control(CTrackAnimDialog::kSlider))->value(), 5000);
        EXPECT_TRUE(At(s.thing, middle));
        // A scrub still carries it.
        ScrubToTheEnd(window);
        EXPECT_TRUE(At(s.thing, kTrackEnd));
        TypeInto(window, CTrackAnimDialog::kTime, "1");
    }

    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(At(s.thing, kOwnPlace));
}

TEST_F(ShellTest, AnEditInTheModeIsCarriedFromWhereItLeftTheObjectAndItsUndoAndRedoKeepTheirOwnPlaces)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    ASSERT_TRUE(At(s.thing, kTrackEnd));
    CChildFrame* child = Frame()->ActiveChildFrame();
    Frame()->activateWindow();
    child->SetActivePane(1);  // the top view
    QWidget* pane = child->Pane(1)->Widget();
    pane->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));

    // A nudge: the thing comes off its pose, moved from where it belongs.
    QTest::keyClick(pane, Qt::Key_Right);
    CMapObject* thing = doc->ObjectForUID(s.thingUID);
    ASSERT_NE(thing, nullptr);
    const vec3 nudged = thing->GetObjectWorldPos();
    ASSERT_FALSE(At(thing, kOwnPlace)) << "no nudge";
    ASSERT_FALSE(At(thing, kTrackEnd));
    // It has no saved pose; the slider carries it all the same.
    ScrubToTheEnd(window);
    EXPECT_TRUE(At(thing, kTrackEnd));

    // Undo and Redo work on it as it belongs: each puts the pose back on,
    // and the mode's end shows where the step left it.
    const struct {
        unsigned command;
        vec3 own;
    } steps[] = {{CMainFrame::ID_EDIT_UNDO, kOwnPlace}, {CMainFrame::ID_EDIT_REDO, nudged}};
    for (const auto& step : steps) {
        ASSERT_TRUE(CCommandRouter::Instance().Execute(step.command));
        thing = doc->ObjectForUID(s.thingUID);
        ASSERT_NE(thing, nullptr);
        EXPECT_TRUE(thing->IsInAnimationMode());
        EXPECT_TRUE(At(thing, kTrackEnd));
        ASSERT_NE(thing->GetAnimSnapshot(), nullptr);
        EXPECT_TRUE(At(thing->GetAnimSnapshot(), step.own));
    }
    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_TRUE(At(thing, nudged));
    // And so in the saved file, whose Undo takes the nudge away.
    COrvexDoc* again = SaveCloseAndReopen(doc, "nudged.ovx");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->ObjectForUID(s.thingUID), nullptr);
    EXPECT_TRUE(At(again->ObjectForUID(s.thingUID), nudged));
    again->OnEditUndo();
    ASSERT_NE(again->ObjectForUID(s.thingUID), nullptr);
    EXPECT_TRUE(At(again->ObjectForUID(s.thingUID), kOwnPlace));
    again->SetModifiedFlag(false);
}

TEST_F(ShellTest, ACameraKeyTakesTheAnglesThePerspectiveViewLooksAtAfterAMouseTurn)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    COrvexDoc* doc = Frame()->NewDocument();
    ASSERT_NE(doc, nullptr);
    TrackScene s = CarryAlongATrack(Frame(), doc);
    CChildFrame* child = Frame()->ActiveChildFrame();
    CMapView* view = nullptr;
    for (int i = 0; i < 4 && !view; ++i)
        if (child->GetMapView(i)->GetViewType() == CMapView::kPerspective)
            view = child->GetMapView(i);
    ASSERT_NE(view, nullptr);
    QWidget* pane = view->GetWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane, kWaitLimitMs));
    // The camera rides the track (its angles set from the keys, none yet).
    static_cast<QCheckBox*>(window->Control(CTrackAnimDialog::kAnimateCamera))->click();
    ASSERT_TRUE(static_cast<QCheckBox*>(window->Control(CTrackAnimDialog::kAnimateCamera))->isChecked());

    // Alt and the middle button turn it: pitch and yaw.
    const QPoint centre(pane->width() / 2, pane->height() / 2);
    QTest::mousePress(pane, Qt::MiddleButton, Qt::AltModifier, centre);
    QTest::mouseEvent(QTest::MouseMove, pane, Qt::NoButton, Qt::AltModifier, centre + QPoint(30, 12));
    QTest::mouseRelease(pane, Qt::MiddleButton, Qt::AltModifier, centre + QPoint(30, 12));
    Settle();
    const mat3x3 looking = view->m_Camera.m_matrix;
    auto sameRotation = [](const mat3x3& a, const mat3x3& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-3f)
                    return false;
        return true;
    };
    ASSERT_FALSE(sameRotation(looking, mat3x3::identity)) << "the mouse did not turn the camera";

    // The key offered takes those angles, and the camera stays looking so.
    std::string offered;
    WhenModalShows([&offered](QDialog* d) {
        offered = d->findChild<QLineEdit*>("edit1056")->text().toStdString();
        d->accept();
    });
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kAddRotation)), Qt::LeftButton);
    CSplineKeyFrame* key = s.track->GetKeyList(CSplineTrack::kRotationKeys)->head;
    ASSERT_NE(key, nullptr) << offered;
    const vec3 angles = key->m_vValue;
    COrientation given;
    given.set_angles(angles);
    EXPECT_TRUE(sameRotation(given.m_matrix, looking)) << "offered " << offered;
    EXPECT_TRUE(sameRotation(view->m_Camera.m_matrix, looking)) << "the camera jumped";

    // Kept when the mode ends and in the saved file.
    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    COrvexDoc* again = SaveCloseAndReopen(doc, "camera.ovx");
    ASSERT_NE(again, nullptr);
    auto* track = dynamic_cast<CSplineTrack*>(again->ObjectForUID(s.trackUID));
    ASSERT_NE(track, nullptr);
    key = track->GetKeyList(CSplineTrack::kRotationKeys)->head;
    ASSERT_NE(key, nullptr);
    EXPECT_FLOAT_EQ(key->m_vValue.x, angles.x);
    EXPECT_FLOAT_EQ(key->m_vValue.y, angles.y);
    EXPECT_FLOAT_EQ(key->m_vValue.z, angles.z);
}

// After a turn of a degree or two (a few pixels at 0.35 degrees each) the key
// offered holds the angles the view looks at now, to the hundredth the
// window writes them with: a turn that small must not be taken for none.
TEST_F(ShellTest, ACameraKeyAfterASmallMouseTurnTakesTheViewsCurrentAnglesExactly)
{
    ASSERT_TRUE(Start());
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    const struct {
        int dx, dy;
    } turns[] = {{3, 2}, {-5, 0}, {0, -4}, {1, 1}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(std::to_string(turn.dx) + ", " + std::to_string(turn.dy) + " pixels");
        COrvexDoc* doc = Frame()->NewDocument();
        ASSERT_NE(doc, nullptr);
        TrackScene s = CarryAlongATrack(Frame(), doc);
        CChildFrame* child = Frame()->ActiveChildFrame();
        CMapView* view = nullptr;
        for (int i = 0; i < 4 && !view; ++i)
            if (child->GetMapView(i)->GetViewType() == CMapView::kPerspective)
                view = child->GetMapView(i);
        ASSERT_NE(view, nullptr);
        QWidget* pane = view->GetWidget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane, kWaitLimitMs));
        auto* animateCamera = static_cast<QCheckBox*>(window->Control(CTrackAnimDialog::kAnimateCamera));
        if (!animateCamera->isChecked())
            animateCamera->click();
        ASSERT_TRUE(animateCamera->isChecked());

        const vec3 before = view->m_Camera.current_angles();
        const QPoint centre(pane->width() / 2, pane->height() / 2), to = centre + QPoint(turn.dx, turn.dy);
        QTest::mousePress(pane, Qt::MiddleButton, Qt::AltModifier, centre);
        QTest::mouseEvent(QTest::MouseMove, pane, Qt::NoButton, Qt::AltModifier, to);
        QTest::mouseRelease(pane, Qt::MiddleButton, Qt::AltModifier, to);
        Settle();
        // Pitch 0.35 degrees a pixel down, yaw 0.35 a pixel to the left.
        const vec3 want = before + vec3(0.0f, 0.35f * float(turn.dy), -0.35f * float(turn.dx));
        const vec3 now = view->m_Camera.current_angles();
        for (int j = 0; j < 3; ++j)
            ASSERT_NEAR(now[j], want[j], 1e-3f) << "the view does not look where the turn took it, angle " << j;

        std::string offered;
        WhenModalShows([&offered](QDialog* d) {
            offered = d->findChild<QLineEdit*>("edit1056")->text().toStdString();
            d->accept();
        });
        QTest::mouseClick(static_cast<QPushButton*>(window->Control(CTrackAnimDialog::kAddRotation)), Qt::LeftButton);
        CSplineKeyFrame* key = s.track->GetKeyList(CSplineTrack::kRotationKeys)->head;
        ASSERT_NE(key, nullptr) << offered;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(key->m_vValue[j], want[j], 1e-3f) << "offered " << offered << ", angle " << j;
        window->close();
        ASSERT_FALSE(doc->IsInTrackAnimationMode());
        doc->SetModifiedFlag(false);
    }
}

TEST_F(ShellTest, AfterAStartWithAFileEveryPlugInItemOfEitherMenuBarRunsWhatItShows)
{
    run.Write("maps/level.fmap", "0 0 0\n");
    std::vector<std::string> asked;  // the titles of the file dialogs, each cancelled
    options.fileChooser = [&asked](bool, const char* title, const char*, const char*) {
        asked.push_back(title);
        return CString();
    };
    ASSERT_TRUE(Start({run.Native("maps/level.fmap").c_str()}));
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);

    // Runs each plug-in item of bar as a click would and checks that what ran
    // is what its text says (Export does nothing without a document); answers
    // how many there were.
    auto runEach = [&](CMenu* bar, bool documentOpen) {
        int items = 0;
        for (const char* name : {"&File", "&Edit"}) {
            CMenu* popup = Popup(bar, name);
            for (int i = 0; popup && i < popup->GetMenuItemCount(); ++i) {
                const unsigned id = popup->GetMenuItemID(i);
                if (id < CCommandRouter::kPluginFirst || id > CCommandRouter::kPluginLast)
                    continue;
                ++items;
                CString text;
                popup->GetMenuString(unsigned(i), text, MF_BYPOSITION);
                asked.clear();
                std::filesystem::remove(run.Native("markers/configured"));
                popup->ActionAt(i)->trigger();
                const std::string shown = text.c_str();
                if (shown == "Import Fake Map...") {
                    EXPECT_EQ(asked, std::vector<std::string>{"Import Fake Map"}) << shown;
                    EXPECT_FALSE(Marked("configured")) << shown;
                } else if (shown == "Export Fake Map...") {
                    EXPECT_EQ(asked, documentOpen ? std::vector<std::string>{"Export As Fake Map"}
                                                  : std::vector<std::string>{})
                        << shown;
                    EXPECT_FALSE(Marked("configured")) << shown;
                } else if (shown == "Configure FakeGame...") {
                    EXPECT_TRUE(asked.empty()) << shown;
                    EXPECT_TRUE(Marked("configured")) << shown;
                } else {
                    ADD_FAILURE() << "unexpected item " << shown;
                }
            }
        }
        return items;
    };
    EXPECT_EQ(runEach(Frame()->DocumentMenuBar(), true), 3);
    EXPECT_EQ(runEach(Frame()->PlainMenuBar(), true), 2);
    // The last document closed: the plain bar is built again, the other keeps its items.
    ASSERT_TRUE(Frame()->CloseAllDocuments());
    EXPECT_EQ(runEach(Frame()->PlainMenuBar(), false), 2);
    EXPECT_EQ(runEach(Frame()->DocumentMenuBar(), false), 3);
}

TEST_F(ShellTest, FileExportTypedWithoutAnExtensionGetsTheExportersExtension)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(2), nullptr);
    CMenu* file = Popup(Frame()->DocumentMenuBar(), "&File");
    const std::vector<std::string> texts = MenuTexts(file);
    const auto item = std::find(texts.begin(), texts.end(), "Export Fake Map...");
    ASSERT_NE(item, texts.end());
    chosenFiles = {run.Native("maps/exported")};
    file->ActionAt(int(item - texts.begin()))->trigger();
    EXPECT_TRUE(chosenFiles.empty());
    EXPECT_TRUE(std::filesystem::exists(run.Native("maps/exported.fmap")));
    EXPECT_FALSE(std::filesystem::exists(run.Native("maps/exported")));
    // A name with an extension of its own keeps it.
    chosenFiles = {run.Native("maps/named.txt")};
    file->ActionAt(int(item - texts.begin()))->trigger();
    EXPECT_TRUE(std::filesystem::exists(run.Native("maps/named.txt")));
    EXPECT_FALSE(std::filesystem::exists(run.Native("maps/named.txt.fmap")));
}

TEST_F(ShellTest, AnImportedMapIsNeverSavedSilentlyOverANativeFileOfItsName)
{
    ASSERT_TRUE(Start());
    const std::string native = run.Native("maps/level.ovx");
    ASSERT_NE(NewDocWithThings(3), nullptr);
    chosenFiles = {native};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    const std::string written = ReadAll(native);
    run.Write("maps/level.fmap", "0 0 0\n");
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();

    // The native file there but not open: the import proposes its name, and
    // Save asks before it takes it.
    COrvexDoc* imported = Frame()->OpenDocumentFile(run.Native("maps/level.fmap").c_str());
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetPathName(), native.c_str());
    chosenFiles = {run.Native("maps/level2")};
    prompts.ExpectBox(IDOK);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    EXPECT_TRUE(chosenFiles.empty()) << "Save wrote without asking";
    EXPECT_EQ(prompts.Shown().back(),
              "Save As|" + native + " already exists. Choose a name to save the imported map under.");
    EXPECT_EQ(proposals.back(), native) << "the dialog starts beside the imported map";
    EXPECT_TRUE(prompts.AllUsed());
    EXPECT_EQ(ReadAll(native), written);
    EXPECT_EQ(ReadAll(run.Native("maps/level2.ovx")).substr(0, 4), std::string("mxvo"));
    // From there on the document's own file is saved without a question.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
}

// The map's own ".ovx" (or an earlier import of it) open in a tab: the
// import's title and the name Save As proposes are never that tab's.
TEST_F(ShellTest, AnImportBesideItsOpenNativeFileTakesATitleOfItsOwn)
{
    ASSERT_TRUE(Start());
    const std::string native = run.Native("maps/level.ovx");
    ASSERT_NE(NewDocWithThings(3), nullptr);
    chosenFiles = {native};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    const std::string written = ReadAll(native);
    run.Write("maps/level.fmap", "0 0 0\n");
    // A file of the next name lies there already: that name is passed over.
    run.Write("maps/level (3).ovx", "someone's map");

    auto titles = [this] {
        std::vector<std::string> t;
        for (CChildFrame* f : Frame()->ChildFrames())
            t.push_back(f->windowTitle().toStdString());
        return t;
    };
    COrvexDoc* first = Frame()->OpenDocumentFile(run.Native("maps/level.fmap").c_str());
    ASSERT_NE(first, nullptr);
    COrvexDoc* second = Frame()->OpenDocumentFile(run.Native("maps/level.fmap").c_str());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(titles(), (std::vector<std::string>{"level.ovx", "level (2).ovx", "level (4).ovx"}));
    EXPECT_EQ(first->GetPathName(), run.Native("maps/level (2).ovx").c_str());
    EXPECT_EQ(second->GetPathName(), run.Native("maps/level (4).ovx").c_str());

    // Save As starts at the tab's own name; Save writes it, a name no file had.
    chosenFiles = {""};
    EXPECT_FALSE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), true));
    EXPECT_EQ(proposals.back(), run.Native("maps/level (4).ovx"));
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    EXPECT_EQ(ReadAll(run.Native("maps/level (4).ovx")).substr(0, 4), std::string("mxvo"));
    EXPECT_EQ(ReadAll(native), written);
    EXPECT_EQ(ReadAll(run.Native("maps/level (3).ovx")), "someone's map");
    EXPECT_TRUE(prompts.Shown().empty());
    // The name a tab shows opens that tab.
    EXPECT_EQ(Frame()->OpenDocumentFile(native.c_str())->GetTitle(), "level.ovx");
    EXPECT_EQ(Frame()->ChildFrames().size(), 3u);
}

// The other order: the map imported first, its own ".ovx" opened after. The
// name the import proposed is not a file it holds: the real file's tab
// saves it, and the import takes a title and a name of its own, as it does
// when the ".ovx" was open first; so it does when a save takes its name.
TEST_F(ShellTest, AFileOpenedOrSavedUnderAnImportsProposedNameGivesTheImportANameOfItsOwn)
{
    ASSERT_TRUE(Start());
    const std::string native = run.Native("maps/level.ovx");
    ASSERT_NE(NewDocWithThings(3), nullptr);
    chosenFiles = {native};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    run.Write("maps/level.fmap", "0 0 0\n16 0 0\n");
    auto titles = [this] {
        std::vector<std::string> t;
        for (CChildFrame* f : Frame()->ChildFrames())
            t.push_back(f->windowTitle().toStdString());
        return t;
    };

    COrvexDoc* imported = Frame()->OpenDocumentFile(run.Native("maps/level.fmap").c_str());
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetPathName(), native.c_str());
    COrvexDoc* real = Frame()->OpenDocumentFile(native.c_str());
    ASSERT_NE(real, nullptr);
    ASSERT_NE(real, imported);
    EXPECT_EQ(titles(), (std::vector<std::string>{"level (2).ovx", "level.ovx"}));
    EXPECT_EQ(imported->GetPathName(), run.Native("maps/level (2).ovx").c_str());
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Orvex - level.ovx");

    // Save of the real file writes it, asking nothing.
    CMapObject* added = real->GamePlugin()->NewObject(77, 0);
    real->AssignUID(added);
    real->AddObjectToMap(added);
    real->SetModifiedFlag(true);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_FALSE(real->IsModified());
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    COrvexDoc* reread = Frame()->OpenDocumentFile(native.c_str());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(CountObjects(reread), 4);

    // The import's Save As starts at its own name, and its Save writes that
    // name, never the real file.
    const std::string ownName = run.Native("maps/level (2).ovx");
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
    ASSERT_EQ(Sys_GetActiveDocument(), imported);
    chosenFiles = {""};
    EXPECT_FALSE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), true));
    EXPECT_EQ(proposals.back(), ownName);

    // Another tab saved under the import's name: the import moves on again.
    ASSERT_NE(NewDocWithThings(1), nullptr);
    chosenFiles = {ownName};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    EXPECT_EQ(imported->GetPathName(), run.Native("maps/level (3).ovx").c_str());
    EXPECT_EQ(titles(), (std::vector<std::string>{"level (3).ovx", "level.ovx", "level (2).ovx"}));
    const std::string written = ReadAll(native), theirs = ReadAll(ownName);
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    EXPECT_EQ(ReadAll(run.Native("maps/level (3).ovx")).substr(0, 4), std::string("mxvo"));
    EXPECT_EQ(ReadAll(native), written);
    EXPECT_EQ(ReadAll(ownName), theirs);
    EXPECT_TRUE(prompts.Shown().empty());
}

// Another program changed or replaced the file after its tab read it: an
// open by any of its names goes to the tab, and a box says the file is no
// longer what the tab shows. A file as the tab left it opens without one.
TEST_F(ShellTest, AnOpenOfAFileChangedOnDiskSinceItsTabReadItGoesToTheTabAndSaysSo)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(2), nullptr);
    const std::string path = run.Native("maps/level.ovx");
    chosenFiles = {path};
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_CLOSE));
    Settle();
    ASSERT_EQ(0, ::symlink(path.c_str(), run.Native("maps/link.ovx").c_str()));
    const std::string box = "Orvex|" + path +
                            " has changed on disk since this tab opened or last saved it (by another program or "
                            "another editor). The tab still shows the map as it was then; to see the file as it is "
                            "now, close the tab and open the file again.";
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"written over in place", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "another program's bytes"; }},
        {"replaced by another file", [&] {
             std::string bytes = ReadAll(path);
             bytes.back() ^= 1;
             run.Write("maps/other.tmp", bytes);
             std::filesystem::rename(run.Native("maps/other.tmp"), path);
         }},
    };
    for (const Change& c : changes) {
        for (const char* name : {"maps/level.ovx", "maps/link.ovx"}) {
            SCOPED_TRACE(std::string(c.what) + ", opened as " + name);
            COrvexDoc* doc = Frame()->OpenDocumentFile(path.c_str());
            ASSERT_NE(doc, nullptr);
            const size_t tabs = Frame()->ChildFrames().size();
            ASSERT_NE(NewDocWithThings(1), nullptr);
            c.change();
            prompts.ExpectBox(IDOK);
            EXPECT_EQ(Frame()->OpenDocumentFile(run.Native(name).c_str()), doc);
            EXPECT_EQ(Sys_GetActiveDocument(), doc);
            EXPECT_EQ(Frame()->ChildFrames().size(), tabs + 1);
            EXPECT_TRUE(prompts.AllUsed());
            ASSERT_FALSE(prompts.Shown().empty());
            EXPECT_EQ(prompts.Shown().back(), box);
            // Its own save makes the file the tab's again: the next open is quiet.
            const size_t shown = prompts.Shown().size();
            prompts.ExpectBox(IDYES);  // replace the other program's file
            ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
            EXPECT_EQ(Frame()->OpenDocumentFile(run.Native(name).c_str()), doc);
            EXPECT_EQ(prompts.Shown().size(), shown + 1);
            EXPECT_TRUE(prompts.AllUsed());
            // Both tabs closed, for the next case (the new map's unsaved).
            prompts.ExpectBox(IDNO);
            EXPECT_TRUE(Frame()->CloseAllDocuments());
            Settle();
        }
    }
}

TEST_F(ShellTest, FileDialogsStartInTheDocumentsFolderElseInTheFolderLastChosenFrom)
{
    // Started from another folder: no dialog may start there.
    run.MakeFolder("maps/a");
    run.MakeFolder("maps/b");
    run.Write("maps/b/level.fmap", "0 0 0\n");
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDocWithThings(1), nullptr);
    chosenFiles = {run.Native("maps/a/one.ovx")};
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_FILE_SAVE));
    EXPECT_EQ(proposals.back(), "Map1") << "nothing chosen yet and no folder of its own";

    // Each step: a command, the file chosen, and where its dialog started.
    auto exportItem = [this] {
        CMenu* file = Popup(Frame()->DocumentMenuBar(), "&File");
        const std::vector<std::string> texts = MenuTexts(file);
        const auto item = std::find(texts.begin(), texts.end(), "Export Fake Map...");
        return item == texts.end() ? 0u : file->GetMenuItemID(int(item - texts.begin()));
    };
    struct Step {
        const char* what;
        std::function<unsigned()> command;
        std::string chosen;    // empty: cancelled
        std::string started;   // the proposal the dialog was given
    };
    const std::vector<Step> steps = {
        {"save as a saved map", [] { return CMainFrame::ID_FILE_SAVE_AS; }, "", run.Native("maps/a/one.ovx")},
        {"export a saved map", exportItem, "", run.Native("maps/a/one.fmap")},
        {"open beside the active map", [] { return CMainFrame::ID_FILE_OPEN; }, "", run.Native("maps/a")},
        {"import beside the active map", [] { return 37001u; }, run.Native("maps/b/level.fmap"),
         run.Native("maps/a")},
        {"export an imported map", exportItem, "", run.Native("maps/b/level.fmap")},
        {"export a saved map after a choice in another folder",
         [this, exportItem] {
             Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
             return exportItem();
         },
         "", run.Native("maps/a/one.fmap")},
        {"a new map: the folder last chosen from", [this] { return NewDocWithThings(1) ? CMainFrame::ID_FILE_SAVE : 0u; },
         "", run.Native("maps/b/Map2")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned command = step.command();
        ASSERT_NE(command, 0u);
        chosenFiles = {step.chosen};
        proposals.clear();
        ASSERT_TRUE(CCommandRouter::Instance().Execute(command));
        Settle();
        EXPECT_EQ(proposals, std::vector<std::string>{step.started});
    }
    EXPECT_TRUE(prompts.Shown().empty());
}

TEST_F(ShellTest, AFailedOpenOrNewAndABackgroundCloseLeaveThePanelAndWindowsOnTheDocumentShown)
{
    ASSERT_TRUE(Start());
    COrvexDoc* shown = NewDocWithThings(2);
    ASSERT_NE(shown, nullptr);
    CObjPropView* panel = Frame()->PropertiesPanel();
    auto checkMapOnShown = [&] {
        ASSERT_TRUE(CCommandRouter::Instance().Execute(35071));  // Check Map For Errors...
        ASSERT_TRUE(Frame()->CheckMapDialog()->isVisible());
        ASSERT_EQ(Frame()->CheckMapDialog()->Document(), shown);
    };
    auto expectBoundToShown = [&](const char* after) {
        EXPECT_EQ(Sys_GetActiveDocument(), shown) << after;
        EXPECT_EQ(panel->Document(), shown) << after;
        EXPECT_EQ(panel->GroupTree()->Root()->childCount(), 2) << after;
        EXPECT_EQ(Frame()->CheckMapDialog()->Document(), shown) << after;
        EXPECT_TRUE(Frame()->CheckMapDialog()->isVisible()) << after;
    };

    checkMapOnShown();
    run.Write("maps/bad.fmap", "fail\n");
    prompts.ExpectBox(IDOK);  // "Failed to import ..."
    EXPECT_EQ(Frame()->OpenDocumentFile(run.Native("maps/bad.fmap").c_str()), nullptr);
    expectBoundToShown("a failed open");

    gameTypeAnswer = "NoSuchGame";
    prompts.ExpectBox(IDOK);  // "Missing Game Definition!"
    EXPECT_EQ(Frame()->NewDocument(), nullptr);
    gameTypeAnswer = "Fake";
    expectBoundToShown("a failed File New");

    ASSERT_NE(NewDocWithThings(1), nullptr);
    CChildFrame* background = Frame()->ActiveChildFrame();
    Frame()->MdiArea()->setActiveSubWindow(Frame()->ChildFrames().front());
    ASSERT_EQ(Sys_GetActiveDocument(), shown);
    checkMapOnShown();
    prompts.ExpectBox(IDNO);  // not saved
    QPointer<CChildFrame> closing = background;
    background->close();  // its tab's close button
    ASSERT_TRUE(WaitFor([&] { return closing.isNull(); }));
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    expectBoundToShown("a background tab closed");
}
