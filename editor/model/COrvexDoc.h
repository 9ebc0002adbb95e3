#pragma once
// The document of one open map. It owns every map object, handle and group,
// the undo history, the selection and its bounds, the document's filters and
// settings, and its binding to one game type and one plug-in game. It works
// without a frame, views or widgets: those are reached through the seams in
// IDocViews, IPropertyPanel, IObjectTree and IDocDialogs.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/model/CDocument.h"
#include "editor/model/CManipulator.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectCreator.h"
#include "editor/model/CObjectFilter.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/CUndoRedoManager.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CCmdUI;
class CCmdTarget;
class CFile;
class CEntity;
class CGameDef;
class CShader;
class CPluginGame;
class CPluginMapCompiler;
class CPluginFileImport;
class CPluginFileExport;
class CArchive;
class CChildFrame;
class CSplineTrack;
class CSplineSegment;
class CSplineControlPoint_Manipulator3D;
class CGenericUndoRedoAction;
class IDocViews;
class ICompileWindow;

class COrvexDoc : public CDocument {
public:
    static constexpr int kTextureFilterHistorySize = 32;
    // Every view kind but the texture view.
    static constexpr int kRedrawEditViews = -129;

    // Walk callback: true stops the whole walk.
    typedef bool (*ObjectWalkProc)(CMapObject* object, COrvexDoc* doc, void* data);

    // Record of ObjectCounter.
    struct ObjectCountRecord {
        int classMask;
        int subclassMask;
        int count;
        bool stopAtFirst;
    };
    // Record of CheckObjectNames / CheckGroupNames.
    struct NameCheckRecord {
        const char* name;
        bool unique;
    };

    COrvexDoc();
    ~COrvexDoc() override;

    // --- life of a document
    bool OnNewDocument() override;
    bool OnGainFocus();
    void OnCloseDocument() override;
    // Open and save routes (COrvexDocFile.cpp), run by the framework's
    // OnOpenDocument and OnSaveDocument: a ".ovx" is the native file; any
    // other file is imported, through the pending importer or the importer
    // of the game type chosen; a pending exporter makes a save an export.
    // Each route clears the pending slot it takes.
    void Serialize(CArchive& ar) override;
    // File > Export for one exporter of the document's game: the file
    // dialog, then the save to the chosen path through the exporter.
    void OnFileExportmap(CPluginFileExport* exporter);
    // The save to path with exporter pending (cleared again however the
    // save ends); what the save did.
    bool ExportThrough(CPluginFileExport* exporter, const char* path);
    // The framework's save to path; a pending exporter makes it an export.
    // What the save did.
    bool ExportMapFile(CString path);
    // An imported file's native title: its file name (after the last '/' or
    // '\') with ".ovx" in place of its extension.
    static CString NativeTitleOf(const char* path);
    // The name a Save As chose, made the native file's name: a name with
    // another extension (or none) gets ".ovx" in its place, since the native
    // save writes only native files (map text goes through Export). False
    // when the name so made is an existing file the user will not replace.
    static bool NativeSavePath(CString* path);
    bool IsSetUp() const { return m_bSetUp; }
    void SetSetUp(bool on) { m_bSetUp = on; }

    // --- game binding
    bool SetupGameDef(bool askForOther);
    CGameDef* GameDef() const { return m_pGameDef; }
    CPluginGame* GamePlugin() const { return m_pGamePlugin; }
    void SetUserData(void* data) { m_pUserData = data; }
    void* UserData() const { return m_pUserData; }
    CLinkedList<CShader>* ShaderList();
    CShader* SelectedShader() const { return m_pSelectedShader; }
    const char* SelectedShaderName();
    const char* SelectedShaderDisplayName();
    void SetSelectedShader(CShader* shader);
    CShader* ShaderForName(const char* name);
    CShader* ShaderForDisplayName(const char* name);
    CObjectCreator* CurrentObjectCreator() const { return m_pCurrentCreator; }
    void SetCurrentObjectCreator(CObjectCreator* creator) { m_pCurrentCreator = creator; }
    CLinkedList<CObjectCreator>* ObjectCreatorList() { return &m_ObjectCreators; }
    void ReconnectEntities();
    static int ReconnectEntity(CMapObject* object, void* doc, void*);

