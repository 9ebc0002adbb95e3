#include "editor/model/COrvexDoc.h"

#include <limits>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CShader.h"
#include "editor/model/CSplineTrackCreator.h"
#include "editor/sdk/ICompileWindow.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/IPropertyPanel.h"
#include "foundation/CPromptService.h"

COrvexDoc* COrvexDoc::m_spAnimDoc = nullptr;

namespace {
constexpr int kPerspectiveView = 1;
constexpr int kTextureView = 128;

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

// A new[] array of count zeroed object pointers, filled by a walk.
struct ObjectArrayFill {
    CMapObject** items;
    int count;
    int used;
    int uid;
};

bool AppendToArray(ObjectArrayFill* fill, CMapObject* object)
{
    fill->items[fill->used++] = object;
    return fill->used >= fill->count;
}
}  // namespace

COrvexDoc::COrvexDoc() : m_pTextureFilterHistory(new CString[kTextureFilterHistorySize]) {}

namespace {
bool GameIsLoaded(CPluginGame* game)
{
    struct Search {
        CPluginGame* game;
        bool found;
    } search{game, false};
    sysPluginGameList.WalkList(
        [](CPluginGame* item, void* a, void*) {
            auto* s = static_cast<Search*>(a);
            s->found = item == s->game;
            return s->found ? 1 : 0;
        },
        &search, nullptr);
    return search.found;
}
}  // namespace

COrvexDoc::~COrvexDoc()
{
    // Workers still write through this document until they end.
    EndAllCompiles();
    // A document destroyed without being closed still gives its game data
    // back, while the game that made it is loaded.
    if (m_pGamePlugin && m_pUserData && GameIsLoaded(m_pGamePlugin))
        m_pGamePlugin->DetachUserData(this);
    m_pUserData = nullptr;
    if (sysPropertyPanel)
        sysPropertyPanel->DocumentDestroyed(this);
    m_pTextureFilterHistory.reset();
    m_pCompileWindow.reset();
    if (sysClipboardDoc == this) {
        sysClipboard.ReleaseList();
        sysClipboardDoc = nullptr;
    }
    m_pLeakTrace.reset();
    m_nLeakTracePoints = 0;
    m_bAnimateMaterials = false;
    if (m_spAnimDoc == this)
        m_spAnimDoc = nullptr;
    ReleaseCreators();
    m_UndoRedoManager.ClearUndoStack();
    m_ObjectGroupList.ReleaseList();
    m_SelectedManipulatorList.ReleaseList();
    m_ManipulatorList.ReleaseList();
    m_SelectionHandles.clear();
    m_uidIndex.clear();
    m_SelectedObjectList.ReleaseList();
    m_ObjectList.ReleaseList();
}

// --- life of a document

void COrvexDoc::BindPanel()
{
    if (sysPropertyPanel) {
        sysPropertyPanel->SetDocument(this);
        sysPropertyPanel->UpdateSelection();
    }
}

bool COrvexDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    if (!SetupGameDef(false))
        return false;
    ++sysNumOpenDocs;
    BindPanel();
    if (sysPropertyPanel)
        sysPropertyPanel->UpdateSelection();
    if (sysDocDialogs) {
        sysDocDialogs->HideCheckMap();
        sysDocDialogs->BuildPluginMenus(this);
    }
    m_bSetUp = true;
    return true;
}

bool COrvexDoc::OnGainFocus()
{
    if (!m_bSetUp)
        return false;
    // A document that gains the focus right after its load is shown already:
    // the trees of a big map are not built twice.
    if (!sysPropertyPanel || !sysPropertyPanel->ShowsDocument(this))
        BindPanel();
    if (sysPropertyPanel)
        sysPropertyPanel->UpdateSelection();
    // The mode ends here as anywhere: what it carried goes back.
    if (m_bTrackAnimationMode)
        EndTrackAnimationMode();
    else
        SetInTrackAnimationMode(false);
    if (sysDocDialogs)
        sysDocDialogs->HideCheckMap();
    return true;
}

