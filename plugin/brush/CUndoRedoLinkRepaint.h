#pragma once
// The undo steps of "Link To Entity" and "Unlink From Entity" for brushes.
// Linking or unlinking may change the faces (a repainting class, a Quake 2
// area portal's contents, the texture a freed portal takes), so each step
// keeps every face's texture name and Quake 2 numbers from before and after
// the change: Undo gives back the faces as they were, Redo as they became.
// Saved as the editor's own link and unlink actions, so the faces come back
// only within the session that made them.
#include <vector>

#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/CUnlinkUndoRedoAction.h"
#include "foundation/CString.h"

class COrvexDoc;
class CQBrush;

// The faces of some brushes, each by the brush's UID.
class CQBrushFaceStates {
public:
    void Remember(CQBrush* brush);
    // Gives each remembered brush still in the document its faces back.
    void Restore(COrvexDoc* doc) const;
    bool IsEmpty() const { return m_brushes.empty(); }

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
    CUndoRedoLinkRepaint() = default;
    ~CUndoRedoLinkRepaint() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;

    // Before the link (and its repaint) and after it.
    CQBrushFaceStates& Before() { return m_before; }
    CQBrushFaceStates& After() { return m_after; }

private:
    CQBrushFaceStates m_before, m_after;
};

class CUndoRedoUnlinkFaces : public CUnlinkUndoRedoAction {
public:
    CUndoRedoUnlinkFaces() = default;
    ~CUndoRedoUnlinkFaces() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;

    CQBrushFaceStates& Before() { return m_before; }
    CQBrushFaceStates& After() { return m_after; }

private:
    CQBrushFaceStates m_before, m_after;
};
