#include "editor/app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "editor/app/CChildFrame.h"
#include "editor/app/CCompileWindow.h"
#include "editor/app/CConsoleDialog.h"
#include "editor/app/CShellViewServices.h"
#include "editor/dialogs/CCheckMapDialog.h"
#include "editor/dialogs/CTrackAnimDialog.h"
#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/app/CStatusBarWithProgress.h"
#include "editor/sdk/IMapPane.h"
#include "editor/app/PluginHost.h"
#include "editor/dialogs/CInputLineDialog.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/CObjectCreatorTree.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/SaveLeftoverReport.h"
#include "editor/render/RFontBitmaps.h"
#include "editor/render/RGL.h"
#include "editor/render/RGLContext.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CPromptService.h"
#include "foundation/FileSystem.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/ReplaceFile.h"

namespace {
constexpr int kRecentCount = 8;
constexpr const char* kNativeFilter = "Orvex Files (*.ovx);;All Files (*)";

int FindPopup(CMenu* bar, const char* text)
{
    for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
        CString caption;
        bar->GetMenuString(unsigned(i), caption, MF_BYPOSITION);
        if (caption == text)
            return i;
    }
    return -1;
}

CString FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return CString(slash ? slash + 1 : path);
}

// The map-view keys: key code, command.
struct ViewKey {
    int key;
    unsigned command;
};
const ViewKey kViewKeys[] = {
    {Qt::Key_Delete, 35006}, {Qt::Key_1, 35088},     {Qt::Key_2, 35089},         {Qt::Key_U, 35086},
    {Qt::Key_W, 35002},      {Qt::Key_Period, 35087}, {Qt::Key_Slash, 35069},    {Qt::Key_BracketLeft, 35091},
    {Qt::Key_Backslash, 35092},
};

// The accelerators: key sequence, command.
struct Accelerator {
    const char* keys;
    unsigned command;
};
const Accelerator kAccelerators[] = {
    {"Ctrl+C", 57634},    {"Ctrl+Ins", 57634},   {"Ctrl+X", 57635}, {"Shift+Del", 57635}, {"Ctrl+V", 57637},
    {"Shift+Ins", 57637}, {"Ctrl+Z", 57643},     {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644}, {"Esc", 35017},
    {"Ctrl+N", 57600},    {"Ctrl+O", 57601},     {"Ctrl+S", 57603}, {"Ctrl+Pause", 35028}, {"F7", 35027},
    {"F5", 35026},        {"Ctrl+F5", 35025},    {"F9", 35031},     {"F2", 35081},        {"F1", 35077},
};

QFont StartupFont(const char* family, const char* fallback, int pixels, int weight)
{
    QFont font;
    font.setFamilies({QString::fromLatin1(family), QString::fromLatin1(fallback)});
    font.setPixelSize(pixels);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
}  // namespace

CMainFrame::CMainFrame()
{
    setWindowTitle("Orvex");
    m_mdi = new QMdiArea(this);
    // Every document frame fills the area; a tab per document switches
    // between them and closes them.
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setDocumentMode(true);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { OnSubWindowActivated(); });
    resize(1024, 768);
}

CMainFrame::~CMainFrame()
{
    DestroyFrame();
    if (sysMainFrame == this)
        sysMainFrame = nullptr;
}

// --- creation

bool CMainFrame::Create()
{
    sysMainFrame = this;
    Sys_SetShell(this);
    sysDocDialogs = this;
    sysImportFileProc = [](CPluginFileImport* importer) {
        if (sysMainFrame) sysMainFrame->ImportFile(importer);
    };
    sysExportFileProc = [](COrvexDoc* doc, CPluginFileExport* exporter) {
        if (sysMainFrame) sysMainFrame->ExportFile(doc, exporter);
    };

    InstallViewServices();
    CCompileWindow::SetOwner(this);
    m_console = new CConsoleDialog;
    if (!m_console->Create(this))
        return false;
    m_console->setWindowTitle("Orvex Startup...");
    m_console->SetHideOnClose(false);
    m_console->show();
    m_console->raise();
    m_console->activateWindow();
    m_console->repaint();
    sysConsole = m_console;
    Sys_printf("loading controls...\n");

    m_trackDialog = new CTrackAnimDialog(this);
    m_trackDialog->SetCommandSink([](unsigned id) { CCommandRouter::Instance().Execute(id); });
    m_trackDialog->SetTrack(nullptr, nullptr, nullptr);

    BuildToolBar();
    m_status = new CStatusBarWithProgress(this, 400);
    setStatusBar(m_status);
    m_status->SetPaneText(0, "Ready");
    CreateDialogs();

    m_objectPopup.CreatePopupMenu();
    m_dock = new QDockWidget("A Docking Bar", this);
    m_dock->setObjectName("dockingBar35003");
    m_tabs = new QTabWidget(m_dock);
    m_propView = new CObjPropView(m_tabs);
    m_tabs->addTab(m_propView, "Properties");
    m_propDialog = new CObjectPropertiesDialog(m_propView, nullptr, this);
    m_propView->SetModelessDialog(m_propDialog);
    m_dock->setWidget(m_tabs);
    m_dock->resize(283, 600);
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    resizeDocks({m_dock}, {283}, Qt::Horizontal);
    m_dock->show();

    BuildMenus();
    AddFrameCommands();
    AddKeys();
    qApp->installEventFilter(this);

    if (!InitSubsystems())
        return false;

    m_console->SetHideOnClose(true);
    m_console->hide();
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { OnIdle(); });
    idle->start(250);
    m_created = true;
    return true;
}

