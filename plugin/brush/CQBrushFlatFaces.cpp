// Faces a vertex drag bends: a face line says one plane, so a face whose
// corners left their common plane is split into flat faces the views and
// the export agree on, and a step no split keeps convex is not taken.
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
}  // namespace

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
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        Corners corners;
        for (int c = 0; c < face.m_pointCount; ++c)
            corners.push_back(face.m_points[size_t(c)].m_vertex);
        Plane plane;
        if (pieces[size_t(f)].empty() && PlaneOf(at, corners, &plane) && !Bounds(at, plane))
            return false;
    }
    if (!apply || !split)
        return true;

    // Each split face's first piece stays in its place and the others come
    // after the last face, so the faces that did not change keep their
    // indices (and with them their face-line points and texture lock).
    int count = m_faceCount;
    for (const auto& p : pieces)
        count += p.empty() ? 0 : int(p.size()) - 1;
    if (count > kMaxPlanes)
        return false;
    std::unique_ptr<BrushFace_t[]> faces(new BrushFace_t[size_t(count)]);
    int next = m_faceCount;
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (pieces[size_t(f)].empty()) {
            faces[size_t(f)] = std::move(face);
            continue;
        }
        for (size_t p = 0; p < pieces[size_t(f)].size(); ++p) {
            const Corners& piece = pieces[size_t(f)][p];
            BrushFace_t made(face);
            std::unique_ptr<BrushFace_t::Point_t[]> points(new BrushFace_t::Point_t[piece.size()]);
            for (size_t c = 0; c < piece.size(); ++c) {
                points[c].m_vertex = piece[c];
                for (int k = 0; k < face.m_pointCount; ++k)
                    if (face.m_points[size_t(k)].m_vertex == piece[c])
                        points[c].m_st = face.m_points[size_t(k)].m_st;
            }
            made.SetPoints(std::move(points), int(piece.size()));
            // The piece lies on a plane of its own, which no kept points give.
            made.m_linePoints = BrushFace_t::LinePoints_t();
            made.m_selected = p == 0 && face.m_selected;
            faces[size_t(p == 0 ? f : next++)] = std::move(made);
        }
    }
    ReplaceFaces(std::move(faces), count);
    ComputeFacePlanes();
    // Each piece shows what its numbers say on its own plane.
    for (int f = 0; f < m_faceCount; ++f)
        m_faces[size_t(f)].UpdateTexCoords(*this);
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    BuildRenderMesh();
    return true;
}
