/*
 * A 4x4 matrix that extends mat4x3 with a fourth row. Converting from a mat4x3 or mat3x3 sets that
 * row to (0, 0, 0, 1), so the result acts as the same affine map. Every product is computed with
 * matrix_mul into a fresh result and then assigned. The mat3x3 and mat4x3 products that return a
 * mat4x4 are defined at the end of this header, because mat4x4 is only complete here.
 */
#pragma once
// Full 4x4 matrix: the three rows of a mat4x3 followed by a fourth row, so it
// can be viewed in place as a mat4x3 or a mat3x3 by reference.
#include "foundation/mat4x3.h"

struct mat4x4 : mat4x3 {
    // Lies in memory right after the three inherited rows, which gives the 64-byte size checked at
    // the end.
    float m3[4];  // row 3

    // All sixteen entries are zero, including row 3, so the default is not the identity.
    constexpr mat4x4() : mat4x3(), m3{} {}
    constexpr mat4x4(const mat4x3& a) : mat4x3(a), m3{0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr mat4x4(const mat3x3& a) : mat4x3(a), m3{0.0f, 0.0f, 0.0f, 1.0f} {}
    mat4x4(const mat4x4&) = default;

    mat4x4& operator=(const mat4x4&) = default;
    mat4x4& operator=(const mat4x3& a) { return *this = mat4x4(a); }
    mat4x4& operator=(const mat3x3& a) { return *this = mat4x4(a); }

    mat4x4 operator*(const mat4x4& b) const { mat4x4 r; matrix_mul(&r, this, &b); return r; }
    mat4x4 operator*(const mat4x3& b) const { mat4x4 r; matrix_mul(&r, this, &b); return r; }
    mat4x4 operator*(const mat3x3& b) const { mat4x4 r; matrix_mul(&r, this, &b); return r; }
    // The product goes into r, never into *this, so matrix_mul does not write into an operand it
    // is still reading; this holds even when b is *this.
    mat4x4& operator*=(const mat4x4& b) { mat4x4 r; matrix_mul(&r, this, &b); return *this = r; }
    mat4x4& operator*=(const mat4x3& b) { mat4x4 r; matrix_mul(&r, this, &b); return *this = r; }
    mat4x4& operator*=(const mat3x3& b) { mat4x4 r; matrix_mul(&r, this, &b); return *this = r; }

    // Indexes 0 to 2 give the inherited rows; any other index gives m3.
    constexpr float* operator[](int i) { return i < 3 ? m[i] : m3; }
    constexpr const float* operator[](int i) const { return i < 3 ? m[i] : m3; }

    static const mat4x4 zero;
    static const mat4x4 identity;
};

inline constexpr mat4x4 mat4x4::zero{};
inline constexpr mat4x4 mat4x4::identity{mat4x3(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1))};

inline mat4x4 mat3x3::operator*(const mat4x4& b) const { mat4x4 r; matrix_mul(&r, this, &b); return r; }
inline mat4x4 mat4x3::operator*(const mat4x4& b) const { mat4x4 r; matrix_mul(&r, this, &b); return r; }
inline mat4x3& mat4x3::operator*=(const mat4x4& b)
{
    // Binding b to its base reads its top three rows in place. The multiply then goes through the
    // mat4x3 overload.
    const mat4x3& top = b;
    return *this *= top;
}

static_assert(sizeof(mat4x4) == 64, "four rows of four floats");
