#include "editor/model/CUndoRedoManager.h"

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/CProgressSteppingMark.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "foundation/CCmdUI.h"
#include "foundation/CFile.h"

#include <unordered_map>

namespace {
CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }
CUndoRedoAction* NextAction(CUndoRedoAction* a) { return static_cast<CUndoRedoAction*>(a->next); }
CUndoRedoAction* PrevAction(CUndoRedoAction* a) { return static_cast<CUndoRedoAction*>(a->prev); }

// Smallest stored action: its class id and an empty title.
constexpr uint64_t kMinActionBytes = 8;

CUndoRedoAction* ActionAt(CLinkedList<CUndoRedoAction>* list, int index)
{
    if (index < 0)
        return nullptr;
    CUndoRedoAction* a = list->head;
    for (; a && index > 0; --index)
        a = NextAction(a);
    return a;
}
}  // namespace

CUndoRedoManager::CUndoRedoManager() = default;

CUndoRedoManager::~CUndoRedoManager() { ClearUndoStack(); }

void CUndoRedoManager::PurgeFromPos(CUndoRedoAction* action)
{
    CUndoRedoAction* doomed = action ? NextAction(action) : m_actions.head;
    while (doomed) {
        CUndoRedoAction* next = NextAction(doomed);
        if (doomed == m_redoPos)
            m_redoPos = nullptr;
        m_actions.DeleteItem(doomed);
        --m_count;
        doomed = next;
    }
}

void CUndoRedoManager::DeleteOldest()
{
    CUndoRedoAction* oldest = m_actions.head;
    if (!oldest)
        return;
    if (oldest == m_undoPos)
        m_undoPos = nullptr;
    if (oldest == m_redoPos)
        m_redoPos = nullptr;
    m_actions.DeleteItem(oldest);
    --m_count;
}

void CUndoRedoManager::AddUndoItem(CUndoRedoAction* action)
{
    if (!action)
        return;
    PurgeFromPos(m_undoPos);
    while (m_count >= kMaxActions && m_actions.head)
        DeleteOldest();
    ++m_count;
    m_actions.AddItem(action);
    m_undoPos = action;
    m_redoPos = nullptr;
}

void CUndoRedoManager::PerformUndo(COrvexDoc* doc)
{
    CUndoRedoAction* action = m_undoPos;
    if (!action)
        return;
    action->Undo(doc);
    m_redoPos = action;
    m_undoPos = PrevAction(action);
}

void CUndoRedoManager::PerformRedo(COrvexDoc* doc)
{
    CUndoRedoAction* action = m_redoPos;
    if (!action)
        return;
    action->Redo(doc);
    m_undoPos = action;
    m_redoPos = NextAction(action);
}

void CUndoRedoManager::DropThrough(CUndoRedoAction* action)
{
    if (IndexOf(&m_actions, action) < 0)
        return;
    while (CUndoRedoAction* oldest = m_actions.head) {
        const bool last = oldest == action;
        DeleteOldest();
        if (last)
            break;
    }
}

void CUndoRedoManager::DropFrom(CUndoRedoAction* action)
{
    const int at = IndexOf(&m_actions, action);
    if (at < 0)
        return;
    CUndoRedoAction* before = PrevAction(action);
    if (IndexOf(&m_actions, m_undoPos) >= at)
        m_undoPos = before;
    PurgeFromPos(before);
}

void CUndoRedoManager::ClearUndoStack()
{
    m_actions.ReleaseList();
    m_undoPos = nullptr;
    m_redoPos = nullptr;
    m_count = 0;
}

void CUndoRedoManager::UpdateUndoMenu(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_undoPos != nullptr);
    // Formatted into a growing string: a title read from a file may be of
    // any length.
    cmdUI->SetText(m_undoPos ? CStringFormat("Undo %s\tCtrl+Z", m_undoPos->GetTitle()) : CString("Undo Action\tCtrl+Z"));
}

void CUndoRedoManager::UpdateRedoMenu(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_redoPos != nullptr);
    cmdUI->SetText(m_redoPos ? CStringFormat("Redo %s\tCtrl+Y", m_redoPos->GetTitle()) : CString("Redo Action\tCtrl+Y"));
}

void CUndoRedoManager::ReconnectEntDefs(COrvexDoc* doc)
{
    for (CUndoRedoAction* a = m_actions.head; a; a = NextAction(a))
        a->ReconnectEntDefs(doc);
}

int CUndoRedoManager::IndexOf(CLinkedList<CUndoRedoAction>* list, CUndoRedoAction* action)
{
    int index = 0;
    for (CUndoRedoAction* a = action ? list->head : nullptr; a; a = NextAction(a), ++index)
        if (a == action)
            return index;
    return -1;
}

bool CUndoRedoManager::WriteUndoHistoryToFile(CFile* file, COrvexDoc* doc, int version)
{
    int count = 0;
    for (CUndoRedoAction* a = m_actions.head; a; a = NextAction(a))
        ++count;
    MAP_WriteInt(file, count);
    MAP_WriteInt(file, IndexOf(&m_actions, m_undoPos));
    MAP_WriteInt(file, IndexOf(&m_actions, m_redoPos));
    for (CUndoRedoAction* a = m_actions.head; a; a = NextAction(a)) {
        CUndoRedoAction::WriteUndoRedoToFile(file, doc, version, a);
        Sys_StepStatusBar();
    }
    return true;
}

