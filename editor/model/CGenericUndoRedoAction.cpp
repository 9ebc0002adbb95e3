/*
 * Holds copies of objects from before and after a command. InitUndo copies the given objects and
 * records their UIDs. Undo and Redo each select those UIDs, delete them and duplicate one held
 * list into the document. The file record stores the base record, then the UIDs, the undo list and
 * the redo list, and reading follows the same order. The undo_steps helpers reconnect entities to
 * their definitions and write or read one optional held object.
 */
#include "editor/model/CGenericUndoRedoAction.h"

#include "editor/model/CEntity.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "editor/model/UndoActionSteps.h"
#include "foundation/CFile.h"

namespace undo_steps {
void ReconnectObject(CMapObject* object, COrvexDoc* doc)
{
    // Only entity-class objects are reconnected; null and other classes are skipped.
    if (object && object->GetClass() == CMapObject::kClassEntity)
        object->OnConnectToEntDefs(doc);
}

void ReconnectList(CLinkedList<CMapObject>* list, COrvexDoc* doc)
{
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        ReconnectObject(o, doc);
}

void WriteHeldObject(CFile* file, COrvexDoc* doc, int version, CMapObject* held)
{
    // The 1 or 0 flag comes first, so the reader knows whether an object follows.
    MAP_WriteInt(file, held ? 1 : 0);
    if (held)
        MAP_WriteObject(file, doc, version, held);
}

bool ReadHeldObject(CFile* file, COrvexDoc* doc, int version, CMapObject** held)
{
    *held = nullptr;
    const int stored = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return false;
    if (!stored)
        return true;
    *held = MAP_ReadObject(file, doc, version);
    return *held != nullptr;
}
}  // namespace undo_steps

using namespace undo_steps;

void CGenericUndoRedoAction::InitUndo(CLinkedList<CMapObject>* list, COrvexDoc* doc)
{
    CUndoRedoManager::CopyObjectList(list, &m_undoList, doc);
    // The UIDs are taken from the live objects, which is how Undo and Redo find them in the
    // document again.
    m_uids = CUndoRedoManager::UIDsOf(list);
}

void CGenericUndoRedoAction::MakeRedoList(COrvexDoc* doc)
{
    // Undo calls this right after selecting the UIDs, so it copies the changed objects before they
    // are deleted.
    CUndoRedoManager::CopyObjectList(doc->GetSelectedObjectList(), &m_redoList, doc);
}

namespace {
// In track-animation mode the selection is what the track carries: a step
// that puts objects back as they were changes nothing of what is carried.
struct Carried {
    // Records the selection's UIDs at construction in track-animation mode. Keep then swaps the
    // step's resulting selection back to those UIDs. It must be constructed before the step clears
    // the selection.
    explicit Carried(COrvexDoc* doc) : mode(doc->IsInTrackAnimationMode())
    {
        if (mode)
            uids = SelectionUIDs(doc);
    }
    void Keep(COrvexDoc* doc) const
    {
        if (!mode)
            return;
        doc->ClearSelection();
        SelectUIDs(doc, uids);
    }
    bool mode;
    std::vector<int> uids;
};
}  // namespace

void CGenericUndoRedoAction::Undo(COrvexDoc* doc)
{
    const Carried carried(doc);
    doc->ClearSelection();
    SelectUIDs(doc, m_uids);
    // The redo copy must be taken before DeleteSelection, or the changed objects are gone.
    MakeRedoList(doc);
    doc->DeleteSelection();
    CUndoRedoManager::DuplicateListIntoDocument(&m_undoList, doc);
    carried.Keep(doc);
    Finish(doc);
}

void CGenericUndoRedoAction::Redo(COrvexDoc* doc)
{
    const Carried carried(doc);
    doc->ClearSelection();
    SelectUIDs(doc, m_uids);
    doc->DeleteSelection();
    CUndoRedoManager::DuplicateListIntoDocument(&m_redoList, doc);
    carried.Keep(doc);
    Finish(doc);
}

bool CGenericUndoRedoAction::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    // The order of these writes must match the reads in ReadFromFile.
    CUndoRedoAction::WriteToFile(file, doc, version);
    CUndoRedoManager::WriteUIDs(file, m_uids);
    MAP_WriteObjectList(file, doc, version, &m_undoList);
    MAP_WriteObjectList(file, doc, version, &m_redoList);
    return true;
}

bool CGenericUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    // Both lists are emptied so a reread does not append to old contents. The && chain stops at
    // the first read that fails.
    m_undoList.ReleaseList();
    m_redoList.ReleaseList();
    return CUndoRedoAction::ReadFromFile(file, doc, version) && CUndoRedoManager::ReadUIDs(file, &m_uids) &&
           MAP_ReadObjectList(file, doc, version, &m_undoList) &&
           MAP_ReadObjectList(file, doc, version, &m_redoList);
}

void CGenericUndoRedoAction::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    *takesOut = m_uids;
    CLinkedList<CMapObject>* list = undo ? &m_undoList : &m_redoList;
    *bringsIn = !undo && !list->head ? m_uids : CUndoRedoManager::UIDsOf(list);
}

void CGenericUndoRedoAction::ForEachHeldObject(const std::function<void(CMapObject*)>& visit)
{
    // The undo list is visited before the redo list.
    for (CLinkedList<CMapObject>* list : {&m_undoList, &m_redoList})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            visit(o);
}

void CGenericUndoRedoAction::ReconnectEntDefs(COrvexDoc* doc)
{
    ReconnectList(&m_undoList, doc);
    ReconnectList(&m_redoList, doc);
}
