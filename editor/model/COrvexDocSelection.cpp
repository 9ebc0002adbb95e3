// The document's side of every edit: list moves, deletion, bounds and
// handles, undo snapshots, groups, nudging, snapping, painting, flipping and
// the notifications to the property panel and the object tree.
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CCreateUndoRedoAction.h"
#include "editor/model/CDeleteUndoRedoAction.h"
#include "editor/model/CDeselectUndoRedoAction.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/model/CUnlinkUndoRedoAction.h"
#include "editor/model/IDocViews.h"
#include "editor/model/IObjectTree.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/IPropertyPanel.h"
#include "foundation/CPromptService.h"
#include "editor/model/ISelectionHandleFactory.h"
#include "foundation/CCmdUI.h"

namespace {
// GetViewKind of the active view is compared with this value, and NudgeSelection does nothing when
// the active view is of this kind.
constexpr int kTextureView = 128;
constexpr int kPerspectiveOnly = 1;
// In two's complement -130 is ~(kTextureView | kPerspectiveOnly), so as a view mask it sets every
// bit except those two.
constexpr int kAllButPerspectiveAndTexture = -130;
// The handle box reaches at least this far on each side of the selection centre on every axis.
// BuildSelectionBounds applies it, and the scale arrows sit on that box.
constexpr float kHalfHandleBox = 112.0f;

// The list links objects through the base class's next pointer, so each step of a walk casts back
// to CMapObject.
CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

// std::_Exit ends the process at once, without atexit handlers or destructors. It is reached when
// a detach finds an object or handle in no list.
[[noreturn]] void EndProcess() { std::_Exit(-1); }

// The groups by UID (the first of equal UIDs, as GroupForUID finds it), so
// that edits of many grouped objects look each group up at once.
std::unordered_map<int, CObjectGroup*> GroupsByUID(CLinkedList<CObjectGroup>* list)
{
    std::unordered_map<int, CObjectGroup*> groups;
    for (CObjectGroup* g = list->head; g; g = static_cast<CObjectGroup*>(g->next))
        groups.emplace(g->GetUID(), g);
    return groups;
}

CObjectGroup* FindIn(const std::unordered_map<int, CObjectGroup*>& groups, int uid)
{
    // -1 is the value an object holds when it is in no group, as RemoveSelectionFromGroup sets it,
    // so it never matches a group.
    if (uid == -1)
        return nullptr;
    auto found = groups.find(uid);
    return found == groups.end() ? nullptr : found->second;
}
}  // namespace

// --- lists

void COrvexDoc::TakeIntoIndex(CMapObject* object)
{
    // An object already indexed here is left alone, so adding it again never indexes it twice.
    if (object->GetIndexDoc() == this)
        return;
    // An object moved here from another document's list leaves its index.
    if (COrvexDoc* other = object->GetIndexDoc())
        other->UnindexObject(object);
    IndexObject(object);
}

// Moves an object from whichever list holds it into the unselected list and marks it unselected.
// The holder pointer is an object's only record of its list, so the object leaves its old list
// before joining the new one and sits in at most one list.
void COrvexDoc::AddObjectToMap(CMapObject* object)
{
    if (CLinkedList<CMapObject>* holder = object->GetHolder())
        holder->RemoveItem(object);
    TakeIntoIndex(object);
    m_ObjectList.AddItem(object);
    object->SetHolder(&m_ObjectList);
    object->OnAddToMap(this);
    object->SetSelected(false);
    // Only the selection is carried by a track animation.
    if (object->IsInAnimationMode())
        object->SetInAnimationMode(this, false);
}

// Mirrors AddObjectToMap for the selected list. Every path that selects an object goes through
// here, so the selected flag, the holder and the OnAddToSelection callback stay in step.
void COrvexDoc::AddObjectToSelection(CMapObject* object)
{
    if (CLinkedList<CMapObject>* holder = object->GetHolder())
        holder->RemoveItem(object);
    TakeIntoIndex(object);
    m_SelectedObjectList.AddItem(object);
    object->SetHolder(&m_SelectedObjectList);
    object->OnAddToSelection(this);
    object->SetSelected(true);
    // Whatever selects it (a click, a group, an undo step), a selected object
    // is carried by the track animation from now on.
    if (m_bTrackAnimationMode && !object->IsInAnimationMode())
        object->SetInAnimationMode(this, true);
}

// Takes an object out of the document entirely (list, index, tree of callbacks) without freeing
// it; the caller owns it afterwards, as DeleteSelection does when it deletes right after.
void COrvexDoc::DetachObject(CMapObject* object)
{
    CLinkedList<CMapObject>* holder = object->GetHolder();
    // An object with no holder is in no list of this document, and the process ends here.
    if (!holder)
        EndProcess();
    // Whatever keeps a detached object keeps it as it belongs.
    if (object->IsInAnimationMode())
        object->SetInAnimationMode(this, false);
    holder->RemoveItem(object);
    UnindexObject(object);
    object->SetSelected(false);
    object->OnRemoveFromMap(this);
    object->SetHolder(nullptr);
    // Every set registered in m_walkDetached receives the object, so whoever registered one can
    // tell which objects were detached while it worked.
    for (std::unordered_set<CMapObject*>* detached : m_walkDetached)
        detached->insert(object);
}