void COrvexDoc::OnCloseDocument()
{
    EndAllCompiles();
    if (m_bTrackAnimationMode)
        EndTrackAnimationMode();
    if (sysPropertyPanel) {
        sysPropertyPanel->SetDocument(nullptr);
        sysPropertyPanel->UpdateSelection();
    }
    if (sysDocDialogs) {
        sysDocDialogs->ClearTrackAnimation();
        sysDocDialogs->ResetCheckMap();
    }
    if (m_pGamePlugin)
        m_pGamePlugin->DetachUserData(this);
    CDocument::OnCloseDocument();
    if (m_bSetUp) {
        m_bSetUp = false;
        if (--sysNumOpenDocs <= 0) {
            sysNumOpenDocs = 0;
            if (sysDocDialogs)
                sysDocDialogs->BuildPluginMenus(nullptr);
        }
    }
}

// --- game binding

namespace {
bool ChooseGame(const char* filter, const char* title, CString* chosen)
{
    return sysDocDialogs && sysDocDialogs->ChooseGameType(filter, title, chosen);
}

int Ask(const char* title, const char* text, PromptButtons buttons)
{
    return OS_Prompt(title, text, buttons, PromptIcon::Warning);
}
}  // namespace

bool COrvexDoc::BindImporterGame()
{
    CPluginFileImport* importer = sysPendingImporter;
    if (m_pGamePlugin)
        m_pGamePlugin->DetachUserData(this);
    m_pUserData = nullptr;
    m_pGamePlugin = Sys_FindPluginGame(importer->GetGameName());
    if (!m_pGamePlugin) {
        Ask("Error",
            CStringFormat("%s importer requires a plugin for a %s file which could not be found!",
                          importer->GetTypeName(), importer->GetGameName()),
            PromptButtons::Ok);
        return false;
    }
    int matches = 0;
    m_pGameDef = nullptr;
    for (CGameDef* g = sysGameDefList.head; g; g = static_cast<CGameDef*>(g->next)) {
        if (std::strcmp(g->PluginGame(), m_pGamePlugin->GetName()) == 0) {
            ++matches;
            m_pGameDef = g;
        }
    }
    CString chosen;
    if (matches > 1) {
        if (!ChooseGame(importer->GetGameName(), "Choose Game Type For File Import:", &chosen))
            return false;
        m_pGameDef = Sys_FindGameDef(chosen);
    } else if (matches == 0) {
        if (Ask("Missing Game Definition!",
                CStringFormat("Unable to find a game definition to use for importing a %s file. Would you like to "
                              "select a game type for this map?",
                              importer->GetTypeName()),
                PromptButtons::YesNo) != IDYES)
            return false;
        if (!ChooseGame(nullptr, "Choose Game Type:", &chosen))
            return false;
        m_pGameDef = Sys_FindGameDef(chosen);
    }
    return m_pGameDef != nullptr;
}

bool COrvexDoc::BindNamedGame(bool askForOther)
{
    const CString name = Sys_GetNewGameType();
    m_pGameDef = Sys_FindGameDef(name);
    if (!m_pGameDef && !askForOther) {
        Ask("Missing Game Definition!",
            CStringFormat("Unable to find the game definition for '%s'. This map could not be opened as it may "
                          "contain objects that cannot be serialized without the specified game.",
                          (const char*)name),
            PromptButtons::Ok);
        return false;
    }
    if (!m_pGameDef) {
        sysNewGameType = "";
        if (Ask("Missing Game Definition!",
                CStringFormat("Unable to find the game definition for '%s'. Would you like to select a different "
                              "game type for this map?",
                              (const char*)name),
                PromptButtons::YesNo) != IDYES)
            return false;
        CString chosen;
        if (!ChooseGame(nullptr, "Choose Game Type:", &chosen))
            return false;
        m_pGameDef = Sys_FindGameDef(chosen);
        if (!m_pGameDef)
            return false;
    }
    sysNewGameType = "";
    if (m_pGamePlugin)
        m_pGamePlugin->DetachUserData(this);
    m_pUserData = nullptr;
    m_pGamePlugin = Sys_FindPluginGame(m_pGameDef->PluginGame());
    return m_pGamePlugin != nullptr;
}

