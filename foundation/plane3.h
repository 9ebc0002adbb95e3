#pragma once
// Plane with normal (a, b, c) and distance d: a point p lies on it when
// n·p = d. The normal can be viewed in place as a vec3 (its fourth float is d,
// which no vec3 operation reads). may_alias keeps that view sound under the
// compiler's type-based alias analysis.
#include <cmath>
#include "foundation/vec3.h"

struct __attribute__((may_alias)) plane3 {
    float a, b, c, d;

    constexpr plane3() : a(0), b(0), c(0), d(0) {}
    constexpr plane3(float aa, float ab, float ac, float ad) : a(aa), b(ab), c(ac), d(ad) {}
    constexpr plane3(const vec3& n, float ad) : a(n.x), b(n.y), c(n.z), d(ad) {}
    // Exported for plug-ins: d = -(n·p), the n·x + d = 0 form, the opposite
    // sign to the three-point constructor.
    plane3(const vec3& n, const vec3& p) : a(n.x), b(n.y), c(n.z), d(-(n.x * p.x + n.y * p.y + n.z * p.z)) {}
    // Through three points: n = normalize(normalize(pc - pa) x normalize(pb - pa)), d = n·pa.
    plane3(const vec3& pa, const vec3& pb, const vec3& pc)
    {
        vec3 u = pc - pa;
        vec3 v = pb - pa;
        u.normalize();
        v.normalize();
        vec3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        n.normalize();
        a = n.x; b = n.y; c = n.z;
        d = n.x * pa.x + n.y * pa.y + n.z * pa.z;
    }

    plane3& normalize()
    {
        const float l2 = a * a + b * b + c * c;
        if (l2 > 0) {
            const float r = 1.0f / std::sqrt(l2);
            a *= r; b *= r; c *= r; d *= r;
        }
        return *this;
    }
    plane3 operator-() const { return plane3(-a, -b, -c, -d); }

    float& operator[](int i) { return i == 0 ? a : (i == 1 ? b : (i == 2 ? c : d)); }
    const float& operator[](int i) const { return i == 0 ? a : (i == 1 ? b : (i == 2 ? c : d)); }
    operator const vec3&() const { return *reinterpret_cast<const vec3*>(this); }

    static float tolerance;  // 1/65536; writable, read by nothing in the editor
};

static_assert(sizeof(plane3) == 16);
