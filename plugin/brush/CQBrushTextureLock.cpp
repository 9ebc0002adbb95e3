#include "plugin/brush/CQBrushTextureLock.h"

#include <algorithm>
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

Projection ProjectionOf(const CQBrush& brush, const Face& face, double rotation, double xScale, double yScale)
{
    vec3 sAxis, tAxis;
    face.BaseAxes(brush, &sAxis, &tAxis);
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

constexpr Face::AlignmentNumber kNumbers[5] = {Face::kXShiftNumber, Face::kYShiftNumber, Face::kRotationNumber,
                                               Face::kXScaleNumber, Face::kYScaleNumber};
}  // namespace

namespace {
// The texture's fit on a face's corners for one rotation: with U and V the
// corners' base coordinates turned by it, s = U / x scale + x shift and
// t = V / y scale + y shift come nearest the held texture (least squares,
// each row on its own).
struct Fit {
    double xInverse = 0, yInverse = 0;  // 1 / scale
    double error = 0;                   // the sum of squared texel distances left
};

struct Samples {
    std::vector<double> u, v, s, t;  // about their means
    double uMean = 0, vMean = 0, sMean = 0, tMean = 0;
};

Fit FitAt(const Samples& d, double degrees)
{
    double sn, cs;
    SinCos(degrees, &sn, &cs);
    double uu = 0, us = 0, vv = 0, vt = 0, ss = 0, tt = 0;
    for (size_t i = 0; i < d.u.size(); ++i) {
        const double U = cs * d.u[i] + sn * d.v[i];
        const double V = sn * d.u[i] - cs * d.v[i];
        uu += U * U, us += U * d.s[i], ss += d.s[i] * d.s[i];
        vv += V * V, vt += V * d.t[i], tt += d.t[i] * d.t[i];
    }
    Fit fit;
    fit.xInverse = uu > 0 ? us / uu : 0;
    fit.yInverse = vv > 0 ? vt / vv : 0;
    fit.error = std::fmax(0.0, ss - fit.xInverse * us) + std::fmax(0.0, tt - fit.yInverse * vt);
    return fit;
}

double Wrapped(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360;
    return r >= 360 ? r - 360 : r + 0.0;
}
}  // namespace

