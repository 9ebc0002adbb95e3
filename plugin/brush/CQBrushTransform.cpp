// How a brush answers the editor's transforms: moving, turning, scaling,
// flipping and snapping its vertices, then bringing planes, texture
// coordinates and the render mesh up to date.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <optional>

#include "editor/sdk/SysServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushLinePoints.h"
#include "plugin/brush/CQBrushTextureLock.h"

namespace {
float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The amount of a move to a position, as the caller most likely gave it:
// the shortest decimal that, added to the old position in single floats,
// gives the new one. A brush off the grid moved to its position plus 16
// moves by 16, not by the 16.0000038 the two floats differ by.
vec3 AmountLeadingTo(const vec3& from, const vec3& to)
{
    vec3 amount = to - from;
    for (int j = 0; j < 3; ++j) {
        const double exact = double(to[j]) - double(from[j]);
        double scale = 1;
        for (int places = 0; places <= 9; ++places, scale *= 10) {
            const float candidate = float(std::round(exact * scale) / scale);
            if (from[j] + candidate == to[j]) {
                amount[j] = candidate;
                break;
            }
        }
    }
    return amount;
}
}  // namespace

// The moves and turns below go through SetObjectWorldPos and
// SetObjectTransform, as the base's do, so that everything a brush does
// when it moves or turns happens whichever way the edit came; only the
// face-line points are carried once, by the edit as the user gave it.
void CQBrush::SetObjectWorldPos(const vec3& pos, COrvexDoc* doc)
{
    const dvec3 amount = m_moveAmount ? *m_moveAmount : AsTyped(AmountLeadingTo(m_origin, pos));
    std::optional<CQBrushLinePointsCarry> carry;
    // Quake and Quake 2 write whole shifts: there a locked move works the
    // numbers out as the other edits do, from the exact ones the last edit
    // left, so moves there and back come back to the same numbers.
    std::optional<CQBrushTextureLock> lock;
    if (!m_carryingPoints) {
        carry.emplace(*this);
        lock.emplace(*this);
    }
    MoveVertices(pos - m_origin);
    const CQBrushEditMap map = CQBrushEditMap::Move(amount);
    if (carry)
        carry->Apply(*this, map);
    // A locked texture stays where it was on the faces: in Quake 3 their
    // shifts say so, unless the move took a face between two base planes
    // onto the other one.
    const bool shiftsSay = m_gameKind == kQuake3 && (!lock || lock->KeepsEveryBaseAxis(*this));
    if (lock && m_lockTexture && !shiftsSay)
        lock->Apply(*this, map);
    else if (m_lockTexture)
        for (int f = 0; f < m_faceCount; ++f)
            m_faces[size_t(f)].MoveShiftsWith(*this, amount.ToFloat());
    CMapObject::SetObjectWorldPos(pos, doc);
}

void CQBrush::MoveObject(const dvec3& delta, COrvexDoc* doc)
{
    m_moveAmount = &delta;
    CMapObject::MoveObject(delta, doc);
    m_moveAmount = nullptr;
}

void CQBrush::MoveVertices(const vec3& delta)
{
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[size_t(i)] += delta;
    UpdateGeometry(false);
}

void CQBrush::SetObjectTransform(const mat3x3& m, COrvexDoc* doc)
{
    std::optional<CQBrushLinePointsCarry> carry;
    std::optional<CQBrushTextureLock> lock;
    if (!m_carryingPoints) {
        carry.emplace(*this);
        lock.emplace(*this);
    }
    const vec3 origin = m_origin;
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[size_t(i)] = (m_vertices[size_t(i)] - origin) * m + origin;
    UpdateGeometry(false);
    if (carry) {
        const CQBrushEditMap map = CQBrushEditMap::Turn(m, origin);
        carry->Apply(*this, map);
        lock->Apply(*this, map);
    }
    CMapObject::SetObjectTransform(m, doc);
}

void CQBrush::TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc)
{
    // The vertices turn as any object does, about the brush's position and
    // then carried round; the points about the centre itself, which those
    // two steps in single floats would each round.
    const CQBrushLinePointsCarry carry(*this);
    const CQBrushTextureLock lock(*this);
    m_carryingPoints = true;
    CMapObject::TurnObjectAbout(m, centre, doc);
    m_carryingPoints = false;
    const CQBrushEditMap map = CQBrushEditMap::Turn(m, centre);
    carry.Apply(*this, map);
    lock.Apply(*this, map);
}

