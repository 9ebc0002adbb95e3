#pragma once
// The creation of one object: Undo takes it out of the document and holds
// it, Redo gives it back.
#include <memory>
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CUndoRedoAction.h"

class CCreateUndoRedoAction : public CUndoRedoAction {
public:
    CCreateUndoRedoAction() = default;
    ~CCreateUndoRedoAction() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kCreate; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Undo takes the created object out; Redo brings it back.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override
    {
        (undo ? takesOut : bringsIn)->push_back(m_held ? m_held->GetUID() : m_createdUID);
    }
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override
    {
        if (m_held)
            visit(m_held);
    }

    void InitUndo(CMapObject* created, CLinkedList<CMapObject>* previousSelection, COrvexDoc* doc);

    int GetCreatedUID() const { return m_createdUID; }
    CMapObject* GetHeldObject() const { return m_held; }
    const std::vector<int>& GetPreviousSelection() const { return m_previous; }

private:
    std::vector<int> m_previous;
    CMapObject* m_held = nullptr;  // owned while out of the document
    int m_createdUID = -1;
};
