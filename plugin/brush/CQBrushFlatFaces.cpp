// Faces a vertex drag bends: a face line says one plane, so a face whose
// corners left their common plane is split into flat faces the views and
// the export agree on, and a step no split keeps convex is not taken. Faces
// a drag brings onto one plane again become one, so no two face lines of a
// brush say the same plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
// A corner this close to a face's plane lies on it, and a brush corner this
// far outside a face's plane makes the brush no convex solid.
constexpr double kFlat = CQBrush::kOnPlaneEpsilon;
// Twice the area a piece of a face must at least enclose.
constexpr double kMinArea = 1e-6;

using Corners = std::vector<int>;  // corner indices of one face, in order

struct Plane {
    double n[3] = {0, 0, 0};
    double d = 0;
};

// The plane of the corners by Newell's method, facing as the brush's faces
// do (corners clockwise seen from outside); false when they enclose no area.
bool PlaneOf(const std::vector<std::array<double, 3>>& at, const Corners& corners, Plane* out)
{
    const size_t n = corners.size();
    if (n < 3)
        return false;
    double normal[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    const auto& origin = at[size_t(corners[0])];
    for (size_t c = 0; c < n; ++c) {
        const auto& p = at[size_t(corners[c])];
        const auto& q = at[size_t(corners[(c + 1) % n])];
        const double a[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        const double b[3] = {q[0] - origin[0], q[1] - origin[1], q[2] - origin[2]};
        normal[0] -= a[1] * b[2] - a[2] * b[1];
        normal[1] -= a[2] * b[0] - a[0] * b[2];
        normal[2] -= a[0] * b[1] - a[1] * b[0];
        for (int j = 0; j < 3; ++j)
            centre[j] += a[j];
    }
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > kMinArea))
        return false;
    out->d = 0;
    for (int j = 0; j < 3; ++j) {
        out->n[j] = normal[j] / length;
        out->d += out->n[j] * (centre[j] / double(n) + origin[j]);
    }
    return true;
}

double Distance(const Plane& p, const std::array<double, 3>& v)
{
    return p.n[0] * v[0] + p.n[1] * v[1] + p.n[2] * v[2] - p.d;
}

// Whether every corner lies on the plane of the corners.
bool Flat(const std::vector<std::array<double, 3>>& at, const Corners& corners, Plane* plane)
{
    if (!PlaneOf(at, corners, plane))
        return false;
    for (int c : corners)
        if (!(std::fabs(Distance(*plane, at[size_t(c)])) <= kFlat))
            return false;
    return true;
}

// Whether every corner of the brush lies behind the plane.
bool Bounds(const std::vector<std::array<double, 3>>& at, const Plane& plane)
{
    for (const auto& v : at)
        if (!(Distance(plane, v) <= kFlat))
            return false;
    return true;
}

// Pieces that are each flat, with area, and a face of a convex brush.
bool Sound(const std::vector<std::array<double, 3>>& at, const std::vector<Corners>& pieces)
{
    for (const Corners& piece : pieces) {
        Plane plane;
        if (!Flat(at, piece, &plane) || !Bounds(at, plane))
            return false;
    }
    return true;
}

// The ways to split a face of n corners into flat pieces, fewest pieces
// first: one corner cut off as a triangle (the face's other corners stay
// one face), then a fan of triangles from one corner, where consecutive
// triangles on one plane stay one piece.
std::vector<std::vector<Corners>> Splits(const std::vector<std::array<double, 3>>& at, const Corners& face)
{
    const int n = int(face.size());
    std::vector<std::vector<Corners>> out;
    for (int k = 0; k < n; ++k) {
        Corners rest;
        for (int c = 1; c < n; ++c)
            rest.push_back(face[size_t((k + c) % n)]);
        out.push_back({rest, {face[size_t((k + n - 1) % n)], face[size_t(k)], face[size_t((k + 1) % n)]}});
    }
    for (int k = 0; k < n; ++k) {
        std::vector<Corners> fan;
        for (int i = 1; i + 1 < n; ++i) {
            const Corners triangle = {face[size_t(k)], face[size_t((k + i) % n)], face[size_t((k + i + 1) % n)]};
            if (!fan.empty()) {
                Corners joined = fan.back();
                joined.push_back(triangle[2]);
                Plane plane;
                if (Flat(at, joined, &plane)) {
                    fan.back() = joined;
                    continue;
                }
            }
            fan.push_back(triangle);
        }
        out.push_back(fan);
    }
    return out;
}
// Whether two faces may become one: the same texture and numbers the
// game reads beside it, so the one left says what both said.
bool SameSurface(const CQBrush::BrushFace_t& a, const CQBrush::BrushFace_t& b)
{
    return a.m_textureName.CompareNoCase(b.m_textureName) == 0 && a.m_surfaceFlags == b.m_surfaceFlags &&
           a.m_contents == b.m_contents && a.m_value == b.m_value;
}

