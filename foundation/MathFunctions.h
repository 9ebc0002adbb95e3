#pragma once
// The exported free functions of the math library. Matrices are row-major and
// `p * M` is M·p; matrix_mul(out, a, b) stores b·a, the transform applying a
// first and then b. Angles are radians.
#include "foundation/quat.h"
#include "foundation/vec3.h"

struct mat3x3;
struct mat4x3;
struct mat4x4;

// Rotation matrix of a unit quaternion into columns 0-2 of out; column 3 is
// set to 0 so the matrix carries no stale values into files.
void quaternion_to_matrix(mat3x3* out, const quat* q);
void matrix_to_quaternion(quat* out, const mat3x3* m);
// m read as Rz(yaw)·Ry(pitch)·Rx(roll); returns (pitch, yaw, roll).
vec3 euler_from_matrix(const mat3x3& m);
void slerp_quaternion(quat* out, const quat* a, const quat* b, float t);
// Hamilton product a ⊗ b: as rotations, b acts first, then a.
void quaternion_mul(quat* out, const quat* a, const quat* b);

// out = b·a with each operand read as a 4x4 matrix (mat4x3 and mat3x3 with
// bottom row (0, 0, 0, 1), mat3x3 with a zero translation). out must not alias
// a or b.
void matrix_mul(mat4x4* out, const mat4x4* a, const mat4x4* b);
void matrix_mul(mat4x4* out, const mat4x4* a, const mat4x3* b);
void matrix_mul(mat4x4* out, const mat4x4* a, const mat3x3* b);
void matrix_mul(mat4x4* out, const mat4x3* a, const mat4x4* b);
void matrix_mul(mat4x3* out, const mat4x3* a, const mat4x3* b);
void matrix_mul(mat4x3* out, const mat4x3* a, const mat3x3* b);
void matrix_mul(mat4x4* out, const mat3x3* a, const mat4x4* b);
void matrix_mul(mat4x3* out, const mat3x3* a, const mat4x3* b);
void matrix_mul(mat3x3* out, const mat3x3* a, const mat3x3* b);

// Gauss-Jordan inversion with full pivoting of an n x n matrix whose element
// (i, j) sits at m[i * rowStride + j * colStride] (colStride 0 means 1,
// rowStride 0 means n * colStride). Returns false, with m untouched, for a
// singular matrix or an n outside 1..8.
bool matrix_invert(float* m, int n, int colStride, int rowStride);
// Inverse into out (out may equal in). Returns false, with out untouched, when
// the matrix is singular.
bool matrix_invert(mat4x4* out, const mat4x4* in);
bool matrix_invert(mat4x3* out, const mat4x3* in);
bool matrix_invert(mat3x3* out, const mat3x3* in);

// Splits an affine matrix into column lengths, rotation and translation; any
// output may be null. Columns must have non-zero length.
void factor_matrix(vec3* scale, quat* rotation, vec3* translation, const mat4x3& m);
// Modified Gram-Schmidt in place on n vectors of n components; vector k starts
// at m[k * vecStride], its component c at + c * elemStride.
void make_orthonormal(float* m, int n, int vecStride, int elemStride);