bool COrvexDoc::SetupGameDef(bool askForOther)
{
    const bool bound = sysPendingImporter ? BindImporterGame() : BindNamedGame(askForOther);
    if (!bound)
        return false;
    m_pGamePlugin->AttachUserData(this);
    CollectCreators();
    SelectDefaultShader();
    return true;
}

void COrvexDoc::ReleaseCreators()
{
    m_pCurrentCreator = nullptr;
    while (CObjectCreator* creator = m_ObjectCreators.head) {
        m_ObjectCreators.RemoveItem(creator);
        creator->Release();
    }
}

void COrvexDoc::CollectCreators()
{
    // A document serves one game at a time: creators of an earlier binding
    // belong to a game whose data was detached and must not stay offered.
    ReleaseCreators();
    auto take = [this](CObjectCreator* creator) {
        m_ObjectCreators.AddItem(creator);
        if (!m_pCurrentCreator)
            m_pCurrentCreator = creator;
    };
    for (CPlugin* p = sysPluginList.head; p; p = static_cast<CPlugin*>(p->next))
        for (int i = 0; CObjectCreator* c = p->NewObjectCreator(i); ++i)
            take(c);
    for (int i = 0; CObjectCreator* c = m_pGamePlugin->NewObjectCreator(i); ++i)
        take(c);
    // Tracks are the editor's own objects, for every game.
    take(new CSplineTrackCreator);
    if (!m_pGameDef)
        return;
    CLinkedList<CEntDef>* defs = m_pGameDef->EntDefList();
    for (CEntDef* d = defs->head; d; d = static_cast<CEntDef*>(d->next)) {
        if (d->IsBaseClass() || d->IsOwner())
            continue;
        if (CObjectCreator* c = d->MakeObjectFactory())
            take(c);
    }
}

void COrvexDoc::SelectDefaultShader()
{
    CLinkedList<CShader>* list = m_pGamePlugin ? m_pGamePlugin->GetTextureList() : nullptr;
    CShader* first = nullptr;
    for (CShader* s = list ? list->head : nullptr; s && !first; s = s->next)
        if (s->IsDisplayable())
            first = s;
    SetSelectedShader(first);
}

CLinkedList<CShader>* COrvexDoc::ShaderList() { return m_pGamePlugin ? m_pGamePlugin->GetTextureList() : nullptr; }

const char* COrvexDoc::SelectedShaderName() { return m_pSelectedShader ? m_pSelectedShader->GetName() : nullptr; }

const char* COrvexDoc::SelectedShaderDisplayName()
{
    return m_pSelectedShader ? m_pSelectedShader->GetDisplayName() : nullptr;
}

void COrvexDoc::SetSelectedShader(CShader* shader)
{
    if (m_pSelectedShader)
        m_pSelectedShader->SetSelected(false);
    m_pSelectedShader = shader;
    if (shader)
        shader->SetSelected(true);
}

CShader* COrvexDoc::ShaderForName(const char* name)
{
    CLinkedList<CShader>* list = ShaderList();
    for (CShader* s = (list && name) ? list->head : nullptr; s; s = s->next)
        if (const char* n = s->GetName(); n && std::strcmp(n, name) == 0)
            return s;
    return nullptr;
}

CShader* COrvexDoc::ShaderForDisplayName(const char* name)
{
    CLinkedList<CShader>* list = ShaderList();
    for (CShader* s = (list && name) ? list->head : nullptr; s; s = s->next)
        if (const char* n = s->GetDisplayName(); n && std::strcmp(n, name) == 0)
            return s;
    return nullptr;
}

int COrvexDoc::ReconnectEntity(CMapObject* object, void* doc, void*)
{
    if (object->GetClass() == CMapObject::kClassEntity)
        if (CEntity* e = dynamic_cast<CEntity*>(object))
            e->OnConnectToEntDefs(static_cast<COrvexDoc*>(doc));
    return 0;
}

void COrvexDoc::ReconnectEntities()
{
    m_ObjectList.WalkList(ReconnectEntity, this, nullptr);
    m_SelectedObjectList.WalkList(ReconnectEntity, this, nullptr);
    m_UndoRedoManager.ReconnectEntDefs(this);
    UpdateSelectionInterface();
}

// --- UIDs and names