bool CMainFrame::InitSubsystems()
{
    Sys_printf("binding openGL...\n");
    m_glSurface = std::make_unique<QOffscreenSurface>();
    m_glSurface->setFormat(R_glSurfaceFormat());
    m_glSurface->create();
    // Sharing with Qt's own share context (the program asks for one), so that
    // views made as Qt OpenGL widgets see the fonts and textures made here.
    m_glContext = m_glSurface->isValid()
                      ? R_glCreateContext(m_glSurface.get(), QOpenGLContext::globalShareContext())
                      : nullptr;
    if (!m_glContext || !m_glContext->makeCurrent(m_glSurface.get())) {
        OS_Prompt("Error", "Unable to connect to OpenGL", PromptButtons::Ok, PromptIcon::Warning);
        m_glContext.reset();
        return false;
    }

    Sys_printf("initing burgerlib...\n");
    OS_InitPrefixes();
    if (!m_programFolder.IsEmpty())
        OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_programFolder.c_str()).c_str());
    Sys_SeedRandom(unsigned(::getpid()) ^ unsigned(QDateTime::currentMSecsSinceEpoch()));
    OS_DeleteFile("9:LogFile.txt");
    OS_DeleteFile("@:orvex:LogFile.txt");

    Sys_printf("initing file system...\n");
    FS_SetBase("9:");

    if (R_glStartup()) {
        OS_Prompt("Error", "Unable to intialize openGL system", PromptButtons::Ok, PromptIcon::Warning);
        m_glContext->doneCurrent();
        return false;
    }

    Sys_printf("initing texture cache...\n");
    if (sysTextureCacheReset)
        sysTextureCacheReset();
    MakeFonts();
    Sys_InitPlugins();
    Sys_printf("done.\n");
    m_glContext->doneCurrent();
    return true;
}

bool CMainFrame::MakeFonts()
{
    // Glyphs 0 to 254 of the three text fonts, at fixed list bases.
    bool ok = R_glUseFontBitmaps(StartupFont("MS Sans Serif", "DejaVu Sans", 12, 700), 0, 255, 1);
    ok = R_glUseFontBitmaps(StartupFont("Tahoma", "DejaVu Sans", 14, 400), 0, 255, 256) && ok;
    QFont mono = StartupFont("Courier New", "DejaVu Sans Mono", 14, 400);
    mono.setStyleHint(QFont::Monospace);
    ok = R_glUseFontBitmaps(mono, 0, 255, 512) && ok;
    return ok;
}

void CMainFrame::BuildToolBar()
{
    m_toolBar = addToolBar("Standard");
    m_toolBar->setObjectName("toolBar128");
    m_toolBar->setMovable(false);
    struct Button {
        unsigned id;
        const char* text;
    };
    const Button buttons[] = {{ID_FILE_NEW, "New"},   {ID_FILE_OPEN, "Open"}, {ID_FILE_SAVE, "Save"},   {0, nullptr},
                              {ID_EDIT_CUT, "Cut"},   {ID_EDIT_COPY, "Copy"}, {ID_EDIT_PASTE, "Paste"}, {0, nullptr},
                              {ID_FILE_PRINT, "Print"}, {0, nullptr},         {ID_APP_ABOUT, "About"}};
    for (const Button& b : buttons) {
        if (!b.id) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(QString::fromLatin1(b.text));
        a->setToolTip(QString::fromLatin1(b.text));
        a->setStatusTip(QString::fromLatin1(b.text));
        CCommandRouter::Instance().BindAction(a, b.id);
    }
}

CMenu* CMainFrame::NewPopup()
{
    m_popups.push_back(std::make_unique<CMenu>());
    return m_popups.back().get();
}

