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

    void InitUndo(CLinkedList<CMapObject>* pasted, CLinkedList<CMapObject>* previousSelection, COrvexDoc* doc);
};
