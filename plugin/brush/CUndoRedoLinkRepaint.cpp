#include "plugin/brush/CUndoRedoLinkRepaint.h"

#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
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

namespace {
// A brush is at least its UID and face count; a face its name's length and
// three numbers.
constexpr uint64_t kMinBrushBytes = 8;
constexpr uint64_t kMinFaceBytes = 16;
}  // namespace

void CQBrushFaceStates::WriteToFile(CFile* file) const
{
    MAP_WriteInt(file, int(m_brushes.size()));
    for (const Brush& b : m_brushes) {
        MAP_WriteInt(file, b.uid);
        MAP_WriteInt(file, int(b.faces.size()));
        for (const Face& f : b.faces) {
            MAP_WriteString(file, f.name);
            MAP_WriteInt(file, f.surfaceFlags);
            MAP_WriteInt(file, f.contents);
            MAP_WriteInt(file, f.value);
        }
    }
}

bool CQBrushFaceStates::ReadFromFile(CFile* file)
{
    m_brushes.clear();
    int brushes = 0;
    if (!MAP_ReadCount(file, &brushes, kMinBrushBytes))
        return false;
    for (int i = 0; i < brushes; ++i) {
        Brush b{MAP_ReadInt(file), {}};
        int faces = 0;
        if (!MAP_ReadCount(file, &faces, kMinFaceBytes))
            return false;
        for (int f = 0; f < faces; ++f) {
            Face face;
            face.name = MAP_ReadString(file);
            face.surfaceFlags = MAP_ReadInt(file);
            face.contents = MAP_ReadInt(file);
            face.value = MAP_ReadInt(file);
            b.faces.push_back(std::move(face));
        }
        if (MAP_ReadFailed(file))
            return false;
        m_brushes.push_back(std::move(b));
    }
    return !MAP_ReadFailed(file);
}

CUndoRedoLinkRepaint::~CUndoRedoLinkRepaint() = default;

bool CUndoRedoLinkRepaint::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CLinkUndoRedoAction::WriteToFile(file, doc, version);
    m_before.WriteToFile(file);
    m_after.WriteToFile(file);
    return true;
}

bool CUndoRedoLinkRepaint::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    return CLinkUndoRedoAction::ReadFromFile(file, doc, version) && m_before.ReadFromFile(file) &&
           m_after.ReadFromFile(file);
}

bool CUndoRedoUnlinkFaces::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CUnlinkUndoRedoAction::WriteToFile(file, doc, version);
    m_before.WriteToFile(file);
    m_after.WriteToFile(file);
    return true;
}

bool CUndoRedoUnlinkFaces::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    return CUnlinkUndoRedoAction::ReadFromFile(file, doc, version) && m_before.ReadFromFile(file) &&
           m_after.ReadFromFile(file);
}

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
