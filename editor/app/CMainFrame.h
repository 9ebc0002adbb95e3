#pragma once
// The editor's main window: menu bars (one while a document is open, one
// while none is), toolbar, status bar, the docking bar, the system console
// and the document frames in a multiple-document area. It starts every
// subsystem in order when it is made and stops them in reverse when it
// closes, serves the Sys_ services as their shell, and turns keys pressed in
// a map view into editing commands.
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/sdk/IDocDialogs.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CMenu.h"
#include "foundation/CString.h"

class CCheckMapDialog;
class CChildFrame;
class CConsoleDialog;
class CShellViewServices;
class IMapPaneFactory;
class IViewServices;
class ISelectionHandleFactory;
class CTrackAnimDialog;
class CObjPropView;
class CObjectPropertiesDialog;
class CPluginFileExport;
class CPluginFileImport;
class CStatusBarWithProgress;
class COrvexDoc;
class QDir;
class QDockWidget;
class QMdiArea;
class QOffscreenSurface;
class QOpenGLContext;
class QTabWidget;
class QToolBar;

class CMainFrame final : public QMainWindow, public CCmdTarget, public ISysShell, public IDocDialogs {
public:
    // Command ids of the frame and the framework.
    static constexpr unsigned ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602,
                              ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604, ID_FILE_PRINT = 57607,
                              ID_FILE_MRU_FIRST = 57616, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635,
                              ID_EDIT_PASTE = 57637, ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644,
                              ID_APP_ABOUT = 57664, ID_APP_EXIT = 57665, ID_VIEW_CONSOLE = 35000,
                              ID_VIEW_EXPAND = 35002, ID_RELOAD_MODELS = 35022,
                              ID_VIEW_PROPERTIES = 35087, ID_EDIT_WORLDSPAWN = 35097;

    // Picks a file: save or open, title, filter ("Orvex Files (*.ovx)"),
    // proposed name. Empty when cancelled. Tests script it; without one the
    // file dialogs ask.
    using FileChooser = std::function<CString(bool save, const char* title, const char* filter, const char* proposed)>;
    // The game-type chooser: filter game (null all), title; false cancelled.
    using GameTypeChooser = std::function<bool(const char* filterGame, const char* title, CString* chosen)>;

    CMainFrame();
    ~CMainFrame() override;

    // The creation sequence: console, bars, docking bar, subsystems. False
    // when any step fails (what failed has been said).
    bool Create();
    // The shutdown sequence: console and dialogs, the application context,
    // the plug-in host. Every document must be closed first; runs once.
    void DestroyFrame();
    bool IsCreated() const { return m_created; }

    // --- documents
    // Opens a file into a new document frame; null when it failed.
    COrvexDoc* OpenDocumentFile(const char* path, bool addToRecent = true);
    // A new document of the game type chosen; null when cancelled or failed.
    COrvexDoc* NewDocument();
    // Saves the frame's document (asking for a name with saveAs or without
    // one). False when cancelled or failed.
    bool SaveDocument(CChildFrame* frame, bool saveAs);
    // Closes every document frame; false when the user kept one open.
    bool CloseAllDocuments();
    // Closes doc (its OnCloseDocument), leaving the properties panel, the
    // check-map and the track windows on the document shown when that is
    // another one (doc failed to open, or its tab was in the background).
    void CloseDocumentOf(COrvexDoc* doc);
    // The frame other than except whose document holds the file at path (by
    // any of its names: the file it read or wrote); an import's proposed
    // name holds nothing. Null for none.
    CChildFrame* FrameWithPath(const char* path, const CChildFrame* except) const;
    // The import command for one importer; the export command for one exporter.
    void ImportFile(CPluginFileImport* importer);
    void ExportFile(COrvexDoc* doc, CPluginFileExport* exporter);

