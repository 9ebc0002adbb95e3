#include "plugin/brush/CQBrush.h"

#include <algorithm>

#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/sdk/RGeometry.h"
#include "plugin/brush/CQBrushFace.h"

CQBrush::CQBrush(int gameKind) : m_gameKind(gameKind) {}

CQBrush::CQBrush(const CQBrush& src)
    : CMapObject(src),
      m_origin(src.m_origin),
      m_mins(src.m_mins),
      m_maxs(src.m_maxs),
      m_lockTexture(src.m_lockTexture),
      m_gameKind(src.m_gameKind)
{
    CopyGeometryFrom(src, nullptr);
}

CQBrush::~CQBrush()
{
    // The arrays of the mesh are the owner's to release; its polygons go
    // with the mesh. Handles belong to the document and are left alone.
    m_mesh.FreeMesh();
}

CMapObject* CQBrush::Clone() { return new CQBrush(*this); }

void CQBrush::CopyGeometryFrom(const CQBrush& src, COrvexDoc* doc)
{
    m_propList.UnlinkAll();
    m_faceCount = src.m_faceCount;
    if (src.m_faceCount > 0) {
        m_faces.reset(new BrushFace_t[size_t(src.m_faceCount)]);
        for (int f = 0; f < src.m_faceCount; ++f)
            m_faces[size_t(f)] = src.m_faces[size_t(f)];
    } else {
        m_faces.reset();
    }
    m_vertexCount = src.m_vertexCount;
    if (src.m_vertexCount > 0) {
        m_vertices.reset(new vec3[size_t(src.m_vertexCount)]);
        std::copy(src.m_vertices.get(), src.m_vertices.get() + src.m_vertexCount, m_vertices.get());
    } else {
        m_vertices.reset();
    }
    for (int f = 0; f < m_faceCount; ++f) {
        m_faces[size_t(f)].SetParent(this);
        m_faces[size_t(f)].ResolveShader(*this, doc);
    }
    MarkRenderMeshStale();
}

void CQBrush::CopyObject(CMapObject* src, COrvexDoc* doc)
{
    CQBrush* from = dynamic_cast<CQBrush*>(src);
    if (!from || from == this)
        return;
    DestroyVertexManipulators(doc);
    m_mesh.FreeMesh();
    m_selectionDrag = false;
    m_faceDrag = false;
    m_origin = from->m_origin;
    m_mins = from->m_mins;
    m_maxs = from->m_maxs;
    CopyGeometryFrom(*from, doc);
    // The vertex array was replaced: a brush still being edited by vertex
    // gets handles on the new one.
    if (doc && IsSelected() && doc->IsEditingVerts() && !doc->IsInTrackAnimationMode())
        CreateVertexManipulators(doc);
}

void CQBrush::CopyState(CMapObject* src, COrvexDoc* doc)
{
    CMapObject::CopyState(src, doc);
    CQBrush* from = dynamic_cast<CQBrush*>(src);
    if (!from || from == this)
        return;
    // Both are snapshots of one brush; a differing face count only limits
    // what can be taken over.
    const int count = std::min(m_faceCount, from->m_faceCount);
    for (int f = 0; f < count; ++f)
        SetFaceSelected(f, from->m_faces[size_t(f)].m_selected);
}

void CQBrush::ReplaceFaces(std::unique_ptr<BrushFace_t[]> faces, int count)
{
    // The property list links properties of the faces being replaced.
    m_propList.UnlinkAll();
    m_faces = std::move(faces);
    m_faceCount = m_faces ? count : 0;
    for (int f = 0; f < m_faceCount; ++f)
        m_faces[size_t(f)].SetParent(this);
    MarkRenderMeshStale();
}

void CQBrush::GetWorldMinsMaxs(vec3* mins, vec3* maxs)
{
    *mins = m_mins;
    *maxs = m_maxs;
}

void CQBrush::GetObjectMinsMaxs(vec3* mins, vec3* maxs)
{
    *mins = m_mins - m_origin;
    *maxs = m_maxs - m_origin;
}

vec3 CQBrush::GetObjectWorldPos() { return m_origin; }