void CQBrush::ScaleObject(const vec3& scale, const vec3& centre, const vec3&, const vec3&, const vec3& newMins,
                          const vec3& newMaxs, COrvexDoc* doc)
{
    // The float factors as the decimals they were given as.
    ScaleObjectAbout(AsTyped(scale), AsTyped(centre), AsTyped(newMins), AsTyped(newMaxs), doc);
}

void CQBrush::ScaleObjectAbout(const dvec3& scale, const dvec3& centre, const dvec3& newMins, const dvec3& newMaxs,
                               COrvexDoc*)
{
    // A factor of zero or less would flatten the brush or turn it inside out.
    if (!(scale.x > 0 && scale.y > 0 && scale.z > 0))
        return;
    const CQBrushLinePointsCarry carry(*this);
    if (m_vertexCount <= 0)
        return;
    const CQBrushTextureLock lock(*this);
    const EditMap map = EditMap::Scale(scale, centre);
    std::vector<dvec3> at(static_cast<size_t>(m_vertexCount));
    for (int i = 0; i < m_vertexCount; ++i)
        at[size_t(i)] = map.Apply(dvec3(m_vertices[size_t(i)]));
    for (int j = 0; j < 3; ++j) {
        // Only a new extent that has room for both bounds snaps, and then
        // to the nearer one, so no brush is pressed flat onto one side.
        if (newMaxs[j] - newMins[j] < 2.0 * kScaleSnapDistance)
            continue;
        // The snap is a distance on the screen's scale: measured in floats,
        // a corner exactly 1.5 units away stays put.
        const auto snapped = [&](double c) {
            const float toMins = float(std::fabs(c - newMins[j]));
            const float toMaxs = float(std::fabs(c - newMaxs[j]));
            if (toMins < kScaleSnapDistance && toMins <= toMaxs)
                return newMins[j];
            if (toMaxs < kScaleSnapDistance)
                return newMaxs[j];
            return c;
        };
        // The snap moves the brush's own extent: its lowest and highest
        // corners go onto the bounds they are near, and the corners between
        // follow in proportion, so every face stays flat (a corner snapped
        // alone would bend the faces it is on).
        double lo = at[0][j], hi = lo;
        for (const dvec3& v : at) {
            lo = std::fmin(lo, v[j]);
            hi = std::fmax(hi, v[j]);
        }
        const double toLo = snapped(lo), toHi = snapped(hi);
        if ((toLo == lo && toHi == hi) || !(toHi > toLo) || !(hi > lo))
            continue;
        const double k = (toHi - toLo) / (hi - lo);
        for (dvec3& v : at)
            v[j] = v[j] == lo ? toLo : v[j] == hi ? toHi : toLo + (v[j] - lo) * k;
    }
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[size_t(i)] = at[size_t(i)].ToFloat();
    UpdateGeometry(false);
    carry.Apply(*this, map);
    // The texture follows the corners where the scale and its snap took
    // them.
    lock.ApplyPositions(*this, at);
}

