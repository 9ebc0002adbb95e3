#include "plugin/brush/CUndoRedoLinkRepaint.h"

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

CUndoRedoLinkRepaint::~CUndoRedoLinkRepaint() = default;

void CUndoRedoLinkRepaint::Remember(CQBrush* brush)
{
    Painted p{brush->GetUID(), {}};
    for (int f = 0; f < brush->m_faceCount; ++f)
        p.names.push_back(brush->m_faces[size_t(f)].m_textureName);
    m_painted.push_back(std::move(p));
}

void CUndoRedoLinkRepaint::Undo(COrvexDoc* doc)
{
    CLinkUndoRedoAction::Undo(doc);
    for (const Painted& p : m_painted) {
        CQBrush* brush = dynamic_cast<CQBrush*>(doc->ObjectForUID(p.uid));
        if (!brush || brush->m_faceCount != int(p.names.size()))
            continue;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            brush->m_faces[size_t(f)].m_textureName = p.names[size_t(f)];
            brush->m_faces[size_t(f)].ResolveShader(*brush, doc);
        }
        brush->UpdateRenderTexCoords();
        brush->UpdateRenderTangents();
    }
}

void CUndoRedoLinkRepaint::Redo(COrvexDoc* doc)
{
    CShader* shader = m_repaint.IsEmpty() ? nullptr : doc->ShaderForName(m_repaint);
    for (const Painted& p : m_painted)
        if (CQBrush* brush = dynamic_cast<CQBrush*>(doc->ObjectForUID(p.uid)))
            brush->PaintFaces(m_repaint, shader);
    CLinkUndoRedoAction::Redo(doc);
}
