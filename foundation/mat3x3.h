#pragma once
// 3x3 linear transform stored as three rows of four floats. Column 3 is carried
// along (copied, written to files) but no mat3x3 operation reads or writes it,
// so the 3x3 view of an affine matrix keeps its translation; every constructor
// sets it to 0. mat4x3 and mat4x4 derive from this layout, so they
// can be viewed in place as a mat3x3 by reference.
#include "foundation/MathFunctions.h"
#include "foundation/quat.h"
#include "foundation/vec3.h"

struct mat3x3 {
    float m[3][4];

    constexpr mat3x3() : m{} {}
    constexpr mat3x3(const vec3& r0, const vec3& r1, const vec3& r2)
        : m{{r0.x, r0.y, r0.z, 0.0f}, {r1.x, r1.y, r1.z, 0.0f}, {r2.x, r2.y, r2.z, 0.0f}} {}
    mat3x3(const quat& q) : m{} { quaternion_to_matrix(this, &q); }
    // Taking the linear part of an affine matrix by value drops its
    // translation rather than carrying it in column 3.
    mat3x3(const mat4x3& a);
    mat3x3(const mat3x3&) = default;
    mat3x3& operator=(const mat3x3&) = default;
    mat3x3& operator=(const mat4x3& a);
    mat3x3& operator=(const quat& q) { quaternion_to_matrix(this, &q); return *this; }

    mat3x3 operator*(const mat3x3& b) const { mat3x3 r; matrix_mul(&r, this, &b); return r; }
    mat4x3 operator*(const mat4x3& b) const;
    mat4x4 operator*(const mat4x4& b) const;
    mat3x3& operator*=(const mat3x3& b) { mat3x3 r(*this); matrix_mul(&r, this, &b); return *this = r; }

    constexpr float* operator[](int i) { return m[i]; }
    constexpr const float* operator[](int i) const { return m[i]; }

    static const mat3x3 zero;
    static const mat3x3 identity;
};

inline constexpr mat3x3 mat3x3::zero{};
inline constexpr mat3x3 mat3x3::identity{vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};

// p' = M·p with the rows of M (column 3 ignored).
inline vec3 operator*(const vec3& p, const mat3x3& M)
{
    return vec3(M.m[0][0] * p.x + M.m[0][1] * p.y + M.m[0][2] * p.z,
                M.m[1][0] * p.x + M.m[1][1] * p.y + M.m[1][2] * p.z,
                M.m[2][0] * p.x + M.m[2][1] * p.y + M.m[2][2] * p.z);
}
inline vec3& operator*=(vec3& p, const mat3x3& M) { p = p * M; return p; }

static_assert(sizeof(mat3x3) == 48, "three rows of four floats");
