#include "editor/model/OrvexMap.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/CProgressSteppingMark.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectFilter.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/IDocViews.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"
#include "foundation/ReplaceFile.h"

namespace {
// The brush-filter flags in the order the file keeps them.
constexpr CObjectFilter::ContentClass kFileFilterOrder[CObjectFilter::kNumClasses] = {
    CObjectFilter::kAlwaysShadow, CObjectFilter::kAreaportal, CObjectFilter::kCameraClip,
    CObjectFilter::kCoronaBlock,  CObjectFilter::kDetail,     CObjectFilter::kMonsterClip,
    CObjectFilter::kNoDraw,       CObjectFilter::kNoShadow,   CObjectFilter::kPlayerClip,
    CObjectFilter::kSkybox,       CObjectFilter::kSkyPortal,  CObjectFilter::kSolid,
    CObjectFilter::kWater,        CObjectFilter::kWindow};

// Panes in file order hold these kinds when a document is made.
constexpr int kPaneKinds[MAP_VIEW_COUNT] = {2, 32, 128, 1};

constexpr float kCameraLimit = 65536.0f;
constexpr int kMaxFilterHistory = COrvexDoc::kTextureFilterHistorySize;
// Smallest object record: class, subclass and the base record's five ints.
constexpr uint64_t kMinObjectBytes = 8 + 20;
// Smallest group record: name length, UID, visible and member count.
constexpr uint64_t kMinGroupBytes = 16;

int sLastUnknownClass = -1;
int sLastUnknownSubClass = -1;


bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteOrientation(const COrientation& o)
{
    for (const auto& row : o.m_matrix.m)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(row[j]))
                return false;
    const quat& q = o.m_rotation;
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           Finite(o.m_angles) && Finite(o.m_xAxis) && Finite(o.m_yAxis) && Finite(o.m_zAxis);
}

void WriteBool(CFile* file, bool value) { MAP_WriteInt(file, value ? 1 : 0); }
bool ReadBool(CFile* file) { return MAP_ReadInt(file) != 0; }

void StepProgress()
{
    if (sysProgressStepping)
        Sys_StepStatusBar();
}

IMapFileViews* FileViews(COrvexDoc* doc) { return dynamic_cast<IMapFileViews*>(doc->GetViews()); }

int CountList(CLinkedList<CMapObject>* list)
{
    int n = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        ++n;
    return n;
}

int CountGroups(CLinkedList<CObjectGroup>* list)
{
    int n = 0;
    for (CObjectGroup* g = list->head; g; g = static_cast<CObjectGroup*>(g->next))
        ++n;
    return n;
}

void SetError(CString* error, const char* text)
{
    if (error)
        *error = text;
}

// ---- writing ----

void WriteViewStates(CFile* file, COrvexDoc* doc)
{
    IMapFileViews* views = FileViews(doc);
    for (int pane = 0; pane < MAP_VIEW_COUNT; ++pane) {
        MapViewState state = MapViewState::ForKind(kPaneKinds[pane]);
        if (views)
            views->GetViewState(pane, &state);
        MAP_WriteViewState(file, &state);
    }
}

void WriteDocumentBlock(CFile* file, COrvexDoc* doc)
{
    MAP_WriteInt(file, doc->GetUIDOffset());
    int sizes[MAP_PANE_SIZE_COUNT] = {0, 0, 0, 0, 0, 0};
    if (IMapFileViews* views = FileViews(doc))
        views->GetPaneSizes(sizes);
    for (int size : sizes)
        MAP_WriteInt(file, size);
    WriteBool(file, doc->GetRunReleaseBuildOfGame());
    MAP_WriteInt(file, doc->GetCompileOpts());
    MAP_WriteInt(file, doc->GetRunOpts());
    MAP_WriteString(file, doc->GetTextureFilter());
    int count = 0;
    CString* history = doc->GetTextureFilterHistory(&count);
    if (!history || count < 0)
        count = 0;
    if (count > kMaxFilterHistory)
        count = kMaxFilterHistory;
    MAP_WriteInt(file, count);
    for (int i = 0; i < count; ++i)
        MAP_WriteString(file, history[i]);
    MAP_WriteFloat(file, doc->GetNudgeFactor());
    CObjectFilter* filter = doc->GetObjectFilter();
    for (CObjectFilter::ContentClass c : kFileFilterOrder)
        WriteBool(file, filter->m_flags[c]);
}