void CMainFrame::BuildMenus()
{
    m_menuHolder = new QWidget(this);
    auto* layout = new QVBoxLayout(m_menuHolder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The menu bar while a document is open.
    m_docMenu.CreateMenu();
    {
        CMenu* file = NewPopup();
        file->CreatePopupMenu();
        file->AppendMenu(MF_STRING, ID_FILE_NEW, "&New\tCtrl+N");
        file->AppendMenu(MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O");
        file->AppendMenu(MF_STRING, ID_FILE_CLOSE, "&Close");
        file->AppendMenu(MF_STRING, ID_FILE_SAVE, "&Save\tCtrl+S");
        file->AppendMenu(MF_STRING, ID_FILE_SAVE_AS, "Save &As...");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_MRU_FIRST, "Recent File");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, ID_APP_EXIT, "E&xit");
        m_docMenu.AppendMenu(MF_POPUP, file, "&File");

        CMenu* edit = NewPopup();
        edit->CreatePopupMenu();
        edit->AppendMenu(MF_STRING, ID_EDIT_UNDO, "&Undo\tCtrl+Z");
        edit->AppendMenu(MF_STRING, ID_EDIT_REDO, "&Redo\tCtrl+Y");
        edit->AppendMenu(MF_SEPARATOR);
        edit->AppendMenu(MF_STRING, ID_EDIT_CUT, "Cu&t\tCtrl+X");
        edit->AppendMenu(MF_STRING, ID_EDIT_COPY, "&Copy\tCtrl+C");
        edit->AppendMenu(MF_STRING, ID_EDIT_PASTE, "&Paste\tCtrl+V");
        edit->AppendMenu(MF_SEPARATOR);
        edit->AppendMenu(MF_STRING, 35006, "Delete\tDel");
        edit->AppendMenu(MF_STRING, 35017, "Deselect\tEsc");
        edit->AppendMenu(MF_SEPARATOR);
        edit->AppendMenu(MF_STRING, 35097, "Worldspawn...");
        m_docMenu.AppendMenu(MF_POPUP, edit, "&Edit");

        CMenu* selection = NewPopup();
        selection->CreatePopupMenu();
        for (const COrvexDoc::DocCommand& c : COrvexDoc::SelectionCommands())
            selection->AppendMenu(c.id ? MF_STRING : MF_SEPARATOR, c.id, c.menuText);
        selection->AppendMenu(MF_SEPARATOR);
        for (const COrvexDoc::DocCommand& c : COrvexDoc::CheckCommands())
            if (c.id == 35070)
                selection->AppendMenu(MF_STRING, c.id, c.menuText);
        m_docMenu.AppendMenu(MF_POPUP, selection, "&Selection");

        CMenu* view = NewPopup();
        view->CreatePopupMenu();
        view->AppendMenu(MF_STRING, ID_VIEW_CONSOLE, "System Console");
        for (const COrvexDoc::DocCommand& c : COrvexDoc::EditModeCommands())
            view->AppendMenu(MF_STRING, c.id, c.menuText);
        for (const COrvexDoc::CompileCommand& c : COrvexDoc::CompileCommands())
            if (c.id == 35029 || c.id == 35072 || c.id == 35073)
                view->AppendMenu(MF_STRING, c.id, c.menuText);
        m_docMenu.AppendMenu(MF_POPUP, view, "&View");

        CMenu* compile = NewPopup();
        compile->CreatePopupMenu();
        for (const COrvexDoc::CompileCommand& c : COrvexDoc::CompileCommands())
            if (c.id != 35029 && c.id != 35072 && c.id != 35073)
                compile->AppendMenu(MF_STRING, c.id, c.menuText);
        AddFilterAndCheckItems(view, compile);
        m_docMenu.AppendMenu(MF_POPUP, compile, "&Compile");

        CMenu* help = NewPopup();
        help->CreatePopupMenu();
        help->AppendMenu(MF_STRING, ID_APP_ABOUT, "&About Orvex...");
        m_docMenu.AppendMenu(MF_POPUP, help, "&Help");
    }
    // The menu bar while no document is open.
    m_plainMenu.CreateMenu();
    {
        CMenu* file = NewPopup();
        file->CreatePopupMenu();
        file->AppendMenu(MF_STRING, ID_FILE_NEW, "&New\tCtrl+N");
        file->AppendMenu(MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_MRU_FIRST, "Recent File");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, ID_APP_EXIT, "E&xit");
        m_plainMenu.AppendMenu(MF_POPUP, file, "&File");

        CMenu* edit = NewPopup();
        edit->CreatePopupMenu();
        edit->AppendMenu(MF_STRING | MF_GRAYED, 0u, "(nothing to edit)");
        m_plainMenu.AppendMenu(MF_POPUP, edit, "&Edit");

        CMenu* view = NewPopup();
        view->CreatePopupMenu();
        view->AppendMenu(MF_STRING, ID_VIEW_CONSOLE, "System Console");
        m_plainMenu.AppendMenu(MF_POPUP, view, "&View");

        CMenu* help = NewPopup();
        help->CreatePopupMenu();
        help->AppendMenu(MF_STRING, ID_APP_ABOUT, "&About Orvex...");
        m_plainMenu.AppendMenu(MF_POPUP, help, "&Help");
    }
    layout->addWidget(m_docMenu.GetSafeHmenu());
    layout->addWidget(m_plainMenu.GetSafeHmenu());
    setMenuWidget(m_menuHolder);
    RebuildRecentItems(&m_docMenu);
    RebuildRecentItems(&m_plainMenu);
    ShowMenuBarFor(false);
}