    std::vector<CChildFrame*> ChildFrames() const;
    CChildFrame* ActiveChildFrame() const;
    QMdiArea* MdiArea() const { return m_mdi; }
    CMenu* DocumentMenuBar() { return &m_docMenu; }
    CMenu* PlainMenuBar() { return &m_plainMenu; }
    // The menu bar shown now.
    CMenu* CurrentMenuBar();
    CStatusBarWithProgress* StatusBar() const { return m_status; }
    CConsoleDialog* Console() const { return m_console; }
    QOpenGLContext* GLContext() const { return m_glContext.get(); }
    QDockWidget* DockingBar() const { return m_dock; }
    // The properties panel of the docking bar and the modeless properties dialog.
    CObjPropView* PropertiesPanel() const { return m_propView; }
    CObjectPropertiesDialog* PropertiesDialog() const { return m_propDialog; }
    // Edit > Worldspawn...: the modal properties dialog of doc's worldspawn.
    void EditWorldspawn(COrvexDoc* doc) override;
    // View > Properties: shows or hides the modeless properties dialog.
    void ToggleProperties();
    bool IsObjectPropertiesShown() override;
    void ShowObjectProperties(bool show) override;
    QToolBar* ToolBar() const { return m_toolBar; }

    // Makes the application context current (false when it cannot); the
    // caller makes it not current again with UnbindGL.
    bool BindGL();
    void UnbindGL();

    // The recent-file list (most recent first, at most 8).
    void AddToRecentFiles(const char* path);
    const std::vector<CString>& RecentFiles() const { return m_recent; }
    void SetRecentFiles(std::vector<CString> files);

    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // The dialog starts at the proposed name in doc's folder (null: the
    // active document's), else in the folder a file was last chosen from.
    CString ChooseFile(bool save, const char* title, const char* filter, const char* proposed,
                       COrvexDoc* doc = nullptr);
    void SetGameTypeChooser(GameTypeChooser chooser) { m_gameChooser = std::move(chooser); }

    // The folder whose "base" holds the plug-ins and game types (prefix 9);
    // empty: the program's own folder. Set before Create.
    void SetProgramFolder(const char* folder) { m_programFolder = folder ? folder : ""; }

    // --- ISysShell
    void AppendConsoleText(const char* text) override;
    void RedrawWindows(int viewKindMask) override;
    COrvexDoc* GetActiveDocument() override;
    void SetStatusBarRange(int lo, int hi) override;
    void SetStatusBarPos(int pos) override;
    void OffsetStatusBarPos(int delta) override;
    void SetStatusBarStep(int step) override;
    void StepStatusBar() override;
    void SetStatusText(int pane, const char* text) override;
    void ShowProgress(const char* message) override;
    void HideProgress() override;
    std::vector<IMapPane*> ActivePanes() override;
    std::vector<COrvexDoc*> FrameDocuments() override;
    std::vector<IMapPane*> PanesOf(COrvexDoc* doc) override;
    QWidget* MainWindow() override { return this; }
    CMenu* ObjectPopupMenu() override { return &m_objectPopup; }
    bool IsQuitting() override { return m_quitting; }
    void RebuildCreatorTree() override;
    void OnIdle() override;
    void SetWaitCursor(bool on) override;

    // --- IDocDialogs (CMainFrameDialogs.cpp)
    void HideCheckMap() override;
    void ResetCheckMap() override;
    void ClearTrackAnimation() override;
    void HideTrackAnimation() override;
    void ShowTrackAnimation(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment) override;
    void ForgetTrack(CSplineTrack* track) override;
    void TrackDestroyed(CSplineTrack* track) override;
    void UndoApplied(COrvexDoc* doc) override;
    void TrackEdited(CSplineTrack* track) override;
    // The track animation window, made hidden at start-up (null before).
    CTrackAnimDialog* TrackAnimDialog() const { return m_trackDialog; }
    bool ChooseGameType(const char* filterGame, const char* title, CString* chosen) override;
    void BuildPluginMenus(COrvexDoc* doc) override;
    void ShowCheckMap(COrvexDoc* doc, bool selectedOnly) override;
    bool AskFileName(const FileRequest& request, CString* path) override;
    void RebindMainGL() override;