// The corners of a and b as one polygon where b runs along a's edge from
// corner i to the next the other way; empty when they share no such edge.
Corners Joined(const Corners& a, const Corners& b)
{
    const size_t n = a.size(), m = b.size();
    for (size_t i = 0; i < n; ++i) {
        const int p = a[i], q = a[(i + 1) % n];
        for (size_t j = 0; j < m; ++j) {
            if (b[j] != q || b[(j + 1) % m] != p)
                continue;
            // a from q round to p, then b's corners between p and q.
            Corners joined;
            for (size_t k = 0; k < n; ++k)
                joined.push_back(a[(i + 1 + k) % n]);
            for (size_t k = 2; k < m; ++k)
                joined.push_back(b[(j + k) % m]);
            return joined;
        }
    }
    return {};
}
}  // namespace

void CQBrush::JoinFlatFaces(const std::vector<vec3>& before)
{
    std::vector<std::array<double, 3>> at(static_cast<size_t>(m_vertexCount));
    std::vector<char> moved(static_cast<size_t>(m_vertexCount), 0);
    for (int v = 0; v < m_vertexCount; ++v) {
        const vec3& now = m_vertices[size_t(v)];
        at[size_t(v)] = {now.x, now.y, now.z};
        if (size_t(v) < before.size())
            moved[size_t(v)] = before[size_t(v)].x != now.x || before[size_t(v)].y != now.y ||
                               before[size_t(v)].z != now.z;
    }
    const auto cornersOf = [&](int f) {
        Corners corners;
        for (int c = 0; c < m_faces[size_t(f)].m_pointCount; ++c)
            corners.push_back(m_faces[size_t(f)].m_points[size_t(c)].m_vertex);
        return corners;
    };
    const auto touched = [&](const Corners& corners) {
        for (int v : corners)
            if (v >= 0 && v < m_vertexCount && moved[size_t(v)])
                return true;
        return false;
    };
    bool joinedAny = false;
    std::vector<char> joinedFace(static_cast<size_t>(m_faceCount), 0);
    for (bool again = true; again;) {
        again = false;
        for (int a = 0; a < m_faceCount && !again; ++a) {
            const Corners ca = cornersOf(a);
            if (!touched(ca))
                continue;
            for (int b = 0; b < m_faceCount && !again; ++b) {
                if (b == a || !SameSurface(m_faces[size_t(a)], m_faces[size_t(b)]))
                    continue;
                const Corners joined = Joined(ca, cornersOf(b));
                Plane plane;
                if (joined.empty() || !Flat(at, joined, &plane))
                    continue;
                // The face that comes first stays, with the other's corners.
                const int keep = std::min(a, b), drop = std::max(a, b);
                BrushFace_t& face = m_faces[size_t(keep)];
                const BrushFace_t& other = m_faces[size_t(drop)];
                std::unique_ptr<BrushFace_t::Point_t[]> points(new BrushFace_t::Point_t[joined.size()]);
                for (size_t c = 0; c < joined.size(); ++c) {
                    points[c].m_vertex = joined[c];
                    for (const BrushFace_t* from : {&other, static_cast<const BrushFace_t*>(&face)})
                        for (int k = 0; k < from->m_pointCount; ++k)
                            if (from->m_points[size_t(k)].m_vertex == joined[c])
                                points[c].m_st = from->m_points[size_t(k)].m_st;
                }
                face.SetPoints(std::move(points), int(joined.size()));
                face.m_linePoints = BrushFace_t::LinePoints_t();
                std::unique_ptr<BrushFace_t[]> faces(new BrushFace_t[size_t(m_faceCount - 1)]);
                for (int f = 0, to = 0; f < m_faceCount; ++f)
                    if (f != drop)
                        faces[size_t(to++)] = std::move(m_faces[size_t(f)]);
                ReplaceFaces(std::move(faces), m_faceCount - 1);
                joinedFace[size_t(keep)] = 1;
                joinedFace.erase(joinedFace.begin() + drop);
                joinedAny = again = true;
            }
        }
    }
    if (!joinedAny)
        return;
    ComputePlanesOf(joinedFace);
    for (int f = 0; f < m_faceCount; ++f)
        m_faces[size_t(f)].UpdateTexCoords(*this);
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    BuildRenderMesh();
}

