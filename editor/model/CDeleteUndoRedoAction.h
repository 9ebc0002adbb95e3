#pragma once
// The deletion of the selected objects: copies of them are kept, Undo puts
// them back selected, Redo deletes them again.
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CUndoRedoAction.h"

class CDeleteUndoRedoAction : public CUndoRedoAction {
public:
    CDeleteUndoRedoAction() = default;
    ~CDeleteUndoRedoAction() override = default;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kDelete; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Undo brings in the stored objects; Redo takes them out.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override;

    // The stored list becomes copies of the objects about to be deleted.
    void InitUndo(CLinkedList<CMapObject>* list, COrvexDoc* doc);

    const std::vector<int>& GetUIDsA() const { return m_uidsA; }
    const std::vector<int>& GetUIDsB() const { return m_uidsB; }
    CLinkedList<CMapObject>* GetStoredList() { return &m_stored; }

protected:
    std::vector<int> m_uidsA;
    std::vector<int> m_uidsB;
    CLinkedList<CMapObject> m_stored{true};
};
