#include "plugin/brush/CUndoRedoHollow.h"

#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "plugin/brush/BrushCSG.h"

namespace {
// The selection: after a duplication, the copies just put back.
std::vector<CMapObject*> Selected(COrvexDoc* doc)
{
    std::vector<CMapObject*> found;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        found.push_back(o);
    return found;
}

// Takes the document from one side of the hollow to the other: the objects
// recorded as the other side are selected by UID and deleted, whatever else
// is selected, and copies of this side come back selected.
void Swap(COrvexDoc* doc, CLinkedList<CMapObject>* removed, CLinkedList<CMapObject>* restored)
{
    const std::vector<int> uids = CUndoRedoManager::UIDsOf(removed);
    doc->ClearSelection();
    CUndoRedoManager::SelectObjectsByUIDs(doc, uids.data(), int(uids.size()));
    doc->DeleteSelection();
    CUndoRedoManager::DuplicateListIntoDocument(restored, doc);
    CSG_RelinkOwners(doc, uids, Selected(doc));
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
}
}  // namespace

CUndoRedoHollow::CUndoRedoHollow() = default;

CUndoRedoHollow::~CUndoRedoHollow() = default;

void CUndoRedoHollow::Undo(COrvexDoc* doc) { Swap(doc, &m_results, &m_oldBrushes); }

void CUndoRedoHollow::Redo(COrvexDoc* doc) { Swap(doc, &m_oldBrushes, &m_results); }

bool CUndoRedoHollow::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    if (!CUndoRedoAction::WriteToFile(file, doc, version))
        return false;
    return MAP_WriteObjectList(file, doc, version, &m_oldBrushes) &&
           MAP_WriteObjectList(file, doc, version, &m_results);
}

bool CUndoRedoHollow::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    m_oldBrushes.ReleaseList();
    m_results.ReleaseList();
    if (!CUndoRedoAction::ReadFromFile(file, doc, version))
        return false;
    return MAP_ReadObjectList(file, doc, version, &m_oldBrushes) &&
           MAP_ReadObjectList(file, doc, version, &m_results) && !MAP_ReadFailed(file);
}

void CUndoRedoHollow::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    *takesOut = CUndoRedoManager::UIDsOf(undo ? &m_results : &m_oldBrushes);
    *bringsIn = CUndoRedoManager::UIDsOf(undo ? &m_oldBrushes : &m_results);
}

void CUndoRedoHollow::ForEachHeldObject(const std::function<void(CMapObject*)>& visit)
{
    for (CLinkedList<CMapObject>* list : {&m_oldBrushes, &m_results})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            visit(o);
}

void CUndoRedoHollow::ReconnectEntDefs(COrvexDoc* doc)
{
    m_oldBrushes.WalkList(COrvexDoc::ReconnectEntity, doc, nullptr);
    m_results.WalkList(COrvexDoc::ReconnectEntity, doc, nullptr);
}

void CUndoRedoHollow::SetLists(CLinkedList<CMapObject>* oldBrushes, CLinkedList<CMapObject>* results, COrvexDoc* doc)
{
    CUndoRedoManager::CopyObjectList(oldBrushes, &m_oldBrushes, doc);
    CUndoRedoManager::CopyObjectList(results, &m_results, doc);
}