bool CQBrushTextureLock::Solve(const CQBrush& brush, const CQBrush::BrushFace_t& face, const Held& held,
                               const Corners& q, bool whole, double out[5])
{
    const Projection base = ProjectionOf(brush, face, 0, 1, 1);
    const size_t n = q.size();
    if (n < 3 || n != held.st.size())
        return false;
    Samples d;
    d.u.resize(n), d.v.resize(n), d.s.resize(n), d.t.resize(n);
    for (size_t i = 0; i < n; ++i) {
        d.u[i] = q[i][size_t(base.sv)], d.v[i] = q[i][size_t(base.tv)];
        d.s[i] = held.st[i][0], d.t[i] = held.st[i][1];
        d.uMean += d.u[i] / double(n), d.vMean += d.v[i] / double(n);
        d.sMean += d.s[i] / double(n), d.tMean += d.t[i] / double(n);
    }
    double uu = 0, uv = 0, vv = 0, us = 0, vs = 0, size = 0;
    for (size_t i = 0; i < n; ++i) {
        d.u[i] -= d.uMean, d.v[i] -= d.vMean, d.s[i] -= d.sMean, d.t[i] -= d.tMean;
        uu += d.u[i] * d.u[i], uv += d.u[i] * d.v[i], vv += d.v[i] * d.v[i];
        us += d.u[i] * d.s[i], vs += d.v[i] * d.s[i];
        size += d.s[i] * d.s[i] + d.t[i] * d.t[i];
    }
    // A face seen edge on along its base axes (a fixed row) has no picture
    // on them.
    const double det = uu * vv - uv * uv;
    if (!(det > 1e-12 * uu * vv) || !(size > 0))
        return false;
    // The s row of the plain fit gives the rotation, the scale keeping its
    // sign; where no shear is left that is the answer, else the rotation
    // whose fit leaves the least over the corners.
    const double row[2] = {(us * vv - vs * uv) / det, (vs * uu - us * uv) / det};
    const double sign = held.xScale < 0 ? -1 : 1;
    double rotation = std::atan2(sign * row[1], sign * row[0]) * 180.0 / M_PI;
    Fit fit = FitAt(d, rotation);
    if (fit.error > 1e-18 * size) {
        double best = rotation, bestError = fit.error;
        for (int k = -180; k < 180; ++k) {
            const double at = rotation + k * 0.5;
            const double e = FitAt(d, at).error;
            if (e < bestError)
                best = at, bestError = e;
        }
        double lo = best - 0.5, hi = best + 0.5;
        const double golden = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 60; ++i) {
            const double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
            if (FitAt(d, a).error < FitAt(d, b).error)
                hi = b;
            else
                lo = a;
        }
        const double refined = (lo + hi) / 2;
        rotation = FitAt(d, refined).error < bestError ? refined : best;
        fit = FitAt(d, rotation);
    }
    // The rotation and the rotation half a turn on give one projection with
    // both scales of the other sign: the x scale keeps its sign.
    if ((fit.xInverse < 0) != (sign < 0))
        rotation += 180;
    rotation = Wrapped(rotation);
    // The numbers of a line at a rotation: the scales that fit best and the
    // shifts, on average over the corners, the nearest for those (exact
    // where the picture is one a face line says); false when there are
    // none. An unchanged scale stays as the face line gave it.
    const auto scaleOf = [whole](double inverse, double was, double line) {
        const double scale = 1 / inverse;
        if (whole)
            return SixDigits(scale) == SixDigits(line) ? line : SixDigits(scale);
        return std::fabs(scale - was) <= 1e-9 * std::fabs(was) ? was : Tidy(scale);
    };
    const auto lineAt = [&](double degrees, double numbers[5], double* error) {
        const Fit at = FitAt(d, degrees);
        const double xScale = scaleOf(at.xInverse, held.xScale, held.lineScales[0]);
        const double yScale = scaleOf(at.yInverse, held.yScale, held.lineScales[1]);
        if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale == 0 || yScale == 0 ||
            !(std::fabs(xScale) < 1e30 && std::fabs(yScale) < 1e30))
            return false;
        const Projection now = ProjectionOf(brush, face, degrees, xScale, yScale);
        const auto projected = [&](size_t i, double st[2]) {
            const auto& p = q[i];
            st[0] = now.s[0] * p[size_t(now.sv)] + now.s[1] * p[size_t(now.tv)];
            st[1] = now.t[0] * p[size_t(now.sv)] + now.t[1] * p[size_t(now.tv)];
        };
        double shifts[2] = {0, 0};
        for (size_t i = 0; i < n; ++i) {
            double st[2];
            projected(i, st);
            shifts[0] += (held.st[i][0] - st[0]) / double(n);
            shifts[1] += (held.st[i][1] - st[1]) / double(n);
        }
        for (double& shift : shifts)
            shift = whole ? std::round(shift) : Tidy(shift);
        if (!std::isfinite(shifts[0]) || !std::isfinite(shifts[1]))
            return false;
        *error = 0;
        for (size_t i = 0; i < n; ++i) {
            double st[2];
            projected(i, st);
            for (int k = 0; k < 2; ++k)
                *error += (st[k] + shifts[k] - held.st[i][k]) * (st[k] + shifts[k] - held.st[i][k]);
        }
        numbers[Face::kXShiftNumber] = shifts[0];
        numbers[Face::kYShiftNumber] = shifts[1];
        numbers[Face::kRotationNumber] = degrees;
        numbers[Face::kXScaleNumber] = xScale;
        numbers[Face::kYScaleNumber] = yScale;
        return true;
    };
    // An unchanged rotation stays as it was; a new one is from 0 to 360,
    // where the projection turns by quarter turns exactly. Quake and
    // Quake 2 take the whole rotation on either side whose line comes
    // nearer.
    double error = 0;
    const double turned = std::remainder(rotation - held.rotation, 360.0);
    if (std::fabs(turned) <= 1e-9 * std::fmax(1.0, std::fabs(held.rotation)) &&
        (!whole || held.rotation == std::round(held.rotation)))
        return lineAt(held.rotation, out, &error);
    if (!whole)
        return lineAt(Wrapped(Tidy(rotation)), out, &error);
    double other[5], otherError = 0;
    const bool down = lineAt(Wrapped(std::floor(rotation)), out, &error);
    const bool up = lineAt(Wrapped(std::ceil(rotation)), other, &otherError);
    if (up && (!down || otherError < error))
        std::copy(other, other + 5, out);
    return down || up;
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
        const double rotation = Number(face, Face::kRotationNumber);
        const double xScale = ScaleOrOne(Number(face, Face::kXScaleNumber));
        const double yScale = ScaleOrOne(Number(face, Face::kYScaleNumber));
        const double shifts[2] = {Number(face, Face::kXShiftNumber), Number(face, Face::kYShiftNumber)};
        const Projection proj = ProjectionOf(brush, face, rotation, xScale, yScale);
        double sum = 0;
        held.vertices.resize(size_t(face.m_pointCount));
        held.st.resize(size_t(face.m_pointCount));
        for (int c = 0; c < face.m_pointCount; ++c) {
            const int vertex = face.m_points[size_t(c)].m_vertex;
            held.vertices[size_t(c)] = vertex;
            const double* p = m_before[size_t(vertex)].data();
            auto& st = held.st[size_t(c)];
            st[0] = proj.s[0] * p[proj.sv] + proj.s[1] * p[proj.tv] + shifts[0];
            st[1] = proj.t[0] * p[proj.sv] + proj.t[1] * p[proj.tv] + shifts[1];
            sum += st[0] + st[1];
        }
        held.plane = face.m_plane;
        held.row = face.BaseAxisRow(brush);
        held.xScale = xScale;
        held.yScale = yScale;
        for (int k = 0; k < 2; ++k) {
            const Face::AlignmentNumber which = k == 0 ? Face::kXScaleNumber : Face::kYScaleNumber;
            if (!face.HeldAlignment(which, &held.lineScales[k]))
                held.lineScales[k] = ScaleOrOne(double(face.AlignmentFloat(which)));
        }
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

