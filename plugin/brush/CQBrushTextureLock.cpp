#include "plugin/brush/CQBrushTextureLock.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushLinePoints.h"

namespace {
using Face = CQBrush::BrushFace_t;

// The number as the next edit should carry it: the exact value the lock
// last worked out where the face still shows what that gave, else what the
// face line holds, else its float.
double Number(const Face& face, Face::AlignmentNumber which)
{
    if (const Face::LockedAlignment_t* locked = face.m_lockedAlignment.get(); locked && locked->m_valid) {
        bool still = true;
        for (int i = 0; i < 5 && still; ++i)
            still = face.AlignmentFloat(Face::AlignmentNumber(i)) == locked->m_rounded[i];
        if (still)
            return locked->m_exact[which];
    }
    double value = 0;
    if (!face.HeldAlignment(which, &value))
        value = double(face.AlignmentFloat(which));
    return value;
}

int FirstNonZero(const vec3& v) { return v.x != 0.0f ? 0 : v.y != 0.0f ? 1 : 2; }

// Sine and cosine of degrees, the quarter turns exact as the projection
// makes them.
void SinCos(double degrees, double* s, double* c)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360;
    if (r == 0) {
        *s = 0, *c = 1;
    } else if (r == 90) {
        *s = 1, *c = 0;
    } else if (r == 180) {
        *s = 0, *c = -1;
    } else if (r == 270) {
        *s = -1, *c = 0;
    } else {
        const double radians = degrees / 180.0 * M_PI;
        *s = std::sin(radians);
        *c = std::cos(radians);
    }
}

// The texture axes of a face in double precision: the base axes turned by
// the rotation and divided by the scales, as the projection makes them.
struct Projection {
    int sv = 0, tv = 1;
    double s[2] = {1, 0};  // at sv, tv
    double t[2] = {0, -1};
};

Projection ProjectionOf(const Face& face, double rotation, double xScale, double yScale)
{
    vec3 sAxis, tAxis;
    face.BaseAxes(&sAxis, &tAxis);
    Projection p;
    p.sv = FirstNonZero(sAxis);
    p.tv = FirstNonZero(tAxis);
    double sn, cs;
    SinCos(rotation, &sn, &cs);
    // The base s axis is +1 on sv and the t axis -1 on tv in every row.
    p.s[0] = cs / xScale;
    p.s[1] = sn / xScale;
    p.t[0] = sn / yScale;
    p.t[1] = -cs / yScale;
    return p;
}

double ScaleOrOne(double v) { return v == 0 ? 1 : v; }

// A computed number without the last bits of its rounding, so that a
// quarter turn of a face whose numbers are short decimals gives short
// decimals again (90 rather than 90.00000000000001).
double Tidy(double x)
{
    if (x == 0 || !std::isfinite(x))
        return x + 0.0;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 12);
    double value = x;
    if (written.ec != std::errc() || std::from_chars(buffer, written.ptr, value).ec != std::errc())
        return x;
    return value + 0.0;
}

// A scale as Quake and Quake 2 write it: six significant digits.
double SixDigits(double x)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
    double value = x;
    if (written.ec != std::errc() || std::from_chars(buffer, written.ptr, value).ec != std::errc())
        return x;
    return value;
}

double Length(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

constexpr Face::AlignmentNumber kNumbers[5] = {Face::kXShiftNumber, Face::kYShiftNumber, Face::kRotationNumber,
                                               Face::kXScaleNumber, Face::kYScaleNumber};
}  // namespace

