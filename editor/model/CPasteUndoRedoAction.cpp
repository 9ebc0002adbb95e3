/*
 * Undo step for a paste. InitUndo records the UIDs of the earlier selection (m_uidsA), the UIDs of
 * the pasted objects (m_uidsB) and copies of the pasted objects. Undo deletes whatever carries the
 * pasted UIDs and reselects the earlier selection. Redo clones the stored copies back into the map
 * and the selection and records the clones' UIDs for the next Undo.
 */
#include "editor/model/CPasteUndoRedoAction.h"

#include "editor/model/UndoActionSteps.h"

using namespace undo_steps;

void CPasteUndoRedoAction::InitUndo(CLinkedList<CMapObject>* pasted, CLinkedList<CMapObject>* previousSelection,
                                    COrvexDoc* doc)
{
    m_uidsA = CUndoRedoManager::UIDsOf(previousSelection);
    m_uidsB = CUndoRedoManager::UIDsOf(pasted);
    CUndoRedoManager::CopyObjectList(pasted, &m_stored, doc);
}

void CPasteUndoRedoAction::Undo(COrvexDoc* doc)
{
    doc->ClearSelection();
    SelectUIDs(doc, m_uidsB);
    // Redo gives back the objects as Undo takes them: a Shift-drag's copies
    // move within this same step, after it stored them.
    if (doc->GetSelectedObjectList()->head)
        CUndoRedoManager::CopyObjectList(doc->GetSelectedObjectList(), &m_stored, doc);
    doc->DeleteSelection();
    SelectUIDs(doc, m_uidsA);
    Finish(doc);
}

void CPasteUndoRedoAction::Redo(COrvexDoc* doc)
{
    // The selection as it stands at Redo time is the one the following Undo restores.
    m_uidsA = SelectionUIDs(doc);
    doc->ClearSelection();
    m_uidsB.clear();
    for (CMapObject* stored = m_stored.head; stored; stored = static_cast<CMapObject*>(stored->next)) {
        CMapObject* clone = stored->Clone();
        // A stored object that yields no clone is skipped, so it gets no UID in m_uidsB and the
        // next Undo leaves it alone.
        if (!clone)
            continue;
        clone->CopyState(stored, doc);
        doc->AddObjectToMap(clone);
        doc->AddObjectToSelection(clone);
        clone->SetName(stored->GetName());
        doc->Prop_AddObject(clone);
        m_uidsB.push_back(clone->GetUID());
    }
    Finish(doc);
}

void CPasteUndoRedoAction::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    std::vector<int> stored = CUndoRedoManager::UIDsOf(&m_stored);
    if (!undo) {
        *bringsIn = std::move(stored);
        return;
    }
    *takesOut = std::move(stored);
    // Undo lists the stored UIDs first and the pasted UIDs after them, so a UID found in both
    // lists appears twice.
    takesOut->insert(takesOut->end(), m_uidsB.begin(), m_uidsB.end());
}
