#pragma once
// The making of an entity that owns the selected brushes: Undo unlinks the
// brushes and holds the entity, Redo gives it back with its brushes.
#include "editor/model/CUndoRedoAction.h"

class CEntity;

class CLinkUndoRedoAction : public CUndoRedoAction {
public:
    CLinkUndoRedoAction() = default;
    ~CLinkUndoRedoAction() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kLink; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void ReconnectEntDefs(COrvexDoc* doc) override;
    // Undo takes the entity out; Redo brings it back.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override;
    void ForEachHeldObject(const std::function<void(CMapObject*)>& visit) override;

    // The UID of the entity just made.
    void InitUndo(CEntity* entity);

    int GetEntityUID() const { return m_entityUID; }
    CEntity* GetHeldEntity() const { return m_held; }

protected:
    // Takes the entity out of the document and holds it.
    void TakeEntityOut(COrvexDoc* doc);
    // Gives a held entity back to the document with its owned objects.
    void PutEntityBack(COrvexDoc* doc);

    CEntity* m_held = nullptr;  // owned while out of the document
    int m_entityUID = -1;
};
