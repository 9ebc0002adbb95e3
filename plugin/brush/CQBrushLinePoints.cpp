#include "plugin/brush/CQBrushLinePoints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
// How far a vertex may lie from where the map puts it: the rounding of
// single floats moved or turned by a matrix of single floats.
double Tolerance(double size) { return 1e-3 + 1e-6 * size; }
}  // namespace

namespace {
bool SamePlane(const plane3& p, const plane3& q) { return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d; }

// (q1 - q2) x (q0 - q2), the normal the game tools make of three points.
void PointsNormal(const double q[3][3], double n[3])
{
    const double u[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
    const double v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

bool Facing(const double q[3][3], const plane3& plane)
{
    double n[3];
    PointsNormal(q, n);
    return n[0] * plane.a + n[1] * plane.b + n[2] * plane.c > 0;
}

bool InRange(const double q[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(q[i][j]) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate))
                return false;
    return true;
}

void Keep(CQBrush::BrushFace_t& face, const double q[3][3])
{
    CQBrush::BrushFace_t::LinePoints_t& line = face.m_linePoints;
    line.m_decimals = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            line.m_points[i][j] = q[i][j];
            line.m_decimals = line.m_decimals || q[i][j] != std::floor(q[i][j]);
        }
    line.m_plane = face.m_plane;
    line.m_valid = true;
}

// Whether every corner of the face went where the map takes it.
bool CornersFollow(const CQBrush& brush, const CQBrush::BrushFace_t& face, const std::vector<vec3>& before,
                   const CQBrushEditMap& map)
{
    for (int c = 0; c < face.m_pointCount; ++c) {
        const int index = face.m_points[size_t(c)].m_vertex;
        if (index < 0 || index >= brush.m_vertexCount)
            return false;
        const vec3& was = before[size_t(index)];
        const vec3& now = brush.m_vertices[size_t(index)];
        const double in[3] = {was.x, was.y, was.z};
        double at[3];
        map.ApplyInBinary(in, at);
        for (int j = 0; j < 3; ++j) {
            const double size = std::fmax(std::fabs(at[j]), std::fabs(double(now[j])));
            if (!(std::fabs(at[j] - double(now[j])) <= Tolerance(size)))
                return false;
        }
    }
    return true;
}
}  // namespace