void CMainFrame::AddKeys()
{
    for (const Accelerator& a : kAccelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(a.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        CCommandRouter::Instance().BindAction(action, a.command);
        addAction(action);
    }
}

void CMainFrame::AddFrameCommands()
{
    AddCommand(
        ID_VIEW_CONSOLE,
        [this](unsigned) {
            if (m_console) m_console->setVisible(!m_console->isVisible());
        },
        [this](unsigned, CCmdUI* ui) {
            ui->Enable(true);
            ui->SetCheck(m_console && m_console->isVisible() ? 1 : 0);
        });
    AddCommand(
        ID_VIEW_EXPAND,
        [this](unsigned) {
            if (CChildFrame* f = ActiveChildFrame()) f->OnCollapseExpand();
        },
        [this](unsigned, CCmdUI* ui) {
            CChildFrame* f = ActiveChildFrame();
            ui->Enable(f != nullptr);
            ui->SetText(f && f->IsCollapsed() ? "Collapse View" : "Expand View");
        });
    AddCommand(
        ID_VIEW_PROPERTIES, [this](unsigned) { ToggleProperties(); }, [](unsigned, CCmdUI* ui) { ui->Enable(true); });
    AddCommand(
        ID_EDIT_WORLDSPAWN,
        [this](unsigned) {
            if (COrvexDoc* doc = GetActiveDocument()) EditWorldspawn(doc);
        },
        [this](unsigned, CCmdUI* ui) {
            COrvexDoc* doc = GetActiveDocument();
            ui->Enable(doc && doc->GamePlugin() && doc->GamePlugin()->GetWorldspawnProps(doc));
        });
    AddCommand(ID_RELOAD_MODELS, [this](unsigned) {
        if (m_console) m_console->show();
        Sys_ReconnectAllEntities();
        if (m_console) m_console->hide();
    });
    AddCommand(
        ID_FILE_CLOSE,
        [this](unsigned) {
            if (CChildFrame* f = ActiveChildFrame()) {
                if (f->QueryClose()) {
                    f->SetClosing(true);
                    f->close();
                    delete f;
                }
            }
        },
        [this](unsigned, CCmdUI* ui) { ui->Enable(ActiveChildFrame() != nullptr); });
    AddCommand(
        ID_FILE_SAVE, [this](unsigned) { SaveDocument(ActiveChildFrame(), false); },
        [this](unsigned, CCmdUI* ui) { ui->Enable(ActiveChildFrame() != nullptr); });
    AddCommand(
        ID_FILE_SAVE_AS, [this](unsigned) { SaveDocument(ActiveChildFrame(), true); },
        [this](unsigned, CCmdUI* ui) { ui->Enable(ActiveChildFrame() != nullptr); });
    AddCommand(ID_APP_EXIT, [this](unsigned) { close(); });
    AddCommandRange(
        ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST + kRecentCount - 1,
        [this](unsigned id) {
            const size_t i = id - ID_FILE_MRU_FIRST;
            if (i < m_recent.size()) {
                const CString path = m_recent[i];
                if (!OpenDocumentFile(path.c_str())) {
                    // A file that is gone leaves the list.
                    m_recent.erase(m_recent.begin() + long(i));
                    SetRecentFiles(m_recent);
                }
            }
        },
        [this](unsigned id, CCmdUI* ui) { ui->Enable(id - ID_FILE_MRU_FIRST < m_recent.size()); });
}

// --- routing

bool CMainFrame::OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (!info && id >= CCommandRouter::kPluginFirst && id <= CCommandRouter::kPluginLast)
        return Sys_PluginCommand(id, code, extra);
    return CCmdTarget::OnCmdMsg(id, code, extra, info);
}

// --- menu bars

CMenu* CMainFrame::CurrentMenuBar()
{
    return m_docMenu.GetSafeHmenu() && m_docMenu.GetSafeHmenu()->isVisibleTo(m_menuHolder) ? &m_docMenu
                                                                                             : &m_plainMenu;
}

void CMainFrame::ShowMenuBarFor(bool document)
{
    // The bar going away first, so that the two never show together and the
    // window never asks for room for both.
    QWidget* shown = document ? m_docMenu.GetSafeHmenu() : m_plainMenu.GetSafeHmenu();
    QWidget* hidden = document ? m_plainMenu.GetSafeHmenu() : m_docMenu.GetSafeHmenu();
    if (hidden) hidden->setVisible(false);
    if (shown) shown->setVisible(true);
}

void CMainFrame::BuildPluginMenus(COrvexDoc* doc)
{
    Sys_BuildPluginMenus(doc ? &m_docMenu : &m_plainMenu, doc);
}

void CMainFrame::RebuildRecentItems(CMenu* bar)
{
    const int filePos = FindPopup(bar, "&File");
    CMenu* file = filePos >= 0 ? bar->GetSubMenu(filePos) : nullptr;
    if (!file)
        return;
    int at = -1;
    for (int i = file->GetMenuItemCount() - 1; i >= 0; --i) {
        const unsigned id = file->GetMenuItemID(i);
        if (id >= ID_FILE_MRU_FIRST && id < ID_FILE_MRU_FIRST + kRecentCount) {
            file->DeleteMenu(unsigned(i), MF_BYPOSITION);
            at = i;
        }
    }
    if (at < 0)
        return;
    if (m_recent.empty()) {
        file->InsertMenu(unsigned(at), MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FIRST, "Recent File");
        return;
    }
    for (size_t i = 0; i < m_recent.size(); ++i) {
        const CString text = CStringFormat("&%d %s", int(i + 1), m_recent[i].c_str());
        file->InsertMenu(unsigned(at + int(i)), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FIRST + unsigned(i),
                         text.c_str());
    }
}

void CMainFrame::AddToRecentFiles(const char* path)
{
    if (!path || !*path)
        return;
    std::vector<CString> files = m_recent;
    std::erase_if(files, [&](const CString& p) { return p == path; });
    files.insert(files.begin(), CString(path));
    SetRecentFiles(std::move(files));
}

void CMainFrame::SetRecentFiles(std::vector<CString> files)
{
    if (files.size() > size_t(kRecentCount))
        files.resize(kRecentCount);
    m_recent = std::move(files);
    RebuildRecentItems(&m_docMenu);
    RebuildRecentItems(&m_plainMenu);
}

// --- documents

std::vector<CChildFrame*> CMainFrame::ChildFrames() const
{
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* f = dynamic_cast<CChildFrame*>(w))
            frames.push_back(f);
    return frames;
}

CChildFrame* CMainFrame::ActiveChildFrame() const
{
    // The current window stays current while another top-level window (the
    // console, a dialog) has the focus.
    return dynamic_cast<CChildFrame*>(m_mdi->currentSubWindow());
}

CString CMainFrame::NextUntitledName() { return CStringFormat("Map%d", ++m_untitled); }

CChildFrame* CMainFrame::MakeFrame(std::unique_ptr<COrvexDoc> doc)
{
    auto* frame = new CChildFrame(std::move(doc), m_mdi->viewport());
    frame->hide();
    return frame;
}

