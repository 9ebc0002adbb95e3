#include "plugin/brush/CQBrushLinePoints.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
// How far a vertex may lie from where the map puts it: the rounding of
// single floats moved or turned by a matrix of single floats.
double Tolerance(double size) { return 1e-3 + 1e-6 * size; }

// A signed permutation of the axes: out[i] = sign[i] * in[axis[i]].
struct AxisMap {
    int axis[3];
    double sign[3];
    bool mirrors;
};

std::vector<AxisMap> AxisMaps()
{
    std::vector<AxisMap> maps;
    int perm[3] = {0, 1, 2};
    do {
        // The parity of the permutation: an odd one mirrors.
        int inversions = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                inversions += perm[i] > perm[j];
        for (int signs = 0; signs < 8; ++signs) {
            AxisMap m;
            int negatives = 0;
            for (int i = 0; i < 3; ++i) {
                m.axis[i] = perm[i];
                m.sign[i] = (signs >> i & 1) ? -1.0 : 1.0;
                negatives += signs >> i & 1;
            }
            m.mirrors = (inversions + negatives) % 2 == 1;
            maps.push_back(m);
        }
    } while (std::next_permutation(perm, perm + 3));
    return maps;  // the identity first: a move is the commonest edit
}

void MapPoint(const AxisMap& m, const double t[3], const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m.sign[i] * in[m.axis[i]] + t[i];
}

// The axis map and offset that take every vertex before to its place after,
// when there is one.
bool FindMap(const std::vector<vec3>& before, const CQBrush& brush, AxisMap* found, double t[3])
{
    static const std::vector<AxisMap> maps = AxisMaps();
    const int n = brush.m_vertexCount;
    double size = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            size = std::max({size, std::fabs(double(before[size_t(i)][j])),
                             std::fabs(double(brush.m_vertices[size_t(i)][j]))});
    const double tolerance = Tolerance(size);
    for (const AxisMap& m : maps) {
        // The offset from all vertices, so that rounding of one counts less.
        double offset[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const double old[3] = {before[size_t(i)].x, before[size_t(i)].y, before[size_t(i)].z};
            for (int j = 0; j < 3; ++j)
                offset[j] += (double(brush.m_vertices[size_t(i)][j]) - m.sign[j] * old[m.axis[j]]) / n;
        }
        bool fits = true;
        for (int i = 0; i < n && fits; ++i) {
            const double old[3] = {before[size_t(i)].x, before[size_t(i)].y, before[size_t(i)].z};
            double at[3];
            MapPoint(m, offset, old, at);
            for (int j = 0; j < 3 && fits; ++j)
                fits = std::fabs(at[j] - double(brush.m_vertices[size_t(i)][j])) <= tolerance;
        }
        if (fits) {
            *found = m;
            for (int j = 0; j < 3; ++j)
                t[j] = offset[j];
            return true;
        }
    }
    return false;
}
}  // namespace

CQBrushLinePointsCarry::CQBrushLinePointsCarry(const CQBrush& brush)
{
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        const CQBrush::BrushFace_t::LinePoints_t& line = face.m_linePoints;
        const plane3& p = face.m_plane;
        const plane3& q = line.m_plane;
        if (line.m_valid && p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d)
            m_keeping.push_back(f);
    }
    if (!m_keeping.empty())
        m_before.assign(brush.m_vertices.get(), brush.m_vertices.get() + brush.m_vertexCount);
}

void CQBrushLinePointsCarry::Apply(CQBrush& brush) const
{
    if (m_keeping.empty())
        return;
    AxisMap map{};
    double t[3] = {0, 0, 0};
    const bool mapped = brush.m_vertexCount == int(m_before.size()) && brush.m_vertexCount >= 4 &&
                        FindMap(m_before, brush, &map, t);
    for (int f : m_keeping) {
        if (f >= brush.m_faceCount)
            continue;
        CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        CQBrush::BrushFace_t::LinePoints_t& line = face.m_linePoints;
        line.m_valid = false;
        if (!mapped)
            continue;
        double q[3][3];
        bool inRange = true;
        for (int i = 0; i < 3; ++i) {
            MapPoint(map, t, line.m_points[i], q[i]);
            for (double& x : q[i]) {
                // The rounding the offset carries goes; halves stay.
                const double whole = std::round(x), half = std::round(2 * x) / 2;
                if (std::fabs(x - whole) <= Tolerance(std::fabs(x)))
                    x = whole;
                else if (std::fabs(x - half) <= Tolerance(std::fabs(x)))
                    x = half;
                inRange = inRange && std::fabs(x) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate;
            }
        }
        if (!inRange)
            continue;
        // A mirror turns the points' plane inside out; two of them change
        // places to turn it back.
        if (map.mirrors)
            std::swap(q[0], q[1]);
        // The points' plane must face as the face does now.
        const double u[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
        const double v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        if (!(n[0] * face.m_plane.a + n[1] * face.m_plane.b + n[2] * face.m_plane.c > 0))
            continue;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                line.m_points[i][j] = q[i][j];
        line.m_plane = face.m_plane;
        line.m_valid = true;
    }
}