// The same list move as for objects, for handles, without an index or add callbacks.
void COrvexDoc::AddManipulatorToMap(CManipulator* handle)
{
    if (CLinkedList<CManipulator>* holder = handle->GetHolder())
        holder->RemoveItem(handle);
    m_ManipulatorList.AddItem(handle);
    handle->SetHolder(&m_ManipulatorList);
    handle->SetSelected(false);
}

void COrvexDoc::AddManipulatorToSelection(CManipulator* handle)
{
    if (CLinkedList<CManipulator>* holder = handle->GetHolder())
        holder->RemoveItem(handle);
    m_SelectedManipulatorList.AddItem(handle);
    handle->SetHolder(&m_SelectedManipulatorList);
    handle->SetSelected(true);
}

// Views drop any track pick on the handle as well, so that no view keeps a pointer to a handle
// that is in no list.
void COrvexDoc::DetachManipulator(CManipulator* handle)
{
    CLinkedList<CManipulator>* holder = handle->GetHolder();
    if (!holder)
        EndProcess();
    holder->RemoveItem(handle);
    handle->SetHolder(nullptr);
    handle->SetSelected(false);
    KillViewTrackPicks(handle);
}

// Each call moves the head into the unselected handle list, so the loop ends when the selected
// list is empty. The handles are kept, not freed.
void COrvexDoc::ClearSelectedManipulators()
{
    while (CManipulator* handle = m_SelectedManipulatorList.head)
        AddManipulatorToMap(handle);
}

// A copy of the selected pointers in list order, for callers whose per-object edits may move
// objects in or out of the selection while they walk.
std::vector<CMapObject*> COrvexDoc::SnapshotSelection()
{
    std::vector<CMapObject*> objects;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        objects.push_back(o);
    return objects;
}

// An object with a parent is deselected through that parent, which may move companions along with
// it. Any other object handles its own deselection.
void COrvexDoc::DeselectObject(CMapObject* object)
{
    if (CPickObject* top = object->GetParent(false))
        top->Deselect(this, object, false);
    else
        object->OnDeselect(this, object);
}

void COrvexDoc::DeselectSnapshot(const std::vector<CMapObject*>& objects)
{
    // Deselecting a grouped or entity-owned object moves its companions as
    // well, so the walk goes over a copy taken first and skips objects that
    // an earlier step has already moved out of the selection.
    for (CMapObject* o : objects)
        if (o->GetHolder() == &m_SelectedObjectList)
            DeselectObject(o);
}

// Always returns true.
bool COrvexDoc::ClearSelection()
{
    DeselectSnapshot(SnapshotSelection());
    // An object whose deselection left it selected is moved directly, so the
    // selection always ends empty.
    while (CMapObject* o = m_SelectedObjectList.head)
        AddObjectToMap(o);
    return true;
}

// An object matches only when its class shares a bit with classMask and its subclass shares a bit
// with subclassMask. Matches are collected before any deselection, because deselecting moves
// objects out of the list being walked.
void COrvexDoc::DeselectTypes(int classMask, int subclassMask)
{
    std::vector<CMapObject*> matching;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        if ((o->GetClass() & classMask) && (o->GetSubClass() & subclassMask))
            matching.push_back(o);
    DeselectSnapshot(matching);
}

// The item pointer is cleared after the tree item goes, so a later call finds nothing and never
// deletes the item twice.
void COrvexDoc::DeleteObjectTreeItem(CMapObject* object)
{
    if (object->CanAddToTree() && object->GetTreeItem()) {
        Tree_DeleteItem(object->GetTreeItem());
        object->SetTreeItem(nullptr);
    }
}

// Frees every selected object. Views drop their track picks on all handles first. The tree item
// goes while the object is still alive, and DetachObject removes the head, so the loop moves on
// until the selection is empty.
void COrvexDoc::DeleteSelection()
{
    ClearAllTrackPicks();
    while (CMapObject* o = m_SelectedObjectList.head) {
        DeleteObjectTreeItem(o);
        DetachObject(o);
        delete o;
    }
}

// --- after each edit

void COrvexDoc::BuildSelectionBounds()
{
    // Starting from vec3::bogus_max and bogus_min lets the first object's box replace them. With
    // no selection they stay as they are.
    m_vSelMins = vec3::bogus_max;
    m_vSelMaxs = vec3::bogus_min;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        vec3 mins, maxs;
        o->GetWorldMinsMaxs(&mins, &maxs);
        m_vSelMins = vec3(std::fmin(m_vSelMins.x, mins.x), std::fmin(m_vSelMins.y, mins.y),
                          std::fmin(m_vSelMins.z, mins.z));
        m_vSelMaxs = vec3(std::fmax(m_vSelMaxs.x, maxs.x), std::fmax(m_vSelMaxs.y, maxs.y),
                          std::fmax(m_vSelMaxs.z, maxs.z));
    }
    m_vSelCenter = (m_vSelMins + m_vSelMaxs) * 0.5f;
    // Pads each axis to at least kHalfHandleBox on each side of the centre. For x from 0 to 64 the
    // centre is 32, fmin(-32, -112) gives a low of -80 and fmax(32, 112) a high of 144. For x from
    // 0 to 400 the box stays 0 to 400.
    auto grow = [](float mins, float maxs, float centre, float* lo, float* hi) {
        const float lower = std::fmin(mins - centre, -kHalfHandleBox);
        const float upper = std::fmax(maxs - centre, kHalfHandleBox);
        *lo = centre + lower;
        *hi = centre + upper;
    };
    grow(m_vSelMins.x, m_vSelMaxs.x, m_vSelCenter.x, &m_vHandleBoxMins.x, &m_vHandleBoxMaxs.x);
    grow(m_vSelMins.y, m_vSelMaxs.y, m_vSelCenter.y, &m_vHandleBoxMins.y, &m_vHandleBoxMaxs.y);
    grow(m_vSelMins.z, m_vSelMaxs.z, m_vSelCenter.z, &m_vHandleBoxMins.z, &m_vHandleBoxMaxs.z);
    // The plugin is told only after the bounds and centre are final, so it reads this call's
    // values.
    if (m_pGamePlugin)
        m_pGamePlugin->UpdateVertDragCentre(this);
}