// ---- reading ----

// Why a read stopped; the reader frees what it holds on any of them.
struct ReadFailure {};

void Check(CFile* file)
{
    if (MAP_ReadFailed(file))
        throw ReadFailure{};
}

void ReadViewStates(CFile* file, COrvexDoc* doc)
{
    IMapFileViews* views = FileViews(doc);
    MapViewState states[MAP_VIEW_COUNT];
    for (MapViewState& state : states)
        MAP_ReadViewState(file, &state);
    Check(file);
    if (views)
        for (int pane = 0; pane < MAP_VIEW_COUNT; ++pane)
            views->SetViewState(pane, states[pane]);
}

void ReadDocumentBlock(CFile* file, COrvexDoc* doc)
{
    const int nextUID = MAP_ReadInt(file);
    int sizes[MAP_PANE_SIZE_COUNT];
    for (int& size : sizes)
        size = MAP_ReadInt(file);
    const bool runRelease = ReadBool(file);
    const int compileOpts = MAP_ReadInt(file);
    const int runOpts = MAP_ReadInt(file);
    const CString filterText = MAP_ReadString(file);
    Check(file);
    const int historyCount = MAP_ReadInt(file);
    Check(file);
    // The document's history holds 32 entries; a longer one is not ours. A
    // negative count is an empty history, as it always was.
    if (historyCount > kMaxFilterHistory)
        throw ReadFailure{};
    std::unique_ptr<CString[]> history(new CString[kMaxFilterHistory]);
    for (int i = 0; i < historyCount; ++i)
        history[size_t(i)] = MAP_ReadString(file);
    const int historyUsed = historyCount > 0 ? historyCount : 0;
    const float nudge = MAP_ReadFloat(file);
    bool flags[CObjectFilter::kNumClasses];
    for (bool& flag : flags)
        flag = ReadBool(file);
    Check(file);

    doc->SetUIDOffset(nextUID);
    if (IMapFileViews* views = FileViews(doc))
        views->SetPaneSizesDeferred(sizes);
    doc->SetRunReleaseBuildOfGame(runRelease);
    doc->SetCompileOpts(compileOpts);
    doc->SetRunOpts(runOpts);
    doc->SetTextureFilterHistory(history.release(), historyUsed);
    doc->SetTextureFilter(filterText);
    doc->SetNudgeFactor(nudge);
    CObjectFilter* filter = doc->GetObjectFilter();
    for (int i = 0; i < CObjectFilter::kNumClasses; ++i)
        filter->m_flags[kFileFilterOrder[i]] = flags[i];
}

// Reads one stored list into a temporary owning list; only a whole list
// goes into the document, so a damaged one leaves nothing behind.
void ReadObjectsInto(CFile* file, COrvexDoc* doc, int version, CLinkedList<CMapObject>* temp)
{
    if (!MAP_ReadObjectList(file, doc, version, temp))
        throw ReadFailure{};
}

void MoveIntoDocument(COrvexDoc* doc, CLinkedList<CMapObject>* temp, bool select)
{
    while (CMapObject* object = temp->head) {
        temp->RemoveItem(object);
        doc->AddObjectToMap(object);
        if (select)
            doc->AddObjectToSelection(object);
    }
}

