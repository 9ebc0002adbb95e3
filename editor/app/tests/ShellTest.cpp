// The whole application under an X display: start-up with a fake plug-in,
// documents through the main frame, the child frame's panes, settings and
// shutdown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/app/CChildFrame.h"
#include "editor/app/CConsoleDialog.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/CStatusBarWithProgress.h"
#include "editor/app/SysServices.h"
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
#include "editor/app/CPluginGame.h"
#include "editor/app/IMapPane.h"
#include "editor/app/PluginHost.h"
#include "editor/app/SysGlobals.h"
#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include <QDockWidget>
#include <QTabWidget>
#include <QPushButton>
#include "editor/app/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RGLContext.h"
#include "editor/render/TexCache.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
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
        options.fileChooser = [this](bool save, const char*, const char*, const char*) {
            EXPECT_FALSE(chosenFiles.empty()) << "unscripted file dialog (" << (save ? "save" : "open") << ")";
            if (chosenFiles.empty())
                return CString();
            CString path = chosenFiles.front().c_str();
            chosenFiles.erase(chosenFiles.begin());
            return path;
        };
        options.gameTypeChooser = [this](const char*, const char*, CString* chosen) {
            ++gameChoices;
            *chosen = "Fake";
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
    int gameChoices = 0;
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
    ASSERT_NE(std::find(texts.begin(), texts.end(), "Export Fake Map..."), texts.end());
    ASSERT_TRUE(CCommandRouter::Instance().Execute(37002));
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
    child->GetPaneSizes(expanded);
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

    // Ctrl+C, then Ctrl+V: two copies, selected, under one undo step.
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