// The union of the selected objects' exact boxes in doubles. With nothing selected it falls back
// to the float bounds from the last BuildSelectionBounds.
void COrvexDoc::GetExactSelBounds(dvec3* mins, dvec3* maxs)
{
    *mins = dvec3(1e300, 1e300, 1e300);
    *maxs = dvec3(-1e300, -1e300, -1e300);
    bool any = false;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        dvec3 a, b;
        o->GetExactWorldMinsMaxs(&a, &b);
        for (int j = 0; j < 3; ++j) {
            (*mins)[j] = std::fmin((*mins)[j], a[j]);
            (*maxs)[j] = std::fmax((*maxs)[j], b[j]);
        }
        any = true;
    }
    if (!any) {
        *mins = dvec3(m_vSelMins);
        *maxs = dvec3(m_vSelMaxs);
    }
}

// Returns false when nothing counted, that is when there is no selection or every selected object
// is an entity whose origin is kept as read. The outputs then hold the ±1e300 start values.
bool COrvexDoc::ExactTurnBounds(dvec3* mins, dvec3* maxs)
{
    // Built from what turns and mirrors with the selection: an entity by its
    // position (its box stays upright), one whose origin is kept as read not
    // at all, every other object by its exact bounds.
    *mins = dvec3(1e300, 1e300, 1e300);
    *maxs = dvec3(-1e300, -1e300, -1e300);
    bool any = false;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        dvec3 a, b;
        if (CEntity* entity = dynamic_cast<CEntity*>(o)) {
            if (entity->OriginKeptAsRead())
                continue;
            a = b = entity->GetExactPosition();
        } else {
            o->GetExactWorldMinsMaxs(&a, &b);
        }
        for (int j = 0; j < 3; ++j) {
            (*mins)[j] = std::fmin((*mins)[j], a[j]);
            (*maxs)[j] = std::fmax((*maxs)[j], b[j]);
        }
        any = true;
    }
    return any;
}

// True only when the selected list matches the kept snapshot slot by slot, in the same order. Each
// slot compares the UID as well as the pointer, so a different object at the same address does not
// match.
bool COrvexDoc::IsKeptTurnSelection()
{
    size_t i = 0;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o), ++i)
        if (i >= m_keptTurnCentre.objects.size() || m_keptTurnCentre.objects[i] != o ||
            m_keptTurnCentre.uids[i] != o->GetUID())
            return false;
    // The lengths must also agree: a selection that is a strict prefix of the snapshot fails here.
    return i == m_keptTurnCentre.objects.size();
}

// Records the current selection, its turn bounds and the centre to reuse. The kept centre counts
// as valid only if the selection had turn bounds.
void COrvexDoc::KeepTurnCentre(const dvec3& centre)
{
    KeptTurnCentre& kept = m_keptTurnCentre;
    kept.objects.clear();
    kept.uids.clear();
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        kept.objects.push_back(o);
        kept.uids.push_back(o->GetUID());
    }
    kept.centre = centre;
    kept.valid = ExactTurnBounds(&kept.mins, &kept.maxs);
}

// The kept centre is returned only when the turn bounds exist, equal the kept ones exactly and
// belong to the same objects. Otherwise the result is the midpoint of the turn bounds, or of the
// exact bounds when there are none. For example, mins 0 and maxs 3 give 1.5.
dvec3 COrvexDoc::GetExactSelCenter()
{
    dvec3 mins, maxs;
    if (!ExactTurnBounds(&mins, &maxs))
        GetExactSelBounds(&mins, &maxs);
    else if (m_keptTurnCentre.valid && mins == m_keptTurnCentre.mins && maxs == m_keptTurnCentre.maxs &&
             IsKeptTurnSelection())
        return m_keptTurnCentre.centre;
    // Halves of sums are exact in binary: a whole-number selection turns
    // about whole or half units.
    return dvec3((mins.x + maxs.x) * 0.5, (mins.y + maxs.y) * 0.5, (mins.z + maxs.z) * 0.5);
}

// Rebuilds the handles after every selection change. Bounds come first because the new handles
// point at the bound fields. An empty selection gets no handles. Face or vertex editing with any
// brush selected gets vertex handles in vertex mode and none in face mode. Otherwise scale handles
// are added for all-brush selections outside track animation, followed by drag handles.
void COrvexDoc::UpdateSelectionInterface()
{
    BuildSelectionBounds();
    DeleteManipulators();
    if (!m_SelectedObjectList.head)
        return;
    bool anyBrush = false;
    bool allBrushes = true;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        const bool brush = o->GetClass() == CMapObject::kClassBrush;
        anyBrush = anyBrush || brush;
        allBrushes = allBrushes && brush;
    }
    if ((m_bEditingFaces || m_bEditingVerts) && anyBrush) {
        if (m_bEditingVerts)
            UpdateVertMode();
        return;
    }
    if (!m_bTrackAnimationMode && allBrushes)
        UpdateScaleMode();
    UpdateDragMode();
}