int COrvexDoc::TakeUID()
{
    if (m_nNextUID >= 0 && m_nNextUID < std::numeric_limits<int>::max())
        return m_nNextUID++;
    // No number is left above (a damaged map's): the lowest one no object
    // or group holds, never one that wraps round to another's.
    for (int uid = 0; uid < std::numeric_limits<int>::max(); ++uid)
        if (!m_uidIndex.count(uid) && !GroupForUID(uid))
            return uid;
    return std::numeric_limits<int>::max();
}

void COrvexDoc::AssignUID(CMapObject* object) { object->SetUID(TakeUID()); }

void COrvexDoc::ReindexObject(CMapObject* object)
{
    if (object->GetIndexDoc() != this)
        return;
    UnindexObject(object);
    IndexObject(object);
}

void COrvexDoc::AssignUID(CObjectGroup* group) { group->SetUID(TakeUID()); }

int COrvexDoc::FindObjectFromUID(CMapObject* object, void* uid, void* out)
{
    if (object->GetUID() != *static_cast<int*>(uid))
        return 0;
    *static_cast<CMapObject**>(out) = object;
    return 1;
}

int COrvexDoc::FindGroupFromUID(CObjectGroup* group, void* uid, void* out)
{
    if (group->GetUID() != *static_cast<int*>(uid))
        return 0;
    *static_cast<CObjectGroup**>(out) = group;
    return 1;
}

void COrvexDoc::IndexObject(CMapObject* object)
{
    const int uid = object->GetUID();
    UIDSlot& slot = m_uidIndex[uid];
    if (slot.count++ == 0)
        slot.object = object;
    object->SetIndexed(this, uid);
}

void COrvexDoc::UnindexObject(CMapObject* object)
{
    if (object->GetIndexDoc() != this)
        return;
    const auto found = m_uidIndex.find(object->GetIndexedUID());
    object->SetIndexed(nullptr, -1);
    if (found == m_uidIndex.end())
        return;
    if (--found->second.count <= 0)
        m_uidIndex.erase(found);
    else if (found->second.object == object)
        found->second.object = nullptr;
}

CMapObject* COrvexDoc::WalkForUID(int uid)
{
    for (CLinkedList<CMapObject>* list : {&m_ObjectList, &m_SelectedObjectList})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            if (o->GetUID() == uid)
                return o;
    return nullptr;
}

CMapObject* COrvexDoc::ObjectForUID(int uid)
{
    const auto found = m_uidIndex.find(uid);
    if (found == m_uidIndex.end())
        return nullptr;
    UIDSlot& slot = found->second;
    if (slot.count == 1 && slot.object && slot.object->GetUID() == uid)
        return slot.object;
    // Shared UIDs answer with the first in list order.
    CMapObject* first = WalkForUID(uid);
    if (slot.count == 1 && first && first->GetIndexedUID() == uid)
        slot.object = first;
    return first;
}

CObjectGroup* COrvexDoc::GroupForUID(int uid)
{
    for (CObjectGroup* g = m_ObjectGroupList.head; g; g = static_cast<CObjectGroup*>(g->next))
        if (g->GetUID() == uid)
            return g;
    return nullptr;
}

int COrvexDoc::FindUIDPositionInList(int uid, CLinkedList<CMapObject>* list)
{
    int position = 0;
    for (CMapObject* o = list ? list->head : nullptr; o; o = NextObject(o), ++position)
        if (o->GetUID() == uid)
            return position;
    return -1;
}

CString COrvexDoc::MakeUniqueObjectName(CMapObject* object)
{
    return CStringFormat("%s %d", object->GetRootName(), object->GetUID());
}

CString COrvexDoc::MakeUniqueGroupName(CObjectGroup* group) { return CStringFormat("group %d", group->GetUID()); }

int COrvexDoc::CheckObjectNames(CMapObject* object, void* record, void*)
{
    NameCheckRecord* r = static_cast<NameCheckRecord*>(record);
    const char* name = object->GetName();
    if (!name || !r->name || CString(name).CompareNoCase(r->name) != 0)
        return 0;
    r->unique = false;
    return 1;
}