void ReadGroups(CFile* file, int version, CLinkedList<CObjectGroup>* temp)
{
    int count = 0;
    if (!MAP_ReadCount(file, &count, kMinGroupBytes, true))
        throw ReadFailure{};
    for (int i = 0; i < count; ++i) {
        auto group = std::make_unique<CObjectGroup>();
        if (!group->ReadFromFile(file, version) || MAP_ReadFailed(file))
            throw ReadFailure{};
        StepProgress();
        temp->AddItem(group.release());
    }
}

void MoveGroupsIntoDocument(COrvexDoc* doc, CLinkedList<CObjectGroup>* temp)
{
    while (CObjectGroup* group = temp->head) {
        temp->RemoveItem(group);
        if (group->IsNullGroup(doc))
            delete group;
        else
            doc->GetObjectGroupList()->AddItem(group);
    }
}

// The numbers of every object record the file holds, the undo history's
// too (objects it keeps to bring back): a new object is numbered above
// them all. The largest int leaves no number above it and counts for none.
int sHighestNumberRead = -1;

void NoteNumberRead(int uid)
{
    if (uid < std::numeric_limits<int>::max())
        sHighestNumberRead = std::max(sHighestNumberRead, uid);
}

// The objects and groups (one numbering) whose numbers are not their own:
// held by one before them in file order, negative, or the largest int.
struct Renumbering {
    std::vector<CMapObject*> objects;
    std::vector<CObjectGroup*> groups;
};

Renumbering NumbersNotTheirOwn(CLinkedList<CMapObject>* unselected, CLinkedList<CMapObject>* selected,
                               CLinkedList<CObjectGroup>* groups)
{
    // Every number with its place in file order; of equal numbers the first
    // keeps it. A list of pairs, sorted only when the file's numbers do not
    // already rise, costs a load far less than a hashed set of the map.
    struct Entry {
        int uid;
        int place;
    };
    std::vector<Entry> entries;
    std::vector<CMapObject*> objects;
    std::vector<CObjectGroup*> groupList;
    for (CLinkedList<CMapObject>* list : {unselected, selected})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next)) {
            entries.push_back({o->GetUID(), int(entries.size())});
            objects.push_back(o);
        }
    for (CObjectGroup* g = groups->head; g; g = static_cast<CObjectGroup*>(g->next)) {
        NoteNumberRead(g->GetUID());
        entries.push_back({g->GetUID(), int(entries.size())});
        groupList.push_back(g);
    }
    const auto before = [](const Entry& a, const Entry& b) {
        return a.uid < b.uid || (a.uid == b.uid && a.place < b.place);
    };
    const bool rising = std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                            return a.uid >= b.uid;
                        }) == entries.end();
    if (!rising)
        std::sort(entries.begin(), entries.end(), before);
    std::vector<char> notOwn(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int uid = entries[i].uid;
        if (uid < 0 || uid == std::numeric_limits<int>::max() || (i > 0 && entries[i - 1].uid == uid))
            notOwn[size_t(entries[i].place)] = 1;
    }
    Renumbering out;
    for (size_t i = 0; i < objects.size(); ++i)
        if (notOwn[i])
            out.objects.push_back(objects[i]);
    for (size_t i = 0; i < groupList.size(); ++i)
        if (notOwn[objects.size() + i])
            out.groups.push_back(groupList[i]);
    return out;
}

// The next number: the stored one, or one above every number read when
// that is higher; a stored number that leaves none above it counts for none.
int NextNumber(int stored)
{
    const int above = sHighestNumberRead + 1;
    if (stored < 0 || stored == std::numeric_limits<int>::max())
        return above;
    return std::max(stored, above);
}

