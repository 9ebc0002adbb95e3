#include "plugin/brush/CQBrushWeld.h"

#include <memory>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
// Working storage, separate from the brush builder's pool. The weld runs on
// the user-interface thread only.
vec3 s_pool[CQBrush::kMaxVertices];

// The number of distinct positions among the corners, or -1 when the pool
// would overflow or a face is too large to weld.
int CountDistinct(const CQBrush& brush, float eps)
{
    int count = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        if (face.m_pointCount > CQBrushWeld::kMaxFaceCorners)
            return -1;
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            if (v < 0 || v >= brush.m_vertexCount)
                return -1;
            if (CQBrush::FindOrAddVertex(count, brush.m_vertices[size_t(v)], s_pool, eps) < 0)
                return -1;
        }
    }
    return count;
}

bool Near(const vec3& p, const vec3& v, float eps)
{
    return p.x >= v.x - eps && p.x <= v.x + eps && p.y >= v.y - eps && p.y <= v.y + eps && p.z >= v.z - eps &&
           p.z <= v.z + eps;
}

// True when no two vertices of the brush lie within eps of each other on
// every axis: then every corner keeps its own position and nothing merges.
// Far cheaper than the full count for the brushes a map file holds, which
// the builder has already merged.
bool VerticesApart(const CQBrush& brush, float eps)
{
    for (int i = 0; i < brush.m_vertexCount; ++i) {
        const vec3& a = brush.m_vertices[size_t(i)];
        for (int j = i + 1; j < brush.m_vertexCount; ++j) {
            const vec3& b = brush.m_vertices[size_t(j)];
            // The vertex search's own test, both ways round, so the two agree
            // at the edge whichever vertex a corner names first.
            if (Near(a, b, eps) || Near(b, a, eps))
                return false;
        }
    }
    return true;
}

// Every vertex is named by some corner.
bool AllVerticesUsed(const CQBrush& brush)
{
    std::vector<bool> used(size_t(brush.m_vertexCount));
    int count = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            if (v < 0 || v >= brush.m_vertexCount)
                return false;
            if (!used[size_t(v)]) {
                used[size_t(v)] = true;
                ++count;
            }
        }
    }
    return count == brush.m_vertexCount;
}

bool UserAgrees()
{
    return OS_Prompt("Weld Verts", "Would you like to weld the touching vertices and remove any collapsed faces?",
                     PromptButtons::YesNo, PromptIcon::Question) == IDYES;
}

// The corners of one face after the weld: the merged vertex index of each,
// with its st.
using Corners = std::vector<CQBrush::BrushFace_t::Point_t>;

// Every face's corners renumbered to the merged positions, which fill the
// pool; the brush itself is not touched.
int RenumberCorners(const CQBrush& brush, float eps, std::vector<Corners>& faces)
{
    int count = 0;
    faces.assign(size_t(brush.m_faceCount), Corners());
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            CQBrush::BrushFace_t::Point_t point = face.m_points[size_t(c)];
            point.m_vertex = CQBrush::FindOrAddVertex(count, brush.m_vertices[size_t(point.m_vertex)], s_pool, eps);
            faces[size_t(f)].push_back(point);
        }
    }
    return count;
}

// Drops every corner that repeats the next one, then any later corner that
// repeats an earlier one (a face folded onto its own diagonal); true when the
// face keeps at least three.
bool DropRepeatedCorners(Corners& corners)
{
    const size_t n = corners.size();
    Corners kept;
    for (size_t c = 0; c < n; ++c)
        if (corners[c].m_vertex != corners[(c + 1) % n].m_vertex)
            kept.push_back(corners[c]);
    Corners unique;
    for (const CQBrush::BrushFace_t::Point_t& point : kept) {
        bool seen = false;
        for (const CQBrush::BrushFace_t::Point_t& earlier : unique)
            seen = seen || earlier.m_vertex == point.m_vertex;
        if (!seen)
            unique.push_back(point);
    }
    corners = std::move(unique);
    return corners.size() >= 3;
}

