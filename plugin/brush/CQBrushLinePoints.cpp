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
// A matrix entry of a turn this close to 0 or 1 is taken as exactly that:
// the quaternion of single floats a quarter turn is made from rounds its
// entries by about a step of a float.
constexpr double kQuarterTurnEntry = 1e-5;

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

// Whether x is exactly its decimal text: a few binary places at most.
bool ExactDecimal(double x) { return std::fabs(x) <= 1e9 && x * 1024 == std::floor(x * 1024); }

// Whether the binary sum is already the decimal one: one term exactly its
// decimal, the sum exact and no finer than the other term, whose own
// rounding then stays within half a step of the sum.
bool BinarySumIsDecimal(double a, double b, double sum)
{
    const bool exactA = ExactDecimal(a), exactB = ExactDecimal(b);
    if (!exactA && !exactB)
        return false;
    const double back = sum - a;
    if ((a - (sum - back)) + (b - back) != 0)
        return false;
    if (exactA && exactB)
        return true;
    const double other = exactB ? a : b;
    int e = 0, es = 0;
    std::frexp(other, &e);
    std::frexp(sum, &es);
    return other == 0 || (sum != 0 && es >= e);
}

// a + b as their decimal texts add up, read back: a face line's
// "1020.4650878906" moved by 16 becomes "1036.4650878906", where the sum in
// binary may land one step beside that.
double DecimalSum(double a, double b)
{
    const double sum = a + b;
    // Most moves and turns are by whole or half units: no text is needed.
    if (BinarySumIsDecimal(a, b, sum))
        return sum;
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
}  // namespace

CQBrushEditMap CQBrushEditMap::Move(const vec3& delta)
{
    CQBrushEditMap map;
    for (int j = 0; j < 3; ++j)
        map.move[j] = delta[j];
    return map;
}

CQBrushEditMap CQBrushEditMap::Turn(const mat3x3& turn, const vec3& centre)
{
    CQBrushEditMap map;
    for (int i = 0; i < 3; ++i) {
        map.centre[i] = centre[i];
        for (int j = 0; j < 3; ++j)
            map.m[i][j] = turn.m[i][j];
    }
    // Quarter turns: each row one entry of 1 or -1, and each axis in one row.
    int used = 0;
    for (int i = 0; i < 3 && map.axial; ++i) {
        int one = -1;
        for (int j = 0; j < 3; ++j) {
            const double x = map.m[i][j];
            if (std::fabs(std::fabs(x) - 1) <= kQuarterTurnEntry && one < 0)
                one = j;
            else if (!(std::fabs(x) <= kQuarterTurnEntry))
                one = -2;
        }
        if (one < 0 || (used >> one & 1)) {
            map.axial = false;
            break;
        }
        used |= 1 << one;
        map.axis[i] = one;
        map.sign[i] = map.m[i][one] < 0 ? -1.0 : 1.0;
    }
    if (map.axial)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                map.m[i][j] = j == map.axis[i] ? map.sign[i] : 0.0;
    return map;
}

CQBrushEditMap CQBrushEditMap::Mirror(const vec3& origin, const vec3& axis)
{
    CQBrushEditMap map;
    const double a[3] = {axis.x, axis.y, axis.z};
    for (int i = 0; i < 3; ++i) {
        map.centre[i] = origin[i];
        for (int j = 0; j < 3; ++j)
            map.m[i][j] = (i == j ? 1.0 : 0.0) - 2 * a[i] * a[j];
    }
    // Across an axis of the world (as the flip commands are), which turns
    // one coordinate round exactly.
    for (int i = 0; i < 3; ++i) {
        int one = -1;
        for (int j = 0; j < 3; ++j)
            if (map.m[i][j] == 1 || map.m[i][j] == -1)
                one = one < 0 ? j : -2;
            else if (map.m[i][j] != 0)
                one = -2;
        if (one < 0) {
            map.axial = false;
            break;
        }
        map.axis[i] = one;
        map.sign[i] = map.m[i][one];
    }
    return map;
}

CQBrushEditMap CQBrushEditMap::Scale(const vec3& scale, const vec3& centre)
{
    CQBrushEditMap map;
    for (int i = 0; i < 3; ++i) {
        map.centre[i] = centre[i];
        map.m[i][i] = scale[i];
        map.axial = map.axial && scale[i] == 1.0f;
    }
    return map;
}

void CQBrushEditMap::ApplyInBinary(const double in[3], double out[3]) const
{
    for (int i = 0; i < 3; ++i) {
        out[i] = centre[i] + move[i];
        for (int j = 0; j < 3; ++j)
            out[i] += m[i][j] * (in[j] - centre[j]);
    }
}

void CQBrushEditMap::Apply(const double in[3], double out[3]) const
{
    double q[3];
    for (int i = 0; i < 3; ++i) {
        if (axial) {
            // The coordinate as its text moves: "1020.4650878906" moved by 16
            // becomes "1036.4650878906". The centre's part is exact in
            // doubles, the centre being single floats.
            const double offset = centre[i] - sign[i] * centre[axis[i]] + move[i];
            q[i] = DecimalSum(sign[i] * in[axis[i]], offset);
        } else {
            q[i] = centre[i] + move[i];
            for (int j = 0; j < 3; ++j)
                q[i] += m[i][j] * (in[j] - centre[j]);
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i] = q[i];
}

bool CQBrushEditMap::Mirrors() const
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0;
}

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
}

void CQBrushLinePointsCarry::ApplyCorners(CQBrush& brush) const
{
    const bool sameBrush = brush.m_faceCount == int(m_planes.size());
    for (int f = 0; f < brush.m_faceCount; ++f)
        if (!sameBrush || !SamePlane(brush.m_faces[size_t(f)].m_plane, m_planes[size_t(f)]))
            CQBrushPointsFromCorners(brush, f);
}
