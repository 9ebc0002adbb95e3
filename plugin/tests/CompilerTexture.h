#pragma once
// The texture a game's map compiler gives a face line, worked out here from
// the compilers' own rule and nothing of the editor's: the plane of the
// three written points, (p0 - p1) x (p2 - p1) in doubles times the inverse
// of its length; of the six base planes (floor, ceiling, then the walls
// facing +x, -x, +y, -y) the one the normal leans on most, Quake and
// Quake 2 taking a later plane only when its dot product is strictly
// larger, Quake 3 only when larger by more than 0.0001 in single floats;
// that plane's s and t axes turned by the rotation (quarter turns exact),
// divided by the scales (0 read as 1), and the shifts added. Also the best
// any face line can do for a picture over a face's corners, found by
// search, to judge how near a written line comes to it.
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace compilertexture {

using Point = std::array<double, 3>;
using ST = std::array<double, 2>;

struct FaceLine {
    Point p[3];
    double xShift = 0, yShift = 0, rotation = 0, xScale = 1, yScale = 1;
};

// From the tokens of a face line: "(" x y z ")" three times, the name, then
// the five numbers.
inline bool FromTokens(const std::vector<std::string>& t, FaceLine* out)
{
    if (t.size() < 21)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->p[i][size_t(j)] = std::stod(t[size_t(1 + 5 * i + j)]);
    out->xShift = std::stod(t[16]);
    out->yShift = std::stod(t[17]);
    out->rotation = std::stod(t[18]);
    out->xScale = std::stod(t[19]);
    out->yScale = std::stod(t[20]);
    return true;
}

// Rows of (normal, s axis, t axis).
constexpr double kBase[6][3][3] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

// game: 0 Quake, 1 Quake 2, 2 Quake 3.
inline int BaseRow(const FaceLine& l, int game)
{
    const Point& a = l.p[0];
    const Point& b = l.p[1];
    const Point& c = l.p[2];
    const double t1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double t2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    double n[3] = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2], t1[0] * t2[1] - t1[1] * t2[0]};
    const double inverse = 1 / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n)
        x *= inverse;
    int row = 0;
    if (game == 2) {
        float best = 0;
        for (int i = 0; i < 6; ++i) {
            const float dot = float(n[0] * kBase[i][0][0] + n[1] * kBase[i][0][1] + n[2] * kBase[i][0][2]);
            if (dot > best + 0.0001f)
                best = dot, row = i;
        }
        return row;
    }
    double best = 0;
    for (int i = 0; i < 6; ++i) {
        const double dot = n[0] * kBase[i][0][0] + n[1] * kBase[i][0][1] + n[2] * kBase[i][0][2];
        if (dot > best)
            best = dot, row = i;
    }
    return row;
}

// The s and t axes of the face line, turned and scaled, in doubles.
inline void Axes(const FaceLine& l, int game, double s[3], double t[3])
{
    const int row = BaseRow(l, game);
    for (int j = 0; j < 3; ++j)
        s[j] = kBase[row][1][j], t[j] = kBase[row][2][j];
    double sinv = 0, cosv = 1;
    if (l.rotation == 90)
        sinv = 1, cosv = 0;
    else if (l.rotation == 180)
        sinv = 0, cosv = -1;
    else if (l.rotation == 270)
        sinv = -1, cosv = 0;
    else if (l.rotation != 0) {
        const double r = l.rotation / 180 * 3.14159265358979323846;
        sinv = std::sin(r), cosv = std::cos(r);
    }
    const int sv = s[0] != 0 ? 0 : s[1] != 0 ? 1 : 2;
    const int tv = t[0] != 0 ? 0 : t[1] != 0 ? 1 : 2;
    for (double* v : {s, t}) {
        const double ns = cosv * v[sv] - sinv * v[tv];
        const double nt = sinv * v[sv] + cosv * v[tv];
        v[sv] = ns, v[tv] = nt;
    }
    const double xs = l.xScale == 0 ? 1 : l.xScale, ys = l.yScale == 0 ? 1 : l.yScale;
    for (int j = 0; j < 3; ++j)
        s[j] /= xs, t[j] /= ys;
}

inline ST TextureAt(const FaceLine& l, int game, const Point& p)
{
    double s[3], t[3];
    Axes(l, game, s, t);
    return {p[0] * s[0] + p[1] * s[1] + p[2] * s[2] + l.xShift, p[0] * t[0] + p[1] * t[1] + p[2] * t[2] + l.yShift};
}

// Sum of squared texel distances between the face line's texture at the
// corners and the wanted texture there.
inline double Error(const FaceLine& l, int game, const std::vector<Point>& corners, const std::vector<ST>& wanted)
{
    double e = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const ST st = TextureAt(l, game, corners[i]);
        e += (st[0] - wanted[i][0]) * (st[0] - wanted[i][0]) + (st[1] - wanted[i][1]) * (st[1] - wanted[i][1]);
    }
    return e;
}

// The least error any face line on this plane (the base plane of row) can
// leave: for every rotation on a fine step (whole degrees when whole), the
// scales and shifts that fit best (shifts whole when whole).
inline double BestError(int row, const std::vector<Point>& corners, const std::vector<ST>& wanted, bool whole)
{
    const size_t n = corners.size();
    const int sv = kBase[row][1][0] != 0 ? 0 : kBase[row][1][1] != 0 ? 1 : 2;
    const int tv = kBase[row][2][0] != 0 ? 0 : kBase[row][2][1] != 0 ? 1 : 2;
    const double ss = kBase[row][1][sv], ts = kBase[row][2][tv];  // +1 and -1
    double best = 1e300;
    const double step = whole ? 1.0 : 0.01;
    std::vector<double> U(n), V(n);
    for (double degrees = 0; degrees < 360; degrees += step) {
        const double r = degrees / 180 * 3.14159265358979323846;
        const double sn = std::sin(r), cs = std::cos(r);
        // The base axes turned as the compiler turns them, unscaled.
        double s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
        s[sv] = ss, t[tv] = ts;
        for (double* v : {s, t}) {
            const double a = v[sv], b = v[tv];
            v[sv] = cs * a - sn * b;
            v[tv] = sn * a + cs * b;
        }
        for (size_t i = 0; i < n; ++i) {
            const Point& p = corners[i];
            U[i] = p[0] * s[0] + p[1] * s[1] + p[2] * s[2];
            V[i] = p[0] * t[0] + p[1] * t[1] + p[2] * t[2];
        }
        double e = 0;
        for (int k = 0; k < 2; ++k) {
            const std::vector<double>& X = k == 0 ? U : V;
            double xm = 0, ym = 0;
            for (size_t i = 0; i < n; ++i)
                xm += X[i] / double(n), ym += wanted[i][size_t(k)] / double(n);
            double xx = 0, xy = 0;
            for (size_t i = 0; i < n; ++i)
                xx += (X[i] - xm) * (X[i] - xm), xy += (X[i] - xm) * (wanted[i][size_t(k)] - ym);
            const double inverse = xx > 0 ? xy / xx : 0;
            double shift = ym - inverse * xm;
            if (whole)
                shift = std::round(shift);
            for (size_t i = 0; i < n; ++i) {
                const double d = inverse * X[i] + shift - wanted[i][size_t(k)];
                e += d * d;
            }
        }
        best = std::fmin(best, e);
    }
    return best;
}

}  // namespace compilertexture
