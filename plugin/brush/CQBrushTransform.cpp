// How a brush answers the editor's transforms: moving, turning, scaling,
// flipping and snapping its vertices, then bringing planes, texture
// coordinates and the render mesh up to date.
#include <cmath>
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
    const vec3 amount = m_moveAmount ? *m_moveAmount : AmountLeadingTo(m_origin, pos);
    std::optional<CQBrushLinePointsCarry> carry;
    // Quake and Quake 2 write whole shifts: there a locked move works the
    // numbers out as the other edits do, from the exact ones the last edit
    // left, so moves there and back come back to the same numbers.
    std::optional<CQBrushTextureLock> lock;
    if (!m_carryingPoints) {
        carry.emplace(*this);
        if (m_gameKind != kQuake3)
            lock.emplace(*this);
    }
    MoveVertices(pos - m_origin);
    const CQBrushEditMap map = CQBrushEditMap::Move(amount);
    if (carry)
        carry->Apply(*this, map);
    // A locked texture stays where it was on the faces: their shifts say so.
    if (lock && m_lockTexture)
        lock->Apply(*this, map);
    else if (m_lockTexture)
        for (int f = 0; f < m_faceCount; ++f)
            m_faces[size_t(f)].MoveShiftsWith(amount);
    CMapObject::SetObjectWorldPos(pos, doc);
}

void CQBrush::MoveObject(const vec3& delta, COrvexDoc* doc)
{
    m_moveAmount = &delta;
    CMapObject::MoveObject(delta, doc);
    m_moveAmount = nullptr;
}

void CQBrush::MoveVertices(const vec3& delta)
{
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[size_t(i)] += delta;
    UpdateGeometry();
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
    UpdateGeometry();
    if (carry) {
        const CQBrushEditMap map = CQBrushEditMap::Turn(m, origin);
        carry->Apply(*this, map);
        lock->Apply(*this, map);
    }
    CMapObject::SetObjectTransform(m, doc);
}

void CQBrush::TurnObjectAbout(const mat3x3& m, const vec3& centre, COrvexDoc* doc)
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
                          const vec3& newMaxs, COrvexDoc*)
{
    // A factor of zero or less would flatten the brush or turn it inside out.
    if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f))
        return;
    const CQBrushLinePointsCarry carry(*this);
    if (m_vertexCount <= 0)
        return;
    const CQBrushTextureLock lock(*this);
    for (int i = 0; i < m_vertexCount; ++i) {
        vec3& v = m_vertices[size_t(i)];
        v = centre + (v - centre) * scale;
    }
    for (int j = 0; j < 3; ++j) {
        // Only a new extent that has room for both bounds snaps, and then
        // to the nearer one, so no brush is pressed flat onto one side.
        if (newMaxs[j] - newMins[j] < 2.0f * kScaleSnapDistance)
            continue;
        const auto snapped = [&](float c) {
            const float toMins = std::fabs(c - newMins[j]);
            const float toMaxs = std::fabs(c - newMaxs[j]);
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
        float lo = m_vertices[0][j], hi = lo;
        for (int i = 1; i < m_vertexCount; ++i) {
            lo = std::fmin(lo, m_vertices[size_t(i)][j]);
            hi = std::fmax(hi, m_vertices[size_t(i)][j]);
        }
        const float toLo = snapped(lo), toHi = snapped(hi);
        if ((toLo == lo && toHi == hi) || !(toHi > toLo) || !(hi > lo))
            continue;
        const double k = (double(toHi) - toLo) / (double(hi) - lo);
        for (int i = 0; i < m_vertexCount; ++i) {
            float& c = m_vertices[size_t(i)][j];
            c = c == lo ? toLo : c == hi ? toHi : float(toLo + (double(c) - lo) * k);
        }
    }
    UpdateGeometry();
    const CQBrushEditMap map = CQBrushEditMap::Scale(scale, centre);
    carry.Apply(*this, map);
    lock.Apply(*this, map);
}

void CQBrush::SnapToGrid(float grid, bool x, bool y, bool z)
{
    const CQBrushTextureLock lock(*this);
    const bool axes[3] = {x, y, z};
    for (int i = 0; i < m_vertexCount; ++i)
        for (int j = 0; j < 3; ++j)
            if (axes[j])
                m_vertices[size_t(i)][j] = Sys_Snapf(m_vertices[size_t(i)][j], grid);
    UpdateGeometry();
    lock.ApplyCorners(*this);
    CMapObject::SnapToGrid(grid, x, y, z);
}

void CQBrush::FlipObject(const vec3& origin, const vec3& axis)
{
    CMapObject::FlipObject(origin, axis);
    const float k = Dot(origin, axis);
    const CQBrushLinePointsCarry carry(*this);
    const CQBrushTextureLock lock(*this);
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
    const CQBrushEditMap map = CQBrushEditMap::Mirror(origin, axis);
    carry.Apply(*this, map);
    lock.Apply(*this, map);
    UpdateRenderVerts();
    if (!m_lockTexture)
        for (int f = 0; f < m_faceCount; ++f)
            m_faces[size_t(f)].UpdateTexCoords(*this);
    // The corners changed places in the mesh whether or not the texture is
    // locked, so the mesh's texture coordinates follow in both cases.
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    ComputeBounds();
}
