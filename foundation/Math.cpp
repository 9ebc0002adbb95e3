#include "foundation/Math.h"

#include <cmath>
#include <utility>

float plane3::tolerance = 1.0f / 65536.0f;

namespace {

// Every matrix operand of a product is read as a full 4x4 matrix: a mat3x3
// with a zero translation column and both with bottom row (0, 0, 0, 1).
struct Full4 {
    float e[4][4];
};

Full4 AsFull(const mat3x3& a)
{
    Full4 f{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            f.e[r][c] = a.m[r][c];
    f.e[3][3] = 1.0f;
    return f;
}

Full4 AsFull(const mat4x3& a)
{
    Full4 f{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            f.e[r][c] = a.m[r][c];
    f.e[3][3] = 1.0f;
    return f;
}

Full4 AsFull(const mat4x4& a)
{
    Full4 f{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            f.e[r][c] = a[r][c];
    return f;
}

// out[i][j] = sum over k of b[i][k] * a[k][j], for the rows out has.
template <class Out>
void MulRows(Out* out, int rows, const Full4& a, const Full4& b)
{
    for (int i = 0; i < rows; ++i) {
        float* row = (*out)[i];
        for (int j = 0; j < 4; ++j)
            row[j] = b.e[i][0] * a.e[0][j] + b.e[i][1] * a.e[1][j] + b.e[i][2] * a.e[2][j] + b.e[i][3] * a.e[3][j];
    }
}

constexpr int kMaxInvert = 8;  // the pivot bookkeeping holds this many entries

// Gauss-Jordan with full pivoting on a dense n x n copy; false when singular.
bool InvertDense(float a[kMaxInvert][kMaxInvert], int n)
{
    int used[kMaxInvert] = {};
    int pivotRow[kMaxInvert];
    int pivotCol[kMaxInvert];
    for (int pass = 0; pass < n; ++pass) {
        float best = 0.0f;
        int row = -1;
        int col = -1;
        for (int j = 0; j < n; ++j) {
            if (used[j])
                continue;
            for (int k = 0; k < n; ++k) {
                if (used[k])
                    continue;
                if (std::fabs(a[j][k]) > best) {
                    best = std::fabs(a[j][k]);
                    row = j;
                    col = k;
                }
            }
        }
        if (col < 0)
            return false;  // nothing but zeros left: no pivot
        used[col] = 1;
        if (row != col)
            for (int c = 0; c < n; ++c)
                std::swap(a[row][c], a[col][c]);
        pivotRow[pass] = row;
        pivotCol[pass] = col;
        const float pivot = a[col][col];
        if (pivot == 0.0f)
            return false;
        const float inv = 1.0f / pivot;
        a[col][col] = 1.0f;
        for (int c = 0; c < n; ++c)
            a[col][c] *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const float factor = a[r][col];
            a[r][col] = 0.0f;
            for (int c = 0; c < n; ++c)
                a[r][c] -= a[col][c] * factor;
        }
    }
    for (int pass = n - 1; pass >= 0; --pass)
        if (pivotRow[pass] != pivotCol[pass])
            for (int r = 0; r < n; ++r)
                std::swap(a[r][pivotRow[pass]], a[r][pivotCol[pass]]);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (!std::isfinite(a[r][c]))
                return false;  // a pivot so small that the inverse overflowed
    return true;
}

}  // namespace

void quaternion_to_matrix(mat3x3* out, const quat* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    float (*m)[4] = out->m;
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * x * y - 2 * z * w;
    m[0][2] = 2 * x * z + 2 * y * w;
    m[1][0] = 2 * x * y + 2 * z * w;
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * y * z - 2 * x * w;
    m[2][0] = 2 * x * z - 2 * y * w;
    m[2][1] = 2 * y * z + 2 * x * w;
    m[2][2] = 1 - 2 * (x * x + y * y);
}

void matrix_to_quaternion(quat* out, const mat3x3* mat)
{
    const float (*m)[4] = mat->m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    float q[4];  // x, y, z, w
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        const float f = 0.5f / s;
        q[0] = (m[2][1] - m[1][2]) * f;
        q[1] = (m[0][2] - m[2][0]) * f;
        q[2] = (m[1][0] - m[0][1]) * f;
    } else {
        static const int nextIndex[3] = {1, 2, 0};
        int i = 0;
        if (m[1][1] > m[0][0])
            i = 1;
        if (m[2][2] > m[i][i])
            i = 2;
        const int j = nextIndex[i];
        const int k = nextIndex[j];
        const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        q[i] = s * 0.5f;
        const float f = s != 0.0f ? 0.5f / s : 0.0f;
        q[3] = (m[k][j] - m[j][k]) * f;
        q[j] = (m[j][i] + m[i][j]) * f;
        q[k] = (m[k][i] + m[i][k]) * f;
        // This branch stores the negated quaternion: the same rotation.
        for (float& c : q)
            c = -c;
    }
    *out = quat(q[0], q[1], q[2], q[3]);
}

vec3 euler_from_matrix(const mat3x3& mat)
{
    const float (*m)[4] = mat.m;
    float s = m[2][0];
    if (s > 1.0f)
        s = 1.0f;
    if (s < -1.0f)
        s = -1.0f;
    const float pitch = -std::asin(s);
    float yaw, roll;
    if (std::cos(pitch) > 1.0f / 1024.0f) {
        yaw = std::atan2(m[1][0], m[0][0]);
        roll = std::atan2(m[2][1], m[2][2]);
    } else {
        yaw = -std::atan2(m[0][1], m[1][1]);
        roll = 0.0f;
    }
    return vec3(pitch, yaw, roll);
}

void slerp_quaternion(quat* out, const quat* a, const quat* b, float t)
{
    quat to = *b;
    float c = a->x * to.x + a->y * to.y + a->z * to.z + a->w * to.w;
    if (c < 0) {
        to = quat(-to.x, -to.y, -to.z, -to.w);
        c = -c;
    }
    float wa, wb;
    if (1.0f - c > 0.0006f) {
        const float theta = std::acos(c);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    *out = quat(wa * a->x + wb * to.x, wa * a->y + wb * to.y, wa * a->z + wb * to.z, wa * a->w + wb * to.w);
}

void quaternion_mul(quat* out, const quat* a, const quat* b)
{
    const quat r(a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
                 a->w * b->y - a->x * b->z + a->y * b->w + a->z * b->x,
                 a->w * b->z + a->x * b->y - a->y * b->x + a->z * b->w,
                 a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z);
    *out = r;
}

void matrix_mul(mat4x4* out, const mat4x4* a, const mat4x4* b) { MulRows(out, 4, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x4* out, const mat4x4* a, const mat4x3* b) { MulRows(out, 4, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x4* out, const mat4x4* a, const mat3x3* b) { MulRows(out, 4, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x4* out, const mat4x3* a, const mat4x4* b) { MulRows(out, 4, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x3* out, const mat4x3* a, const mat4x3* b) { MulRows(out, 3, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x3* out, const mat4x3* a, const mat3x3* b) { MulRows(out, 3, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x4* out, const mat3x3* a, const mat4x4* b) { MulRows(out, 4, AsFull(*a), AsFull(*b)); }
void matrix_mul(mat4x3* out, const mat3x3* a, const mat4x3* b) { MulRows(out, 3, AsFull(*a), AsFull(*b)); }

void matrix_mul(mat3x3* out, const mat3x3* a, const mat3x3* b)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out->m[i][j] = b->m[i][0] * a->m[0][j] + b->m[i][1] * a->m[1][j] + b->m[i][2] * a->m[2][j];
    }
}

bool matrix_invert(float* m, int n, int colStride, int rowStride)
{
    if (!m || n < 1 || n > kMaxInvert)
        return false;
    if (colStride == 0)
        colStride = 1;
    if (rowStride == 0)
        rowStride = n * colStride;
    float a[kMaxInvert][kMaxInvert];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = m[i * rowStride + j * colStride];
    if (!InvertDense(a, n))
        return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i * rowStride + j * colStride] = a[i][j];
    return true;
}

bool matrix_invert(mat4x4* out, const mat4x4* in)
{
    float a[kMaxInvert][kMaxInvert];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = (*in)[i][j];
    if (!InvertDense(a, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            (*out)[i][j] = a[i][j];
    return true;
}

bool matrix_invert(mat4x3* out, const mat4x3* in)
{
    float a[kMaxInvert][kMaxInvert] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = in->m[i][j];
    a[3][3] = 1.0f;
    if (!InvertDense(a, 4))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = a[i][j];
    return true;
}

bool matrix_invert(mat3x3* out, const mat3x3* in)
{
    float a[kMaxInvert][kMaxInvert];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = in->m[i][j];
    if (!InvertDense(a, 3))
        return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out->m[i][j] = a[i][j];
        out->m[i][3] = in->m[i][3];
    }
    return true;
}

void factor_matrix(vec3* scale, quat* rotation, vec3* translation, const mat4x3& m)
{
    mat3x3 unit;
    float len[3];
    for (int c = 0; c < 3; ++c) {
        len[c] = std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
        for (int r = 0; r < 3; ++r)
            unit.m[r][c] = m.m[r][c] / len[c];
    }
    if (scale)
        *scale = vec3(len[0], len[1], len[2]);
    if (rotation)
        matrix_to_quaternion(rotation, &unit);
    if (translation)
        *translation = vec3(m.m[0][3], m.m[1][3], m.m[2][3]);
}

void make_orthonormal(float* m, int n, int vecStride, int elemStride)
{
    for (int k = 0; k < n; ++k) {
        float* vk = m + k * vecStride;
        for (int j = 0; j < k; ++j) {
            const float* vj = m + j * vecStride;
            float d = 0.0f;
            for (int c = 0; c < n; ++c)
                d += vk[c * elemStride] * vj[c * elemStride];
            for (int c = 0; c < n; ++c)
                vk[c * elemStride] -= d * vj[c * elemStride];
        }
        float l2 = 0.0f;
        for (int c = 0; c < n; ++c)
            l2 += vk[c * elemStride] * vk[c * elemStride];
        const float r = 1.0f / std::sqrt(l2);
        for (int c = 0; c < n; ++c)
            vk[c * elemStride] *= r;
    }
}
