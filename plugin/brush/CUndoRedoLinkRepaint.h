#pragma once
// The undo step of "Link To Entity" when the entity class repaints the brushes
// it owns: Undo unlinks them and gives every face its texture back, Redo
// links and repaints again. Saved as the editor's own link action, so the
// textures come back only within the session that linked them.
#include <vector>

#include "editor/model/CLinkUndoRedoAction.h"
#include "foundation/CString.h"

class CQBrush;

class CUndoRedoLinkRepaint : public CLinkUndoRedoAction {
public:
    CUndoRedoLinkRepaint() = default;
    ~CUndoRedoLinkRepaint() override;

    void Undo(COrvexDoc* doc) override;
    void Redo(COrvexDoc* doc) override;

    // Before the repaint: every face texture name of the brush.
    void Remember(CQBrush* brush);
    void SetRepaint(const char* name) { m_repaint = name; }

private:
    struct Painted {
        int uid;
        std::vector<CString> names;
    };
    std::vector<Painted> m_painted;
    CString m_repaint;
};
