#pragma once
// One recorded change of a document: it puts the document back (Undo) and
// forward again (Redo), and writes and reads its own record so the history
// is saved with the map. Actions name map objects by UID, so they stay valid
// while the objects are deleted and re-created.
#include <cstddef>
#include <functional>
#include <vector>

#include "foundation/CLLObject.h"
#include "foundation/CString.h"

class CFile;
class CMapObject;
class COrvexDoc;

class CUndoRedoAction : public CLLObject {
public:
    // Class ids of the editor's own actions.
    enum ActionClass {
        kGeneric = 1,
        kDeselect = 2,
        kCreate = 3,
        kDelete = 4,
        kPaste = 5,
        kLink = 6,
        kUnlink = 7,
    };

    CUndoRedoAction();
    CUndoRedoAction(const CUndoRedoAction&) = delete;
    CUndoRedoAction& operator=(const CUndoRedoAction&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // slot 0
    ~CUndoRedoAction() override;
    // slots 1-3
    virtual void Undo(COrvexDoc* doc) = 0;
    virtual void Redo(COrvexDoc* doc) = 0;
    virtual int GetClass() = 0;
    // slots 4-5: the base record is the title.
    virtual bool WriteToFile(CFile* file, COrvexDoc* doc, int version);
    virtual bool ReadFromFile(CFile* file, COrvexDoc* doc, int version);
    // slot 6: rebinds held entities to the document's entity definitions.
    virtual void ReconnectEntDefs(COrvexDoc* doc);
    // slot 7: the numbers of the objects one step of the action takes out
    // of the document and brings into it (undo: its Undo; else its Redo),
    // by which a history read from a file is checked. None by default.
    virtual void GetStepNumbers(bool undo, std::vector<int>* takesOut, std::vector<int>* bringsIn);
    // slot 8: every object the action holds to bring back.
    virtual void ForEachHeldObject(const std::function<void(CMapObject*)>& visit);

    const char* GetTitle() const { return m_title; }
    // Null gives an empty title.
    void SetTitle(const char* title);

    // A new empty action of an editor class, null for any other id.
    static CUndoRedoAction* UndoRedoFromClass(int id);
    // Reads a class id and the record of that class; the game plug-in is
    // asked first. Null when no one knows the id or the record is cut off
    // (nothing more of it can be trusted).
    static CUndoRedoAction* ReadUndoRedoFromFile(CFile* file, COrvexDoc* doc, int version);
    static bool WriteUndoRedoToFile(CFile* file, COrvexDoc* doc, int version, CUndoRedoAction* action);

protected:
    CString m_title;
};