// The five numbers whose projection gives the texture rows: rotation and
// scales from the rows, then the shifts that put the texture where it was.
// whole: a rotation and shifts of whole numbers and scales of six digits,
// as Quake and Quake 2 write them.
bool CQBrushTextureLock::Solve(const CQBrush::BrushFace_t& face, const Held& held,
                               const std::array<std::array<double, 3>, 3>& q, const double rows[2][2], bool whole,
                               double out[5])
{
    // The s row is (cos, sin) / x scale; the scale keeps its sign. A new
    // rotation is from 0 to 360, where the projection turns by quarter turns
    // exactly; an unchanged one stays as it was.
    const double sign = held.xScale < 0 ? -1 : 1;
    double rotation = std::atan2(sign * rows[0][1], sign * rows[0][0]) * 180.0 / M_PI;
    if (rotation < 0)
        rotation += 360;
    rotation = whole ? std::round(rotation) : Tidy(rotation);
    if (rotation >= 360)
        rotation -= 360;
    const double turned = std::remainder(rotation - held.rotation, 360.0);
    if (std::fabs(turned) <= 1e-9 * std::fmax(1.0, std::fabs(held.rotation)) &&
        (!whole || held.rotation == std::round(held.rotation)))
        rotation = held.rotation;
    double sn, cs;
    SinCos(rotation, &sn, &cs);
    // The scales that come nearest the rows along the turned axes; the part
    // across them is a shear no face line can say.
    const double sInverse = cs * rows[0][0] + sn * rows[0][1];
    const double tInverse = sn * rows[1][0] - cs * rows[1][1];
    double xScale = 1 / sInverse, yScale = 1 / tInverse;
    xScale = whole ? SixDigits(xScale) : Tidy(xScale);
    yScale = whole ? SixDigits(yScale) : Tidy(yScale);
    if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale == 0 || yScale == 0 ||
        !(std::fabs(xScale) < 1e30 && std::fabs(yScale) < 1e30))
        return false;
    // The shifts, on average over the three corners (exact, where the rows
    // are exact).
    const Projection now = ProjectionOf(face, rotation, xScale, yScale);
    double shifts[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto& p = q[size_t(i)];
        shifts[0] += (held.st[i][0] - (now.s[0] * p[size_t(now.sv)] + now.s[1] * p[size_t(now.tv)])) / 3;
        shifts[1] += (held.st[i][1] - (now.t[0] * p[size_t(now.sv)] + now.t[1] * p[size_t(now.tv)])) / 3;
    }
    for (double& shift : shifts)
        shift = whole ? std::round(shift) : Tidy(shift);
    if (!std::isfinite(shifts[0]) || !std::isfinite(shifts[1]))
        return false;
    out[Face::kXShiftNumber] = shifts[0];
    out[Face::kYShiftNumber] = shifts[1];
    out[Face::kRotationNumber] = rotation;
    out[Face::kXScaleNumber] = xScale;
    out[Face::kYScaleNumber] = yScale;
    return true;
}

CQBrushTextureLock::CQBrushTextureLock(const CQBrush& brush)
{
    if (!brush.m_lockTexture)
        return;
    m_before.resize(size_t(brush.m_vertexCount));
    for (int v = 0; v < brush.m_vertexCount; ++v) {
        const vec3& p = brush.m_vertices[size_t(v)];
        m_before[size_t(v)] = {p.x, p.y, p.z};
    }
    m_faces.resize(size_t(brush.m_faceCount));
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const Face& face = brush.m_faces[size_t(f)];
        Held& held = m_faces[size_t(f)];
        bool ok = face.m_pointCount >= 3;
        for (int c = 0; c < face.m_pointCount && ok; ++c)
            ok = face.m_points[size_t(c)].m_vertex >= 0 && face.m_points[size_t(c)].m_vertex < brush.m_vertexCount;
        if (!ok)
            continue;
        const auto at = [&](int corner) { return m_before[size_t(face.m_points[size_t(corner)].m_vertex)].data(); };
        // The first corner, the one farthest from it, and the one farthest
        // from the line through those two.
        int picked[3] = {0, -1, -1};
        const double* p0 = at(0);
        double best = 0;
        for (int c = 1; c < face.m_pointCount; ++c) {
            const double* p = at(c);
            const double d[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
            if (Length(d) > best)
                best = Length(d), picked[1] = c;
        }
        if (picked[1] < 0)
            continue;
        const double* p1 = at(picked[1]);
        const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        best = 0;
        for (int c = 1; c < face.m_pointCount; ++c) {
            const double* p = at(c);
            const double v[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (Length(n) > best)
                best = Length(n), picked[2] = c;
        }
        if (picked[2] < 0)
            continue;
        const double rotation = Number(face, Face::kRotationNumber);
        const double xScale = ScaleOrOne(Number(face, Face::kXScaleNumber));
        const double yScale = ScaleOrOne(Number(face, Face::kYScaleNumber));
        const double shifts[2] = {Number(face, Face::kXShiftNumber), Number(face, Face::kYShiftNumber)};
        const Projection proj = ProjectionOf(face, rotation, xScale, yScale);
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            held.vertices[i] = face.m_points[size_t(picked[i])].m_vertex;
            const double* p = at(picked[i]);
            held.st[i][0] = proj.s[0] * p[proj.sv] + proj.s[1] * p[proj.tv] + shifts[0];
            held.st[i][1] = proj.t[0] * p[proj.sv] + proj.t[1] * p[proj.tv] + shifts[1];
            sum += held.st[i][0] + held.st[i][1];
        }
        held.xScale = xScale;
        held.rotation = rotation;
        held.valid = std::isfinite(sum);
    }
}

