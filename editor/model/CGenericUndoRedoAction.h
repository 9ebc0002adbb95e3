#pragma once
// Snapshot of the selected objects before a command changed them: Undo puts
// the snapshot back (keeping the changed state for Redo), Redo the changed
// state.
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CUndoRedoAction.h"

class CGenericUndoRedoAction : public CUndoRedoAction {
public:
    CGenericUndoRedoAction() = default;
    ~CGenericUndoRedoAction() override = default;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kGeneric; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Both steps take out the objects of its UIDs and bring in the copies
    // of that step (before the first Undo, Redo's are the same objects).
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override;

    // The undo list becomes copies of the listed objects, the UIDs theirs.
    void InitUndo(CLinkedList<CMapObject>* list, COrvexDoc* doc);

    CLinkedList<CMapObject>* GetUndoList() { return &m_undoList; }
    CLinkedList<CMapObject>* GetRedoList() { return &m_redoList; }
    const std::vector<int>& GetUIDs() const { return m_uids; }

private:
    void MakeRedoList(COrvexDoc* doc);

    CLinkedList<CMapObject> m_undoList{true};
    CLinkedList<CMapObject> m_redoList{true};
    std::vector<int> m_uids;
};