// A group given a new number keeps its members, in the map and among the
// objects the undo history holds to bring back: each object that names the
// group's old number names the new one, where no other group keeps the old
// number (an object has it), else where the group's member array names it.
void KeepMembers(COrvexDoc* doc, CLinkedList<CObjectGroup>* groups, const CObjectGroup* group, int from)
{
    const int32_t* members = group->GetMemberUIDs();
    const std::unordered_set<int> named(members, members + (members ? group->GetMemberCount() : 0));
    bool kept = false;
    for (CObjectGroup* g = groups->head; g; g = static_cast<CObjectGroup*>(g->next))
        kept = kept || (g != group && g->GetUID() == from);
    auto follow = [&](CMapObject* o) {
        if (o->GetGroupUID() == from && (!kept || named.count(o->GetUID())))
            o->SetGroupUID(group->GetUID());
    };
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            follow(o);
    CLinkedList<CUndoRedoAction>* actions = doc->GetUndoRedoManager()->GetActionList();
    for (CUndoRedoAction* a = actions->head; a; a = static_cast<CUndoRedoAction*>(a->next))
        a->ForEachHeldObject(follow);
}

// Each step the history read with the map can take brings in only objects
// of numbers no other object or group holds at that point, and names no
// number the map had to take from one of its objects: a step that would
// not (two objects of one number after an Undo, whose Redo would then
// delete either) cannot be taken, nor any beyond it, so the history is cut
// there with a line on the console.
void CutHistoryAtNumbersNotItsOwn(COrvexDoc* doc, CLinkedList<CObjectGroup>* groups,
                                  const std::unordered_set<int>& givenUp)
{
    CUndoRedoManager* undo = doc->GetUndoRedoManager();
    std::unordered_set<int> live, groupNumbers;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            live.insert(o->GetUID());
    for (CObjectGroup* g = groups->head; g; g = static_cast<CObjectGroup*>(g->next))
        groupNumbers.insert(g->GetUID());
    // The first number of the step that is not its own; -1 when all are.
    auto clash = [&](CUndoRedoAction* a, bool undoing, std::unordered_set<int>* state, bool* givenUpNumber) {
        std::vector<int> out, in;
        a->GetStepNumbers(undoing, &out, &in);
        for (const int u : out) {
            if (givenUp.count(u)) {
                *givenUpNumber = true;
                return u;
            }
            state->erase(u);
        }
        for (const int u : in) {
            *givenUpNumber = givenUp.count(u) != 0;
            if (*givenUpNumber || groupNumbers.count(u) || !state->insert(u).second)
                return u;
        }
        return -1;
    };
    auto say = [](CUndoRedoAction* a, bool undoing, int number, bool givenUpNumber) {
        const CString why = givenUpNumber
                                ? CStringFormat("it names object %d, a number the map had to give another object", number)
                                : CStringFormat("it would bring back an object numbered %d that another object or "
                                                "group holds then",
                                                number);
        Sys_printf("The map's undo history was cut at \"%s\" (damaged file): %s; it and the steps %s it cannot be "
                   "%s.\n",
                   a->GetTitle(), why.c_str(), undoing ? "before" : "after", undoing ? "undone" : "redone");
    };
    std::unordered_set<int> state = live;
    for (CUndoRedoAction* a = undo->GetUndoPosition(); a; a = static_cast<CUndoRedoAction*>(a->prev)) {
        bool givenUpNumber = false;
        if (const int number = clash(a, true, &state, &givenUpNumber); number != -1) {
            say(a, true, number, givenUpNumber);
            undo->DropThrough(a);
            break;
        }
    }
    state = live;
    for (CUndoRedoAction* a = undo->GetRedoPosition(); a; a = static_cast<CUndoRedoAction*>(a->next)) {
        bool givenUpNumber = false;
        if (const int number = clash(a, false, &state, &givenUpNumber); number != -1) {
            say(a, false, number, givenUpNumber);
            undo->DropFrom(a);
            break;
        }
    }
}

void SayRenumbered(const char* what, int from, int to)
{
    Sys_printf("The map's %s numbered %d had a number not its own (damaged file); it is numbered %d now.\n", what,
               from, to);
}

CString DamagedMessage()
{
    CString text;
    if (sLastUnknownClass != -1)
        text.Format("Unable to read map object class %i, subclass %i", sLastUnknownClass, sLastUnknownSubClass);
    else
        text = "The map file is damaged or incomplete.";
    return text;
}
}  // namespace

