#pragma once
// A document's undo history: at most 64 actions, oldest first, with the
// action the next Undo undoes and the one the next Redo redoes.
#include <cstddef>
#include <vector>

#include "editor/model/CUndoRedoAction.h"
#include "foundation/CLinkedList.h"

class CCmdUI;
class CFile;
class CMapObject;
class COrvexDoc;

class CUndoRedoManager {
public:
    static constexpr int kMaxActions = 64;

    CUndoRedoManager();
    CUndoRedoManager(const CUndoRedoManager&) = delete;
    CUndoRedoManager& operator=(const CUndoRedoManager&) = delete;
    virtual ~CUndoRedoManager();

    // Drops the redo branch and the oldest actions beyond 64, then appends
    // the action as the new undo position. The manager owns it.
    void AddUndoItem(CUndoRedoAction* action);
    void PerformUndo(COrvexDoc* doc);
    void PerformRedo(COrvexDoc* doc);
    void ClearUndoStack();
    void UpdateUndoMenu(CCmdUI* cmdUI);
    void UpdateRedoMenu(CCmdUI* cmdUI);
    int GetUndoHistoryCount() const { return m_count; }
    void ReconnectEntDefs(COrvexDoc* doc);

    bool WriteUndoHistoryToFile(CFile* file, COrvexDoc* doc, int version);
    // Keeps the newest 64 actions with their positions. A record that cannot
    // be read ends the history there: what was read before it is kept.
    bool ReadUndoHistroryFromFile(CFile* file, COrvexDoc* doc, int version);

    // Drops the action and every one before it (a history read from a file
    // that cannot be undone past it).
    void DropThrough(CUndoRedoAction* action);
    // Drops the action and every one after it (nor redone past it).
    void DropFrom(CUndoRedoAction* action);

    CUndoRedoAction* GetUndoPosition() const { return m_undoPos; }
    CUndoRedoAction* GetRedoPosition() const { return m_redoPos; }
    CLinkedList<CUndoRedoAction>* GetActionList() { return &m_actions; }

    // UID arrays made and freed on the editor's heap.
    static int* GetObjectUIDs(CLinkedList<CMapObject>* list, int* count);
    static int* AllocateUIDs(int n);
    static void DeleteUIDs(int* uids);
    // Deletes the objects of to, then appends a copy of every object of from.
    static void CopyObjectList(CLinkedList<CMapObject>* from, CLinkedList<CMapObject>* to, COrvexDoc* doc);
    // Puts a new clone of every stored copy into the document, selected.
    static void DuplicateListIntoDocument(CLinkedList<CMapObject>* list, COrvexDoc* doc);
    // Selects the objects with these UIDs, in array order.
    static void SelectObjectsByUIDs(COrvexDoc* doc, const int* uids, int n);
    // A copy of an object that keeps its UID, name and owner UID.
    static CMapObject* CopyObject(CMapObject* object, COrvexDoc* doc);

    // int count, then the UIDs.
    static void WriteUIDs(CFile* file, const std::vector<int>& uids);
    static bool ReadUIDs(CFile* file, std::vector<int>* uids);
    static std::vector<int> UIDsOf(CLinkedList<CMapObject>* list);

private:
    void PurgeFromPos(CUndoRedoAction* action);
    void DeleteOldest();
    static int IndexOf(CLinkedList<CUndoRedoAction>* list, CUndoRedoAction* action);

    int m_count = 0;
    CLinkedList<CUndoRedoAction> m_actions{true};
    CUndoRedoAction* m_undoPos = nullptr;
    CUndoRedoAction* m_redoPos = nullptr;
};
