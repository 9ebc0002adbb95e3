#pragma once
// A paste: UIDs A are the selection before it, UIDs B and the stored copies
// the pasted objects. Undo stores them as they are then and deletes them,
// Redo re-creates them with their former UIDs, names and places.
#include "editor/model/CDeleteUndoRedoAction.h"

class CPasteUndoRedoAction : public CDeleteUndoRedoAction {
public:
    CPasteUndoRedoAction() = default;
    ~CPasteUndoRedoAction() override = default;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kPaste; }
    // Undo takes out the pasted objects; Redo brings in the stored ones.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;

    void InitUndo(CLinkedList<CMapObject>* pasted, CLinkedList<CMapObject>* previousSelection, COrvexDoc* doc);
};