// Each handle is recorded in m_SelectionHandles, which DeleteManipulators later walks to unlink
// and free them. Handles start in the unselected handle list.
void COrvexDoc::MakeHandle(const SelectionHandleSetup& setup)
{
    CManipulator* handle = sysSelectionHandleFactory ? sysSelectionHandleFactory->MakeHandle(this, setup) : nullptr;
    if (!handle) {
        // No handle code installed: a plain handle keeps the set of handles
        // and their view masks as they would be.
        handle = new CManipulator;
        handle->SetViewFlags(setup.viewMask);
    }
    m_SelectionHandles.push_back(handle);
    AddManipulatorToMap(handle);
}

// Makes one drag/rotate handle per world axis, shown only in the perspective view. The origin
// fields point at m_vSelCenter rather than copying it, so a handle reads whatever value the centre
// holds.
void COrvexDoc::UpdateDragMode()
{
    static const char* const kLabels[3] = {"drag/rotate x", "drag/rotate y", "drag/rotate z"};
    static const uint32_t kColours[3] = {0x400000FFu, 0x4000FF00u, 0x40FF0000u};
    const vec3 axes[3] = {sysAxisX, sysAxisY, sysAxisZ};
    for (int i = 0; i < 3; ++i) {
        SelectionHandleSetup s;
        s.kind = SelectionHandleSetup::kDragRotate;
        s.label = kLabels[i];
        s.axis = axes[i];
        s.arrowLength = 256.0f;
        s.colour = kColours[i];
        s.hoverColour = 0x604DE6F2u;
        s.viewMask = kPerspectiveOnly;
        s.originX = s.originY = s.originZ = &m_vSelCenter;
        MakeHandle(s);
    }
}

void COrvexDoc::UpdateScaleMode()
{
    // The first eight rows, with no zero, are the box corners. The other twelve each have exactly
    // one zero, which takes the centre on that axis: these are the edge midpoints.
    static const int kBoxDirections[20][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
        {-1, 1, 1},   {-1, 0, 1},  {1, 0, 1},  {0, -1, 1},  {0, 1, 1},   {-1, 0, -1}, {1, 0, -1},
        {0, -1, -1},  {0, 1, -1},  {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0},   {1, -1, 0},
    };
    // Picks the origin for one component. For the row {1, 0, -1}, x comes from the maxs, y from
    // the centre and z from the mins, which is the middle of the edge at maximum x and minimum z.
    auto boxOrigin = [this](int d) { return d < 0 ? &m_vSelMins : (d > 0 ? &m_vSelMaxs : &m_vSelCenter); };
    for (const auto& d : kBoxDirections) {
        SelectionHandleSetup s;
        s.kind = SelectionHandleSetup::kScaleBox;
        s.label = "";
        s.axis = vec3(float(d[0]), float(d[1]), float(d[2]));
        s.boxSize = 6.0f;
        s.boxScreenSize = true;
        s.colour = 0xFF800040u;
        s.hoverColour = 0xFF4DE6F2u;
        s.viewMask = kAllButPerspectiveAndTexture;
        s.originX = boxOrigin(d[0]);
        s.originY = boxOrigin(d[1]);
        s.originZ = boxOrigin(d[2]);
        MakeHandle(s);
    }
    const vec3 axes[3] = {sysAxisX, sysAxisY, sysAxisZ};
    // Two arrows per axis, six in all. On its own axis an arrow starts at the padded handle box.
    // For a = 0 and sign = -1, x comes from m_vHandleBoxMins while y and z come from the centre,
    // so the arrow sits at least kHalfHandleBox units out on the -x side.
    for (int a = 0; a < 3; ++a) {
        for (int sign = -1; sign <= 1; sign += 2) {
            SelectionHandleSetup s;
            s.kind = SelectionHandleSetup::kScaleArrow;
            s.label = "scale this way";
            s.axis = axes[a] * float(sign);
            s.arrowLength = 64.0f;
            s.colour = 0xFFFFFFFFu;
            s.hoverColour = 0xFF4DE6F2u;
            s.viewMask = kPerspectiveOnly;
            const vec3* along = sign < 0 ? &m_vHandleBoxMins : &m_vHandleBoxMaxs;
            s.originX = a == 0 ? along : &m_vSelCenter;
            s.originY = a == 1 ? along : &m_vSelCenter;
            s.originZ = a == 2 ? along : &m_vSelCenter;
            MakeHandle(s);
        }
    }
}

void COrvexDoc::UpdateVertMode()
{
    if (m_pGamePlugin)
        m_pGamePlugin->AddVertDragManipulators(this);
}

// Frees every handle made by MakeHandle. Each handle is unlinked and dropped from view track picks
// before it is deleted, so neither a list nor a view keeps it.
void COrvexDoc::DeleteManipulators()
{
    // Through each handle's holder: a selection handle that was moved to the
    // selected list is still found and unlinked.
    for (CManipulator* handle : m_SelectionHandles) {
        if (CLinkedList<CManipulator>* holder = handle->GetHolder())
            holder->RemoveItem(handle);
        handle->SetHolder(nullptr);
        KillViewTrackPicks(handle);
        delete handle;
    }
    m_SelectionHandles.clear();
}

