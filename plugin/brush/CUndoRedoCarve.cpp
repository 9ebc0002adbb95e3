#include "plugin/brush/CUndoRedoCarve.h"

#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "plugin/brush/BrushCSG.h"

namespace {
void WriteUIDArray(CFile* file, const int* uids, int count)
{
    MAP_WriteInt(file, count);
    for (int i = 0; i < count; ++i)
        MAP_WriteInt(file, uids[i]);
}

// A count below 1 leaves no array.
bool ReadUIDArray(CFile* file, int** uids, int* count)
{
    CUndoRedoManager::DeleteUIDs(*uids);
    *uids = nullptr;
    *count = 0;
    int n = 0;
    if (!MAP_ReadCount(file, &n, 4, true))
        return false;
    if (n < 1)
        return true;
    *uids = CUndoRedoManager::AllocateUIDs(n);
    for (int i = 0; i < n; ++i)
        (*uids)[i] = MAP_ReadInt(file);
    *count = n;
    return !MAP_ReadFailed(file);
}

std::vector<int> AsVector(const int* uids, int count) { return std::vector<int>(uids, uids + (uids ? count : 0)); }
}  // namespace

CUndoRedoCarve::CUndoRedoCarve() = default;

CUndoRedoCarve::~CUndoRedoCarve()
{
    CUndoRedoManager::DeleteUIDs(m_cutterUIDs);
    CUndoRedoManager::DeleteUIDs(m_oldUIDs);
    CUndoRedoManager::DeleteUIDs(m_resultUIDs);
}

void CUndoRedoCarve::Swap(COrvexDoc* doc, const int* removed, int removedCount, CLinkedList<CMapObject>* restored)
{
    doc->ClearSelection();
    CUndoRedoManager::SelectObjectsByUIDs(doc, removed, removedCount);
    doc->DeleteSelection();
    CUndoRedoManager::DuplicateListIntoDocument(restored, doc);
    std::vector<CMapObject*> back;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        back.push_back(o);
    CSG_RelinkOwners(doc, AsVector(removed, removedCount), back);
    doc->ClearSelection();
    CUndoRedoManager::SelectObjectsByUIDs(doc, m_cutterUIDs, m_cutterCount);
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
}

void CUndoRedoCarve::Undo(COrvexDoc* doc) { Swap(doc, m_resultUIDs, m_resultCount, &m_oldBrushes); }

void CUndoRedoCarve::Redo(COrvexDoc* doc) { Swap(doc, m_oldUIDs, m_oldCount, &m_results); }

bool CUndoRedoCarve::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    if (!CUndoRedoAction::WriteToFile(file, doc, version))
        return false;
    if (!MAP_WriteObjectList(file, doc, version, &m_oldBrushes) ||
        !MAP_WriteObjectList(file, doc, version, &m_results))
        return false;
    WriteUIDArray(file, m_cutterUIDs, m_cutterCount);
    WriteUIDArray(file, m_oldUIDs, m_oldCount);
    WriteUIDArray(file, m_resultUIDs, m_resultCount);
    return !MAP_ReadFailed(file);
}

bool CUndoRedoCarve::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    m_oldBrushes.ReleaseList();
    m_results.ReleaseList();
    if (!CUndoRedoAction::ReadFromFile(file, doc, version))
        return false;
    return MAP_ReadObjectList(file, doc, version, &m_oldBrushes) &&
           MAP_ReadObjectList(file, doc, version, &m_results) &&
           ReadUIDArray(file, &m_cutterUIDs, &m_cutterCount) && ReadUIDArray(file, &m_oldUIDs, &m_oldCount) &&
           ReadUIDArray(file, &m_resultUIDs, &m_resultCount);
}

void CUndoRedoCarve::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    *takesOut = undo ? AsVector(m_resultUIDs, m_resultCount) : AsVector(m_oldUIDs, m_oldCount);
    *bringsIn = CUndoRedoManager::UIDsOf(undo ? &m_oldBrushes : &m_results);
}

void CUndoRedoCarve::ForEachHeldObject(const std::function<void(CMapObject*)>& visit)
{
    for (CLinkedList<CMapObject>* list : {&m_oldBrushes, &m_results})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            visit(o);
}

void CUndoRedoCarve::ReconnectEntDefs(COrvexDoc* doc)
{
    m_oldBrushes.WalkList(COrvexDoc::ReconnectEntity, doc, nullptr);
    m_results.WalkList(COrvexDoc::ReconnectEntity, doc, nullptr);
}

void CUndoRedoCarve::SetLists(CLinkedList<CMapObject>* cutters, CLinkedList<CMapObject>* oldBrushes,
                              CLinkedList<CMapObject>* results, COrvexDoc* doc)
{
    CUndoRedoManager::CopyObjectList(oldBrushes, &m_oldBrushes, doc);
    CUndoRedoManager::CopyObjectList(results, &m_results, doc);
    CUndoRedoManager::DeleteUIDs(m_cutterUIDs);
    CUndoRedoManager::DeleteUIDs(m_oldUIDs);
    CUndoRedoManager::DeleteUIDs(m_resultUIDs);
    m_cutterUIDs = CUndoRedoManager::GetObjectUIDs(cutters, &m_cutterCount);
    m_oldUIDs = CUndoRedoManager::GetObjectUIDs(oldBrushes, &m_oldCount);
    m_resultUIDs = CUndoRedoManager::GetObjectUIDs(results, &m_resultCount);
}