bool CQBrush::FlattenBentFaces(const std::vector<vec3>& before, bool apply)
{
    if (int(before.size()) != m_vertexCount)
        return true;
    std::vector<std::array<double, 3>> at(static_cast<size_t>(m_vertexCount));
    for (int v = 0; v < m_vertexCount; ++v)
        at[size_t(v)] = {m_vertices[size_t(v)].x, m_vertices[size_t(v)].y, m_vertices[size_t(v)].z};
    // Each face that moved: its pieces (one when it stayed flat).
    std::vector<std::vector<Corners>> pieces(static_cast<size_t>(m_faceCount));
    bool split = false;
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        Corners corners;
        bool moved = false;
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            if (v < 0 || v >= m_vertexCount)
                return true;  // a face the check reports; not this code's to mend
            corners.push_back(v);
            const vec3& was = before[size_t(v)];
            const vec3& now = m_vertices[size_t(v)];
            moved = moved || was.x != now.x || was.y != now.y || was.z != now.z;
        }
        Plane plane;
        if (!moved || corners.size() < 3)
            continue;
        if (Flat(at, corners, &plane)) {
            if (!Bounds(at, plane))
                return false;
            continue;
        }
        bool found = false;
        for (const std::vector<Corners>& candidate : Splits(at, corners))
            if (Sound(at, candidate)) {
                pieces[size_t(f)] = candidate;
                found = split = true;
                break;
            }
        if (!found)
            return false;
    }
    // A corner moved through a face it is not on leaves no convex brush.
    // (Only the moved corners are judged against the faces that stayed: a
    // brush read a little off convex is still one to drag.)
    std::vector<std::array<double, 3>> movedCorners;
    for (int v = 0; v < m_vertexCount; ++v) {
        const vec3& was = before[size_t(v)];
        const vec3& now = m_vertices[size_t(v)];
        if (was.x != now.x || was.y != now.y || was.z != now.z)
            movedCorners.push_back(at[size_t(v)]);
    }
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        Corners corners;
        for (int c = 0; c < face.m_pointCount; ++c)
            corners.push_back(face.m_points[size_t(c)].m_vertex);
        Plane plane;
        if (pieces[size_t(f)].empty() && PlaneOf(at, corners, &plane) && !Bounds(movedCorners, plane))
            return false;
    }
    int count = m_faceCount;
    for (const auto& p : pieces)
        count += p.empty() ? 0 : int(p.size()) - 1;
    if (count > kMaxPlanes)
        return false;
    if (!apply || !split)
        return true;

    // Each split face's first piece stays in its place and the others come
    // after the last face, so the faces that did not change keep their
    // indices (and with them their face-line points and texture lock).
    std::unique_ptr<BrushFace_t[]> faces(new BrushFace_t[size_t(count)]);
    std::vector<char> made(static_cast<size_t>(count), 0);
    int next = m_faceCount;
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (pieces[size_t(f)].empty()) {
            faces[size_t(f)] = std::move(face);
            continue;
        }
        for (size_t p = 0; p < pieces[size_t(f)].size(); ++p) {
            const Corners& corners = pieces[size_t(f)][p];
            BrushFace_t piece(face);
            std::unique_ptr<BrushFace_t::Point_t[]> points(new BrushFace_t::Point_t[corners.size()]);
            for (size_t c = 0; c < corners.size(); ++c) {
                points[c].m_vertex = corners[c];
                for (int k = 0; k < face.m_pointCount; ++k)
                    if (face.m_points[size_t(k)].m_vertex == corners[c])
                        points[c].m_st = face.m_points[size_t(k)].m_st;
            }
            piece.SetPoints(std::move(points), int(corners.size()));
            // The piece lies on a plane of its own, which no kept points give.
            piece.m_linePoints = BrushFace_t::LinePoints_t();
            piece.m_selected = p == 0 && face.m_selected;
            made[size_t(p == 0 ? f : next)] = 1;
            faces[size_t(p == 0 ? f : next++)] = std::move(piece);
        }
    }
    ReplaceFaces(std::move(faces), count);
    ComputePlanesOf(made);
    // Each piece shows what its numbers say on its own plane.
    for (int f = 0; f < m_faceCount; ++f)
        m_faces[size_t(f)].UpdateTexCoords(*this);
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    BuildRenderMesh();
    return true;
}

void CQBrush::ComputePlanesOf(const std::vector<char>& which)
{
    std::vector<plane3> kept(static_cast<size_t>(m_faceCount));
    for (int f = 0; f < m_faceCount; ++f)
        kept[size_t(f)] = m_faces[size_t(f)].m_plane;
    ComputeFacePlanes();
    for (int f = 0; f < m_faceCount; ++f)
        if (size_t(f) >= which.size() || !which[size_t(f)])
            m_faces[size_t(f)].m_plane = kept[size_t(f)];
}

void CQBrush::UpdateMovedGeometry(const std::vector<vec3>& before)
{
    std::vector<char> moved(static_cast<size_t>(m_faceCount), 0);
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            const bool valid = v >= 0 && v < m_vertexCount && size_t(v) < before.size();
            moved[size_t(f)] = moved[size_t(f)] || !valid || before[size_t(v)].x != m_vertices[size_t(v)].x ||
                               before[size_t(v)].y != m_vertices[size_t(v)].y ||
                               before[size_t(v)].z != m_vertices[size_t(v)].z;
        }
    }
    // A face whose corners stayed keeps the plane it had: the plane its
    // face line gave, which its single-float corners would lean off.
    ComputeBounds();
    ComputePlanesOf(moved);
    if (!m_lockTexture) {
        for (int f = 0; f < m_faceCount; ++f)
            m_faces[size_t(f)].UpdateTexCoords(*this);
        UpdateRenderTexCoords();
    }
    UpdateRenderVerts();
    UpdateRenderTangents();
}