namespace {
// Three corners of the face far apart, facing its way: the first, the one
// farthest from it and the one farthest from the line through both, in
// winding order. With whole, only corners that are all whole numbers and
// exactly one plane do.
bool CornerPoints(const CQBrush& brush, const CQBrush::BrushFace_t& face, bool whole, double q[3][3])
{
    const int n = face.m_pointCount;
    if (n < 3)
        return false;
    std::vector<std::array<double, 3>> corners(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        const int index = face.m_points[size_t(c)].m_vertex;
        if (index < 0 || index >= brush.m_vertexCount)
            return false;
        const vec3& v = brush.m_vertices[size_t(index)];
        corners[size_t(c)] = {v.x, v.y, v.z};
        for (double x : corners[size_t(c)])
            if (!(std::fabs(x) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate) || (whole && x != std::floor(x)))
                return false;
    }
    auto minus = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    int far = 1;
    double best = -1;
    for (int c = 1; c < n; ++c) {
        const auto d = minus(corners[size_t(c)], corners[0]);
        const double l = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (l > best) {
            best = l;
            far = c;
        }
    }
    const auto ab = minus(corners[size_t(far)], corners[0]);
    int third = -1;
    best = 0;
    for (int c = 1; c < n; ++c) {
        if (c == far)
            continue;
        const auto ac = minus(corners[size_t(c)], corners[0]);
        const double x[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                             ab[0] * ac[1] - ab[1] * ac[0]};
        const double area = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        if (area > best) {
            best = area;
            third = c;
        }
    }
    if (third < 0)
        return false;
    const int order[3] = {0, std::min(far, third), std::max(far, third)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            q[i][j] = corners[size_t(order[i])][size_t(j)];
    if (!Facing(q, face.m_plane))
        std::swap(q[0], q[1]);
    if (!Facing(q, face.m_plane))
        return false;
    if (whole) {
        // Every corner on the points' plane, in exact integers.
        using I = __int128;
        const I u[3] = {I(q[1][0] - q[2][0]), I(q[1][1] - q[2][1]), I(q[1][2] - q[2][2])};
        const I v[3] = {I(q[0][0] - q[2][0]), I(q[0][1] - q[2][1]), I(q[0][2] - q[2][2])};
        const I normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (const auto& c : corners)
            if (normal[0] * I(c[0] - q[2][0]) + normal[1] * I(c[1] - q[2][1]) + normal[2] * I(c[2] - q[2][2]) != 0)
                return false;
    }
    return true;
}
}  // namespace

void CQBrushPointsFromCorners(CQBrush& brush, int f)
{
    CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
    face.m_linePoints.m_valid = false;
    double q[3][3];
    if (CornerPoints(brush, face, false, q))
        Keep(face, q);
}

CQBrushLinePointsCarry::CQBrushLinePointsCarry(const CQBrush& brush)
{
    m_before.assign(brush.m_vertices.get(), brush.m_vertices.get() + brush.m_vertexCount);
    m_points.resize(size_t(std::max(brush.m_faceCount, 0)));
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        m_planes.push_back(face.m_plane);
        Points& points = m_points[size_t(f)];
        bool keeping = face.KeepsLinePoints();
        if (keeping) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    points[size_t(i)][size_t(j)] = face.m_linePoints.m_points[i][j];
        } else {
            // A face that keeps no points but whose corners are whole numbers
            // on one plane (a brush made in the editor on the grid) has them
            // as its points, so that a move off the grid keeps it exact too.
            double q[3][3];
            keeping = CornerPoints(brush, face, true, q);
            for (int i = 0; keeping && i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    points[size_t(i)][size_t(j)] = q[i][j];
        }
        m_keeping.push_back(keeping);
    }
}

void CQBrushLinePointsCarry::Apply(CQBrush& brush, const CQBrushEditMap& map) const
{
    const bool sameBrush = brush.m_vertexCount == int(m_before.size()) && brush.m_faceCount == int(m_planes.size());
    for (int f = 0; f < brush.m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        CQBrush::BrushFace_t::LinePoints_t& line = face.m_linePoints;
        if (!sameBrush) {
            line.m_valid = false;
            continue;
        }
        const bool keeping = m_keeping[size_t(f)] != 0;
        if (!keeping && (map.axial || SamePlane(face.m_plane, m_planes[size_t(f)])))
            continue;
        if (!keeping || !CornersFollow(brush, face, m_before, map)) {
            CQBrushPointsFromCorners(brush, f);
            continue;
        }
        double q[3][3];
        for (int i = 0; i < 3; ++i)
            map.Apply(m_points[size_t(f)][size_t(i)].data(), q[i]);
        line.m_valid = false;
        // A mirror turns the points' plane inside out; two of them change
        // places to turn it back.
        if (map.Mirrors())
            std::swap(q[0], q[1]);
        // The points' plane must face as the face does now.
        if (InRange(q) && Facing(q, face.m_plane))
            Keep(face, q);
    }
    ProjectOnWrittenPoints(brush);
}

void CQBrushLinePointsCarry::ApplyCorners(CQBrush& brush) const
{
    const bool sameBrush = brush.m_faceCount == int(m_planes.size());
    for (int f = 0; f < brush.m_faceCount; ++f)
        if (!sameBrush || !SamePlane(brush.m_faces[size_t(f)].m_plane, m_planes[size_t(f)]))
            CQBrushPointsFromCorners(brush, f);
    ProjectOnWrittenPoints(brush);
}

void CQBrushLinePointsCarry::ProjectOnWrittenPoints(CQBrush& brush)
{
    // The base axes of a face between two base planes are those of the
    // points it now writes, which the projection before the carry did not
    // have. A locked texture is the lock's to project.
    if (brush.m_lockTexture)
        return;
    for (int f = 0; f < brush.m_faceCount; ++f)
        brush.m_faces[size_t(f)].UpdateTexCoords(brush);
    brush.UpdateRenderTexCoords();
}