void COrvexDoc::KillViewTrackPicks(CPickObject* pick)
{
    if (m_pViews)
        m_pViews->KillTrackPicks(pick);
}

// Covers both handle lists, since a selected handle can be a view's track pick too.
void COrvexDoc::ClearAllTrackPicks()
{
    if (!m_pViews)
        return;
    for (CLinkedList<CManipulator>* list : {&m_ManipulatorList, &m_SelectedManipulatorList})
        for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next))
            KillViewTrackPicks(h);
}

// --- undo snapshots

CGenericUndoRedoAction* COrvexDoc::GenericUndoRedoFromSelection()
{
    // Returns nullptr when nothing is selected, so callers must check. A returned action is
    // already on the undo stack, and the caller only gives it a title, as NudgeSelection does.
    if (!m_SelectedObjectList.head)
        return nullptr;
    CGenericUndoRedoAction* action = new CGenericUndoRedoAction;
    action->InitUndo(&m_SelectedObjectList, this);
    AddUndoItem(action);
    return action;
}

// Only objects held by this document's two object lists are accepted. The action is pushed to the
// manager directly rather than through AddUndoItem, which would settle the pose of every selected
// object.
CGenericUndoRedoAction* COrvexDoc::GenericUndoRedoFromObject(CMapObject* object)
{
    if (!object || (object->GetHolder() != &m_ObjectList && object->GetHolder() != &m_SelectedObjectList))
        return nullptr;
    // The action copies a list: a one-object list of a copy with the same UID.
    CLinkedList<CMapObject> held(true);
    held.AddItem(CUndoRedoManager::CopyObject(object, this));
    CGenericUndoRedoAction* action = new CGenericUndoRedoAction;
    action->InitUndo(&held, this);
    // The step holds this object alone: the others keep their poses.
    object->SettleAnimPose(this);
    m_UndoRedoManager.AddUndoItem(action);
    return action;
}

// Records the selection as it stands before a change of selection. Nothing is recorded when the
// selection is empty.
void COrvexDoc::MakeUndoDeselectAction()
{
    if (!m_SelectedObjectList.head)
        return;
    CDeselectUndoRedoAction* action = new CDeselectUndoRedoAction;
    action->InitUndo(&m_SelectedObjectList, this);
    action->SetTitle("Selection Change");
    AddUndoItem(action);
}

// Unlike the other makers, this one always pushes a step, even when nothing is selected, recording
// both the created object and the selection.
void COrvexDoc::MakeUndoCreateAction(const char* title, CMapObject* created)
{
    CCreateUndoRedoAction* action = new CCreateUndoRedoAction;
    action->InitUndo(created, &m_SelectedObjectList, this);
    action->SetTitle(title);
    AddUndoItem(action);
}

void COrvexDoc::MakeUndoDeleteAction()
{
    if (!m_SelectedObjectList.head)
        return;
    CDeleteUndoRedoAction* action = new CDeleteUndoRedoAction;
    action->InitUndo(&m_SelectedObjectList, this);
    action->SetTitle("Delete");
    AddUndoItem(action);
}

void COrvexDoc::MakeUndoLinkAction(CEntity* entity)
{
    CLinkUndoRedoAction* action = new CLinkUndoRedoAction;
    action->InitUndo(entity);
    action->SetTitle("Link To Entity");
    AddUndoItem(action);
}

void COrvexDoc::MakeUndoUnlinkAction(CEntity* entity)
{
    CUnlinkUndoRedoAction* action = new CUnlinkUndoRedoAction;
    action->InitUndo(entity);
    action->SetTitle("Unlink From Entity");
    AddUndoItem(action);
}

// A null action is ignored, so results that may be null can be passed straight in. Poses are
// settled before the step is stored.
void COrvexDoc::AddUndoItem(CUndoRedoAction* action)
{
    if (!action)
        return;
    SettleAnimPoses();
    m_UndoRedoManager.AddUndoItem(action);
}

void COrvexDoc::SettleAnimPoses()
{
    // Carried objects are all selected; a step may change any of them.
    if (!m_bTrackAnimationMode)
        return;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        o->SettleAnimPose(this);
}

void COrvexDoc::ClearUndoStack() { m_UndoRedoManager.ClearUndoStack(); }

// The order matters. Group UIDs are gathered before the step so SettleGroupsAfterStep can compare
// before and after. m_bInUndoStep is set only while the manager performs the step.
void COrvexDoc::OnEditUndo()
{
    ClearAllTrackPicks();
    const std::unordered_set<int> carried = CarriedGroupUIDs();
    // The step works on the objects as they belong, and what it puts back
    // is the objects' own.
    SettleAnimPoses();
    m_bInUndoStep = true;
    m_UndoRedoManager.PerformUndo(this);
    m_bInUndoStep = false;
    SettleGroupsAfterStep(carried);
    // A track the step put back goes back into its window.
    if (sysDocDialogs)
        sysDocDialogs->UndoApplied(this);
    Sys_RedrawWindows(-1);
}

// The same order as OnEditUndo, around a redo.
void COrvexDoc::OnEditRedo()
{
    ClearAllTrackPicks();
    const std::unordered_set<int> carried = CarriedGroupUIDs();
    SettleAnimPoses();
    m_bInUndoStep = true;
    m_UndoRedoManager.PerformRedo(this);
    m_bInUndoStep = false;
    SettleGroupsAfterStep(carried);
    if (sysDocDialogs)
        sysDocDialogs->UndoApplied(this);
    Sys_RedrawWindows(-1);
}

