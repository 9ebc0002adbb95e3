#pragma once
// A 3x3 linear map in doubles: the one turn or mirror of an edit, handed to
// every object it changes. Quarter turns have entries of exactly 0 and 1.
#include "foundation/dvec3.h"
#include "foundation/mat3x3.h"

struct dmat3x3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    constexpr dmat3x3() = default;

    // p' = M·p with the rows of M.
    dvec3 operator*(const dvec3& p) const
    {
        return dvec3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                     m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
    }
    dmat3x3 operator*(const dmat3x3& b) const;

    // The turn by degrees about axis (made unit length), right-handed. A
    // whole number of quarter turns about an axis of the world is exact.
    static dmat3x3 Turn(const dvec3& axis, double degrees);
    // The mirror in the plane through the origin across normal (unit).
    static dmat3x3 Mirror(const dvec3& normal);
    // A float matrix taken as the turn it stands for: one within a float's
    // rounding of a whole number of quarter turns is exactly that.
    static dmat3x3 FromFloat(const mat3x3& f);
    mat3x3 ToFloat() const;
};