void CQBrushTextureLock::Apply(CQBrush& brush, const CQBrushEditMap& map) const
{
    Carry(brush, [&](int vertex, double out[3]) {
        if (vertex >= 0 && size_t(vertex) < m_before.size())
            map.ApplyInBinary(m_before[size_t(vertex)].data(), out);
    });
}

void CQBrushTextureLock::ApplyCorners(CQBrush& brush) const
{
    Carry(brush, [&](int vertex, double out[3]) {
        if (vertex >= 0 && vertex < brush.m_vertexCount) {
            const vec3& p = brush.m_vertices[size_t(vertex)];
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
        }
    });
}

void CQBrushTextureLock::Carry(CQBrush& brush, const std::function<void(int, double*)>& where) const
{
    if (m_faces.empty())
        return;
    std::vector<std::array<std::array<double, 3>, 3>> moved(m_faces.size());
    for (size_t f = 0; f < m_faces.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            moved[f][size_t(i)] = {0, 0, 0};
            where(m_faces[f].vertices[i], moved[f][size_t(i)].data());
        }
    Finish(brush, moved);
}

void CQBrushTextureLock::Finish(CQBrush& brush,
                                const std::vector<std::array<std::array<double, 3>, 3>>& moved) const
{
    const bool wholeNumbers = brush.m_gameKind != CQBrush::kQuake3;
    for (int f = 0; f < brush.m_faceCount && size_t(f) < m_faces.size(); ++f) {
        const Held& held = m_faces[size_t(f)];
        Face& face = brush.m_faces[size_t(f)];
        if (!held.valid)
            continue;
        // The texture's rows on the face's new base axes: the linear map of
        // the axes' two coordinates that gives each corner its texture.
        const Projection base = ProjectionOf(face, 0, 1, 1);
        const auto& q = moved[size_t(f)];
        const double du1 = q[1][size_t(base.sv)] - q[0][size_t(base.sv)];
        const double dv1 = q[1][size_t(base.tv)] - q[0][size_t(base.tv)];
        const double du2 = q[2][size_t(base.sv)] - q[0][size_t(base.sv)];
        const double dv2 = q[2][size_t(base.tv)] - q[0][size_t(base.tv)];
        const double det = du1 * dv2 - du2 * dv1;
        // A face seen edge on along its base axes (a fixed row) has none.
        if (!(std::fabs(det) > 1e-9 * (std::fabs(du1) + std::fabs(dv1)) * (std::fabs(du2) + std::fabs(dv2))))
            continue;
        double rows[2][2];
        for (int k = 0; k < 2; ++k) {
            const double d1 = held.st[1][k] - held.st[0][k];
            const double d2 = held.st[2][k] - held.st[0][k];
            rows[k][0] = (d1 * dv2 - d2 * dv1) / det;
            rows[k][1] = (du1 * d2 - du2 * d1) / det;
        }
        double exact[5];
        if (!Solve(face, held, q, rows, false, exact))
            continue;
        if (!wholeNumbers) {
            for (Face::AlignmentNumber which : kNumbers)
                face.HoldAlignment(which, exact[which]);
            continue;
        }
        // Quake and Quake 2 write whole shifts and rotations: the face takes
        // the nearest numbers those give and keeps the exact ones beside
        // them for the next locked edit, so that many small turns turn the
        // texture as one large turn does.
        double rounded[5];
        if (!Solve(face, held, q, rows, true, rounded))
            continue;
        Face::LockedAlignment_t locked;
        locked.m_valid = true;
        for (Face::AlignmentNumber which : kNumbers) {
            face.HoldAlignment(which, rounded[which]);
            locked.m_exact[which] = exact[which];
            locked.m_rounded[which] = face.AlignmentFloat(which);
        }
        if (!face.m_lockedAlignment)
            face.m_lockedAlignment = std::make_unique<Face::LockedAlignment_t>();
        *face.m_lockedAlignment = locked;
    }
    // Every face shows what its numbers say, as the export writes them.
    for (int f = 0; f < brush.m_faceCount; ++f)
        brush.m_faces[size_t(f)].UpdateTexCoords(brush);
    brush.UpdateRenderTexCoords();
    brush.UpdateRenderTangents();
}