int CQBrush::GetSubClass() { return m_ownerUID == -1 ? 1 : 2; }

int CQBrush::GetObjectTypeBits() { return m_ownerUID == -1 ? 4 : 8; }

CRenderMesh* CQBrush::GetRenderMesh(int, CMapView*)
{
    // A face array swapped without a word would leave polygons naming freed
    // faces. The polygons name the faces of the array the mesh was made from;
    // while that array is still the brush's, at the same length, every name
    // is a live face. Walking the faces here would cost a pass over them for
    // every mesh of every frame.
    if (m_meshStale || m_meshFaces != m_faces.get() || m_meshFaceCount != m_faceCount)
        MakeRenderMesh();
    const bool free = m_ownerUID == -1;
    m_mesh.m_color2DWire = free ? kColor2DFree : kColorOwned;
    m_mesh.m_color3DWire = free ? kColor3DFree : kColorOwned;
    return &m_mesh;
}

void CQBrush::ComputeBounds()
{
    m_mins = vec3::bogus_max;
    m_maxs = vec3::bogus_min;
    for (int i = 0; i < m_vertexCount; ++i) {
        const vec3& v = m_vertices[size_t(i)];
        for (int j = 0; j < 3; ++j) {
            m_mins[j] = std::min(m_mins[j], v[j]);
            m_maxs[j] = std::max(m_maxs[j], v[j]);
        }
    }
    m_origin = (m_mins + m_maxs) * 0.5f;
}

namespace {
// Mesh indices are 16 bits wide.
constexpr int kMaxMeshVertices = 65536;

bool ValidCorner(const CQBrush& brush, int vertex) { return vertex >= 0 && vertex < brush.m_vertexCount; }

CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* poly) { return static_cast<CRenderMesh::poly_s*>(poly->next); }
}  // namespace

void CQBrush::BuildRenderMesh() { MarkRenderMeshStale(); }
void CQBrush::UpdateRenderVerts() { MarkRenderMeshStale(); }
void CQBrush::UpdateRenderTexCoords() { MarkRenderMeshStale(); }
void CQBrush::UpdateRenderTangents() { MarkRenderMeshStale(); }

int CQBrush::CornerCount() const
{
    int n = 0;
    for (int f = 0; f < m_faceCount; ++f)
        n += m_faces[size_t(f)].m_pointCount;
    // More corners than a mesh can index: nothing to draw.
    return n > kMaxMeshVertices ? 0 : n;
}

void CQBrush::ReleaseRenderMesh()
{
    m_mesh.FreeMesh();
    m_meshStale = true;
}

void CQBrush::MakeRenderMesh()
{
    const int n = CornerCount();
    // A mesh of the same faces and corners is filled again where it lies;
    // anything else is made anew. Either way every value is written, so the
    // mesh is the one a fresh brush of these faces gets.
    if (n == 0 || !MeshLayoutMatchesFaces(n))
        AllocMeshForFaces(n);
    m_mesh.m_color2DWire = kColor2DFree;
    m_mesh.m_color3DShaded = kColorWhite;
    FillMeshFromFaces();
    FillMeshTangents();
    m_mesh.Changed();
    m_meshFaces = m_faces.get();
    m_meshFaceCount = m_faceCount;
    m_meshStale = false;
}

bool CQBrush::MeshLayoutMatchesFaces(int cornerCount) const
{
    if (m_mesh.m_vertexCount != cornerCount)
        return false;
    if (cornerCount == 0)
        return m_mesh.m_polys.head == nullptr;
    if (!m_mesh.m_positions)
        return false;
    CRenderMesh::poly_s* poly = m_mesh.m_polys.head;
    for (int f = 0; f < m_faceCount; ++f, poly = NextPoly(poly)) {
        if (!poly || poly->m_pickName != &m_faces[size_t(f)] || poly->m_indexCount != m_faces[size_t(f)].m_pointCount)
            return false;
    }
    return poly == nullptr;
}