    // --- UIDs and names
    int GetUIDOffset() const { return m_nNextUID; }
    void SetUIDOffset(int next) { m_nNextUID = next; }
    void AssignUID(CMapObject* object);
    void AssignUID(CObjectGroup* group);
    // The next number for a new object or group: the counter's, or, with no
    // number left above it, the lowest one free. Numbers never wrap.
    int TakeUID();
    CMapObject* ObjectForUID(int uid);
    // Files an object of this document under its new UID.
    void ReindexObject(CMapObject* object);
    CObjectGroup* GroupForUID(int uid);
    static int FindObjectFromUID(CMapObject* object, void* uid, void* out);
    static int FindGroupFromUID(CObjectGroup* group, void* uid, void* out);
    static int FindUIDPositionInList(int uid, CLinkedList<CMapObject>* list);
    CString MakeUniqueObjectName(CMapObject* object);
    CString MakeUniqueGroupName(CObjectGroup* group);
    static int CheckObjectNames(CMapObject* object, void* record, void*);
    static int CheckGroupNames(CObjectGroup* group, void* record, void*);

    // --- walks and counts
    void WalkObjects(ObjectWalkProc cb, void* data, bool unselected, bool selected);
    // True while a WalkObjects or WalkUIDs is running.
    bool IsWalking() const { return !m_walkDetached.empty(); }
    void WalkUIDs(ObjectWalkProc cb, void* data, const int* uids, int count, bool unselected, bool selected);
    static int UIDCompare(const void* a, const void* b);
    CMapObject** GetObjectsFromUIDs(const int* uids, int count, bool unselected, bool selected);
    CMapObject** GetObjectsForOwner(int ownerUID, int count, bool unselected, bool selected);
    CMapObject** GetObjectsForGroup(int groupUID, int count, bool unselected, bool selected);
    static int ObjectCounter(CMapObject* object, void* record, void*);
    bool ObjectsAreSelected(int classMask, int subclassMask);
    int GetSelectedObjectCount(int classMask, int subclassMask);
    int GetObjectCount(int classMask, int subclassMask);

    // --- lists and flags
    CLinkedList<CMapObject>* GetObjectList() { return &m_ObjectList; }
    CLinkedList<CMapObject>* GetSelectedObjectList() { return &m_SelectedObjectList; }
    CLinkedList<CManipulator>* GetManipulatorList() { return &m_ManipulatorList; }
    CLinkedList<CManipulator>* GetSelectedManipulatorList() { return &m_SelectedManipulatorList; }
    CLinkedList<CObjectGroup>* GetObjectGroupList() { return &m_ObjectGroupList; }
    CUndoRedoManager* GetUndoRedoManager() { return &m_UndoRedoManager; }
    CObjectFilter* GetObjectFilter() { return &m_ObjectFilter; }
    void OpenGroups(bool open) { m_bGroupsOpen = open; }
    bool AreGroupsOpen() const { return m_bGroupsOpen; }
    bool GetViewShadersFlag() const { return m_bViewShaders; }
    void SetViewShadersFlag(bool on) { m_bViewShaders = on; }
    bool GetViewLightingFlag() const { return m_bViewLighting; }
    void SetViewLightingFlag(bool on) { m_bViewLighting = on; }
    bool GetViewShadowsFlag() const { return m_bViewShadows; }
    void SetViewShadowsFlag(bool on) { m_bViewShadows = on; }
    bool GetAnimateMaterialsFlag() const { return m_bAnimateMaterials; }
    void SetAnimateMaterialsFlag(bool on) { m_bAnimateMaterials = on; }
    bool GetBrushesHidden() const { return m_bBrushesHidden; }
    void SetBrushesHidden(bool on) { m_bBrushesHidden = on; }
    bool GetModelsHidden() const { return m_bModelsHidden; }
    void SetModelsHidden(bool on) { m_bModelsHidden = on; }
    void SetRunOpts(int opts) { m_nRunOpts = opts; }
    int GetRunOpts() const { return m_nRunOpts; }
    void SetCompileOpts(int opts) { m_nCompileOpts = opts; }
    int GetCompileOpts() const { return m_nCompileOpts; }
    void SetRunReleaseBuildOfGame(bool on) { m_bRunReleaseBuild = on; }
    bool GetRunReleaseBuildOfGame() const { return m_bRunReleaseBuild; }
    float GetNudgeFactor() const { return m_fNudgeFactor; }
    // A float nudge factor (the map file's) is taken as the decimal it was
    // given as.
    void SetNudgeFactor(float f)
    {
        m_fNudgeFactor = f;
        m_nudgeAmount = AsTyped(f);
    }
    // The nudge amount as typed: 0.1 nudges by 0.1.
    double GetNudgeAmount() const { return m_nudgeAmount; }
    void SetNudgeAmount(double amount)
    {
        m_nudgeAmount = amount;
        m_fNudgeFactor = float(amount);
    }
    bool IsEditingFaces() const { return m_bEditingFaces; }
    bool IsEditingVerts() const { return m_bEditingVerts; }
    void SetEditingFaces(bool on);
    void SetEditingVerts(bool on);
    void SetChildFrame(CChildFrame* frame) { m_pChildFrame = frame; }
    CChildFrame* GetChildFrame() const { return m_pChildFrame; }
    // The frame's views as the document uses them (null: none).
    void SetViews(IDocViews* views) { m_pViews = views; }
    IDocViews* GetViews() const { return m_pViews; }
    void GetEditSplineTrack(CSplineTrack** track, CSplineSegment** segment);
    void SetEditSplineTrack(CSplineTrack* track, CSplineSegment* segment);
    CSplineControlPoint_Manipulator3D** GetSpline3DManipulators() { return m_pSpline3DManipulators; }
    bool IsInTrackAnimationMode() const { return m_bTrackAnimationMode; }
    // Ends track-animation mode, whatever the argument: the track window is
    // hidden, the four views return to a field of view of 70 when the mode
    // was on (else they keep theirs) and the flag is cleared (the commands of
    // the mode tell the objects themselves).
    void SetInTrackAnimationMode(bool on);
    // Starts the mode (the track window does as it opens): the selected
    // objects, and every object selected from now on, enter animation mode.
    void StartTrackAnimationMode();
    // Ends the mode and puts every object it carried back as it was before
    // its pose (every way the mode ends goes through here).
    void EndTrackAnimationMode();
    // Runs fn with every carried object back where it belongs, then poses
    // them again: an export during the mode writes the map, not the pose.
    void WithoutAnimPoses(const std::function<void()>& fn);
    static COrvexDoc* m_spAnimDoc;