// Every group UID that some object in either list names. Objects in no group, with -1, are
// skipped.
std::unordered_set<int> COrvexDoc::CarriedGroupUIDs()
{
    std::unordered_set<int> uids;
    for (CLinkedList<CMapObject>* list : {&m_ObjectList, &m_SelectedObjectList})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            if (o->GetGroupUID() != -1)
                uids.insert(o->GetGroupUID());
    return uids;
}

// A retired group is unlinked and kept in m_RetiredGroups rather than freed, so
// SettleGroupsAfterStep can take it back by UID when a later step returns its members.
void COrvexDoc::RetireGroup(CObjectGroup* group)
{
    Prop_RemoveGroup(group);
    m_ObjectGroupList.RemoveItem(group);
    m_RetiredGroups.AddItem(group);
}

// Runs in two passes. First it retires groups that objects named before the step but none name
// after, when IsNullGroup agrees. Then it brings back groups named only after the step. For
// example, an undo that removes both walls naming group 7 retires 7, and the redo takes 7 back
// from the retired list with the walls' UIDs as its members.
void COrvexDoc::SettleGroupsAfterStep(const std::unordered_set<int>& carriedBefore)
{
    // The undo records hold objects, not groups: a group made with its
    // members (a hollow's walls, pasted copies) lives on in the members'
    // group UIDs alone.
    const std::unordered_set<int> carried = CarriedGroupUIDs();
    for (CObjectGroup* group = m_ObjectGroupList.head; group;) {
        // The next pointer is read first, because RetireGroup unlinks the group.
        CObjectGroup* next = static_cast<CObjectGroup*>(group->next);
        if (carriedBefore.count(group->GetUID()) && !carried.count(group->GetUID()) && group->IsNullGroup(this))
            RetireGroup(group);
        group = next;
    }
    // Groups named by objects the step put back, in the order first named,
    // with their members in list order.
    std::unordered_set<int> live;
    for (CObjectGroup* group = m_ObjectGroupList.head; group; group = static_cast<CObjectGroup*>(group->next))
        live.insert(group->GetUID());
    std::vector<int> missing;
    std::unordered_map<int, std::vector<CMapObject*>> members;
    for (CLinkedList<CMapObject>* list : {&m_ObjectList, &m_SelectedObjectList})
        for (CMapObject* o = list->head; o; o = NextObject(o)) {
            const int uid = o->GetGroupUID();
            // Only UIDs new since the step and with no live group are restored. Groups already
            // live, or named before the step, are left as they are.
            if (uid == -1 || carriedBefore.count(uid) || live.count(uid))
                continue;
            std::vector<CMapObject*>& of = members[uid];
            // The first object to name a UID puts it in missing, so groups are restored in the
            // order they are first named.
            if (of.empty())
                missing.push_back(uid);
            of.push_back(o);
        }
    for (int uid : missing) {
        CObjectGroup* group = m_RetiredGroups.head;
        while (group && group->GetUID() != uid)
            group = static_cast<CObjectGroup*>(group->next);
        if (group) {
            m_RetiredGroups.RemoveItem(group);
        } else {
            // Retired in an earlier session (the file keeps only live
            // groups): made again as such groups are named.
            group = new CObjectGroup;
            group->SetUID(uid);
            group->SetName(MakeUniqueGroupName(group));
        }
        std::vector<int32_t> memberUIDs;
        for (CMapObject* o : members[uid])
            memberUIDs.push_back(o->GetUID());
        // The member list is replaced entirely by the objects that name the group now.
        group->SetMembers(memberUIDs.data(), int(memberUIDs.size()));
        m_ObjectGroupList.AddItem(group);
        Prop_AddGroup(group);
        // Put back before their group was, the members' items sit at the root.
        for (CMapObject* o : members[uid]) {
            DeleteObjectTreeItem(o);
            Prop_AddObject(o);
        }
    }
}

void COrvexDoc::OnUpdateEditUndo(CCmdUI* cmdUI) { m_UndoRedoManager.UpdateUndoMenu(cmdUI); }

void COrvexDoc::OnUpdateEditRedo(CCmdUI* cmdUI) { m_UndoRedoManager.UpdateRedoMenu(cmdUI); }

// --- groups

CObjectGroup* COrvexDoc::GroupSelection()
{
    // Returns nullptr when the selection is empty. Otherwise each selected object leaves any old
    // group and takes the new UID, and its tree item is rebuilt. RemoveNullGroups then retires any
    // old group left with no members.
    if (!m_SelectedObjectList.head)
        return nullptr;
    CObjectGroup* group = new CObjectGroup;
    AssignUID(group);
    group->MakeList(&m_SelectedObjectList);
    group->SetName(MakeUniqueGroupName(group));
    m_ObjectGroupList.AddItem(group);
    Prop_AddGroup(group);
    const std::unordered_map<int, CObjectGroup*> groups = GroupsByUID(&m_ObjectGroupList);
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        DeleteObjectTreeItem(o);
        if (CObjectGroup* old = FindIn(groups, o->GetGroupUID()))
            old->RemoveObject(o->GetUID());
        o->SetGroupUID(group->GetUID());
        Prop_AddObject(o);
    }
    Prop_SelectGroup(group);
    RemoveNullGroups();
    return group;
}

