#pragma once
// A change of which objects are selected ("Selection Change").
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CUndoRedoAction.h"

class CDeselectUndoRedoAction : public CUndoRedoAction {
public:
    CDeselectUndoRedoAction() = default;
    ~CDeselectUndoRedoAction() override = default;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kDeselect; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;

    // With a non-empty list the before-UIDs become its UIDs.
    void InitUndo(CLinkedList<CMapObject>* list, COrvexDoc* doc);

    const std::vector<int>& GetBeforeUIDs() const { return m_before; }
    const std::vector<int>& GetAfterUIDs() const { return m_after; }

private:
    std::vector<int> m_before;
    std::vector<int> m_after;
};
