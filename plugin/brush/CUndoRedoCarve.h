#pragma once
// The undo action of Carve: the UIDs of the cutters, of the carved brushes
// and of their pieces, with copies of the carved brushes and the pieces.
#include "editor/model/CUndoRedoAction.h"
#include "foundation/CLinkedList.h"

class CMapObject;

class CUndoRedoCarve : public CUndoRedoAction {
public:
    static constexpr int kClassId = 1065;

    CUndoRedoCarve();
    ~CUndoRedoCarve() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kClassId; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Undo takes out the new brushes and brings back the old; Redo the other way round.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override;
    void SetLists(CLinkedList<CMapObject>* cutters, CLinkedList<CMapObject>* oldBrushes,
                  CLinkedList<CMapObject>* results, COrvexDoc* doc);

    CLinkedList<CMapObject>* GetOldBrushes() { return &m_oldBrushes; }
    CLinkedList<CMapObject>* GetResults() { return &m_results; }
    int GetCutterCount() const { return m_cutterCount; }
    const int* GetCutterUIDs() const { return m_cutterUIDs; }
    int GetOldCount() const { return m_oldCount; }
    const int* GetOldUIDs() const { return m_oldUIDs; }
    int GetResultCount() const { return m_resultCount; }
    const int* GetResultUIDs() const { return m_resultUIDs; }

private:
    // Deletes the objects named by removed, puts copies of restored into the
    // document and selects the cutters again.
    void Swap(COrvexDoc* doc, const int* removed, int removedCount, CLinkedList<CMapObject>* restored);

    int* m_cutterUIDs = nullptr;
    int m_cutterCount = 0;
    int* m_oldUIDs = nullptr;
    int m_oldCount = 0;
    int* m_resultUIDs = nullptr;
    int m_resultCount = 0;
    CLinkedList<CMapObject> m_oldBrushes{true};
    CLinkedList<CMapObject> m_results{true};
};