    // --- leak trace (owned array of points)
    void SetLeakTrace(const vec3* points, int count);
    int GetLeakTraceCount() const { return m_nLeakTracePoints; }
    const vec3* GetLeakTrace() const { return m_pLeakTrace.get(); }

    // --- compile (the compile worker calls these two under the lock)
    void SetMapCompiler(CPluginMapCompiler* compiler);
    CPluginMapCompiler* GetMapCompiler();
    std::mutex& GetCompileLock() { return m_CompileLock; }
    void SetCompileWindow(std::unique_ptr<ICompileWindow> window);
    ICompileWindow* GetCompileWindow() const { return m_pCompileWindow.get(); }
    void WriteToCompileWindow(const char* text);
    // Compile and run (COrvexDocCompile.cpp). The printf form; arbitrary
    // text goes through the one-argument form above, never as a format.
    template <class First, class... Rest>
    void WriteToCompileWindow(const char* format, First first, Rest... rest)
    {
        WriteToCompileWindow(CStringFormat(format, first, rest...).c_str());
    }
    bool SaveIfNoPath();
    // len is the size of out, terminator included (callers pass 1024).
    void GetMapExportPathName(char* out, int len);
    void GetMapExportName(char* out, int len);
    bool ExportMapForCompile(char* out, int len);
    // The compile's export to path. It never replaces unasked a map, or a
    // file the export writes beside it, that this document's compile did
    // not write, above all the map it was imported from (one question for
    // all; Cancel ends the compile), and never a read-only file.
    bool SetupForCompile(const char* path);
    // A file as a compile export of this document left it (native path).
    // The hash of its bytes shows a rewrite that keeps the size and sets
    // the modification time back, and no change of its metadata (a chmod,
    // a link, a read) moves it.
    struct FileStamp {
        CString path;
        unsigned long long device = 0, inode = 0;
        long long size = -1, modified = 0;  // modified: nanoseconds
        bool hashed = false;                // false: not known (a stamp kept by an older editor)
        unsigned long long hash = 0;
    };
    static bool StampOf(const char* path, FileStamp* stamp);
    // The files the document's last compile export wrote, as it left them;
    // the game keeps them with its data in the native file, so that after a
    // reopen the compile still knows them for its own.
    const std::vector<FileStamp>& GetCompileExportStamps() const { return m_CompileExports; }
    void SetCompileExportStamps(std::vector<FileStamp> stamps) { m_CompileExports = std::move(stamps); }
    // The file an import read the document from (native path; empty when
    // the document was not imported), with its device and inode (0: not
    // known), by which it is still found when its folder has moved.
    const CString& GetImportedFrom() const { return m_strImportedFrom; }
    unsigned long long GetImportedFromDevice() const { return m_importedFromDevice; }
    unsigned long long GetImportedFromInode() const { return m_importedFromInode; }
    void SetImportedFrom(const char* path, unsigned long long device = 0, unsigned long long inode = 0)
    {
        m_strImportedFrom = path ? path : "";
        m_importedFromDevice = device;
        m_importedFromInode = inode;
    }
    bool IsCompileWindowVisible();
    void ShowCompileWindow(bool show);
    // Aborts the running compile and clears the slot; its worker may go on
    // until it notices.
    void KillCompile();
    // A compile's worker from its start to its end: the slot holds it until
    // it ends or is aborted; the document waits for every started worker
    // before it goes. EndMapCompile clears the slot only while it holds
    // that compile, so an aborted worker never clears a newer one.
    void BeginMapCompile(CPluginMapCompiler* compiler);
    void EndMapCompile(CPluginMapCompiler* compiler);
    int GetLiveCompileCount();
    // Aborts every worker of this document and waits until all have ended.
    void EndAllCompiles();
    void OnToolsRunmap();
    void OnUpdateToolsRunmap(CCmdUI* cmdUI);
    void OnToolsCompilerunmap();
    void OnToolsCompilemap();
    void OnToolsAbortactivecompile();
    void OnUpdateToolsAbortactivecompile(CCmdUI* cmdUI);
    void OnToolsRunkorvath();
    void OnViewMapcompileroutput();
    void OnUpdateViewMapcompileroutput(CCmdUI* cmdUI);
    void OnToolsViewleaktrace();
    void OnUpdateToolsViewleaktrace(CCmdUI* cmdUI);
    void OnToolsReloadleaktrace();
    void OnUpdateToolsReloadleaktrace(CCmdUI* cmdUI);
    // The Compile menu and the leak-trace items of the View menu.
    struct CompileCommand {
        unsigned id;
        const char* menuText;
        const char* keys;  // empty: none
        void (COrvexDoc::*run)();
        void (COrvexDoc::*update)(CCmdUI* cmdUI);  // null: always enabled
    };
    static const std::vector<CompileCommand>& CompileCommands();
    // Enters them into target's command map, carried out on this document.
    void AddCompileCommands(CCmdTarget* target);

