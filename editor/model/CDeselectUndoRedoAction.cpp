#include "editor/model/CDeselectUndoRedoAction.h"

#include "editor/model/UndoActionSteps.h"

using namespace undo_steps;

void CDeselectUndoRedoAction::InitUndo(CLinkedList<CMapObject>* list, COrvexDoc*)
{
    if (list && list->head)
        m_before = CUndoRedoManager::UIDsOf(list);
}

void CDeselectUndoRedoAction::Undo(COrvexDoc* doc)
{
    m_after = SelectionUIDs(doc);
    doc->ClearSelection();
    SelectUIDs(doc, m_before);
    Finish(doc);
}

void CDeselectUndoRedoAction::Redo(COrvexDoc* doc)
{
    doc->ClearSelection();
    SelectUIDs(doc, m_after);
    Finish(doc);
}

bool CDeselectUndoRedoAction::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CUndoRedoAction::WriteToFile(file, doc, version);
    CUndoRedoManager::WriteUIDs(file, m_before);
    CUndoRedoManager::WriteUIDs(file, m_after);
    return true;
}

bool CDeselectUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    return CUndoRedoAction::ReadFromFile(file, doc, version) && CUndoRedoManager::ReadUIDs(file, &m_before) &&
           CUndoRedoManager::ReadUIDs(file, &m_after);
}
