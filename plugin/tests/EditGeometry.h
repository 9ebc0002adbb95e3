#pragma once
// What the map tests work out by hand: a face line through three points,
// facing out, and the exact image of a point under a mirror or a turn about
// a world axis. Shared so that every test states the edits the same way.
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace editgeometry {

using Point = std::array<double, 3>;
struct P {
    double x, y, z;
};

// A number as a map writes it: the shortest text, whole numbers whole.
inline std::string Num(double v)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, v);
    return std::string(text, written.ptr);
}

// A face line through three points, turned to face away from inside.
inline std::string Line(P a, P b, const P& c, const P& inside, const std::string& tail)
{
    const double u[3] = {b.x - c.x, b.y - c.y, b.z - c.z};
    const double v[3] = {a.x - c.x, a.y - c.y, a.z - c.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (n[0] * (inside.x - c.x) + n[1] * (inside.y - c.y) + n[2] * (inside.z - c.z) > 0)
        std::swap(a, b);
    std::string out;
    for (const P& p : {a, b, c})
        out += "( " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + " ) ";
    return out + tail + "\n";
}

// p mirrored across every axis whose entry of axes is not 0, about centre.
inline Point Mirrored(const Point& p, const Point& axes, const Point& centre)
{
    Point q = p;
    for (size_t j = 0; j < 3; ++j)
        if (axes[j] != 0)
            q[j] = 2 * centre[j] - p[j];
    return q;
}

// p turned by degrees about the world axis whose entry of axes is not 0
// (the first such), about centre; quarter turns exactly.
inline Point Turned(const Point& p, const Point& axes, double degrees, const Point& centre)
{
    const double r = degrees * 3.14159265358979323846 / 180;
    double c = std::cos(r), s = std::sin(r);
    if (std::fmod(degrees, 90) == 0) {
        c = std::round(c);
        s = std::round(s);
    }
    const size_t k = axes[0] != 0 ? 0 : axes[1] != 0 ? 1 : 2;
    const size_t u = (k + 1) % 3, v = (k + 2) % 3;
    const Point d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    Point q = p;
    q[u] = centre[u] + c * d[u] - s * d[v];
    q[v] = centre[v] + s * d[u] + c * d[v];
    return q;
}
}  // namespace editgeometry