    // --- brush filter and visibility (COrvexDocFilter.cpp)
    // The commands keep the compile table's shape.
    using DocCommand = CompileCommand;
    // Enters a table into target's command map, carried out on this document.
    void AddDocCommands(CCmdTarget* target, const std::vector<DocCommand>& commands);
    void OnToolsBrushfilterNodraw();
    void OnToolsBrushfilterSolid();
    void OnToolsBrushfilterWindow();
    void OnToolsBrushfilterWater();
    void OnToolsBrushfilterAreaportal();
    void OnToolsBrushfilterDetail();
    void OnToolsBrushfilterNoshadow();
    void OnToolsBrushfilterAlwaysshadow();
    void OnToolsBrushfilterMonsteclip();
    void OnToolsBrushfilterPlayerclip();
    void OnToolsBrushfilterCoronablock();
    void OnToolsBrushfilterCameraclip();
    void OnToolsBrushfilterSkybox();
    void OnToolsBrushfilterSkyportal();
    // Checked while the flag of the command's index (id - 35033) is set.
    void OnUpdateToolsBrushfilterFlag(CCmdUI* cmdUI);
    void OnToolsBrushfilterFilterall();
    void OnToolsBrushfilterFilternone();
    void OnToolsBrushfilterFilterallclip();
    void OnToolsBrushfilterFilterallsky();
    void OnToolsBrushfilterReapplyfilter();
    // The filter pass, the selection interface and a redraw, for callers
    // that changed the flags themselves.
    void OnObjectFilterChange();
    // Walk callback of the filter pass; the record is an ObjectFilterRecord.
    struct ObjectFilterRecord {
        CObjectFilter* filter;
        COrvexDoc* doc;
    };
    static int ApplyObjectFilter(CMapObject* object, void* record, void*);
    void OnViewTogglebrushes();
    void OnViewHideshownalmeshs();
    // Walk callbacks (data: the type-bit mask as an int*): show a hidden, or
    // hide a visible, object whose type bits share a bit with the mask.
    static int WalkShowObjectsWithBits(CMapObject* object, void* doc, void* data);
    static int WalkHideObjectsWithBits(CMapObject* object, void* doc, void* data);
    // The Select Brushes By Attributes items: only the interface update.
    void OnToolsSelectbrushesbyattributesNodraw();
    // The Brush Filter submenu in its order (id 0: a separator), then the
    // Toggle Brushes item and the model toggle.
    static const std::vector<DocCommand>& FilterCommands();
    // The items of the Select Brushes By Attributes popup (never shown).
    static const std::vector<DocCommand>& SelectByAttributeCommands();
    void AddFilterCommands(CCmdTarget* target);