// Objects whose group UID has no live group are skipped. The others leave their group, get -1 and
// return to the tree.
void COrvexDoc::RemoveSelectionFromGroup()
{
    const std::unordered_map<int, CObjectGroup*> groups = GroupsByUID(&m_ObjectGroupList);
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o)) {
        CObjectGroup* group = FindIn(groups, o->GetGroupUID());
        if (!group)
            continue;
        DeleteObjectTreeItem(o);
        group->RemoveObject(o->GetUID());
        o->SetGroupUID(-1);
        Prop_AddObject(o);
    }
}

// Member UIDs that no object in either list carries become -1, and the array keeps its length.
// Members {4, 9, -1} with only 9 present become {-1, 9, -1}. When none are present the group is
// retired.
void COrvexDoc::RemoveNullGroups()
{
    // One set of the UIDs in use serves every group, so that checking many
    // groups with many members stays linear.
    std::unordered_set<int> present;
    for (CLinkedList<CMapObject>* list : {&m_ObjectList, &m_SelectedObjectList})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            present.insert(o->GetUID());
    CObjectGroup* group = m_ObjectGroupList.head;
    while (group) {
        CObjectGroup* next = static_cast<CObjectGroup*>(group->next);
        std::vector<int32_t> members(group->GetMemberUIDs(), group->GetMemberUIDs() + group->GetMemberCount());
        bool anyLeft = false;
        for (int32_t& uid : members) {
            if (uid == -1)
                continue;
            if (present.count(uid))
                anyLeft = true;
            else
                uid = -1;
        }
        if (!anyLeft) {
            RetireGroup(group);
        } else {
            group->SetMembers(members.data(), int(members.size()));
        }
        group = next;
    }
}

// --- other edits of the selection