MapViewState::MapViewState() { camera.set_angles(vec3(0.0f, 0.0f, 90.0f)); }

MapViewState MapViewState::ForKind(int kind)
{
    MapViewState state;
    state.viewKind = kind;
    state.lastViewKind = kind;
    return state;
}

void MAP_WriteViewState(CFile* file, const MapViewState* s)
{
    MAP_WriteInt(file, s->viewKind);
    MAP_WriteInt(file, s->lastViewKind);
    MAP_WriteOR(file, &s->axes2D);
    MAP_WriteOR(file, &s->camera);
    WriteBool(file, s->gridVisible);
    MAP_WriteFloat(file, s->clipDistance);
    MAP_WriteFloat(file, s->inverseScale);
    MAP_WriteFloat(file, s->scale);
    MAP_WriteFloat(file, s->centreX);
    MAP_WriteFloat(file, s->centreY);
    MAP_WriteFloat(file, s->fov);
    MAP_WriteFloat(file, s->cameraPos.x);
    MAP_WriteFloat(file, s->cameraPos.y);
    MAP_WriteFloat(file, s->cameraPos.z);
    MAP_WriteFloat(file, s->thumbnailSize);
    MAP_WriteFloat(file, s->textureScroll);
    WriteBool(file, s->gridSnap);
    MAP_WriteFloat(file, s->gridSize);
    WriteBool(file, s->wireframe);
    WriteBool(file, s->selectedWireframe);
    WriteBool(file, s->shaded);
    WriteBool(file, s->entityNames);
}

void MAP_ReadViewState(CFile* file, MapViewState* s)
{
    s->viewKind = MAP_ReadInt(file);
    s->lastViewKind = MAP_ReadInt(file);
    MAP_ReadOR(file, &s->axes2D);
    MAP_ReadOR(file, &s->camera);
    s->gridVisible = ReadBool(file);
    s->clipDistance = MAP_ReadFloat(file);
    s->inverseScale = MAP_ReadFloat(file);
    s->scale = MAP_ReadFloat(file);
    s->centreX = MAP_ReadFloat(file);
    s->centreY = MAP_ReadFloat(file);
    s->fov = MAP_ReadFloat(file);
    s->cameraPos.x = MAP_ReadFloat(file);
    s->cameraPos.y = MAP_ReadFloat(file);
    s->cameraPos.z = MAP_ReadFloat(file);
    s->thumbnailSize = MAP_ReadFloat(file);
    s->textureScroll = MAP_ReadFloat(file);
    s->gridSnap = ReadBool(file);
    s->gridSize = MAP_ReadFloat(file);
    s->wireframe = ReadBool(file);
    s->selectedWireframe = ReadBool(file);
    s->shaded = ReadBool(file);
    s->entityNames = ReadBool(file);
    // A camera thrown far out of the map comes back to its axis with level
    // angles; a value that is no number at all (a damaged record) is as far
    // out as any.
    for (int axis = 0; axis < 3; ++axis) {
        const float c = s->cameraPos[axis];
        if (!(c <= kCameraLimit && c >= -kCameraLimit)) {
            s->cameraPos[axis] = 0.0f;
            s->camera.set_angles(vec3::zero);
        }
    }
    if (!FiniteOrientation(s->camera))
        s->camera.set_angles(vec3::zero);
    // Snapping divides by the grid: a grid that is no positive number would
    // put every snapped point at NaN.
    if (!(s->gridSize > 0.0f && std::isfinite(s->gridSize)))
        s->gridSize = MapViewState().gridSize;
}

bool MAP_WriteObject(CFile* file, COrvexDoc* doc, int version, CMapObject* object)
{
    const MapWriteScope scope(MAP_ScopeName("object", object->GetName()).c_str());
    MAP_WriteInt(file, object->GetClass());
    MAP_WriteInt(file, object->GetSubClass());
    // A track animation's pose is no part of the map: a save during the mode
    // writes the object where it belongs.
    object->WithoutAnimPose(doc, [&] { object->WriteToFile(file, doc, version); });
    StepProgress();
    return !file->HasFailed();
}