namespace {
void ShowFrame(QMdiArea* mdi, CChildFrame* frame)
{
    frame->setWindowTitle(QString::fromUtf8(frame->GetDocument()->GetTitle().c_str()));
    mdi->addSubWindow(frame);
    frame->showMaximized();
    mdi->setActiveSubWindow(frame);
}
}  // namespace

COrvexDoc* CMainFrame::OpenDocumentFile(const char* path, bool addToRecent)
{
    if (!path || !*path)
        return nullptr;
    const QString native = QFileInfo(QString::fromUtf8(path)).absoluteFilePath();
    const QByteArray nativeBytes = native.toUtf8();
    // One file, one document: a second name for an open file (a link, a
    // hard link, a path through a linked folder) goes to its tab. A name
    // says which file is there now, not that it is still what the tab read:
    // where another program has changed or replaced it since, the tab says so.
    if (CChildFrame* f = FrameWithPath(nativeBytes.constData(), nullptr)) {
        m_mdi->setActiveSubWindow(f);
        sysPendingImporter = nullptr;
        COrvexDoc* held = f->GetDocument();
        if (held->ChangedOnDisk(held->GetPathName().c_str()))
            OS_Prompt("Orvex",
                      CStringFormat("%s has changed on disk since this tab opened or last saved it (by another program "
                                    "or another editor). The tab still shows the map as it was then; to see the file "
                                    "as it is now, close the tab and open the file again.",
                                    held->GetPathName().c_str())
                          .c_str(),
                      PromptButtons::Ok, PromptIcon::Warning);
        return held;
    }
    if (!QFileInfo(native).isFile()) {
        sysPendingImporter = nullptr;
        // A first save of this name that was stopped left only what it
        // wrote beside it: that is named first, on the console and in the
        // box (which, at start-up, is all the user sees before the end).
        const std::vector<SaveLeftover> left = ReportSaveLeftovers(nativeBytes.constData());
        if (m_console && !left.empty())
            m_console->show();
        CString text = CStringFormat("Cannot open %s: no such file.", nativeBytes.constData());
        for (const SaveLeftover& l : left)
            if (l.complete)
                text += "\n\n" + SaveLeftoverSentence(l, nativeBytes.constData());
        OS_Prompt("Orvex", text.c_str(), PromptButtons::Ok, PromptIcon::Warning);
        return nullptr;
    }
    auto owned = std::make_unique<COrvexDoc>();
    COrvexDoc* doc = owned.get();
    CChildFrame* frame = MakeFrame(std::move(owned));
    const bool ok = doc->OnOpenDocument(nativeBytes.constData());
    // Whatever the outcome, no route outlives the open that set it.
    sysPendingImporter = nullptr;
    // What a stopped save left is named on the console by the open; the
    // console comes up so that the user sees it.
    if (m_console && doc->NamedSaveLeftovers())
        m_console->show();
    if (!ok) {
        delete frame;
        return nullptr;
    }
    doc->SetPathName(nativeBytes.constData(), addToRecent);
    doc->SetTitle(FileNameOf(nativeBytes.constData()).c_str());
    doc->SetModifiedFlag(false);
    if (!doc->GetNativeTitle().IsEmpty()) {
        // An imported map is saved as a native file of its name beside it,
        // never over the file it came from.
        doc->UpdateTitle();
        frame->SetPathUnwritten(true);
        ProposeImportName(frame, QFileInfo(native).absoluteDir());
    } else if (addToRecent) {
        AddToRecentFiles(nativeBytes.constData());
    }
    ShowFrame(m_mdi, frame);
    if (!frame->IsPathUnwritten())
        GiveImportsNamesOfTheirOwn(frame);
    return doc;
}

void CMainFrame::ProposeImportName(CChildFrame* frame, const QDir& folder)
{
    COrvexDoc* doc = frame->GetDocument();
    const QString wanted = QString::fromUtf8(doc->GetNativeTitle().c_str());
    // Never the title or file of another open document (the map's own
    // ".ovx" may be open beside it): "level (2).ovx" instead, a name that
    // no file has yet.
    QString name = wanted;
    auto taken = [&](const QString& title) {
        const QByteArray bytes = title.toUtf8(), path = folder.filePath(title).toUtf8();
        for (CChildFrame* f : ChildFrames())
            if (f != frame && f->GetDocument()->GetTitle() == bytes.constData())
                return true;
        return FrameWithPath(path.constData(), frame) != nullptr;
    };
    const QString stem = QFileInfo(wanted).completeBaseName(), ext = QFileInfo(wanted).suffix();
    for (int n = 2; taken(name); ++n) {
        name = QStringLiteral("%1 (%2).%3").arg(stem).arg(n).arg(ext);
        if (QFileInfo::exists(folder.filePath(name)))
            name = wanted;
    }
    doc->SetTitle(name.toUtf8().constData());
    doc->SetPathName(folder.filePath(name).toUtf8().constData(), false);
}

void CMainFrame::GiveImportsNamesOfTheirOwn(CChildFrame* holder)
{
    const COrvexDoc* held = holder->GetDocument();
    bool renamed = false;
    for (CChildFrame* f : ChildFrames()) {
        COrvexDoc* doc = f->GetDocument();
        if (f == holder || !f->IsPathUnwritten() ||
            (doc->GetTitle() != held->GetTitle() &&
             !OS_SameNativeFile(doc->GetPathName().c_str(), held->GetPathName().c_str())))
            continue;
        ProposeImportName(f, QFileInfo(QString::fromUtf8(doc->GetPathName().c_str())).absoluteDir());
        f->setWindowTitle(QString::fromUtf8(doc->GetTitle().c_str()));
        renamed = true;
    }
    if (renamed)
        UpdateTitle();
}

