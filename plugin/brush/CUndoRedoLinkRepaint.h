#pragma once
// The undo steps of "Link To Entity" and "Unlink From Entity" for brushes.
// Linking or unlinking may change the faces (a repainting class, a Quake 2
// area portal's contents, the texture a freed portal takes), so each step
// keeps every face's texture name and Quake 2 numbers from before and after
// the change: Undo gives back the faces as they were, Redo as they became.
// Saved in the native file as actions of their own, with the faces, so undo
// and redo after a reopen give them back too; files that hold the editor's
// plain link and unlink actions read as those.
#include <vector>

#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/CUnlinkUndoRedoAction.h"
#include "foundation/CString.h"

class CFile;
class COrvexDoc;
class CQBrush;

// The faces of some brushes, each by the brush's UID.
class CQBrushFaceStates {
public:
    void Remember(CQBrush* brush);
    // Gives each remembered brush still in the document its faces back.
    void Restore(COrvexDoc* doc) const;
    bool IsEmpty() const { return m_brushes.empty(); }
    // The brushes' UIDs and faces as a record of the native file.
    void WriteToFile(CFile* file) const;
    // False (the file marked damaged) for a record the file cannot hold.
    bool ReadFromFile(CFile* file);

private:
    struct Face {
        CString name;
        int surfaceFlags, contents, value;
    };
    struct Brush {
        int uid;
        std::vector<Face> faces;
    };
    std::vector<Brush> m_brushes;
};

class CUndoRedoLinkRepaint : public CLinkUndoRedoAction {
public:
    static constexpr int kClassId = 1066;

    CUndoRedoLinkRepaint() = default;
    ~CUndoRedoLinkRepaint() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kClassId; }
    // The link record of the editor's action, then the faces before and after.
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;

    // Before the link (and its repaint) and after it.
    CQBrushFaceStates& Before() { return m_before; }
    CQBrushFaceStates& After() { return m_after; }

private:
    CQBrushFaceStates m_before, m_after;
};

class CUndoRedoUnlinkFaces : public CUnlinkUndoRedoAction {
public:
    static constexpr int kClassId = 1067;

    CUndoRedoUnlinkFaces() = default;
    ~CUndoRedoUnlinkFaces() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;
    int GetClass() override { return kClassId; }
    // The link record of the editor's action, then the faces before and after.
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;

    CQBrushFaceStates& Before() { return m_before; }
    CQBrushFaceStates& After() { return m_after; }

private:
    CQBrushFaceStates m_before, m_after;
};
