#pragma once
// The taking out of an entity whose brushes stay: the action holds the
// entity; Undo gives it back, Redo takes it out again.
#include "editor/model/CLinkUndoRedoAction.h"

class CUnlinkUndoRedoAction : public CLinkUndoRedoAction {
public:
    CUnlinkUndoRedoAction() = default;
    ~CUnlinkUndoRedoAction() override = default;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kUnlink; }
    // A link the other way round: Undo brings the entity back.
    void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn) override
    {
        CLinkUndoRedoAction::GetStepNumbers(!undo, takesOut, bringsIn);
    }

    // Holds the entity being taken out (owned from now on) and its UID.
    void InitUndo(CEntity* entity);
};