    // --- map checks, DXF export and animation state (COrvexDocChecks.cpp)
    void OnToolsCheckmapforerrors();
    void OnUpdateToolsCheckmapforerrors(CCmdUI* cmdUI);
    void OnToolsCheckselectedobjects();
    void OnUpdateToolsCheckselectedobjects(CCmdUI* cmdUI);
    void OnFileExportbrushfile();
    void OnUpdateFileExportbrushfile(CCmdUI* cmdUI);
    void OnFileExportselectedtobrushfile();
    void OnUpdateFileExportselectedtobrushfile(CCmdUI* cmdUI);
    // Writes the DXF drawing through the atomic replace: false, with the reason
    // in *error, when the target is read only, not a regular file or cannot
    // be written; the old file then stays whole.
    bool ExportBrushFile(CString path, bool selectedOnly, CString* error = nullptr);
    struct BrushMapRecord {
        CFile* file;
        COrvexDoc* doc;
        bool selectedOnly;
    };
    static int WalkWriteBrushMap(CMapObject* object, void* record, void*);
    void OnToolsAnimationmode();
    void OnUpdateToolsAnimationmode(CCmdUI* cmdUI);
    void OnToolsViewlighting();
    void OnToolsEnableshadows();
    void OnToolsAnimatematerials();
    void OnToolsDisplayshaders();
    // Disabled and unchecked: the framework never runs these.
    void OnUpdateNeverEnabled(CCmdUI* cmdUI);
    void OnToolsReloadlighttextures();
    void OnFileImportplane();
    void OnToolsWriteshaderfiles();
    void OnToolsInsertnalmeshscenefile();
    void AnimateMaterials();
    static const std::vector<DocCommand>& CheckCommands();
    void AddCheckCommands(CCmdTarget* target);

    // --- clipboard and duplication (COrvexDocClipboard.cpp)
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    // Clones of the selected objects in order (no UIDs or names yet, groups
    // kept), owned by the caller; null when nothing was cloned.
    CLinkedList<CMapObject>* CloneSelection();
    // The copy step of a Shift-drag: the selection copied in place and the
    // copies selected, recorded as "Clone". False when nothing was copied.
    bool CloneSelectionInPlace();
    // Points the owner and group links of copies (made in order from
    // sources) at the copies; grouped copies move to the end, group by group.
    void FixupDuplication(COrvexDoc* source, CLinkedList<CMapObject>* sources, CLinkedList<CMapObject>* copies);

    // --- edit, selection and editing-mode commands (COrvexDocEdit.cpp)
    void OnEditDelete();
    void OnEditDeselect();
    void OnEditWorldspawn();
    void OnUpdateEditWorldspawn(CCmdUI* cmdUI);
    void OnToolsSelectobjectbyuid();
    void OnToolsHide();
    void OnToolsHideall();
    void OnToolsShowall();
    void OnToolsMakegroup();
    void OnToolsMakegroupandhide();
    void OnToolsHideallingroup();
    void OnToolsShowallingroups();
    void OnToolsSelectallingroups();
    void OnToolsRemovefromgroups();
    void OnSelectionOpengroupmode();
    void OnUpdateSelectionOpengroupmode(CCmdUI* cmdUI);
    void OnToolsCenteronselection();
    void OnToolsFliponxaxis();
    void OnToolsFliponyaxis();
    void OnToolsFliponzaxis();
    void OnToolsFliphorizontal();
    void OnToolsFlipvertical();
    void OnUpdateToolsFlipview(CCmdUI* cmdUI);
    void OnToolsRotate90cw();
    void OnToolsRotate90ccw();
    void OnToolsRotate180();
    void OnViewVertices();
    void OnUpdateViewVertices(CCmdUI* cmdUI);
    void OnViewFaces();
    void OnUpdateViewFaces(CCmdUI* cmdUI);
    void OnViewProperties();
    // Enabled with a selection; with one outside track mode.
    void OnUpdateNeedsSelection(CCmdUI* cmdUI);
    void OnUpdateNeedsSelectionNoTrack(CCmdUI* cmdUI);
    // The Edit menu below Undo and Redo, the Selection menu (id 0: a
    // separator), the editing-mode items of the View menu, and the commands
    // that only the object menus offer.
    static const std::vector<DocCommand>& EditCommands();
    static const std::vector<DocCommand>& SelectionCommands();
    static const std::vector<DocCommand>& EditModeCommands();
    static const std::vector<DocCommand>& ContextOnlyCommands();
    // Enters every command above, Undo, Redo, Cut, Copy and Paste into
    // target's command map, carried out on this document.
    void AddEditCommands(CCmdTarget* target);
    // Object-menu items (ids from 33000) go to the menu last shown, and are
    // handled even when there is none; everything else to the command map.
    bool OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    // --- texture filter
    void AddTextureFilterToList(const char* text);
    void SetTextureFilter(const char* text);
    CString GetTextureFilter() const { return m_strTextureFilter; }
    CString* GetTextureFilterHistory(int* count);
    // Takes ownership of a new[] array of 32 strings; the count is held to 32.
    void SetTextureFilterHistory(CString* array, int count);

