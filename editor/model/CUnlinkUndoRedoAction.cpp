#include "editor/model/CUnlinkUndoRedoAction.h"

#include "editor/model/CEntity.h"

void CUnlinkUndoRedoAction::InitUndo(CEntity* entity)
{
    m_held = entity;
    m_entityUID = entity ? entity->GetUID() : -1;
}

void CUnlinkUndoRedoAction::Undo(COrvexDoc* doc) { PutEntityBack(doc); }

void CUnlinkUndoRedoAction::Redo(COrvexDoc* doc) { TakeEntityOut(doc); }