namespace {
// The area of a polygon of corners times two, along its normal (Newell's
// sum), in doubles.
void AreaVector(const CQBrush& brush, const CQBrush::BrushFace_t& face, const std::vector<vec3>& at, double n[3])
{
    n[0] = n[1] = n[2] = 0;
    for (int c = 0; c < face.m_pointCount; ++c) {
        const int i = face.m_points[size_t(c)].m_vertex;
        const int k = face.m_points[size_t((c + 1) % face.m_pointCount)].m_vertex;
        if (i < 0 || i >= brush.m_vertexCount || k < 0 || k >= brush.m_vertexCount)
            continue;
        const vec3& a = at[size_t(i)];
        const vec3& b = at[size_t(k)];
        n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
}
}  // namespace

void CQBrush::SnapToGrid(float grid, bool x, bool y, bool z)
{
    m_snapRefused = false;
    if (m_vertexCount <= 0)
        return;
    const bool axes[3] = {x, y, z};
    std::vector<vec3> at(m_vertices.get(), m_vertices.get() + m_vertexCount);
    for (int j = 0; j < 3; ++j) {
        if (!axes[j])
            continue;
        float lo = at[0][j], hi = lo;
        for (const vec3& v : at) {
            lo = std::min(lo, v[j]);
            hi = std::max(hi, v[j]);
        }
        const float snappedLo = Sys_Snapf(lo, grid), snappedHi = Sys_Snapf(hi, grid);
        if (hi > lo && !(snappedHi > snappedLo) && grid > 0.0f) {
            // Both sides would meet on one grid line: the brush keeps one
            // grid step, on the side of that line where most of it was, and
            // every corner goes to the side it is nearer.
            const float middle = lo + (hi - lo) / 2;
            const float low = middle >= snappedLo ? snappedLo : snappedLo - grid;
            const float high = low + grid;
            for (vec3& v : at)
                v[j] = v[j] - lo <= hi - v[j] ? low : high;
            continue;
        }
        for (vec3& v : at)
            v[j] = Sys_Snapf(v[j], grid);
    }
    // A brush that would lose a face (two sides of a thin brush that is not
    // square to the grid meeting) or turn one inside out is left as it was.
    const std::vector<vec3> before(m_vertices.get(), m_vertices.get() + m_vertexCount);
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        double n[3], was[3];
        AreaVector(*this, face, at, n);
        AreaVector(*this, face, before, was);
        const double along = n[0] * was[0] + n[1] * was[1] + n[2] * was[2];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double wasLength = std::sqrt(was[0] * was[0] + was[1] * was[1] + was[2] * was[2]);
        if (!(wasLength > 0))
            continue;  // a face of no area has none to lose
        if (!(along > 0.5 * length * wasLength) || !(length > 1e-3)) {
            m_snapRefused = true;
            return;
        }
    }
    const CQBrushTextureLock lock(*this);
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[size_t(i)] = at[size_t(i)];
    UpdateGeometry();
    lock.ApplyCorners(*this);
    CMapObject::SnapToGrid(grid, x, y, z);
}

void CQBrush::MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc*)
{
    // The vertices mirror in floats; the points in the plane itself.
    const CQBrushLinePointsCarry carry(*this);
    const CQBrushTextureLock lock(*this);
    m_carryingPoints = true;
    FlipObject(point.ToFloat(), normal.ToFloat());
    m_carryingPoints = false;
    const CQBrushEditMap map = CQBrushEditMap::Mirror(point, normal);
    carry.Apply(*this, map);
    lock.Apply(*this, map);
}

void CQBrush::FlipObject(const vec3& origin, const vec3& axis)
{
    CMapObject::FlipObject(origin, axis);
    const float k = Dot(origin, axis);
    std::optional<CQBrushLinePointsCarry> carry;
    std::optional<CQBrushTextureLock> lock;
    if (!m_carryingPoints) {
        carry.emplace(*this);
        lock.emplace(*this);
    }
    for (int i = 0; i < m_vertexCount; ++i) {
        vec3& v = m_vertices[size_t(i)];
        v = v - axis * (2.0f * (Dot(v, axis) - k));
    }
    // The mirror turns every face inside out; reversing the corners turns it
    // back. Each corner keeps its own st.
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        for (int a = 0, b = face.m_pointCount - 1; a < b; ++a, --b)
            std::swap(face.m_points[size_t(a)].m_vertex, face.m_points[size_t(b)].m_vertex);
    }
    ComputeFacePlanes();
    if (carry) {
        const CQBrushEditMap map = CQBrushEditMap::Mirror(origin, axis);
        carry->Apply(*this, map);
        lock->Apply(*this, map);
    }
    UpdateRenderVerts();
    // An unlocked brush's faces are projected by the carry of their points
    // (here, or in MirrorObjectAbout after this). The corners changed
    // places in the mesh whether or not the texture is locked, so the
    // mesh's texture coordinates follow in both cases.
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    ComputeBounds();
}

namespace {
// How far a float vertex may lie from where its faces' points meet.
constexpr double kCornerMerge = 0.02;

// The plane n·p = d of a face's three points, in doubles.
void PointsPlane(const double q[3][3], double n[3], double* d)
{
    const double u[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
    const double v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3 && l > 0; ++i)
        n[i] /= l;
    *d = n[0] * q[2][0] + n[1] * q[2][1] + n[2] * q[2][2];
}

double Det(const double a[3], const double b[3], const double c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}
}  // namespace