COrvexDoc* CMainFrame::NewDocument()
{
    CString chosen;
    if (!ChooseGameType(nullptr, "Choose Game Type", &chosen))
        return nullptr;
    sysNewGameType = chosen;
    auto owned = std::make_unique<COrvexDoc>();
    COrvexDoc* doc = owned.get();
    CChildFrame* frame = MakeFrame(std::move(owned));
    if (!doc->OnNewDocument()) {
        delete frame;
        return nullptr;
    }
    doc->SetTitle(NextUntitledName().c_str());
    ShowFrame(m_mdi, frame);
    return doc;
}

bool CMainFrame::SaveDocument(CChildFrame* frame, bool saveAs)
{
    COrvexDoc* doc = frame ? frame->GetDocument() : nullptr;
    if (!doc)
        return false;
    CString path = doc->GetPathName();
    // A name the document has never written is only a proposal: where a file
    // of that name exists, or another open document has it, Save asks.
    const bool inTab = frame->IsPathUnwritten() && FrameWithPath(path.c_str(), frame);
    const bool onDisk = frame->IsPathUnwritten() && !inTab && QFileInfo::exists(QString::fromUtf8(path.c_str()));
    if (!saveAs && (onDisk || inTab)) {
        // Save turns into Save As here: say why, or a user who only meant to
        // save takes the dialog for something else.
        OS_Prompt("Save As",
                  CStringFormat(onDisk ? "%s already exists. Choose a name to save the imported map under."
                                       : "%s is open in another tab. Choose a name to save the imported map under.",
                                path.c_str())
                      .c_str(),
                  PromptButtons::Ok, PromptIcon::Information);
    }
    if (saveAs || path.IsEmpty() || onDisk || inTab) {
        CString proposed = doc->GetTitle();
        path = ChooseFile(true, "Save As", kNativeFilter, proposed.c_str(), doc);
        if (path.IsEmpty() || !COrvexDoc::NativeSavePath(&path))
            return false;
    }
    // Two open documents never write one file.
    if (FrameWithPath(path.c_str(), frame)) {
        OS_Prompt("Orvex",
                  CStringFormat("%s is open in another tab. Save the map under another name.", path.c_str()).c_str(),
                  PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    const bool ok = doc->OnSaveDocument(path.c_str());
    sysPendingExporter = nullptr;
    if (!ok)
        return false;
    doc->SetPathName(path.c_str());
    frame->SetPathUnwritten(false);
    doc->SetTitle(FileNameOf(path.c_str()).c_str());
    doc->SetModifiedFlag(false);
    frame->setWindowTitle(QString::fromUtf8(doc->GetTitle().c_str()));
    UpdateTitle();
    AddToRecentFiles(path.c_str());
    GiveImportsNamesOfTheirOwn(frame);
    return true;
}

void CMainFrame::CloseDocumentOf(COrvexDoc* doc)
{
    if (!doc)
        return;
    COrvexDoc* const shown = GetActiveDocument();
    m_closingDoc = doc;
    doc->OnCloseDocument();
    m_closingDoc = nullptr;
    if (shown && shown != doc && sysPropertyPanel) {
        sysPropertyPanel->SetDocument(shown);
        sysPropertyPanel->UpdateSelection();
    }
}

CChildFrame* CMainFrame::FrameWithPath(const char* path, const CChildFrame* except) const
{
    const QByteArray wanted = QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toUtf8();
    // An import's proposed name is not a file it holds: it never blocks the
    // tab of the real file, nor a save to it.
    for (CChildFrame* f : ChildFrames())
        if (f != except && !f->IsPathUnwritten() && !f->GetDocument()->GetPathName().IsEmpty() &&
            OS_SameNativeFile(
                QFileInfo(QString::fromUtf8(f->GetDocument()->GetPathName().c_str())).absoluteFilePath().toUtf8().constData(),
                wanted.constData()))
            return f;
    return nullptr;
}

bool CMainFrame::CloseAllDocuments()
{
    const std::vector<CChildFrame*> frames = ChildFrames();
    for (CChildFrame* f : frames)
        if (!f->QueryClose())
            return false;
    for (CChildFrame* f : frames) {
        f->SetClosing(true);
        f->close();
        // Gone now, not later: the plug-in that made its objects is unloaded next.
        delete f;
    }
    return true;
}

void CMainFrame::ImportFile(CPluginFileImport* importer)
{
    if (!importer)
        return;
    const CString title = CStringFormat("Import %s", importer->GetTypeName());
    const CString filter = CStringFormat("%s Files (*.%s);;All Files (*)", importer->GetTypeName(),
                                         importer->GetExtension());
    const CString path = ChooseFile(false, title.c_str(), filter.c_str(), "");
    if (path.IsEmpty())
        return;
    sysPendingImporter = importer;
    COrvexDoc* doc = OpenDocumentFile(path.c_str(), false);
    sysPendingImporter = nullptr;
    (void)doc;
}

void CMainFrame::ExportFile(COrvexDoc* doc, CPluginFileExport* exporter)
{
    // The document's own export command: its file request comes back to this
    // frame's file dialog, which gives a name typed without an extension the
    // exporter's.
    if (doc && exporter)
        doc->OnFileExportmap(exporter);
}

bool CMainFrame::AskInputLine(const char* title, const char* label, int filter, bool allowEmpty, CString* value)
{
    CInputLineDialog dialog(this);
    dialog.SetTitle(title);
    dialog.SetLabel(label);
    dialog.SetFilter(filter);
    dialog.AllowEmpty(allowEmpty);
    if (value)
        dialog.SetValue(*value);
    if (dialog.DoModal() != IDOK)
        return false;
    if (value)
        *value = dialog.GetValue();
    return true;
}

void CMainFrame::UpdateTitle()
{
    CChildFrame* frame = ActiveChildFrame();
    if (frame && frame->GetDocument())
        setWindowTitle(QStringLiteral("Orvex - %1").arg(QString::fromUtf8(frame->GetDocument()->GetTitle().c_str())));
    else
        setWindowTitle(QStringLiteral("Orvex"));
}

void CMainFrame::OnSubWindowActivated()
{
    CChildFrame* frame = ActiveChildFrame();
    UpdateTitle();
    if (!frame) {
        if (m_mdi->subWindowList().isEmpty())
            ShowMenuBarFor(false);
        m_lastActive = nullptr;
        return;
    }
    ShowMenuBarFor(true);
    if (frame == m_lastActive)
        return;
    m_lastActive = frame;
    if (frame->GetDocument()->OnGainFocus())
        BuildPluginMenus(frame->GetDocument());
}

// --- shutdown

void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_quitting = true;
    if (!CloseAllDocuments()) {
        m_quitting = false;
        event->ignore();
        return;
    }
    DestroyFrame();
    event->accept();
}

void CMainFrame::RebuildCreatorTree()
{
    if (m_propView)
        m_propView->CreatorTree()->BuildTree(m_propView->Document());
}

void CMainFrame::EditWorldspawn(COrvexDoc* doc)
{
    if (m_propView)
        m_propView->EditWorldspawn(doc);
}

void CMainFrame::ToggleProperties()
{
    if (m_propView)
        m_propView->OnToggleProperties();
}

bool CMainFrame::IsObjectPropertiesShown() { return m_propDialog && m_propDialog->isVisible(); }

void CMainFrame::ShowObjectProperties(bool show)
{
    // Through the panel, so that its button follows.
    if (IsObjectPropertiesShown() != show)
        ToggleProperties();
}

void CMainFrame::DestroyFrame()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Documents first, while their plug-in is loaded (a failed start has none).
    for (CChildFrame* f : ChildFrames()) {
        f->SetClosing(true);
        delete f;
    }
    qApp->removeEventFilter(this);
    sysConsole = nullptr;
    delete m_console;
    m_console = nullptr;
    delete m_checkMap;
    m_checkMap = nullptr;
    if (m_propView)
        m_propView->SetModelessDialog(nullptr);
    delete m_propDialog;
    m_propDialog = nullptr;
    sysObjectMenu = nullptr;
    sysClipboard.ReleaseList();
    sysClipboardDoc = nullptr;
    // The cache's textures go with the context they live in, which outlived
    // every view; their upload code may be the plug-in's, which is still here.
    if (m_glContext && m_glSurface && m_glContext->makeCurrent(m_glSurface.get())) {
        if (sysTextureCachePurge)
            sysTextureCachePurge();
        m_glContext->doneCurrent();
    }
    m_glContext.reset();
    m_glSurface.reset();
    Sys_ShutdownPlugins();
    CCompileWindow::SetOwner(nullptr);
    if (Sys_GetShell() == this)
        Sys_SetShell(nullptr);
    if (sysDocDialogs == this)
        sysDocDialogs = nullptr;
    sysImportFileProc = nullptr;
    sysExportFileProc = nullptr;
    RemoveViewServices();
}