namespace {
float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Checks the selection's exact bounds after the move against kMaxEditCoordinate on every axis. The
// !(… <=) form also rejects NaN.
bool COrvexDoc::MoveFitsMap(const dvec3& delta)
{
    dvec3 lo, hi;
    GetExactSelBounds(&lo, &hi);
    for (int i = 0; i < 3; ++i)
        for (double v : {lo[i] + delta[i], hi[i] + delta[i]})
            if (!(std::fabs(v) <= kMaxEditCoordinate))
                return false;
    return true;
}

// Bits 1 or 2 pick the view's up axis, otherwise its left axis; bits 2 or 8 reverse the direction.
// So 1 is up, 2 is down, 4 is left and 8 is right, negated. The move goes along whichever world
// axis lies closest to that view axis.
void COrvexDoc::NudgeSelection(int directionBits)
{
    if (!m_pViews)
        return;
    const int active = m_pViews->GetActiveView();
    if (active < 0 || m_pViews->GetViewKind(active) == kTextureView)
        return;
    // !(m_fNudgeFactor > 0) rejects zero, negative values and NaN.
    if (!m_SelectedObjectList.head || !(m_fNudgeFactor > 0.0f))
        return;
    vec3 left, up;
    m_pViews->GetViewAxes(active, &left, &up);
    const vec3 direction = (directionBits & 3) ? up : left;
    const float sign = (directionBits & (2 | 8)) ? -1.0f : 1.0f;
    const vec3 axes[3] = {sysAxisX, sysAxisY, sysAxisZ};
    int best = 0;
    // Picks the world axis with the largest absolute dot product. For up = (0, 0.2, 0.98) this is
    // z, and the sign of the dot product, here +1, keeps the move pointing the way the view axis
    // points.
    for (int a = 1; a < 3; ++a)
        if (std::fabs(Dot(axes[a], direction)) > std::fabs(Dot(axes[best], direction)))
            best = a;
    const float dot = Dot(axes[best], direction);
    const float d = dot > 0.0f ? 1.0f : (dot < 0.0f ? -1.0f : 0.0f);
    // The amount as typed, in doubles: ten nudges of 0.1 are one unit.
    dvec3 delta;
    delta[best] = double(d * sign) * m_nudgeAmount;
    // A refused nudge shows the prompt and returns before any undo step is recorded.
    if (!MoveFitsMap(delta)) {
        OS_Prompt("Nudge Selection",
                  CStringFormat("The selection was not moved: by %.17g it would reach beyond %.0f units, where no "
                                "map can hold it.",
                                delta[best], kMaxEditCoordinate)
                      .c_str(),
                  PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    // The snapshot is taken before the move, so undo restores the old positions.
    if (CGenericUndoRedoAction* action = GenericUndoRedoFromSelection())
        action->SetTitle("Nudge Selection");
    // Sys_Move is applied to each selected object with the delta, then the handles are rebuilt
    // around the moved bounds.
    m_SelectedObjectList.WalkList(Sys_Move, &delta, this);
    UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditViews);
}

// The walk goes over a copy, so changes to the selection list during a snap do not disturb it.
void COrvexDoc::SnapSelectionToGrid(float grid, bool x, bool y, bool z)
{
    for (CMapObject* o : SnapshotSelection())
        o->SnapToGrid(grid, x, y, z);
}

// Records the old selection for undo before anything is selected. Only visible unselected objects
// are offered the shader.
void COrvexDoc::SelectObjectsByShader(const char* name)
{
    MakeUndoDeselectAction();
    // In face mode the objects already selected select exactly their faces
    // with the texture too, so that what follows paints only those.
    if (IsEditingFaces())
        for (CMapObject* o : SnapshotSelection())
            o->SelectByShader(name, this);
    CMapObject* o = m_ObjectList.head;
    while (o) {
        CMapObject* next = NextObject(o);
        if (o->IsVisible()) {
            o->SelectByShader(name, this);
            // A selection can move companions too, so the saved next pointer may no longer be in
            // this list. Restarting is safe because selected objects have left the unselected list
            // and are not met again.
            if (o->GetHolder() != &m_ObjectList) {
                // It has left the unselected list (perhaps with companions):
                // start again from the head.
                o = m_ObjectList.head;
                continue;
            }
        }
        o = next;
    }
}

// Every selected object gets the current shader's name, then the property panel is refreshed to
// show it.
void COrvexDoc::PaintSelection()
{
    const char* name = SelectedShaderName();
    for (CMapObject* o : SnapshotSelection())
        o->SetShaderName(name, this);
    Prop_UpdateSelection();
}

// The WalkList callback form of RepaintShader. It always returns 0.
int COrvexDoc::RepaintObjectWithShaderProc(CMapObject* object, void* name, void* doc)
{
    object->RepaintShader(static_cast<const char*>(name), static_cast<COrvexDoc*>(doc));
    return 0;
}

// Every object in both lists gets the name. A null name is passed on as well before the selected
// shader is reset.
void COrvexDoc::RepaintObjectsWithShader(const char* name)
{
    m_ObjectList.WalkList(RepaintObjectWithShaderProc, const_cast<char*>(name), this);
    m_SelectedObjectList.WalkList(RepaintObjectWithShaderProc, const_cast<char*>(name), this);
    if (name)
        return;
    // The texture list was rebuilt: the old shader may be gone, so it is
    // forgotten without being touched.
    m_pSelectedShader = nullptr;
    SelectDefaultShader();
}

// The float entry point widens to doubles and mirrors through MirrorSelection.
void COrvexDoc::FlipSelection(const vec3& origin, const vec3& axis) { MirrorSelection(dvec3(origin), dvec3(axis)); }

void COrvexDoc::MirrorSelection(const dvec3& origin, const dvec3& axis)
{
    for (CMapObject* o : SnapshotSelection())
        o->MirrorObjectAbout(origin, axis, this);
}

// --- notifications

void COrvexDoc::Prop_UpdateSelection()
{
    if (!sysPropertyPanel)
        return;
    // The panel is given this document before it refreshes, so it reads this document's selection.
    sysPropertyPanel->StoreDocument(this);
    sysPropertyPanel->UpdateSelection();
}

void COrvexDoc::Prop_PropChange(const char* name)
{
    if (sysPropertyPanel)
        sysPropertyPanel->PropChange(name);
}

void COrvexDoc::Prop_SelectProp(const char* name)
{
    if (sysPropertyPanel)
        sysPropertyPanel->SelectProp(name);
}

// Only objects that report CanAddToTree get a tree item.
void COrvexDoc::Prop_AddObject(CMapObject* object)
{
    if (object->CanAddToTree())
        Tree_AddObject(object);
}

void COrvexDoc::Prop_RemoveObject(CMapObject* object) { DeleteObjectTreeItem(object); }

void COrvexDoc::Prop_AddGroup(CObjectGroup* group)
{
    if (sysObjectTree)
        sysObjectTree->AddGroup(this, group);
}

void COrvexDoc::Prop_RemoveGroup(CObjectGroup* group)
{
    if (group->GetTreeItem()) {
        Tree_DeleteItem(group->GetTreeItem());
        group->SetTreeItem(nullptr);
    }
}

// The item's image is 3 for a visible object and 2 for a hidden one, and its text is refreshed to
// the name. Objects without a tree item are skipped.
void COrvexDoc::Prop_UpdateObjectState(CMapObject* object)
{
    if (object->GetTreeItem())
        Tree_SetItemState(object->GetTreeItem(), object->IsVisible() ? 3 : 2, object->GetName());
}

void COrvexDoc::Prop_UpdateGroupState(CObjectGroup* group)
{
    if (group->GetTreeItem())
        Tree_SetItemState(group->GetTreeItem(), group->IsVisible() ? 3 : 2, group->GetName());
}

// Shows the group's item collapsed. This does nothing without a tree service or a tree item.
void COrvexDoc::Prop_SelectGroup(CObjectGroup* group)
{
    if (sysObjectTree && group->GetTreeItem())
        sysObjectTree->ShowCollapsed(group->GetTreeItem());
}

void COrvexDoc::Tree_AddObject(CMapObject* object)
{
    if (sysObjectTree)
        sysObjectTree->AddObject(this, object);
}

// Only objects that already have a tree item are placed again.
void COrvexDoc::Tree_PlaceObject(CMapObject* object)
{
    if (sysObjectTree && object && object->GetTreeItem())
        sysObjectTree->PlaceObject(this, object);
}

// A null item is ignored, so callers can pass an item that may not exist.
void COrvexDoc::Tree_DeleteItem(HTREEITEM item)
{
    if (sysObjectTree && item)
        sysObjectTree->DeleteItem(item);
}

void COrvexDoc::Tree_SetItemState(HTREEITEM item, int image, const char* text)
{
    if (sysObjectTree && item)
        sysObjectTree->SetItemState(item, image, text);
}
