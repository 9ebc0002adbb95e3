#include "editor/model/CDeleteUndoRedoAction.h"

#include "editor/model/OrvexMap.h"
#include "editor/model/UndoActionSteps.h"

using namespace undo_steps;

void CDeleteUndoRedoAction::InitUndo(CLinkedList<CMapObject>* list, COrvexDoc* doc)
{
    CUndoRedoManager::CopyObjectList(list, &m_stored, doc);
}

void CDeleteUndoRedoAction::Undo(COrvexDoc* doc)
{
    m_uidsA = SelectionUIDs(doc);
    doc->ClearSelection();
    CUndoRedoManager::DuplicateListIntoDocument(&m_stored, doc);
    m_uidsB = SelectionUIDs(doc);
    Finish(doc);
}

void CDeleteUndoRedoAction::Redo(COrvexDoc* doc)
{
    doc->ClearSelection();
    SelectUIDs(doc, m_uidsB);
    doc->DeleteSelection();
    SelectUIDs(doc, m_uidsA);
    m_uidsB.clear();
    Finish(doc);
}

bool CDeleteUndoRedoAction::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CUndoRedoAction::WriteToFile(file, doc, version);
    CUndoRedoManager::WriteUIDs(file, m_uidsA);
    CUndoRedoManager::WriteUIDs(file, m_uidsB);
    MAP_WriteObjectList(file, doc, version, &m_stored);
    return true;
}

bool CDeleteUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    m_stored.ReleaseList();
    return CUndoRedoAction::ReadFromFile(file, doc, version) && CUndoRedoManager::ReadUIDs(file, &m_uidsA) &&
           CUndoRedoManager::ReadUIDs(file, &m_uidsB) &&
           MAP_ReadObjectList(file, doc, version, &m_stored);
}

void CDeleteUndoRedoAction::ReconnectEntDefs(COrvexDoc* doc) { ReconnectList(&m_stored, doc); }

void CDeleteUndoRedoAction::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    std::vector<int> stored = CUndoRedoManager::UIDsOf(&m_stored);
    if (undo) {
        *bringsIn = std::move(stored);
        return;
    }
    *takesOut = std::move(stored);
    takesOut->insert(takesOut->end(), m_uidsB.begin(), m_uidsB.end());
}

void CDeleteUndoRedoAction::ForEachHeldObject(const std::function<void(CMapObject*)>& visit)
{
    for (CMapObject* o = m_stored.head; o; o = static_cast<CMapObject*>(o->next))
        visit(o);
}