bool CUndoRedoManager::ReadUndoHistroryFromFile(CFile* file, COrvexDoc* doc, int version)
{
    // Object records inside the history never step the progress control,
    // and the mark is down again however the reading ends.
    CProgressSteppingMark notStepping(false);
    ClearUndoStack();
    int total = 0;
    if (!MAP_ReadCount(file, &total, kMinActionBytes))
        return true;
    int undoIndex = MAP_ReadInt(file);
    int redoIndex = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return true;
    const int drop = total > kMaxActions ? total - kMaxActions : 0;
    // Positions are shifted past the dropped actions in 64 bits: a stored
    // position near the int limits must not wrap into a valid one.
    auto shifted = [drop](int index) {
        const long long v = static_cast<long long>(index) - drop;
        return v < 0 ? -1 : static_cast<int>(v);
    };
    undoIndex = shifted(undoIndex);
    redoIndex = shifted(redoIndex);
    int dropped = 0;
    int kept = 0;
    for (int i = 0; i < total; ++i) {
        CUndoRedoAction* action = CUndoRedoAction::ReadUndoRedoFromFile(file, doc, version);
        Sys_StepStatusBar();
        // A record of a class no one knows, or one cut off, carries no length
        // to skip it by: the history ends with what came before it.
        if (!action)
            break;
        if (dropped < drop) {
            delete action;
            ++dropped;
            continue;
        }
        m_actions.AddItem(action);
        ++kept;
    }
    m_count = kept;
    m_undoPos = undoIndex < kept ? ActionAt(&m_actions, undoIndex) : nullptr;
    m_redoPos = redoIndex < kept ? ActionAt(&m_actions, redoIndex) : nullptr;
    return true;
}

// --- shared helpers

int* CUndoRedoManager::AllocateUIDs(int n) { return n > 0 ? new int[size_t(n)]() : nullptr; }

void CUndoRedoManager::DeleteUIDs(int* uids) { delete[] uids; }

int* CUndoRedoManager::GetObjectUIDs(CLinkedList<CMapObject>* list, int* count)
{
    const std::vector<int> uids = UIDsOf(list);
    if (count)
        *count = int(uids.size());
    if (uids.empty())
        return nullptr;
    int* array = AllocateUIDs(int(uids.size()));
    std::copy(uids.begin(), uids.end(), array);
    return array;
}

std::vector<int> CUndoRedoManager::UIDsOf(CLinkedList<CMapObject>* list)
{
    std::vector<int> uids;
    for (CMapObject* o = list ? list->head : nullptr; o; o = NextObject(o))
        uids.push_back(o->GetUID());
    return uids;
}

CMapObject* CUndoRedoManager::CopyObject(CMapObject* object, COrvexDoc* doc)
{
    // An object carried by a track animation is kept as it is without its
    // pose: the pose is undone when the mode ends, a step holding it never.
    CMapObject* copy = nullptr;
    object->WithoutAnimPose(doc, [&] { copy = object->Clone(); });
    if (copy)
        copy->CopyState(object, doc);
    return copy;
}

void CUndoRedoManager::CopyObjectList(CLinkedList<CMapObject>* from, CLinkedList<CMapObject>* to, COrvexDoc* doc)
{
    to->ReleaseList();
    for (CMapObject* o = from->head; o; o = NextObject(o))
        if (CMapObject* copy = CopyObject(o, doc))
            to->AddItem(copy);
}

void CUndoRedoManager::DuplicateListIntoDocument(CLinkedList<CMapObject>* list, COrvexDoc* doc)
{
    for (CMapObject* stored = list->head; stored; stored = NextObject(stored)) {
        CMapObject* clone = stored->Clone();
        if (!clone)
            continue;
        doc->AddObjectToMap(clone);
        doc->AddObjectToSelection(clone);
        clone->CopyState(stored, doc);
        doc->Prop_AddObject(clone);
    }
}

void CUndoRedoManager::SelectObjectsByUIDs(COrvexDoc* doc, const int* uids, int n)
{
    if (!uids || n <= 0)
        return;
    // One pass builds the lookup (the unselected list wins over the selected
    // one, the first object over later ones), so selecting many objects
    // stays linear.
    std::unordered_map<int, CMapObject*> byUID;
    byUID.reserve(size_t(n) * 2);
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            byUID.emplace(o->GetUID(), o);
    for (int i = 0; i < n; ++i) {
        auto found = byUID.find(uids[i]);
        if (found == byUID.end())
            continue;
        CMapObject* o = found->second;
        if (!o->IsVisible()) {
            o->SetVisible(doc, true);
            doc->Tree_SetItemState(o->GetTreeItem(), 3, o->GetName());
        }
        doc->AddObjectToMap(o);
        doc->AddObjectToSelection(o);
    }
}

// --- records

void CUndoRedoManager::WriteUIDs(CFile* file, const std::vector<int>& uids)
{
    MAP_WriteInt(file, int(uids.size()));
    for (int uid : uids)
        MAP_WriteInt(file, uid);
}

bool CUndoRedoManager::ReadUIDs(CFile* file, std::vector<int>* uids)
{
    uids->clear();
    int count = 0;
    if (!MAP_ReadCount(file, &count, 4))
        return false;
    uids->resize(size_t(count));
    for (int i = 0; i < count; ++i)
        (*uids)[size_t(i)] = MAP_ReadInt(file);
    return !MAP_ReadFailed(file);
}