    CCheckMapDialog* CheckMapDialog() const { return m_checkMap; }
    // The Select Brushes By Attributes popup: built with its items, shown by
    // no menu.
    CMenu* SelectByAttributesMenu() { return &m_selectByAttributes; }
    bool AskInputLine(const char* title, const char* label, int filter, bool allowEmpty, CString* value) override;

    // --- CCmdTarget
    bool OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The map views in the child frames, their services, the selection
    // handles and the texture cache's hooks (CMainFrameDialogs.cpp); undone
    // at shutdown.
    void InstallViewServices();
    void RemoveViewServices();
    // The modeless dialogs, made hidden.
    void CreateDialogs();
    // The View menu's Brush Filter submenu and Toggle Brushes item, the
    // Compile menu's map check, the Select Brushes By Attributes popup.
    void AddFilterAndCheckItems(CMenu* view, CMenu* compile);
    bool InitSubsystems();
    bool MakeFonts();
    void BuildMenus();
    // A popup of the menu bars, kept for the frame's life.
    CMenu* NewPopup();
    void BuildToolBar();
    void AddFrameCommands();
    void AddKeys();
    void ShowMenuBarFor(bool document);
    void RebuildRecentItems(CMenu* bar);
    void OnSubWindowActivated();
    // "Orvex - " and the active document's title.
    void UpdateTitle();
    CChildFrame* MakeFrame(std::unique_ptr<COrvexDoc> doc);
    // An import's title and the name its Save proposes, in folder: its
    // native name, else "level (2).ovx" and on, a name that no other tab
    // shows or holds and no file has yet.
    void ProposeImportName(CChildFrame* frame, const QDir& folder);
    // The file holder's tab holds (just opened or saved) is never an
    // import's proposal nor its title: such an import takes names of its own.
    void GiveImportsNamesOfTheirOwn(CChildFrame* holder);
    CString NextUntitledName();
    bool MapViewKey(QKeyEvent* key);
    // proposed as a path in doc's folder (null: the active document's), else
    // in the folder last chosen from; a path with a folder of its own stays.
    QString StartPath(const char* proposed, COrvexDoc* doc);
    void RememberFolder(const QString& chosen);
    // Whether the keyboard focus is in a view of the active document frame.
    bool FocusInMapView() const;

    bool m_created = false;
    bool m_destroyed = false;
    bool m_quitting = false;
    CString m_programFolder;
    CStatusBarWithProgress* m_status = nullptr;
    std::unique_ptr<QOffscreenSurface> m_glSurface;
    std::unique_ptr<QOpenGLContext> m_glContext;
    bool m_glBound = false;
    CConsoleDialog* m_console = nullptr;
    CCheckMapDialog* m_checkMap = nullptr;
    std::unique_ptr<CShellViewServices> m_viewServices;
    IViewServices* m_previousViewServices = nullptr;
    IMapPaneFactory* m_previousPaneFactory = nullptr;
    ISelectionHandleFactory* m_previousHandleFactory = nullptr;
    bool m_viewServicesInstalled = false;
    CMenu m_selectByAttributes;
    CTrackAnimDialog* m_trackDialog = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_dock = nullptr;
    QTabWidget* m_tabs = nullptr;
    CObjPropView* m_propView = nullptr;
    CObjectPropertiesDialog* m_propDialog = nullptr;
    QMdiArea* m_mdi = nullptr;
    QWidget* m_menuHolder = nullptr;
    CMenu m_docMenu;
    CMenu m_plainMenu;
    CMenu m_objectPopup;
    std::vector<std::unique_ptr<CMenu>> m_popups;
    std::vector<CString> m_recent;
    FileChooser m_fileChooser;
    // The folder of the last file chosen in a file dialog.
    QString m_lastFolder;
    GameTypeChooser m_gameChooser;
    int m_untitled = 0;
    QPointer<CChildFrame> m_lastActive;
    COrvexDoc* m_closingDoc = nullptr;
};