    // --- views
    void CenterOnPosition(const vec3& p);
    void CenterOnSelection();
    void UpdateTitle();
    const CString& GetNativeTitle() const { return m_strNativeTitle; }
    void SetNativeTitle(const char* title) { m_strNativeTitle = title ? title : ""; }

    // --- selection editing: lists
    void AddObjectToMap(CMapObject* object);
    void AddObjectToSelection(CMapObject* object);
    void DetachObject(CMapObject* object);
    void AddManipulatorToMap(CManipulator* handle);
    void AddManipulatorToSelection(CManipulator* handle);
    void DetachManipulator(CManipulator* handle);
    void ClearSelectedManipulators();
    bool ClearSelection();
    void DeselectTypes(int classMask, int subclassMask);
    void DeleteSelection();

    // --- after each edit
    void UpdateSelectionInterface();
    void BuildSelectionBounds();
    void UpdateDragMode();
    void UpdateScaleMode();
    void UpdateVertMode();
    void DeleteManipulators();
    void KillViewTrackPicks(CPickObject* pick);
    void ClearAllTrackPicks();
    const vec3& GetSelMins() const { return m_vSelMins; }
    const vec3& GetSelMaxs() const { return m_vSelMaxs; }
    const vec3& GetSelCenter() const { return m_vSelCenter; }
    // The selection's bounds and centre from the exact geometry (brush
    // corners where their face-line planes meet, entity positions in
    // doubles), which the float bounds may miss by a step: the centre every
    // turn and mirror of the selection is made about.
    void GetExactSelBounds(dvec3* mins, dvec3* maxs);
    // The centre turns and mirrors go about: that of what turns with the
    // selection (an entity by its position), or the centre the last turn or
    // mirror of this same selection went about while nothing else changed
    // it, the one point that turned with it: the centre of bounds a free
    // turn made lies elsewhere, and turns about it would carry it away.
    dvec3 GetExactSelCenter();
    // After a turn or mirror of the selection about centre.
    void KeepTurnCentre(const dvec3& centre);
    const vec3& GetHandleBoxMins() const { return m_vHandleBoxMins; }
    const vec3& GetHandleBoxMaxs() const { return m_vHandleBoxMaxs; }
    const std::vector<CManipulator*>& GetSelectionHandles() const { return m_SelectionHandles; }
    // The game adds its vertex-drag handles here, so that DeleteManipulators
    // deletes them with the document's own.
    std::vector<CManipulator*>& GetSelectionHandles() { return m_SelectionHandles; }

    // --- undo snapshots
    CGenericUndoRedoAction* GenericUndoRedoFromSelection();
    // The same step for one object of the document, selected or not (null
    // when it is in neither list).
    CGenericUndoRedoAction* GenericUndoRedoFromObject(CMapObject* object);
    void MakeUndoDeselectAction();
    void MakeUndoCreateAction(const char* title, CMapObject* created);
    void MakeUndoDeleteAction();
    void MakeUndoLinkAction(CEntity* entity);
    void MakeUndoUnlinkAction(CEntity* entity);
    // Every undo step goes in here; in track-animation mode the carried
    // objects first come off their poses for good (SettleAnimPoses).
    void AddUndoItem(CUndoRedoAction* action);
    void SettleAnimPoses();
    void ClearUndoStack();
    // The Undo and Redo commands: tracked picks dropped, then redrawn.
    void OnEditUndo();
    void OnEditRedo();
    // While one of those runs its step: what the step takes out of the map
    // may come back before it ends.
    bool IsInUndoStep() const { return m_bInUndoStep; }
    void OnUpdateEditUndo(CCmdUI* cmdUI);
    void OnUpdateEditRedo(CCmdUI* cmdUI);