CMapObject* MAP_ReadObject(CFile* file, COrvexDoc* doc, int version)
{
    const int classId = MAP_ReadInt(file);
    const int subClass = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return nullptr;
    std::unique_ptr<CMapObject> object;
    if (CPluginGame* game = doc ? doc->GamePlugin() : nullptr)
        object.reset(game->NewObject(classId, subClass));
    if (!object && classId == CMapObject::kClassEntity)
        object.reset(new CEntity);
    if (!object && classId == CSplineTrack::kClassSplineTrack)
        object.reset(new CSplineTrack);
    if (!object) {
        // A class nobody knows means a foreign or damaged file: refuse it
        // rather than end the program with every other document.
        sLastUnknownClass = classId;
        sLastUnknownSubClass = subClass;
        MAP_MarkReadFailed(file);
        return nullptr;
    }
    if (!object->ReadFromFile(file, doc, version) || MAP_ReadFailed(file)) {
        MAP_MarkReadFailed(file);
        return nullptr;
    }
    NoteNumberRead(object->GetUID());
    // A group an object names (one the undo history brings back may name a
    // group that is no longer there) is no number for a new group: the
    // object would come back into that one.
    NoteNumberRead(object->GetGroupUID());
    StepProgress();
    return object.release();
}

bool MAP_WriteObjectList(CFile* file, COrvexDoc* doc, int version, CLinkedList<CMapObject>* list)
{
    MAP_WriteInt(file, CountList(list));
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        MAP_WriteObject(file, doc, version, o);
    return !file->HasFailed();
}

bool MAP_ReadObjectList(CFile* file, COrvexDoc* doc, int version, CLinkedList<CMapObject>* list)
{
    int count = 0;
    if (!MAP_ReadCount(file, &count, kMinObjectBytes, true))
        return false;
    for (int i = 0; i < count; ++i) {
        CMapObject* object = MAP_ReadObject(file, doc, version);
        if (!object)
            return false;
        list->AddItem(object);
    }
    return true;
}

bool WriteOrvexMap(CFile* file, COrvexDoc* doc)
{
    CPluginGame* game = doc->GamePlugin();
    const int version = int(uint32_t(game ? game->GetDataVersion() : 0) << 16 | MAP_FILE_FORMAT_VERSION);
    MAP_WriteInt(file, MAP_FILE_TAG);
    MAP_WriteInt(file, MAP_FILE_MAGIC);
    MAP_WriteInt(file, version);
    MAP_WriteString(file, doc->GameDef() ? doc->GameDef()->Name() : "");
    WriteViewStates(file, doc);
    WriteDocumentBlock(file, doc);
    if (game)
        game->WriteUserData(file, doc, version);

    CUndoRedoManager* undo = doc->GetUndoRedoManager();
    const int total = CountList(doc->GetObjectList()) + CountList(doc->GetSelectedObjectList()) +
                      CountGroups(doc->GetObjectGroupList()) + undo->GetUndoHistoryCount();
    MAP_WriteInt(file, total);
    Sys_SetStatusBarRange(0, total % 65536);
    Sys_SetStatusBarPos(0);
    {
        CProgressSteppingMark stepping(true);
        MAP_WriteObjectList(file, doc, version, doc->GetObjectList());
        MAP_WriteObjectList(file, doc, version, doc->GetSelectedObjectList());
        CLinkedList<CObjectGroup>* groups = doc->GetObjectGroupList();
        MAP_WriteInt(file, CountGroups(groups));
        for (CObjectGroup* g = groups->head; g; g = static_cast<CObjectGroup*>(g->next)) {
            g->WriteToFile(file, version);
            StepProgress();
        }
    }
    undo->WriteUndoHistoryToFile(file, doc, version);
    return !file->HasFailed();
}

