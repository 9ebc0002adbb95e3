#include "editor/model/CLinkUndoRedoAction.h"

#include "editor/model/CEntity.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "editor/model/UndoActionSteps.h"

using namespace undo_steps;

CLinkUndoRedoAction::~CLinkUndoRedoAction() { delete m_held; }

void CLinkUndoRedoAction::InitUndo(CEntity* entity) { m_entityUID = entity ? entity->GetUID() : -1; }

void CLinkUndoRedoAction::TakeEntityOut(COrvexDoc* doc)
{
    if (m_held)
        return;
    CEntity* entity = dynamic_cast<CEntity*>(doc->ObjectForUID(m_entityUID));
    if (!entity)
        return;
    entity->UnlinkOwnedObjects(doc);
    TakeOut(doc, entity);
    m_held = entity;
    Finish(doc);
}

void CLinkUndoRedoAction::PutEntityBack(COrvexDoc* doc)
{
    CEntity* entity = m_held;
    if (!entity)
        return;
    m_held = nullptr;
    doc->AddObjectToMap(entity);
    doc->Prop_AddObject(entity);
    entity->RelinkOwnedObjects(doc);
    doc->ClearSelection();
    entity->SelectOwnedObjects(doc);
    Finish(doc);
}

void CLinkUndoRedoAction::Undo(COrvexDoc* doc) { TakeEntityOut(doc); }

void CLinkUndoRedoAction::Redo(COrvexDoc* doc) { PutEntityBack(doc); }

bool CLinkUndoRedoAction::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CUndoRedoAction::WriteToFile(file, doc, version);
    MAP_WriteInt(file, m_entityUID);
    WriteHeldObject(file, doc, version, m_held);
    return true;
}

bool CLinkUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    delete m_held;
    m_held = nullptr;
    if (!CUndoRedoAction::ReadFromFile(file, doc, version))
        return false;
    m_entityUID = MAP_ReadInt(file);
    CMapObject* object = nullptr;
    if (!ReadHeldObject(file, doc, version, &object))
        return false;
    if (!object)
        return true;
    m_held = dynamic_cast<CEntity*>(object);
    if (!m_held) {
        // A held record that is not an entity cannot be put back as one.
        delete object;
        return false;
    }
    return true;
}

void CLinkUndoRedoAction::ReconnectEntDefs(COrvexDoc* doc) { ReconnectObject(m_held, doc); }

void CLinkUndoRedoAction::GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn)
{
    (undo ? takesOut : bringsIn)->push_back(m_held ? m_held->GetUID() : m_entityUID);
}

void CLinkUndoRedoAction::ForEachHeldObject(const std::function<void(CMapObject*)>& visit)
{
    if (m_held)
        visit(m_held);
}