    // --- groups
    CObjectGroup* GroupSelection();
    void RemoveSelectionFromGroup();
    void RemoveNullGroups();

    // --- other edits of the selection
    // No edit takes a point of the map beyond this far from its centre: the
    // map import reads no point beyond it, and no game's world reaches it.
    static constexpr double kMaxEditCoordinate = 1.0e7;
    // Whether the selection moved by delta stays within that reach.
    bool MoveFitsMap(const dvec3& delta);
    // A move beyond that reach is refused with a message.
    void NudgeSelection(int directionBits);
    void SnapSelectionToGrid(float grid, bool x, bool y, bool z);
    void SelectObjectsByShader(const char* name);
    void PaintSelection();
    void RepaintObjectsWithShader(const char* name);
    static int RepaintObjectWithShaderProc(CMapObject* object, void* name, void* doc);
    void FlipSelection(const vec3& origin, const vec3& axis);
    // The exact mirror of every selected object in the plane through origin
    // across axis.
    void MirrorSelection(const dvec3& origin, const dvec3& axis);

    // --- notifications to the property panel and the object and group tree
    void Prop_UpdateSelection();
    void Prop_PropChange(const char* name);
    void Prop_SelectProp(const char* name);
    void Prop_AddObject(CMapObject* object);
    void Prop_RemoveObject(CMapObject* object);
    void Prop_AddGroup(CObjectGroup* group);
    void Prop_RemoveGroup(CObjectGroup* group);
    void Prop_UpdateObjectState(CMapObject* object);
    void Prop_UpdateGroupState(CObjectGroup* group);
    void Prop_SelectGroup(CObjectGroup* group);
    // The tree items themselves (nothing without a tree).
    void Tree_AddObject(CMapObject* object);
    void Tree_DeleteItem(HTREEITEM item);
    // Moves the object's item to where its owner and group now put it.
    void Tree_PlaceObject(CMapObject* object);
    void Tree_SetItemState(HTREEITEM item, int image, const char* text);

private:
    void LoadRoute(CArchive& ar);
    void StoreRoute(CArchive& ar);
    void ImportRoute(CArchive& ar, CPluginFileImport* importer);
    // Asked before File > Export writes over map text holding what the
    // document does not: the map it was imported from, or a file holding
    // blocks the editor cannot hold. False: Cancel, nothing is written.
    bool MayExportOver(CPluginFileExport* exporter, const char* path);
    void FinishLoad();
    void ReleaseCreators();
    void ToggleFilterFlag(int index);
    void ToggleObjectsWithBits(int typeBits, bool* hidden);
    void CollectCreators();
    void SelectDefaultShader();
    bool BindImporterGame();
    bool BindNamedGame(bool askForOther);
    void BindPanel();
    void DeselectObject(CMapObject* object);
    void DeselectSnapshot(const std::vector<CMapObject*>& objects);
    void DeleteObjectTreeItem(CMapObject* object);
    void MakeHandle(const struct SelectionHandleSetup& setup);
    std::vector<CMapObject*> SnapshotSelection();
    std::vector<CMapObject*> SnapshotLists(bool unselected, bool selected);
    bool StillInDocument(CMapObject* object, const std::unordered_set<CMapObject*>& detached) const;
    // The group UIDs the objects of both lists carry.
    std::unordered_set<int> CarriedGroupUIDs();
    // After an Undo or Redo: the groups it emptied go, and the groups named
    // by the objects it put back return (carriedBefore: CarriedGroupUIDs
    // before the step).
    void SettleGroupsAfterStep(const std::unordered_set<int>& carriedBefore);
    // Takes a group out of the list and the tree, kept for a step that puts
    // its members back.
    void RetireGroup(CObjectGroup* group);

    // The objects of both lists by UID (kept as they join, leave or change
    // their UID), so that owner and member lookups do not walk the map. A UID
    // held by more than one object is answered by a walk in list order.
    struct UIDSlot {
        CMapObject* object = nullptr;
        int count = 0;
    };
    std::unordered_map<int, UIDSlot> m_uidIndex;
    void IndexObject(CMapObject* object);
    void TakeIntoIndex(CMapObject* object);
    void UnindexObject(CMapObject* object);
    CMapObject* WalkForUID(int uid);

    // Objects detached while walks run: each running walk's set, so that a
    // walk never touches an object its callback took out (and perhaps deleted).
    std::vector<std::unordered_set<CMapObject*>*> m_walkDetached;
    friend class CDocWalkScope;

