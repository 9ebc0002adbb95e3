#pragma once
// Affine transform: rotation/scale in columns 0-2 of three rows, translation in
// column 3; it acts as a 4x4 matrix with bottom row (0, 0, 0, 1). Being a
// mat3x3 by layout, it can be passed wherever a mat3x3& is taken (its linear
// part).
#include "foundation/mat3x3.h"

struct mat4x3 : mat3x3 {
    constexpr mat4x3() : mat3x3() {}
    constexpr mat4x3(const mat3x3& a) : mat3x3(a) { m[0][3] = m[1][3] = m[2][3] = 0.0f; }
    mat4x3(const quat& q) : mat3x3(q) {}
    mat4x3(const quat& q, const vec3& t) : mat3x3(q) { setTranslation(t); }
    // Explicit so that a vector cannot turn into a matrix by accident (M * v).
    constexpr explicit mat4x3(const vec3& t) : mat3x3(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)) { setTranslation(t); }
    constexpr mat4x3(const vec3& r0, const vec3& r1, const vec3& r2) : mat3x3(r0, r1, r2) {}
    constexpr mat4x3(const vec3& r0, const vec3& r1, const vec3& r2, const vec3& t) : mat3x3(r0, r1, r2) { setTranslation(t); }
    mat4x3(const mat4x3&) = default;

    mat4x3& operator=(const mat4x3&) = default;
    mat4x3& operator=(const mat3x3& a) { return *this = mat4x3(a); }
    mat4x3& operator=(const quat& q) { return *this = mat4x3(q); }
    mat4x3& operator=(const vec3& t) { return *this = mat4x3(t); }

    mat4x3 operator*(const mat3x3& b) const { mat4x3 r; matrix_mul(&r, this, &b); return r; }
    mat4x3 operator*(const mat4x3& b) const { mat4x3 r; matrix_mul(&r, this, &b); return r; }
    mat4x4 operator*(const mat4x4& b) const;
    mat4x3& operator*=(const mat3x3& b) { mat4x3 r; matrix_mul(&r, this, &b); return *this = r; }
    mat4x3& operator*=(const mat4x3& b) { mat4x3 r; matrix_mul(&r, this, &b); return *this = r; }
    // Only the top three rows of b count, so the result stays affine.
    mat4x3& operator*=(const mat4x4& b);

    constexpr void setTranslation(const vec3& t) { m[0][3] = t.x; m[1][3] = t.y; m[2][3] = t.z; }

    static const mat4x3 zero;
    static const mat4x3 identity;
};

inline constexpr mat4x3 mat4x3::zero{};
inline constexpr mat4x3 mat4x3::identity{vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};

inline mat3x3::mat3x3(const mat4x3& a)
    : m{{a.m[0][0], a.m[0][1], a.m[0][2], 0.0f},
        {a.m[1][0], a.m[1][1], a.m[1][2], 0.0f},
        {a.m[2][0], a.m[2][1], a.m[2][2], 0.0f}} {}
inline mat3x3& mat3x3::operator=(const mat4x3& a) { return *this = mat3x3(a); }
inline mat4x3 mat3x3::operator*(const mat4x3& b) const { mat4x3 r; matrix_mul(&r, this, &b); return r; }

// Point transform: p' = M·p + translation.
inline vec3 operator*(const vec3& p, const mat4x3& M)
{
    return vec3(M.m[0][0] * p.x + M.m[0][1] * p.y + M.m[0][2] * p.z + M.m[0][3],
                M.m[1][0] * p.x + M.m[1][1] * p.y + M.m[1][2] * p.z + M.m[1][3],
                M.m[2][0] * p.x + M.m[2][1] * p.y + M.m[2][2] * p.z + M.m[2][3]);
}
inline vec3& operator*=(vec3& p, const mat4x3& M) { p = p * M; return p; }

static_assert(sizeof(mat4x3) == 48, "three rows of four floats");