// The game's block (when withBlock), then the objects and groups into the
// lists; false with the message set when they cannot be read. blockBytes
// gets the length of the game's block.
static bool ReadMapBody(CFile* file, COrvexDoc* doc, CPluginGame* game, uint32_t version, bool withBlock,
                        CLinkedList<CMapObject>* unselected, CLinkedList<CMapObject>* selected,
                        CLinkedList<CObjectGroup>* groups, CString* error, uint64_t* blockBytes)
{
    try {
        if (withBlock) {
            const uint64_t start = file->GetPosition();
            const bool read = game->ReadUserData(file, doc, int(version));
            if (blockBytes)
                *blockBytes = file->GetPosition() - start;
            if (!read) {
                SetError(error, MAP_ReadFailed(file) ? DamagedMessage()
                                                     : CString("The map's game data could not be read."));
                return false;
            }
        }
        Check(file);
        const int total = MAP_ReadInt(file);
        Check(file);
        Sys_SetStatusBarRange(0, total & 0xFFFF);
        Sys_SetStatusBarPos(0);
        CProgressSteppingMark stepping(true);
        ReadObjectsInto(file, doc, int(version), unselected);
        ReadObjectsInto(file, doc, int(version), selected);
        ReadGroups(file, int(version), groups);
    } catch (const ReadFailure&) {
        SetError(error, DamagedMessage());
        return false;
    }
    return true;
}

bool ReadOrvexMap(CFile* file, COrvexDoc* doc, CString* error)
{
    sLastUnknownClass = sLastUnknownSubClass = -1;
    sHighestNumberRead = -1;
    const int tag = MAP_ReadInt(file);
    const int magic = MAP_ReadInt(file);
    const uint32_t version = uint32_t(MAP_ReadInt(file));
    if (MAP_ReadFailed(file) || tag != MAP_FILE_TAG || magic != MAP_FILE_MAGIC) {
        SetError(error, "This is not an Orvex map file.");
        return false;
    }
    if ((version & 0xFFFF) > uint32_t(MAP_FILE_FORMAT_VERSION)) {
        SetError(error, "This map file was written by a newer version of Orvex.");
        return false;
    }
    sysNewGameType = MAP_ReadString(file);
    if (MAP_ReadFailed(file)) {
        SetError(error, DamagedMessage());
        return false;
    }
    // The game binding reports a missing game type itself.
    SetError(error, "");
    if (!doc->SetupGameDef(false))
        return false;
    CPluginGame* game = doc->GamePlugin();
    if (!game || (version >> 16) > uint32_t(game->GetDataVersion())) {
        SetError(error, "This map file was written by a newer version of its game's plug-in.");
        return false;
    }

    CLinkedList<CMapObject> unselected(true);
    CLinkedList<CMapObject> selected(true);
    CLinkedList<CObjectGroup> groups(true);
    try {
        ReadViewStates(file, doc);
        ReadDocumentBlock(file, doc);
        Check(file);
    } catch (const ReadFailure&) {
        SetError(error, DamagedMessage());
        return false;
    }
    const uint64_t blockStart = file->GetPosition();
    uint64_t blockBytes = 0;
    CFile* body = file;
    std::unique_ptr<CMemFile> again;
    if (!ReadMapBody(file, doc, game, version, true, &unselected, &selected, &groups, error, &blockBytes)) {
        // Maps saved before the game kept its data have an empty game block:
        // when nothing reads after a block, the rest is read as one of those,
        // with the game's data made afresh.
        if (blockBytes == 0 || !file->Seek(blockStart))
            return false;
        std::vector<uint8_t> rest(size_t(file->Remaining()));
        if (!rest.empty() && !file->ReadExact(rest.data(), unsigned(rest.size())))
            return false;
        unselected.ReleaseList();
        selected.ReleaseList();
        groups.ReleaseList();
        game->DetachUserData(doc);
        game->AttachUserData(doc);
        // What the unread block seemed to hold is not the document's.
        doc->SetCompileExportStamps({});
        again = std::make_unique<CMemFile>(std::move(rest));
        CString retryError;
        if (!ReadMapBody(again.get(), doc, game, version, false, &unselected, &selected, &groups, &retryError,
                         nullptr))
            return false;
        SetError(error, "");
        body = again.get();
    }
    // Every object and group gets a number of its own: in a damaged file
    // two may share one (a Redo of a Delete would take the other), and a
    // new object's number may be one the map or its history holds (an Undo
    // of the new one would take the map's own).
    const Renumbering renumber = NumbersNotTheirOwn(&unselected, &selected, &groups);
    MoveIntoDocument(doc, &unselected, false);
    MoveIntoDocument(doc, &selected, true);
    // A damaged history ends where it breaks; the map itself is whole.
    doc->GetUndoRedoManager()->ReadUndoHistroryFromFile(body, doc, int(version));
    doc->SetUIDOffset(NextNumber(doc->GetUIDOffset()));
    std::unordered_set<int> givenUp;
    for (CMapObject* object : renumber.objects) {
        const int from = object->GetUID();
        givenUp.insert(from);
        doc->AssignUID(object);
        doc->ReindexObject(object);
        SayRenumbered("object", from, object->GetUID());
    }
    for (CObjectGroup* group : renumber.groups) {
        const int from = group->GetUID();
        doc->AssignUID(group);
        KeepMembers(doc, &groups, group, from);
        SayRenumbered("group", from, group->GetUID());
    }
    CutHistoryAtNumbersNotItsOwn(doc, &groups, givenUp);
    // Groups join once the numbers are settled: one none of whose members
    // is there goes.
    MoveGroupsIntoDocument(doc, &groups);
    return true;
}