// --- drops

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            OpenDocumentFile(url.toLocalFile().toUtf8().constData());
    event->acceptProposedAction();
}

// --- map-view keys

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A key travels on to each parent of the focus widget while none takes
    // it, and this filter sees every step: it acts on the first only.
    const bool atFocus = watched == QApplication::focusWidget();
    if (event->type() == QEvent::ShortcutOverride && atFocus) {
        // Delete in a view is the view's, whatever the modifiers: Shift+Delete
        // is also the key of Cut, which would otherwise take it unrun.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && FocusInMapView()) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && atFocus)
        if (MapViewKey(static_cast<QKeyEvent*>(event)))
            return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::FocusInMapView() const
{
    QWidget* focus = QApplication::focusWidget();
    CChildFrame* frame = ActiveChildFrame();
    if (!focus || !frame)
        return false;
    for (int i = 0; i < CChildFrame::kPaneCount; ++i)
        if (IMapPane* pane = frame->Pane(i))
            if (pane->Widget() == focus || pane->Widget()->isAncestorOf(focus))
                return true;
    return false;
}

bool CMainFrame::MapViewKey(QKeyEvent* key)
{
    // Only while a map view has the keyboard focus.
    if (!FocusInMapView())
        return false;
    if (key->isAutoRepeat())
        return true;
    COrvexDoc* doc = ActiveChildFrame()->GetDocument();
    if (!doc)
        return false;
    const int k = key->key();
    const int nudge = k == Qt::Key_Up ? 1 : k == Qt::Key_Down ? 2 : k == Qt::Key_Left ? 4 : k == Qt::Key_Right ? 8 : 0;
    if (nudge) {
        doc->NudgeSelection(nudge);
        return false;
    }
    if (k != Qt::Key_Delete && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (const ViewKey& v : kViewKeys)
        if (v.key == k) {
            CCommandRouter::Instance().Execute(v.command);
            return true;
        }
    return false;
}

QString CMainFrame::StartPath(const char* proposed, COrvexDoc* doc)
{
    const QString name = QString::fromUtf8(proposed ? proposed : "");
    if (name.contains('/'))
        return name;
    if (!doc)
        doc = GetActiveDocument();
    // Without a folder of its own a dialog starts where the program was
    // started, which is seldom where the user's maps are.
    QString folder = m_lastFolder;
    if (doc && !doc->GetPathName().IsEmpty())
        folder = QFileInfo(QString::fromUtf8(doc->GetPathName().c_str())).absolutePath();
    if (folder.isEmpty())
        return name;
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void CMainFrame::RememberFolder(const QString& chosen)
{
    if (!chosen.isEmpty())
        m_lastFolder = QFileInfo(chosen).absolutePath();
}

CString CMainFrame::ChooseFile(bool save, const char* title, const char* filter, const char* proposed, COrvexDoc* doc)
{
    const QString p = StartPath(proposed, doc);
    QString chosen;
    if (m_fileChooser) {
        chosen = QString::fromUtf8(m_fileChooser(save, title, filter, p.toUtf8().constData()).c_str());
    } else {
        const QString t = QString::fromUtf8(title ? title : ""), f = QString::fromUtf8(filter ? filter : "");
        chosen = save ? QFileDialog::getSaveFileName(this, t, p, f) : QFileDialog::getOpenFileName(this, t, p, f);
    }
    RememberFolder(chosen);
    return CString(chosen.toUtf8().constData());
}

// --- GL

bool CMainFrame::BindGL()
{
    if (!m_glContext || !m_glSurface)
        return false;
    m_glBound = m_glContext->makeCurrent(m_glSurface.get());
    return m_glBound;
}

void CMainFrame::UnbindGL()
{
    if (m_glContext && m_glBound)
        m_glContext->doneCurrent();
    m_glBound = false;
}

// --- the services' shell

void CMainFrame::AppendConsoleText(const char* text)
{
    if (sysConsole)
        sysConsole->AppendText(text);
}

void CMainFrame::RedrawWindows(int viewKindMask)
{
    for (IMapPane* pane : ActivePanes())
        if (pane->GetViewKind() & viewKindMask)
            pane->RedrawNow();
}

COrvexDoc* CMainFrame::GetActiveDocument()
{
    CChildFrame* f = ActiveChildFrame();
    return f ? f->GetDocument() : nullptr;
}

void CMainFrame::SetStatusBarRange(int lo, int hi)
{
    if (m_status) m_status->SetRange(lo, hi);
}

void CMainFrame::SetStatusBarPos(int pos)
{
    if (m_status) m_status->SetPos(pos);
}

void CMainFrame::OffsetStatusBarPos(int delta)
{
    if (m_status) m_status->OffsetPos(delta);
}

void CMainFrame::SetStatusBarStep(int step)
{
    if (m_status) m_status->SetStep(step);
}

void CMainFrame::StepStatusBar()
{
    if (m_status) m_status->StepIt();
}

void CMainFrame::SetStatusText(int pane, const char* text)
{
    if (m_status) m_status->SetPaneText(pane, QString::fromUtf8(text ? text : ""));
}

void CMainFrame::ShowProgress(const char* message)
{
    if (m_status) m_status->ShowProgress(QString::fromUtf8(message ? message : ""));
}

void CMainFrame::HideProgress()
{
    if (m_status) m_status->HideProgress();
}

std::vector<IMapPane*> CMainFrame::ActivePanes()
{
    CChildFrame* f = ActiveChildFrame();
    return f ? PanesOf(f->GetDocument()) : std::vector<IMapPane*>{};
}

std::vector<COrvexDoc*> CMainFrame::FrameDocuments()
{
    std::vector<COrvexDoc*> docs;
    for (CChildFrame* f : ChildFrames())
        docs.push_back(f->GetDocument());
    return docs;
}

std::vector<IMapPane*> CMainFrame::PanesOf(COrvexDoc* doc)
{
    for (CChildFrame* f : ChildFrames())
        if (f->GetDocument() == doc) {
            std::vector<IMapPane*> panes;
            for (int i = 0; i < CChildFrame::kPaneCount; ++i)
                panes.push_back(f->Pane(i));
            return panes;
        }
    return {};
}

void CMainFrame::OnIdle()
{
    if (m_toolBar)
        CCommandRouter::Instance().UpdateActions(m_toolBar);
}

void CMainFrame::SetWaitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// --- the track animation window

void CMainFrame::ClearTrackAnimation()
{
    // A closing document takes only its own track with it.
    if (m_trackDialog)
        m_trackDialog->DocumentClosing(m_closingDoc);
}

void CMainFrame::HideTrackAnimation()
{
    if (m_trackDialog)
        m_trackDialog->HideWithMode();
}

void CMainFrame::ShowTrackAnimation(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment)
{
    if (m_trackDialog)
        m_trackDialog->ShowTrack(track, doc, segment);
}

void CMainFrame::ForgetTrack(CSplineTrack* track)
{
    if (m_trackDialog)
        m_trackDialog->TrackGone(track);
}

void CMainFrame::TrackDestroyed(CSplineTrack* track)
{
    if (m_trackDialog)
        m_trackDialog->TrackDestroyed(track);
}

void CMainFrame::UndoApplied(COrvexDoc* doc)
{
    if (m_trackDialog)
        m_trackDialog->TakeBackTrack(doc);
}

void CMainFrame::TrackEdited(CSplineTrack* track)
{
    if (m_trackDialog)
        m_trackDialog->TrackEdited(track);
}
