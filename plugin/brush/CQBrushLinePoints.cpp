#include "plugin/brush/CQBrushLinePoints.h"

#include <algorithm>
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

// Whole or half units, within the rounding the offset carries.
bool SnapToHalves(double* x)
{
    const double whole = std::round(*x), half = std::round(2 * *x) / 2;
    if (std::fabs(*x - whole) <= Tolerance(std::fabs(*x)))
        *x = whole;
    else if (std::fabs(*x - half) <= Tolerance(std::fabs(*x)))
        *x = half;
    else
        return false;
    return true;
}

// A decimal number as its shortest text gives it: digits and the number of
// them after the point.
struct Decimal {
    __int128 digits = 0;
    int places = 0;
};

// Points lie within a few million units, and their texts have some
// seventeen digits: this many places keep the sum well inside 128 bits.
constexpr int kMaxPlaces = 24;

bool DecimalOf(double v, Decimal* out)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (result.ec != std::errc() || !(std::fabs(v) <= 1e12))
        return false;
    bool negative = false, after = false;
    for (const char* p = buffer; p < result.ptr; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            after = true;
        } else {
            out->digits = out->digits * 10 + (*p - '0');
            if (after && ++out->places > kMaxPlaces)
                return false;
        }
    }
    if (negative)
        out->digits = -out->digits;
    return true;
}

// a + b as their decimal texts add up, read back: a face line's
// "1020.4650878906" moved by 16 becomes "1036.4650878906", where the sum in
// binary may land one step beside that.
double DecimalSum(double a, double b)
{
    const double sum = a + b;
    Decimal x, y;
    if (!DecimalOf(a, &x) || !DecimalOf(b, &y))
        return sum;
    for (; x.places < y.places; ++x.places)
        x.digits *= 10;
    for (; y.places < x.places; ++y.places)
        y.digits *= 10;
    __int128 digits = x.digits + y.digits;
    const bool negative = digits < 0;
    if (negative)
        digits = -digits;
    // The digits lowest first, at least one before the point.
    char lowest[64];
    int count = 0;
    do {
        lowest[count++] = char('0' + int(digits % 10));
        digits /= 10;
    } while (digits > 0 || count <= x.places);
    std::string text = negative ? "-" : "";
    for (int i = count - 1; i >= 0; --i) {
        text += lowest[i];
        if (i == x.places && x.places > 0)
            text += '.';
    }
    const char* p = text.data();
    const char* end = p + text.size();
    double read = sum;
    if (std::from_chars(p, end, read).ec != std::errc() || !(std::fabs(read - sum) <= 1e-9 * (1 + std::fabs(sum))))
        return sum;
    return read;
}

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
        if (line.m_decimals) {
            // Decimal points move as their text does, by whole or half units.
            double offset[3] = {t[0], t[1], t[2]};
            bool snapped = true;
            for (double& x : offset)
                snapped = snapped && SnapToHalves(&x);
            if (!snapped)
                continue;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    q[i][j] = DecimalSum(map.sign[j] * line.m_points[i][map.axis[j]], offset[j]);
                    inRange = inRange && std::fabs(q[i][j]) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate;
                }
        } else {
            for (int i = 0; i < 3; ++i) {
                MapPoint(map, t, line.m_points[i], q[i]);
                for (double& x : q[i]) {
                    // The rounding the offset carries goes; halves stay.
                    SnapToHalves(&x);
                    inRange = inRange && std::fabs(x) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate;
                }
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
