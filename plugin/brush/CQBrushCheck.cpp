// The map check's test of one brush: the first problem found decides the
// message.
#include <cmath>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
constexpr float kConvexTolerance = 1.2f;
constexpr float kPlaneNormalTolerance = 0.05f;
constexpr float kPlaneDistTolerance = 0.1f;
constexpr float kPointTolerance = 0.1f;
constexpr float kWorldLimit = 1048576.0f;
constexpr float kFaceTolerance = 1.0f;
// Solid, window, aux, lava, slime and water.
constexpr int kVisibleContents = 0x3F;

float Distance(const plane3& p, const vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z - p.d; }

bool Within(float a, float b, float eps) { return a >= b - eps && a <= b + eps; }

int VisibleContents(const CQBrush::BrushFace_t& face)
{
    const int visible = face.m_contents & kVisibleContents;
    return visible == 1 ? 0 : visible;
}

// The plane through a face's first three corners, the plane the face is
// defined by; false when they run in one line.
bool CornerPlane(const CQBrush& brush, const CQBrush::BrushFace_t& face, plane3* plane)
{
    const vec3& a = brush.m_vertices[size_t(face.m_points[0].m_vertex)];
    const vec3& b = brush.m_vertices[size_t(face.m_points[1].m_vertex)];
    const vec3& c = brush.m_vertices[size_t(face.m_points[2].m_vertex)];
    const vec3 u = b - c, v = a - c;
    const vec3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float length2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (!(length2 > 0.0f) || !std::isfinite(length2))
        return false;
    *plane = plane3(c, a, b);
    return std::isfinite(plane->a) && std::isfinite(plane->b) && std::isfinite(plane->c) && std::isfinite(plane->d);
}

bool CornerValid(const CQBrush& brush, const CQBrush::BrushFace_t& face, int corner)
{
    const int v = face.m_points[size_t(corner)].m_vertex;
    return v >= 0 && v < brush.m_vertexCount;
}
}  // namespace

bool CQBrush::CheckObject(CString& message, COrvexDoc*)
{
    ComputeFacePlanes();
    // A solid needs four sides, and a face whose first corners run in one
    // line has no plane: neither would be caught by the tests that follow.
    if (m_faceCount < kMinFaces) {
        message = "brush has fewer than 4 faces!";
        return true;
    }
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        bool corners = face.m_pointCount >= 3;
        for (int c = 0; corners && c < face.m_pointCount; ++c)
            corners = CornerValid(*this, face, c);
        if (!corners || face.Normal().length_squared() < 0.25f) {
            message = "brush has a face with no normal!";
            return true;
        }
    }
    for (int f = 0; f < m_faceCount; ++f) {
        const plane3& p = m_faces[size_t(f)].m_plane;
        // The plane through all corners can lean half way towards a corner
        // pulled off the face and so hide it: the face's own plane, through
        // its first three corners, is asked as well.
        plane3 own;
        const bool hasOwn = CornerPlane(*this, m_faces[size_t(f)], &own);
        for (const plane3* plane : {hasOwn ? &own : &p, &p}) {
            for (int i = 0; i < m_vertexCount; ++i) {
                const float dist = Distance(*plane, m_vertices[size_t(i)]);
                if (dist > kConvexTolerance) {
                    message = CStringFormat("non convex brush! %f", double(dist));
                    return true;
                }
            }
        }
        for (int g = 0; g < m_faceCount; ++g) {
            if (g == f)
                continue;
            const plane3& q = m_faces[size_t(g)].m_plane;
            if (std::fabs(p.a - q.a) < kPlaneNormalTolerance && std::fabs(p.b - q.b) < kPlaneNormalTolerance &&
                std::fabs(p.c - q.c) < kPlaneNormalTolerance && std::fabs(p.d - q.d) < kPlaneDistTolerance) {
                message = "brush has duplicate planes!";
                return true;
            }
        }
    }
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        for (int j = 0; j < face.m_pointCount; ++j) {
            const vec3& a = m_vertices[size_t(face.m_points[size_t(j)].m_vertex)];
            for (int l = 0; l < face.m_pointCount; ++l) {
                if (l == j)
                    continue;
                const vec3& b = m_vertices[size_t(face.m_points[size_t(l)].m_vertex)];
                if (Within(b.x, a.x, kPointTolerance) && Within(b.y, a.y, kPointTolerance) &&
                    Within(b.z, a.z, kPointTolerance)) {
                    message = "brush side has duplicate points!";
                    return true;
                }
            }
        }
    }
    for (int i = 0; i < m_vertexCount; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float c = m_vertices[size_t(i)][j];
            if (c > kWorldLimit || c < -kWorldLimit) {
                message = "brush is out of bounds!";
                return true;
            }
        }
    }
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            const float dist = Distance(face.m_plane, m_vertices[size_t(face.m_points[size_t(c)].m_vertex)]);
            if (dist > kFaceTolerance || dist < -kFaceTolerance) {
                message = "brush has malformed face!";
                return true;
            }
        }
    }
    if (m_gameKind != kQuake2)
        return false;
    for (int f = 0; f < m_faceCount; ++f)
        for (int g = 0; g < m_faceCount; ++g)
            if (g != f && VisibleContents(m_faces[size_t(f)]) != VisibleContents(m_faces[size_t(g)])) {
                message = "brush has mixed contents!";
                return true;
            }
    return false;
}
