#pragma once
// Steps shared by the editor's undo actions (internal to the model folder).
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"

namespace undo_steps {
inline void SelectUIDs(COrvexDoc* doc, const std::vector<int>& uids)
{
    CUndoRedoManager::SelectObjectsByUIDs(doc, uids.data(), int(uids.size()));
}

inline std::vector<int> SelectionUIDs(COrvexDoc* doc) { return CUndoRedoManager::UIDsOf(doc->GetSelectedObjectList()); }

// Every Undo and Redo ends so.
inline void Finish(COrvexDoc* doc)
{
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
}

// Takes an object out of the document (not selected, no tree item); the
// caller holds it.
inline void TakeOut(COrvexDoc* doc, CMapObject* object)
{
    doc->AddObjectToMap(object);
    doc->Prop_RemoveObject(object);
    doc->DetachObject(object);
}

void ReconnectList(CLinkedList<CMapObject>* list, COrvexDoc* doc);
void ReconnectObject(CMapObject* object, COrvexDoc* doc);

// An object an action may hold: a flag, then the object's record when set.
void WriteHeldObject(CFile* file, COrvexDoc* doc, int version, CMapObject* held);
// False when the record is damaged; *held is null when none was stored.
bool ReadHeldObject(CFile* file, COrvexDoc* doc, int version, CMapObject** held);
}  // namespace undo_steps
