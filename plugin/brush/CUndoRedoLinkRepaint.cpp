#include "plugin/brush/CUndoRedoLinkRepaint.h"

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

void CQBrushFaceStates::Remember(CQBrush* brush)
{
    if (!brush)
        return;
    Brush b{brush->GetUID(), {}};
    for (int f = 0; f < brush->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        b.faces.push_back({face.m_textureName, face.m_surfaceFlags, face.m_contents, face.m_value});
    }
    m_brushes.push_back(std::move(b));
}

void CQBrushFaceStates::Restore(COrvexDoc* doc) const
{
    for (const Brush& b : m_brushes) {
        CQBrush* brush = dynamic_cast<CQBrush*>(doc->ObjectForUID(b.uid));
        if (!brush || brush->m_faceCount != int(b.faces.size()))
            continue;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
            const Face& was = b.faces[size_t(f)];
            face.m_textureName = was.name;
            face.SetQuake2Numbers(was.surfaceFlags, was.contents, was.value);
            face.ResolveShader(*brush, doc);
        }
        brush->UpdateRenderTexCoords();
        brush->UpdateRenderTangents();
    }
}

CUndoRedoLinkRepaint::~CUndoRedoLinkRepaint() = default;

void CUndoRedoLinkRepaint::Undo(COrvexDoc* doc)
{
    CLinkUndoRedoAction::Undo(doc);
    m_before.Restore(doc);
    doc->Prop_UpdateSelection();
}

void CUndoRedoLinkRepaint::Redo(COrvexDoc* doc)
{
    CLinkUndoRedoAction::Redo(doc);
    m_after.Restore(doc);
    doc->Prop_UpdateSelection();
}

CUndoRedoUnlinkFaces::~CUndoRedoUnlinkFaces() = default;

void CUndoRedoUnlinkFaces::Undo(COrvexDoc* doc)
{
    CUnlinkUndoRedoAction::Undo(doc);
    m_before.Restore(doc);
    doc->Prop_UpdateSelection();
}

void CUndoRedoUnlinkFaces::Redo(COrvexDoc* doc)
{
    CUnlinkUndoRedoAction::Redo(doc);
    m_after.Restore(doc);
    doc->Prop_UpdateSelection();
}