void CQBrushTextureLock::ApplyPositions(CQBrush& brush, const std::vector<dvec3>& at) const
{
    Carry(brush, [&](int vertex, double out[3]) {
        if (vertex >= 0 && size_t(vertex) < at.size())
            out[0] = at[size_t(vertex)].x, out[1] = at[size_t(vertex)].y, out[2] = at[size_t(vertex)].z;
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

bool CQBrushTextureLock::KeepsEveryBaseAxis(const CQBrush& brush) const
{
    for (int f = 0; f < brush.m_faceCount && size_t(f) < m_faces.size(); ++f)
        if (m_faces[size_t(f)].valid && brush.m_faces[size_t(f)].BaseAxisRow(brush) != m_faces[size_t(f)].row)
            return false;
    return true;
}

void CQBrushTextureLock::Carry(CQBrush& brush, const std::function<void(int, double*)>& where) const
{
    if (m_faces.empty())
        return;
    std::vector<Corners> moved(m_faces.size());
    for (size_t f = 0; f < m_faces.size(); ++f) {
        moved[f].resize(m_faces[f].vertices.size());
        for (size_t c = 0; c < m_faces[f].vertices.size(); ++c) {
            moved[f][c] = {0, 0, 0};
            where(m_faces[f].vertices[c], moved[f][c].data());
        }
    }
    Finish(brush, moved);
}

void CQBrushTextureLock::Finish(CQBrush& brush, const std::vector<Corners>& moved) const
{
    const bool wholeNumbers = brush.m_gameKind != CQBrush::kQuake3;
    for (int f = 0; f < brush.m_faceCount && size_t(f) < m_faces.size(); ++f) {
        const Held& held = m_faces[size_t(f)];
        Face& face = brush.m_faces[size_t(f)];
        if (!held.valid)
            continue;
        const auto& q = moved[size_t(f)];
        // A face the edit left where it was keeps its numbers.
        const plane3& p = face.m_plane;
        bool unmoved = p.a == held.plane.a && p.b == held.plane.b && p.c == held.plane.c && p.d == held.plane.d &&
                       face.m_pointCount == int(q.size());
        for (size_t c = 0; c < q.size() && unmoved; ++c) {
            const int vertex = held.vertices[c];
            unmoved = face.m_points[c].m_vertex == vertex && vertex >= 0 && size_t(vertex) < m_before.size() &&
                      q[c] == m_before[size_t(vertex)];
        }
        if (unmoved && face.BaseAxisRow(brush) == held.row)
            continue;
        double exact[5];
        if (!Solve(brush, face, held, q, false, exact))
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
        if (!Solve(brush, face, held, q, true, rounded))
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
