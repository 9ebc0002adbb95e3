#include "plugin/quake/QuakeFacePoints.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/QuakeWholePlane.h"

namespace {
// How far from a corner, in whole units on each of the two other axes, the
// search looks for a lattice point of the plane: far enough for the planes
// maps are made of, small enough to stay cheap on faces that have none.
constexpr int kSearchRadius = 8;
// A written plane keeps every corner of the face within this distance of
// what the face's own plane does.
constexpr double kCornerOnPlane = CQBrush::kOnPlaneEpsilon;
// A stored face plane this close in direction to its corners' plane is the
// face's plane.
constexpr double kSamePlaneCosine = 0.999;
// Whole-number corners up to this size are checked in exact integers.
constexpr double kWholeFastLimit = 65536;
// A corner this close to a grid point is taken to lie on it: corners cut
// from planes far from the origin carry more of the planes' rounding.
constexpr float kWholeTolerance = 0.001f;
constexpr float kWholeTolerancePerUnit = 1e-6f;
// Coordinates beyond this cannot be written as whole numbers safely.
constexpr double kMaxCoordinate = 1e12;
// One rounding of a single float, relative, with slack for the doubles the
// stored plane was made in, and their error relative to the coordinates.
constexpr long double kOneRounding = 1.0L / 16777216.0L;
constexpr long double kRoundingSlack = 1.01L;
constexpr long double kDoubleError = 1e-12L;

struct Plane {
    double n[3];
    double d;
};

using Point = long long[3];

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (p2 - p3) x (p1 - p3), as the reader's three-point plane computes it.
void ReaderNormal(const Point p1, const Point p2, const Point p3, __int128 out[3])
{
    const __int128 u[3] = {p2[0] - p3[0], p2[1] - p3[1], p2[2] - p3[2]};
    const __int128 v[3] = {p1[0] - p3[0], p1[1] - p3[1], p1[2] - p3[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

// The largest distance of the corners from the plane through the points,
// or a negative value when the points lie on one line.
double WorstCornerDistance(const Point p1, const Point p2, const Point p3, const std::vector<const double*>& corners,
                           const Plane& face)
{
    __int128 n[3];
    ReaderNormal(p1, p2, p3, n);
    const double nd[3] = {double(n[0]), double(n[1]), double(n[2])};
    const double length = std::sqrt(Dot(nd, nd));
    if (!(length > 0) || Dot(nd, face.n) <= 0)
        return -1;
    double worst = 0;
    for (const double* c : corners) {
        // Measured from p3 so that large coordinates keep their precision.
        const double rel[3] = {c[0] - double(p3[0]), c[1] - double(p3[1]), c[2] - double(p3[2])};
        worst = std::fmax(worst, std::fabs(Dot(nd, rel)) / length);
    }
    return worst;
}

// The face's plane from all its corners in winding order (clockwise seen
// from outside), as the brush computes it; false when they enclose no area.
bool FacePlane(const std::vector<const double*>& corners, Plane* out)
{
    const size_t n = corners.size();
    const double* o = corners[0];
    double normal[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const double* p = corners[i];
        const double* q = corners[(i + 1) % n];
        const double a[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
        const double b[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
        normal[0] -= a[1] * b[2] - a[2] * b[1];
        normal[1] -= a[2] * b[0] - a[0] * b[2];
        normal[2] -= a[0] * b[1] - a[1] * b[0];
        for (int j = 0; j < 3; ++j)
            centre[j] += p[j];
    }
    const double length = std::sqrt(Dot(normal, normal));
    if (!(length > 0) || !std::isfinite(length))
        return false;
    for (int j = 0; j < 3; ++j) {
        out->n[j] = normal[j] / length;
        centre[j] /= double(n);
    }
    out->d = Dot(out->n, centre);
    return true;
}

// Three corners far apart, in winding order: the first, the one farthest
// from it and the one farthest from the line through those two. Of corners
// equally far the first is taken, so that the same face gives the same
// points whatever rounding its corners carry.
void SpreadCorners(const std::vector<const double*>& corners, int out[3])
{
    const int n = int(corners.size());
    const double* a = corners[0];
    int far = 1;
    double best = -1;
    for (int i = 1; i < n; ++i) {
        const double d[3] = {corners[size_t(i)][0] - a[0], corners[size_t(i)][1] - a[1], corners[size_t(i)][2] - a[2]};
        const double l = Dot(d, d);
        if (l > best * (1 + 1e-6)) {
            best = l;
            far = i;
        }
    }
    const double* b = corners[size_t(far)];
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    int third = far == 1 ? 2 : 1;
    best = -1;
    for (int i = 1; i < n; ++i) {
        if (i == far)
            continue;
        const double* c = corners[size_t(i)];
        const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double x[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
        const double l = Dot(x, x);
        if (l > best * (1 + 1e-6)) {
            best = l;
            third = i;
        }
    }
    out[0] = 0;
    out[1] = far < third ? far : third;
    out[2] = far < third ? third : far;
}

// The lattice point of the plane nearest the corner, searched in growing
// squares around it on the two axes the plane leans least along.
bool NearestLatticePoint(const Plane& plane, const double centre[3], double eps, const double* corner, Point out)
{
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(plane.n[j]) > std::fabs(plane.n[k]))
            k = j;
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    const double nk = plane.n[k];
    // Heights are taken relative to the face's centre, where the plane is
    // known best.
    const double offset = plane.d - Dot(plane.n, centre);
    const long long u0 = std::llround(corner[u]), v0 = std::llround(corner[v]);
    bool found = false;
    double bestDistance = 0;
    int foundRing = -1;
    for (int r = 0; r <= kSearchRadius; ++r) {
        if (found && r > foundRing + 1)
            break;
        for (int du = -r; du <= r; ++du) {
            const int step = (du == -r || du == r || r == 0) ? 1 : 2 * r;
            for (int dv = -r; dv <= r; dv += step) {
                const long long pu = u0 + du, pv = v0 + dv;
                const double h = centre[k] + (offset - plane.n[u] * (double(pu) - centre[u]) -
                                              plane.n[v] * (double(pv) - centre[v])) / nk;
                if (!std::isfinite(h) || std::fabs(h) > kMaxCoordinate)
                    continue;
                const long long pk = std::llround(h);
                if (std::fabs(h - double(pk)) * std::fabs(nk) > eps)
                    continue;
                double p[3];
                p[u] = double(pu);
                p[v] = double(pv);
                p[k] = double(pk);
                const double e[3] = {p[0] - corner[0], p[1] - corner[1], p[2] - corner[2]};
                const double distance = Dot(e, e);
                if (!found || distance < bestDistance) {
                    found = true;
                    bestDistance = distance;
                    foundRing = foundRing < 0 ? r : foundRing;
                    out[u] = pu;
                    out[v] = pv;
                    out[k] = pk;
                }
            }
            if (r == 0)
                break;
        }
        // A corner that is itself a lattice point needs no search.
        if (found && r == 0 && bestDistance < 1e-4)
            break;
    }
    return found;
}

void Copy(const Point from, Point to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}


// Faces whose corners all lie on the grid, as most maps keep them: three
// corners far apart are the face's plane when every corner, taken to its
// grid point, lies on it exactly, which exact integer arithmetic tells.
bool WholeCornerPoints(const CQBrush& brush, const CQBrush::BrushFace_t& face, Point out[3])
{
    constexpr int kMaxCorners = 64;
    const int count = face.m_pointCount;
    if (count > kMaxCorners)
        return false;
    long long p[kMaxCorners][3];
    for (int c = 0; c < count; ++c) {
        const int index = face.m_points[size_t(c)].m_vertex;
        if (index < 0 || index >= brush.m_vertexCount)
            return false;
        const vec3& v = brush.m_vertices[size_t(index)];
        for (int j = 0; j < 3; ++j) {
            const float x = v[j];
            if (!(std::fabs(x) <= float(kWholeFastLimit)))
                return false;
            // Corners cut from planes carry the rounding of single floats.
            const long long whole = std::llround(x);
            if (std::fabs(x - float(whole)) > kWholeTolerance + kWholeTolerancePerUnit * std::fabs(x))
                return false;
            p[c][j] = whole;
        }
    }
    // The first corner, the one farthest from it, and the one farthest from
    // the line through both; of equally far corners the first.
    int far = 1;
    long long best = -1;
    for (int c = 1; c < count; ++c) {
        const long long d[3] = {p[c][0] - p[0][0], p[c][1] - p[0][1], p[c][2] - p[0][2]};
        const long long l = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (l > best) {
            best = l;
            far = c;
        }
    }
    const long long ab[3] = {p[far][0] - p[0][0], p[far][1] - p[0][1], p[far][2] - p[0][2]};
    int third = -1;
    double bestArea = 0;
    for (int c = 1; c < count; ++c) {
        if (c == far)
            continue;
        const long long ac[3] = {p[c][0] - p[0][0], p[c][1] - p[0][1], p[c][2] - p[0][2]};
        const double x[3] = {double(ab[1] * ac[2] - ab[2] * ac[1]), double(ab[2] * ac[0] - ab[0] * ac[2]),
                             double(ab[0] * ac[1] - ab[1] * ac[0])};
        const double area = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        if (area > bestArea) {
            bestArea = area;
            third = c;
        }
    }
    if (third < 0)
        return false;
    const int order[3] = {0, far < third ? far : third, far < third ? third : far};
    __int128 n[3];
    ReaderNormal(p[order[0]], p[order[1]], p[order[2]], n);
    const double facing =
        double(n[0]) * face.m_plane.a + double(n[1]) * face.m_plane.b + double(n[2]) * face.m_plane.c;
    if (!(facing > 0))
        return false;
    const long long* base = p[order[2]];
    for (int c = 0; c < count; ++c) {
        const __int128 along = n[0] * (p[c][0] - base[0]) + n[1] * (p[c][1] - base[1]) + n[2] * (p[c][2] - base[2]);
        if (along != 0)
            return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = p[order[i]][j];
    return true;
}
// Whole-number normals up to this size are solved for their lattice
// directly, in exact integers with room to spare.
constexpr long long kMaxLatticeNormal = 1 << 20;
constexpr double kMaxLatticeCoordinate = double(1 << 30);

using I128 = __int128;
struct IVec {
    I128 v[3];
};

I128 Dot(const IVec& a, const IVec& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }

void SubtractMultiple(IVec& a, const IVec& b, I128 m)
{
    for (int j = 0; j < 3; ++j)
        a.v[j] -= m * b.v[j];
}

// n / d rounded to the nearest integer, d > 0.
I128 RoundDiv(I128 n, I128 d)
{
    I128 q = n / d, r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    return 2 * r > d ? q + 1 : q;
}

// g = gcd(a, b) = a x + b y with g >= 0.
long long ExtendedGcd(long long a, long long b, long long* x, long long* y)
{
    long long x0 = 1, y0 = 0, x1 = 0, y1 = 1;
    while (b != 0) {
        const long long q = a / b;
        long long t = a - q * b;
        a = b;
        b = t;
        t = x0 - q * x1;
        x0 = x1;
        x1 = t;
        t = y0 - q * y1;
        y0 = y1;
        y1 = t;
    }
    if (a < 0) {
        a = -a;
        x0 = -x0;
        y0 = -y0;
    }
    *x = x0;
    *y = y0;
    return a;
}

// The whole-number points of a plane n . p = d, with n a whole-number
// normal: extended Euclid gives one of them and two directions that reach
// every other, and rounding in those directions finds the one nearest a
// given point.
class PlaneLattice {
public:
    // False when n is too large to solve exactly or zero.
    bool Init(const long long normal[3])
    {
        long long n[3];
        long long g = 0;
        for (int j = 0; j < 3; ++j) {
            if (std::llabs(normal[j]) > kMaxLatticeNormal)
                return false;
            long long x, y;
            g = ExtendedGcd(g, normal[j], &x, &y);
        }
        if (g == 0)
            return false;
        for (int j = 0; j < 3; ++j)
            m_n[j] = n[j] = normal[j] / g;
        // Axes in an order whose first component is not zero.
        int order[3] = {0, 1, 2};
        while (n[order[0]] == 0)
            std::rotate(order, order + 1, order + 3);
        const long long a = n[order[0]], b = n[order[1]], c = n[order[2]];
        long long x1, y1, x2, y2;
        const long long g1 = ExtendedGcd(a, b, &x1, &y1);
        ExtendedGcd(g1, c, &x2, &y2);  // 1, as n has no common divisor
        const long long e[3] = {x1 * x2, y1 * x2, y2};
        const long long u[3] = {b / g1, -a / g1, 0};
        const long long w[3] = {x1 * c, y1 * c, -g1};
        for (int i = 0; i < 3; ++i) {
            m_one.v[order[i]] = e[i];
            m_u.v[order[i]] = u[i];
            m_w.v[order[i]] = w[i];
        }
        // A short, nearly square pair of directions makes rounding find the
        // nearest point.
        for (int step = 0; step < 256; ++step) {
            if (Dot(m_w, m_w) < Dot(m_u, m_u))
                std::swap(m_u, m_w);
            const I128 m = RoundDiv(Dot(m_u, m_w), Dot(m_u, m_u));
            if (m == 0)
                break;
            SubtractMultiple(m_w, m_u, m);
        }
        Reduce(m_one, nullptr);
        return true;
    }

    const long long* Normal() const { return m_n; }

    // The two points one step from p along each direction.
    void Steps(const Point p, Point alongU, Point alongW) const
    {
        for (int j = 0; j < 3; ++j) {
            alongU[j] = p[j] + (long long)m_u.v[j];
            alongW[j] = p[j] + (long long)m_w.v[j];
        }
    }

    // The point of n . p = d nearest target.
    bool Nearest(long long d, const double target[3], Point out) const
    {
        IVec p;
        I128 rest = d;
        for (int j = 0; j < 3; ++j) {
            if (!(std::fabs(target[j]) <= kMaxLatticeCoordinate))
                return false;
            p.v[j] = std::llround(target[j]);
            rest -= I128(m_n[j]) * p.v[j];
        }
        for (int j = 0; j < 3; ++j)
            p.v[j] += rest * m_one.v[j];
        Reduce(p, target);
        // Rounding in a reduced pair is off by at most one step.
        IVec best = p;
        long double bestDistance = -1;
        for (int s = -1; s <= 1; ++s)
            for (int t = -1; t <= 1; ++t) {
                IVec q = p;
                SubtractMultiple(q, m_u, s);
                SubtractMultiple(q, m_w, t);
                long double distance = 0;
                for (int j = 0; j < 3; ++j) {
                    const long double e = (long double)q.v[j] - target[j];
                    distance += e * e;
                }
                if (bestDistance < 0 || distance < bestDistance) {
                    bestDistance = distance;
                    best = q;
                }
            }
        I128 along = 0;
        for (int j = 0; j < 3; ++j) {
            if (!(std::fabs(double(best.v[j])) <= kMaxLatticeCoordinate))
                return false;
            along += I128(m_n[j]) * best.v[j];
            out[j] = (long long)best.v[j];
        }
        return along == d;
    }

private:
    // Moves p by whole steps of the two directions to near target (the
    // origin when null).
    void Reduce(IVec& p, const double* target) const
    {
        for (int pass = 0; pass < 3; ++pass) {
            long double v[3];
            for (int j = 0; j < 3; ++j)
                v[j] = (long double)p.v[j] - (target ? target[j] : 0.0);
            const long double uu = (long double)Dot(m_u, m_u), ww = (long double)Dot(m_w, m_w);
            const long double uw = (long double)Dot(m_u, m_w);
            long double uv = 0, wv = 0;
            for (int j = 0; j < 3; ++j) {
                uv += (long double)m_u.v[j] * v[j];
                wv += (long double)m_w.v[j] * v[j];
            }
            const long double det = uu * ww - uw * uw;
            if (!(det > 0))
                return;
            const long double s = (uv * ww - wv * uw) / det, t = (wv * uu - uv * uw) / det;
            const I128 ms = I128(std::llround(double(s))), mt = I128(std::llround(double(t)));
            if (ms == 0 && mt == 0)
                return;
            SubtractMultiple(p, m_u, ms);
            SubtractMultiple(p, m_w, mt);
        }
    }

    long long m_n[3] = {};
    IVec m_one{}, m_u{}, m_w{};
};

// The face line's three points and the normal the reader made of them;
// false while a turn left them off the whole numbers.
bool KeptPointsAndNormal(const CQBrush::BrushFace_t::LinePoints_t& line, Point kept[3], __int128 n[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double x = line.m_points[i][j];
            if (x != std::floor(x) || !(std::fabs(x) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate))
                return false;
            kept[i][j] = (long long)x;
        }
    ReaderNormal(kept[0], kept[1], kept[2], n);
    return true;
}

// Three lattice points of the whole-number plane normal . p = d near three
// corners far apart, whose plane keeps every corner within allowed; d given,
// or when null the distance that holds the corners best.
bool LatticePointsOfNormal(const long long normal[3], const long long* d, const Plane& plane,
                           const std::vector<const double*>& corners, const int spread[3], double allowed,
                           Point out[3])
{
    // An axial plane, the commonest: its lattice is the grid in the plane.
    int nonZero = 0, axis = 0;
    for (int j = 0; j < 3; ++j)
        if (normal[j] != 0) {
            ++nonZero;
            axis = j;
        }
    if (d && nonZero == 1 && (normal[axis] == 1 || normal[axis] == -1) && plane.n[axis] * double(normal[axis]) > 0) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        Point found[3];
        for (int i = 0; i < 3; ++i) {
            const double* c = corners[size_t(spread[i])];
            if (!(std::fabs(c[u]) < kMaxCoordinate && std::fabs(c[v]) < kMaxCoordinate))
                return false;
            found[i][u] = std::llround(c[u]);
            found[i][v] = std::llround(c[v]);
            found[i][axis] = *d * normal[axis];
        }
        double worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
        if (worst < 0) {
            // Corners closer than a unit: the grid point of the first and
            // one step along each axis of the plane, either way round.
            Copy(found[0], found[1]);
            Copy(found[0], found[2]);
            found[1][u] += 1;
            found[2][v] += 1;
            worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
            if (worst < 0) {
                std::swap(found[1][u], found[2][u]);
                std::swap(found[1][v], found[2][v]);
                worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
            }
        }
        if (worst >= 0 && worst <= allowed) {
            for (int i = 0; i < 3; ++i)
                Copy(found[i], out[i]);
            return true;
        }
    }
    PlaneLattice lattice;
    if (!lattice.Init(normal))
        return false;
    const long long* m = lattice.Normal();
    const double md[3] = {double(m[0]), double(m[1]), double(m[2])};
    const double length = std::sqrt(Dot(md, md));
    if (!(Dot(md, plane.n) > 0.99999 * length))
        return false;
    long long distance = 0;
    if (d) {
        distance = *d;
    } else {
        double sum = 0;
        for (const double* c : corners)
            sum += Dot(md, c);
        const double mean = sum / double(corners.size());
        if (!(std::fabs(mean) < 1e15))
            return false;
        distance = std::llround(mean);
    }
    Point found[3];
    for (int i = 0; i < 3; ++i)
        if (!lattice.Nearest(distance, corners[size_t(spread[i])], found[i]))
            return false;
    double worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
    if (worst < 0) {
        // Where the lattice's rows lie farther apart than the face is wide,
        // the points nearest the corners lie on one line: the point nearest
        // the first corner and one step along each direction then.
        Point steps[2];
        lattice.Steps(found[0], steps[0], steps[1]);
        Copy(steps[0], found[1]);
        Copy(steps[1], found[2]);
        worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
        if (worst < 0) {
            Copy(steps[1], found[1]);
            Copy(steps[0], found[2]);
            worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
        }
    }
    if (worst < 0 || worst > allowed)
        return false;
    for (int i = 0; i < 3; ++i)
        Copy(found[i], out[i]);
    return true;
}

// Lattice points of the face's plane found directly, when the face line it
// was read from gave the plane a whole-number normal that its corners still
// follow (a brush moved by whole units since the read).
bool LatticePointsOfLineNormal(const CQBrush::BrushFace_t& face, const Plane& plane,
                               const std::vector<const double*>& corners, const int spread[3], double allowed,
                               Point out[3])
{
    const CQBrush::BrushFace_t::LinePoints_t& line = face.m_linePoints;
    if (!line.m_valid)
        return false;
    Point kept[3];
    __int128 n[3];
    if (!KeptPointsAndNormal(line, kept, n))
        return false;
    long long normal[3];
    for (int j = 0; j < 3; ++j) {
        if (n[j] > I128(1) << 62 || n[j] < -(I128(1) << 62))
            return false;
        normal[j] = (long long)n[j];
    }
    return LatticePointsOfNormal(normal, nullptr, plane, corners, spread, allowed, out);
}

// The whole-number points of the face line the face was read from, kept
// with the plane the read gave it: they are that plane exactly.
bool LinePointsHold(const CQBrush::BrushFace_t& face, Point out[3])
{
    const plane3& p = face.m_plane;
    Point kept[3];
    __int128 n[3];
    if (!KeptPointsAndNormal(face.m_linePoints, kept, n))
        return false;
    if (!(double(n[0]) * p.a + double(n[1]) * p.b + double(n[2]) * p.c > 0))
        return false;
    for (int i = 0; i < 3; ++i)
        Copy(kept[i], out[i]);
    return true;
}

// The decimal points of the face line the face was read from, kept with the
// plane the read gave it, when they face the face's way.
bool DecimalLinePointsHold(const CQBrush::BrushFace_t& face, double out[3][3])
{
    const auto& q = face.m_linePoints.m_points;
    const double u[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
    const double v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const plane3& p = face.m_plane;
    if (!(n[0] * p.a + n[1] * p.b + n[2] * p.c > 0))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = q[i][j];
    return true;
}

// The value of the shortest decimal that reads back to the float x: the
// text of a corner's coordinate as short as the corner allows.
double ShortestOfFloat(double x)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, float(x));
    double value = x;
    if (written.ec != std::errc() || std::from_chars(buffer, written.ptr, value).ec != std::errc())
        return x;
    return value;
}

// Three points on the plane itself, decimals as they come: for each of
// three corners far apart, its two coordinates across the axis the plane
// faces most, in the shortest text its floats allow, and the third solved
// on the plane in doubles.
bool DecimalPointsOnPlane(const std::vector<const double*>& corners, const int spread[3], const Plane& plane,
                          double out[3][3])
{
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(plane.n[j]) > std::fabs(plane.n[k]))
            k = j;
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    if (!(std::fabs(plane.n[k]) > 0))
        return false;
    for (int i = 0; i < 3; ++i) {
        const double* c = corners[size_t(spread[i])];
        out[i][u] = ShortestOfFloat(c[u]);
        out[i][v] = ShortestOfFloat(c[v]);
        out[i][k] = (plane.d - plane.n[u] * out[i][u] - plane.n[v] * out[i][v]) / plane.n[k];
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(out[i][j]) <= kMaxCoordinate))
                return false;
    }
    const auto& q = out;
    const double a[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
    const double b[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double facing = Dot(n, plane.n);
    if (!(std::fabs(facing) > 0) || !std::isfinite(facing))
        return false;
    // The corners run clockwise seen from outside, as the reader's points
    // do; two change places should rounding have turned them.
    if (facing < 0)
        for (int j = 0; j < 3; ++j)
            std::swap(out[0][j], out[1][j]);
    return true;
}

// Whether the plane through the points is the stored plane to within one
// rounding of each of its single floats, the bound the recovery proves its
// planes by: the plane the face was given, not one near it. The stored
// plane was made in doubles, whose own error the slack covers.
bool GiveTheStoredPlane(const Point p[3], const plane3& stored)
{
    __int128 n[3];
    ReaderNormal(p[0], p[1], p[2], n);
    const long double nd[3] = {(long double)n[0], (long double)n[1], (long double)n[2]};
    const long double length = std::sqrt(nd[0] * nd[0] + nd[1] * nd[1] + nd[2] * nd[2]);
    if (!(length > 0))
        return false;
    const long double s[3] = {stored.a, stored.b, stored.c};
    for (int j = 0; j < 3; ++j) {
        const long double exact = nd[j] / length;
        if (!(std::fabs(s[j] - exact) <= kOneRounding * kRoundingSlack * std::fabs(exact)))
            return false;
    }
    const __int128 along = n[0] * p[2][0] + n[1] * p[2][1] + n[2] * p[2][2];
    const long double d = (long double)along / length;
    const long double size = std::fabs((long double)p[2][0]) + std::fabs((long double)p[2][1]) +
                             std::fabs((long double)p[2][2]) + 1;
    return std::fabs((long double)stored.d - d) <= kOneRounding * kRoundingSlack * std::fabs(d) + kDoubleError * size;
}

}  // namespace

QuakeFacePoints::Result QuakeFacePoints::Find(const CQBrush& brush, const CQBrush::BrushFace_t& face)
{
    decimals = false;
    const int count = face.m_pointCount;
    if (count < 3)
        return kNone;
    // Points the face keeps are its plane exactly, written as they are in
    // every game: the games' compilers read decimals, and no whole-number
    // points near them would be that plane.
    const CQBrush::BrushFace_t::LinePointsKind kept = face.KeptLinePoints();
    if (kept == CQBrush::BrushFace_t::kDecimalLinePoints && DecimalLinePointsHold(face, decimalPoints)) {
        decimals = true;
        return kOnPlane;
    }
    if (kept == CQBrush::BrushFace_t::kWholeLinePoints && LinePointsHold(face, points))
        return kOnPlane;
    // Kept between calls, for the faces that get this far.
    static std::vector<double> storage;
    static std::vector<const double*> corners;
    storage.resize(static_cast<size_t>(count) * 3);
    corners.resize(static_cast<size_t>(count));
    double largest = 0;
    for (int c = 0; c < count; ++c) {
        const int index = face.m_points[size_t(c)].m_vertex;
        if (index < 0 || index >= brush.m_vertexCount)
            return kNone;
        const vec3& v = brush.m_vertices[size_t(index)];
        double* p = &storage[size_t(c) * 3];
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
        for (int j = 0; j < 3; ++j) {
            if (!std::isfinite(p[j]) || std::fabs(p[j]) > kMaxCoordinate)
                return kNone;
            largest = std::fmax(largest, std::fabs(p[j]));
        }
        corners[size_t(c)] = p;
    }
    int spread[3];
    SpreadCorners(corners, spread);

    Plane plane;
    if (!FacePlane(corners, &plane))
        return kNoArea;
    // The face's own plane, when it is the plane of its corners: a brush read
    // from a map keeps the plane its face line gave, which its corners hold
    // only to within the distance at which they were merged.
    const double stored[3] = {face.m_plane.a, face.m_plane.b, face.m_plane.c};
    const bool keepsStored = std::fabs(Dot(stored, stored) - 1) < 1e-4 && Dot(stored, plane.n) > kSamePlaneCosine;
    if (keepsStored) {
        for (int j = 0; j < 3; ++j)
            plane.n[j] = stored[j];
        plane.d = face.m_plane.d;
    }
    // The written plane may keep the corners no farther than this plane does.
    double faceWorst = 0;
    for (const double* c : corners)
        faceWorst = std::fmax(faceWorst, std::fabs(Dot(plane.n, c) - plane.d));
    const double allowed = faceWorst + kCornerOnPlane;

    // The whole-number plane the stored plane was rounded from, where the
    // stored values prove it: a face read from a map and kept in the native
    // file without its face line's points. It comes first: corners the
    // import's merge moved, or lattice points near them, may give another
    // plane that the stored floats do not tell from it.
    QuakeWholePlane whole;
    if (keepsStored && whole.Recover(face.m_plane, corners) &&
        LatticePointsOfNormal(whole.normal, &whole.distance, plane, corners, spread, allowed, points))
        return kOnPlane;
    // Corners on the grid, or lattice points near them, are the face's plane
    // only when they give its stored plane back within one rounding.
    Point onGrid[3];
    if (WholeCornerPoints(brush, face, onGrid) && GiveTheStoredPlane(onGrid, face.m_plane)) {
        for (int i = 0; i < 3; ++i)
            Copy(onGrid[i], points[i]);
        return kOnPlane;
    }

    double centre[3] = {0, 0, 0};
    for (const double* c : corners)
        for (int j = 0; j < 3; ++j)
            centre[j] += c[j] / count;

    // Lattice points near three corners far apart. The distance that counts
    // as on the plane grows with the coordinates, which are single floats.
    const double eps = 0.001 + 2e-7 * largest;
    Point found[3];
    bool all = true;
    for (int i = 0; i < 3 && all; ++i)
        all = NearestLatticePoint(plane, centre, eps, corners[size_t(spread[i])], found[i]);
    if (all) {
        const double worst = WorstCornerDistance(found[0], found[1], found[2], corners, plane);
        if (worst >= 0 && worst <= allowed) {
            if (GiveTheStoredPlane(found, face.m_plane)) {
                for (int i = 0; i < 3; ++i)
                    Copy(found[i], points[i]);
                return kOnPlane;
            }
        }
    }
    Point ofLine[3];
    if (LatticePointsOfLineNormal(face, plane, corners, spread, allowed, ofLine) &&
        GiveTheStoredPlane(ofLine, face.m_plane)) {
        for (int i = 0; i < 3; ++i)
            Copy(ofLine[i], points[i]);
        return kOnPlane;
    }
    // No whole-number points give the plane: decimal points on the plane
    // itself, which every game's compilers read, rather than whole ones
    // near it that would tilt the face and open cracks.
    if (!DecimalPointsOnPlane(corners, spread, plane, decimalPoints))
        return kNone;
    decimals = true;
    return kOnPlane;
}