int COrvexDoc::CheckGroupNames(CObjectGroup* group, void* record, void*)
{
    NameCheckRecord* r = static_cast<NameCheckRecord*>(record);
    if (!r->name || CString(group->GetName()).CompareNoCase(r->name) != 0)
        return 0;
    r->unique = false;
    return 1;
}

// --- walks and counts

namespace {
struct UIDWalk {
    COrvexDoc::ObjectWalkProc cb;
    COrvexDoc* doc;
    void* data;
    const int* sorted;
    int count;
    int found;
    bool stopped;
};

bool SortedContains(const int* sorted, int count, int uid)
{
    if (uid < sorted[0] || uid > sorted[count - 1])
        return false;
    int first = 0;
    int last = count - 1;
    while (last - first > 4) {
        const int middle = (first + last) / 2;
        if (sorted[middle] < uid)
            first = middle;
        else
            last = middle;
    }
    for (int i = first; i <= last; ++i)
        if (sorted[i] == uid)
            return true;
    return false;
}

int WalkObjectUIDProc(CMapObject* object, void* walk, void*)
{
    UIDWalk* w = static_cast<UIDWalk*>(walk);
    if (!SortedContains(w->sorted, w->count, object->GetUID()))
        return 0;
    ++w->found;
    if (w->cb(object, w->doc, w->data) || w->found >= w->count) {
        w->stopped = true;
        return 1;
    }
    return 0;
}

bool WalkGetObjectFromUID(CMapObject* object, COrvexDoc*, void* fill)
{
    return AppendToArray(static_cast<ObjectArrayFill*>(fill), object);
}

bool WalkGetObjectForOwner(CMapObject* object, COrvexDoc*, void* fill)
{
    ObjectArrayFill* f = static_cast<ObjectArrayFill*>(fill);
    return object->GetOwnerUID() == f->uid && AppendToArray(f, object);
}

bool WalkGetObjectForGroup(CMapObject* object, COrvexDoc*, void* fill)
{
    ObjectArrayFill* f = static_cast<ObjectArrayFill*>(fill);
    return object->GetGroupUID() == f->uid && AppendToArray(f, object);
}
}  // namespace

// Registers a walk's set of detached objects for the walk's lifetime.
class CDocWalkScope {
public:
    explicit CDocWalkScope(COrvexDoc* doc) : m_doc(doc) { doc->m_walkDetached.push_back(&detached); }
    ~CDocWalkScope() { std::erase(m_doc->m_walkDetached, &detached); }
    CDocWalkScope(const CDocWalkScope&) = delete;
    CDocWalkScope& operator=(const CDocWalkScope&) = delete;

    std::unordered_set<CMapObject*> detached;

private:
    COrvexDoc* m_doc;
};

std::vector<CMapObject*> COrvexDoc::SnapshotLists(bool unselected, bool selected)
{
    std::vector<CMapObject*> objects;
    if (unselected)
        for (CMapObject* o = m_ObjectList.head; o; o = NextObject(o))
            objects.push_back(o);
    if (selected)
        for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
            objects.push_back(o);
    return objects;
}

bool COrvexDoc::StillInDocument(CMapObject* object, const std::unordered_set<CMapObject*>& detached) const
{
    if (detached.count(object))
        return false;
    const CLinkedList<CMapObject>* holder = object->GetHolder();
    return holder == &m_ObjectList || holder == &m_SelectedObjectList;
}

void COrvexDoc::WalkObjects(ObjectWalkProc cb, void* data, bool unselected, bool selected)
{
    if (!cb)
        return;
    // A callback may move several objects at once (selecting or deselecting
    // a group or an entity's brushes) or take objects out: the walk goes
    // over the objects as they were when it started, each once, skipping
    // those that have left the document since.
    CDocWalkScope scope(this);
    for (CMapObject* o : SnapshotLists(unselected, selected))
        if (StillInDocument(o, scope.detached) && cb(o, this, data))
            return;
}

