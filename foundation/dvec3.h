#pragma once
// Three doubles: the amount, centre or position of an edit, which no single
// float may round (a move by a third, a centre off the grid, an entity's
// exact origin). Converting from vec3 is explicit, so a float never stands
// in for an exact value unseen.
#include <charconv>
#include <cmath>

#include "foundation/vec3.h"

struct dvec3 {
    double x = 0, y = 0, z = 0;

    constexpr dvec3() = default;
    constexpr dvec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    constexpr explicit dvec3(const vec3& v) : x(v.x), y(v.y), z(v.z) {}

    dvec3 operator+(const dvec3& v) const { return dvec3(x + v.x, y + v.y, z + v.z); }
    dvec3 operator-(const dvec3& v) const { return dvec3(x - v.x, y - v.y, z - v.z); }
    dvec3 operator*(double s) const { return dvec3(x * s, y * s, z * s); }
    dvec3 operator-() const { return dvec3(-x, -y, -z); }
    bool operator==(const dvec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const dvec3& v) const { return !(*this == v); }

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const double& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    // The nearest single floats, for what the views draw.
    vec3 ToFloat() const { return vec3(float(x), float(y), float(z)); }
};

inline double Dot(const dvec3& a, const dvec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The decimal a float amount was given as: the shortest text that reads back
// to the float, read as a double. 0.1f is 0.1, not 0.10000000149011612;
// whole numbers, halves and eighths are what they were.
inline double AsTyped(float f)
{
    if (!std::isfinite(f))
        return f;
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, f);
    double d = f;
    if (r.ec == std::errc())
        std::from_chars(buffer, r.ptr, d);
    return d;
}
inline dvec3 AsTyped(const vec3& v) { return dvec3(AsTyped(v.x), AsTyped(v.y), AsTyped(v.z)); }