    vec3 m_vSelMins;
    vec3 m_vSelMaxs;
    vec3 m_vSelCenter;
    std::vector<CManipulator*> m_SelectionHandles;
    CString m_strNativeTitle;
    bool m_bSetUp = false;
    void* m_pUserData = nullptr;
    CGameDef* m_pGameDef = nullptr;
    CShader* m_pSelectedShader = nullptr;
    CPluginGame* m_pGamePlugin = nullptr;
    CObjectCreator* m_pCurrentCreator = nullptr;
    // Creators live on the heap of the module that made them: given back
    // through Release, so the list never deletes them.
    CLinkedList<CObjectCreator> m_ObjectCreators{false};
    bool m_bBrushesHidden = false;
    bool m_bModelsHidden = false;
    bool m_bGroupsOpen = false;
    bool m_bViewLighting = false;
    bool m_bViewShadows = true;
    bool m_bAnimateMaterials = false;
    bool m_bViewShaders = true;
    int m_nCompileOpts = 0;
    int m_nRunOpts = 0;
    int m_nLeakTracePoints = 0;
    std::unique_ptr<vec3[]> m_pLeakTrace;
    CObjectFilter m_ObjectFilter;
    bool m_bTrackAnimationMode = false;
    bool m_bInUndoStep = false;
    CSplineControlPoint_Manipulator3D* m_pSpline3DManipulators[3] = {nullptr, nullptr, nullptr};
    CSplineTrack* m_pEditTrack = nullptr;
    CSplineSegment* m_pEditSegment = nullptr;
    CChildFrame* m_pChildFrame = nullptr;
    IDocViews* m_pViews = nullptr;
    int m_nTextureFilterHistory = 0;
    std::unique_ptr<CString[]> m_pTextureFilterHistory;
    CString m_strTextureFilter;
    float m_fNudgeFactor = 1.0f;
    double m_nudgeAmount = 1.0;
    struct KeptTurnCentre {
        std::vector<CMapObject*> objects;
        std::vector<int> uids;
        dvec3 mins, maxs, centre;
        bool valid = false;
    } m_keptTurnCentre;
    // The exact bounds of what turns with the selection; false for none.
    bool ExactTurnBounds(dvec3* mins, dvec3* maxs);
    bool IsKeptTurnSelection();
    int m_nNextUID = 0;
    bool m_bEditingFaces = false;
    bool m_bEditingVerts = false;
    bool m_bRunReleaseBuild = true;
    // Declared so that destruction runs objects, selected objects, handles,
    // selected handles, groups (reverse order) after the undo history.
    CLinkedList<CMapObject> m_ObjectList{true};
    CLinkedList<CMapObject> m_SelectedObjectList{true};
    CLinkedList<CManipulator> m_ManipulatorList{true};
    CLinkedList<CManipulator> m_SelectedManipulatorList{true};
    CLinkedList<CObjectGroup> m_ObjectGroupList{true};
    // Groups taken out when their last member went, with their names and
    // visibility, until the end of the document.
    CLinkedList<CObjectGroup> m_RetiredGroups{true};
    CUndoRedoManager m_UndoRedoManager;
    std::mutex m_CompileLock;
    CPluginMapCompiler* m_pMapCompiler = nullptr;
    std::unique_ptr<ICompileWindow> m_pCompileWindow;
    // Workers started and not yet ended, aborted ones included.
    std::vector<CPluginMapCompiler*> m_LiveCompilers;
    std::condition_variable m_CompileEnded;
    CString m_strImportedFrom;
    unsigned long long m_importedFromDevice = 0, m_importedFromInode = 0;
    // The files the last compile export wrote, as they were then: a file
    // found there unchanged is this document's own.
    std::vector<FileStamp> m_CompileExports;
    // Whether the file at path, as stamp found it, is as this document's
    // compile export left it.
    bool IsOwnCompileExport(const FileStamp& stamp) const;
    // The same file, unchanged: device, inode, size and modification time.
    static bool SameFileAsStamped(const FileStamp& a, const FileStamp& b);
    static bool SameStamps(const std::vector<FileStamp>& a, const std::vector<FileStamp>& b);
    // Asked before the export replaces what is at the paths (the map first,
    // then the files written beside it); false stops the compile.
    bool MayReplaceForCompile(const std::vector<CString>& paths);
    vec3 m_vHandleBoxMins;
    vec3 m_vHandleBoxMaxs;
    // The file the last File > Export wrote, as it left it (no path: none).
    FileStamp m_PlainExport;
};