int COrvexDoc::UIDCompare(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void COrvexDoc::WalkUIDs(ObjectWalkProc cb, void* data, const int* uids, int count, bool unselected, bool selected)
{
    if (count <= 0 || !uids || !cb)
        return;
    std::vector<int> sorted(uids, uids + count);
    std::qsort(sorted.data(), sorted.size(), sizeof(int), UIDCompare);
    UIDWalk walk{cb, this, data, sorted.data(), count, 0, false};
    CDocWalkScope scope(this);
    for (CMapObject* o : SnapshotLists(unselected, selected))
        if (StillInDocument(o, scope.detached) && WalkObjectUIDProc(o, &walk, nullptr))
            return;
}

CMapObject** COrvexDoc::GetObjectsFromUIDs(const int* uids, int count, bool unselected, bool selected)
{
    if (count < 1 || !uids)
        return nullptr;
    ObjectArrayFill fill{new CMapObject*[size_t(count)](), count, 0, -1};
    WalkUIDs(WalkGetObjectFromUID, &fill, uids, count, unselected, selected);
    return fill.items;
}

CMapObject** COrvexDoc::GetObjectsForOwner(int ownerUID, int count, bool unselected, bool selected)
{
    if (count <= 0 || ownerUID == -1)
        return nullptr;
    ObjectArrayFill fill{new CMapObject*[size_t(count)](), count, 0, ownerUID};
    WalkObjects(WalkGetObjectForOwner, &fill, unselected, selected);
    return fill.items;
}

CMapObject** COrvexDoc::GetObjectsForGroup(int groupUID, int count, bool unselected, bool selected)
{
    if (count <= 0 || groupUID == -1)
        return nullptr;
    ObjectArrayFill fill{new CMapObject*[size_t(count)](), count, 0, groupUID};
    WalkObjects(WalkGetObjectForGroup, &fill, unselected, selected);
    return fill.items;
}

int COrvexDoc::ObjectCounter(CMapObject* object, void* record, void*)
{
    ObjectCountRecord* r = static_cast<ObjectCountRecord*>(record);
    if (!(object->GetClass() & r->classMask))
        return 0;
    if (r->subclassMask != -1 && !(object->GetSubClass() & r->subclassMask))
        return 0;
    ++r->count;
    return r->stopAtFirst ? 1 : 0;
}

bool COrvexDoc::ObjectsAreSelected(int classMask, int subclassMask)
{
    if (!m_SelectedObjectList.head)
        return false;
    if (classMask == -1 && subclassMask == -1)
        return true;
    ObjectCountRecord record{classMask, subclassMask, 0, true};
    m_SelectedObjectList.WalkList(ObjectCounter, &record, nullptr);
    return record.count > 0;
}

int COrvexDoc::GetSelectedObjectCount(int classMask, int subclassMask)
{
    ObjectCountRecord record{classMask, subclassMask, 0, false};
    m_SelectedObjectList.WalkList(ObjectCounter, &record, nullptr);
    return record.count;
}

int COrvexDoc::GetObjectCount(int classMask, int subclassMask)
{
    ObjectCountRecord record{classMask, subclassMask, 0, false};
    m_ObjectList.WalkList(ObjectCounter, &record, nullptr);
    return record.count;
}

// --- flags

void COrvexDoc::SetEditingFaces(bool on)
{
    m_bEditingFaces = on;
    m_bEditingVerts = false;
}

void COrvexDoc::SetEditingVerts(bool on)
{
    m_bEditingVerts = on;
    m_bEditingFaces = false;
}

void COrvexDoc::GetEditSplineTrack(CSplineTrack** track, CSplineSegment** segment)
{
    if (track)
        *track = m_pEditTrack;
    if (segment)
        *segment = m_pEditSegment;
}

void COrvexDoc::SetEditSplineTrack(CSplineTrack* track, CSplineSegment* segment)
{
    m_pEditTrack = track;
    m_pEditSegment = segment;
}

void COrvexDoc::SetInTrackAnimationMode(bool)
{
    // The flag first: hiding the window ends the mode of its document,
    // which must find this one out of it already.
    const bool wasOn = m_bTrackAnimationMode;
    m_bTrackAnimationMode = false;
    if (sysDocDialogs)
        sysDocDialogs->HideTrackAnimation();
    // Only the mode's camera animation changes a view's field of view; the
    // one the user set (and the map file keeps) stays outside it.
    if (wasOn && m_pViews)
        for (int i = 0; i < IDocViews::kViewCount; ++i)
            m_pViews->SetFieldOfView(i, 70.0f);
}

void COrvexDoc::StartTrackAnimationMode()
{
    if (m_bTrackAnimationMode)
        return;
    m_bTrackAnimationMode = true;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = static_cast<CMapObject*>(o->next))
        if (!o->IsInAnimationMode())
            o->SetInAnimationMode(this, true);
    UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::SetLeakTrace(const vec3* points, int count)
{
    m_pLeakTrace.reset();
    m_nLeakTracePoints = 0;
    if (!points || count <= 0)
        return;
    m_pLeakTrace.reset(new vec3[size_t(count)]);
    std::copy(points, points + count, m_pLeakTrace.get());
    m_nLeakTracePoints = count;
}

// --- compile

void COrvexDoc::SetMapCompiler(CPluginMapCompiler* compiler)
{
    std::lock_guard<std::mutex> lock(m_CompileLock);
    m_pMapCompiler = compiler;
}

CPluginMapCompiler* COrvexDoc::GetMapCompiler()
{
    std::lock_guard<std::mutex> lock(m_CompileLock);
    return m_pMapCompiler;
}

void COrvexDoc::SetCompileWindow(std::unique_ptr<ICompileWindow> window) { m_pCompileWindow = std::move(window); }

void COrvexDoc::WriteToCompileWindow(const char* text)
{
    if (m_pCompileWindow && text)
        m_pCompileWindow->AppendText(text);
}

// --- texture filter

void COrvexDoc::AddTextureFilterToList(const char* text)
{
    if (!text || !*text)
        return;
    CString* history = m_pTextureFilterHistory.get();
    int i = 0;
    while (i < m_nTextureFilterHistory && !history[i].IsEmpty() && history[i].CompareNoCase(text) != 0)
        ++i;
    if (i == m_nTextureFilterHistory) {
        m_nTextureFilterHistory = std::min(m_nTextureFilterHistory + 1, kTextureFilterHistorySize);
        i = m_nTextureFilterHistory - 1;
    }
    for (; i > 0; --i)
        history[i] = history[i - 1];
    history[0] = text;
}

void COrvexDoc::SetTextureFilter(const char* text)
{
    AddTextureFilterToList(text);
    m_strTextureFilter = text ? text : "";
}

CString* COrvexDoc::GetTextureFilterHistory(int* count)
{
    if (count)
        *count = m_nTextureFilterHistory;
    return m_pTextureFilterHistory.get();
}

void COrvexDoc::SetTextureFilterHistory(CString* array, int count)
{
    // The array always has 32 slots; a count from a damaged file must not
    // reach past them.
    m_pTextureFilterHistory.reset(array ? array : new CString[kTextureFilterHistorySize]);
    m_nTextureFilterHistory = array ? std::clamp(count, 0, int(kTextureFilterHistorySize)) : 0;
}

// --- views

namespace {
float Component(const vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

int FirstNonZeroAxis(const vec3& v)
{
    if (v.x != 0.0f)
        return 0;
    if (v.y != 0.0f)
        return 1;
    return 2;
}
}  // namespace

void COrvexDoc::CenterOnPosition(const vec3& p)
{
    if (!m_pViews)
        return;
    for (int i = 0; i < IDocViews::kViewCount; ++i) {
        const int kind = m_pViews->GetViewKind(i);
        if (kind == 0 || kind == kTextureView)
            continue;
        if (kind == kPerspectiveView) {
            m_pViews->SetCamera(i, vec3(p.x, p.y - 256.0f, p.z), vec3(0.0f, 0.0f, 90.0f));
        } else {
            vec3 left, up;
            m_pViews->GetViewAxes(i, &left, &up);
            m_pViews->SetViewCentre(i, Component(p, FirstNonZeroAxis(left)), Component(p, FirstNonZeroAxis(up)));
        }
        m_pViews->RedrawNow(i);
    }
}

void COrvexDoc::CenterOnSelection()
{
    if (m_SelectedObjectList.head)
        CenterOnPosition(m_vSelCenter);
}

void COrvexDoc::UpdateTitle()
{
    if (m_strNativeTitle.IsEmpty())
        return;
    SetTitle(m_strNativeTitle);
    SetPathName(m_strNativeTitle, false);
}