namespace {
// A map marked read-only (no write permission for anyone, or none for us)
// is not replaced, whoever runs the editor.
bool IsReadOnly(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}
}  // namespace

bool MAP_SaveDocument(COrvexDoc* doc, const char* nativePath, CString* error)
{
    if (!doc || !nativePath || !*nativePath) {
        SetError(error, "No file name to save the map to.");
        return false;
    }
    // Renaming would replace a file the user has made read-only.
    if (IsReadOnly(nativePath)) {
        SetError(error, "Map is read only!");
        return false;
    }
    // The records are many small values: they are gathered in memory and
    // then replace the old file in one step.
    CMemFile records;
    std::string why = "The map could not be written.";
    const std::vector<uint8_t>& data = records.Data();
    const bool written = WriteOrvexMap(&records, doc);
    if (!written && !records.FailureReason().empty())
        why = records.FailureReason();
    if (!written || !OS_ReplaceFile(nativePath, data.data(), data.size(), &why)) {
        SetError(error, CString(why + " The map was not saved."));
        return false;
    }
    doc->SetModifiedFlag(false);
    return true;
}

bool MAP_LoadDocument(COrvexDoc* doc, const char* nativePath, CString* error)
{
    CDiskFile file;
    if (!doc || !nativePath || !file.Open(nativePath, CFile::modeRead)) {
        CString text;
        text.Format("Unable to open %s", nativePath ? nativePath : "");
        SetError(error, text);
        return false;
    }
    // Read whole, then parsed from memory: the file is no larger than what
    // the disk holds, and the reader asks for a few bytes at a time.
    std::vector<uint8_t> data(size_t(file.GetLength()));
    constexpr size_t kChunk = 1u << 20;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        const unsigned want = unsigned(std::min(kChunk, data.size() - at));
        if (file.Read(data.data() + at, want) != want) {
            CString text;
            text.Format("Unable to read %s", nativePath);
            SetError(error, text);
            return false;
        }
    }
    CMemFile records(std::move(data));
    return ReadOrvexMap(&records, doc, error);
}
