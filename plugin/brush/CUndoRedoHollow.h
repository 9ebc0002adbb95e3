#pragma once
// The undo action of Hollow: copies of the brushes before and of the walls
// that replaced them.
#include "editor/model/CUndoRedoAction.h"
#include "foundation/CLinkedList.h"

class CMapObject;

class CUndoRedoHollow : public CUndoRedoAction {
public:
    static constexpr int kClassId = 1064;

    CUndoRedoHollow();
    ~CUndoRedoHollow() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kClassId; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Undo takes out the new brushes and brings back the old; Redo the other way round.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override;
    // Copies of both lists, UIDs and names kept.
    void SetLists(CLinkedList<CMapObject>* oldBrushes, CLinkedList<CMapObject>* results, COrvexDoc* doc);

    CLinkedList<CMapObject>* GetOldBrushes() { return &m_oldBrushes; }
    CLinkedList<CMapObject>* GetResults() { return &m_results; }

private:
    CLinkedList<CMapObject> m_oldBrushes{true};
    CLinkedList<CMapObject> m_results{true};
};
