#include "editor/model/CCreateUndoRedoAction.h"

#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "editor/model/UndoActionSteps.h"

using namespace undo_steps;

CCreateUndoRedoAction::~CCreateUndoRedoAction() { delete m_held; }

void CCreateUndoRedoAction::InitUndo(CMapObject* created, CLinkedList<CMapObject>* previousSelection, COrvexDoc*)
{
    m_previous = CUndoRedoManager::UIDsOf(previousSelection);
    m_createdUID = created ? created->GetUID() : -1;
}

void CCreateUndoRedoAction::Undo(COrvexDoc* doc)
{
    doc->ClearSelection();
    if (!m_held) {
        if (CMapObject* created = doc->ObjectForUID(m_createdUID)) {
            TakeOut(doc, created);
            m_held = created;
        }
    }
    SelectUIDs(doc, m_previous);
    Finish(doc);
}

void CCreateUndoRedoAction::Redo(COrvexDoc* doc)
{
    m_previous = SelectionUIDs(doc);
    doc->ClearSelection();
    if (CMapObject* held = m_held) {
        m_held = nullptr;
        doc->AddObjectToMap(held);
        doc->AddObjectToSelection(held);
        doc->Prop_AddObject(held);
    }
    Finish(doc);
}

bool CCreateUndoRedoAction::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CUndoRedoAction::WriteToFile(file, doc, version);
    CUndoRedoManager::WriteUIDs(file, m_previous);
    MAP_WriteInt(file, m_createdUID);
    WriteHeldObject(file, doc, version, m_held);
    return true;
}

bool CCreateUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    delete m_held;
    m_held = nullptr;
    if (!CUndoRedoAction::ReadFromFile(file, doc, version) || !CUndoRedoManager::ReadUIDs(file, &m_previous))
        return false;
    m_createdUID = MAP_ReadInt(file);
    return ReadHeldObject(file, doc, version, &m_held);
}

void CCreateUndoRedoAction::ReconnectEntDefs(COrvexDoc* doc) { ReconnectObject(m_held, doc); }