void CQBrush::GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs)
{
    // Each corner where three faces that keep points meet is where their
    // planes meet; the float vertex is that point rounded.
    // The faces at each vertex, in face order, as one list with a start
    // per vertex: a whole map's centre asks every brush for this.
    const size_t vertexCount = size_t(std::max(m_vertexCount, 0));
    std::vector<std::array<double, 4>> planes(size_t(std::max(m_faceCount, 0)));
    std::vector<char> keeps(planes.size(), 0);
    std::vector<int> start(vertexCount + 1, 0);
    for (int f = 0; f < m_faceCount; ++f) {
        const BrushFace_t& face = m_faces[size_t(f)];
        if (!face.KeepsLinePoints())
            continue;
        keeps[size_t(f)] = 1;
        double n[3], d;
        PointsPlane(face.m_linePoints.m_points, n, &d);
        planes[size_t(f)] = {n[0], n[1], n[2], d};
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            if (v >= 0 && v < m_vertexCount)
                ++start[size_t(v) + 1];
        }
    }
    for (size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<int> faceList(static_cast<size_t>(start[vertexCount]));
    std::vector<int> filled(start.begin(), start.end() - 1);
    for (int f = 0; f < m_faceCount; ++f) {
        if (!keeps[size_t(f)])
            continue;
        const BrushFace_t& face = m_faces[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int v = face.m_points[size_t(c)].m_vertex;
            if (v >= 0 && v < m_vertexCount)
                faceList[size_t(filled[size_t(v)]++)] = f;
        }
    }
    *mins = dvec3(1e300, 1e300, 1e300);
    *maxs = dvec3(-1e300, -1e300, -1e300);
    for (int v = 0; v < m_vertexCount; ++v) {
        dvec3 at(m_vertices[size_t(v)]);
        const int* around = faceList.data() + start[size_t(v)];
        const size_t aroundCount = size_t(start[size_t(v) + 1] - start[size_t(v)]);
        double best = 1e-6;
        int pick[3] = {-1, -1, -1};
        for (size_t a = 0; a < aroundCount; ++a)
            for (size_t b = a + 1; b < aroundCount; ++b)
                for (size_t c = b + 1; c < aroundCount; ++c) {
                    const double det = std::fabs(Det(planes[size_t(around[a])].data(), planes[size_t(around[b])].data(),
                                                     planes[size_t(around[c])].data()));
                    if (det > best) {
                        best = det;
                        pick[0] = around[a], pick[1] = around[b], pick[2] = around[c];
                    }
                }
        if (pick[0] >= 0) {
            const double* p0 = planes[size_t(pick[0])].data();
            const double* p1 = planes[size_t(pick[1])].data();
            const double* p2 = planes[size_t(pick[2])].data();
            const double det = Det(p0, p1, p2);
            const double d[3] = {p0[3], p1[3], p2[3]};
            const double c0[3] = {d[0], p0[1], p0[2]}, c1[3] = {d[1], p1[1], p1[2]}, c2[3] = {d[2], p2[1], p2[2]};
            const double e0[3] = {p0[0], d[0], p0[2]}, e1[3] = {p1[0], d[1], p1[2]}, e2[3] = {p2[0], d[2], p2[2]};
            const double g0[3] = {p0[0], p0[1], d[0]}, g1[3] = {p1[0], p1[1], d[1]}, g2[3] = {p2[0], p2[1], d[2]};
            const dvec3 solved(Det(c0, c1, c2) / det, Det(e0, e1, e2) / det, Det(g0, g1, g2) / det);
            // Only a solution near the float vertex is taken (the import
            // merges corners within 0.01 unit); anything else is a corner the
            // points no longer give.
            bool near = true;
            for (int j = 0; j < 3; ++j)
                near = near && std::fabs(solved[j] - at[j]) <= kCornerMerge;
            if (near) {
                // Whole numbers the rounding of the solve missed are whole.
                for (int j = 0; j < 3; ++j) {
                    const double r = std::round(solved[j] * 1024) / 1024;
                    at[j] = std::fabs(r - solved[j]) <= 1e-9 * (1 + std::fabs(r)) ? r : solved[j];
                }
            }
        }
        for (int j = 0; j < 3; ++j) {
            (*mins)[j] = std::min((*mins)[j], at[j]);
            (*maxs)[j] = std::max((*maxs)[j], at[j]);
        }
    }
    if (m_vertexCount <= 0) {
        vec3 a, b;
        GetWorldMinsMaxs(&a, &b);
        *mins = dvec3(a);
        *maxs = dvec3(b);
    }
}