// A face whose first three corners run in one line has no plane.
bool HasPlane(const Corners& corners)
{
    const vec3& a = s_pool[corners[0].m_vertex];
    const vec3& b = s_pool[corners[1].m_vertex];
    const vec3& c = s_pool[corners[2].m_vertex];
    const plane3 plane(c, a, b);
    return vec3(plane.a, plane.b, plane.c).length_squared() >= 0.25f;
}

// The welded brush in place: vertex array, corners and faces.
void Commit(CQBrush& brush, int count, std::vector<Corners>& corners, const std::vector<bool>& keep, int kept)
{
    auto vertices = std::make_unique<vec3[]>(size_t(count > 0 ? count : 1));
    for (int i = 0; i < count; ++i)
        vertices[size_t(i)] = s_pool[i];
    brush.m_vertices = std::move(vertices);
    brush.m_vertexCount = count;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        if (!keep[size_t(f)] || int(corners[size_t(f)].size()) == brush.m_faces[size_t(f)].m_pointCount) {
            // Same corners, new numbers.
            for (size_t c = 0; keep[size_t(f)] && c < corners[size_t(f)].size(); ++c)
                brush.m_faces[size_t(f)].m_points[c] = corners[size_t(f)][c];
            continue;
        }
        const Corners& from = corners[size_t(f)];
        auto points = std::make_unique<CQBrush::BrushFace_t::Point_t[]>(from.size());
        std::copy(from.begin(), from.end(), points.get());
        brush.m_faces[size_t(f)].SetPoints(std::move(points), int(from.size()));
    }
    if (kept == brush.m_faceCount)
        return;
    auto faces = std::make_unique<CQBrush::BrushFace_t[]>(size_t(kept > 0 ? kept : 1));
    int next = 0;
    for (int f = 0; f < brush.m_faceCount; ++f)
        if (keep[size_t(f)])
            faces[size_t(next++)] = std::move(brush.m_faces[size_t(f)]);
    // The property list links properties of the faces being replaced.
    brush.m_propList.UnlinkAll();
    brush.m_faces = std::move(faces);
    brush.m_faceCount = kept;
    for (int f = 0; f < kept; ++f)
        brush.m_faces[size_t(f)].SetParent(&brush);
}

void Refresh(CQBrush& brush, COrvexDoc* doc)
{
    brush.ComputeFacePlanes();
    for (int f = 0; f < brush.m_faceCount; ++f)
        brush.m_faces[size_t(f)].UpdateTexCoords(brush);
    brush.BuildRenderMesh();
    brush.UpdateRenderTexCoords();
    brush.UpdateRenderTangents();
    brush.ComputeBounds();
    // The handles point into the vertex array that was just replaced.
    brush.DestroyVertexManipulators(doc);
    if (doc && doc->IsEditingVerts())
        brush.CreateVertexManipulators(doc);
}
}  // namespace

void CQBrushWeld::WeldVerts(CQBrush& brush, COrvexDoc* doc, float eps, bool ask)
{
    if (VerticesApart(brush, eps) && AllVerticesUsed(brush))
        return;
    const int distinct = CountDistinct(brush, eps);
    if (distinct < 0 || distinct >= brush.m_vertexCount)
        return;
    // The weld is worked out first and only then asked about and made: one
    // that would leave no solid (fewer than four faces, or a face without a
    // plane) is refused and the brush stays exactly as it was.
    std::vector<Corners> corners;
    const int count = RenumberCorners(brush, eps, corners);
    std::vector<bool> keep(size_t(brush.m_faceCount));
    int kept = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        keep[size_t(f)] = DropRepeatedCorners(corners[size_t(f)]);
        if (keep[size_t(f)] && !HasPlane(corners[size_t(f)]))
            return;
        kept += keep[size_t(f)] ? 1 : 0;
    }
    if (kept < CQBrush::kMinFaces)
        return;
    if (ask && !UserAgrees())
        return;
    Commit(brush, count, corners, keep, kept);
    Refresh(brush, doc);
}