void CQBrush::AllocMeshForFaces(int cornerCount)
{
    m_mesh.AllocMesh(cornerCount, 0);
    if (cornerCount == 0)
        return;
    int k = 0;
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        CRenderMesh::poly_s* poly = new CRenderMesh::poly_s;
        poly->m_indexCount = face.m_pointCount;
        poly->m_indices = new uint16_t[size_t(std::max(face.m_pointCount, 1))];
        poly->m_pickName = &face;
        for (int j = 0; j < face.m_pointCount; ++j, ++k)
            poly->m_indices[j] = uint16_t(k);
        m_mesh.m_polys.AddItem(poly);
    }
}

void CQBrush::FillMeshFromFaces()
{
    if (m_mesh.m_vertexCount == 0)
        return;
    CRenderMesh::poly_s* poly = m_mesh.m_polys.head;
    int k = 0;
    for (int f = 0; f < m_faceCount && poly; ++f, poly = NextPoly(poly)) {
        const BrushFace_t& face = m_faces[size_t(f)];
        poly->m_color = kColorWhite;
        poly->m_ownColor = face.m_selected;
        poly->m_shader = face.m_shader;
        // Texels become texture units by the texture's size; one that knows
        // no size renders at 128 by 128, and a face without a texture keeps
        // its texels.
        float w = 1.0f, h = 1.0f;
        if (face.m_shader) {
            int sw = 128, sh = 128;
            face.m_shader->GetSize(&sw, &sh);
            w = float(sw > 0 ? sw : 128);
            h = float(sh > 0 ? sh : 128);
        }
        for (int j = 0; j < face.m_pointCount; ++j, ++k) {
            const BrushFace_t::Point_t& point = face.m_points[size_t(j)];
            m_mesh.m_positions[k] = ValidCorner(*this, point.m_vertex) ? m_vertices[size_t(point.m_vertex)] : vec3::zero;
            m_mesh.m_texCoords[k] = face.m_shader ? vec2(point.m_st.x / w, point.m_st.y / h) : point.m_st;
            m_mesh.m_normals[k] = face.Normal();
            m_mesh.m_colors[k] = kColorWhite;
        }
    }
}

void CQBrush::FillMeshTangents()
{
    for (int k = 0; k < m_mesh.m_vertexCount; ++k) {
        m_mesh.m_tangentS[k] = vec3::zero;
        m_mesh.m_tangentT[k] = vec3::zero;
    }
    int first = 0;
    for (int f = 0; f < m_faceCount; ++f) {
        const int count = m_faces[size_t(f)].m_pointCount;
        if (first + count > m_mesh.m_vertexCount)
            break;
        for (int j = 0; j < count; ++j) {
            const int prev = first + (j + count - 1) % count;
            const int self = first + j;
            const int next = first + (j + 1) % count;
            const vec3* const points[3] = {&m_mesh.m_positions[prev], &m_mesh.m_positions[self],
                                           &m_mesh.m_positions[next]};
            const vec2* const st[3] = {&m_mesh.m_texCoords[prev], &m_mesh.m_texCoords[self],
                                       &m_mesh.m_texCoords[next]};
            vec3 out[2];
            R_GetTXSpaceVecs(points, &m_mesh.m_normals[self], st, out);
            m_mesh.m_tangentS[self] = out[0];
            m_mesh.m_tangentT[self] = out[1];
        }
        first += count;
    }
}

void CQBrush::SetFaceSelected(int index, bool selected)
{
    if (index < 0 || index >= m_faceCount)
        return;
    m_faces[size_t(index)].m_selected = selected;
    CRenderMesh::poly_s* poly = m_mesh.m_polys.head;
    for (int f = 0; f < index && poly; ++f)
        poly = static_cast<CRenderMesh::poly_s*>(poly->next);
    if (poly && (poly->m_ownColor != selected || poly->m_color != kColorWhite)) {
        poly->m_ownColor = selected;
        poly->m_color = kColorWhite;
        // The views' batches keep this polygon's colour until told.
        m_mesh.Changed();
    }
}

void CQBrush::SelectAllFaces()
{
    for (int f = 0; f < m_faceCount; ++f)
        SetFaceSelected(f, true);
}

void CQBrush::DeselectAllFaces()
{
    for (int f = 0; f < m_faceCount; ++f)
        SetFaceSelected(f, false);
}
