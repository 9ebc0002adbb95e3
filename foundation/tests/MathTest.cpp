/*
 * Tests the vector, matrix, plane and quaternion routines against written-out formulas and
 * hand-worked values. The helpers at the top build reference rotations, an independent 3x3 product
 * and tolerance comparisons, so expectations do not go through the code under test. The tests pin
 * down conventions callers depend on. A vector times a matrix transforms it, and a matrix product
 * applies its left operand first. The hidden fourth float of each vec3 and of each 3x3 row is
 * zero. Singular inverses return false and leave the output as it was. Edge branches are covered
 * too: half turns, gimbal lock and near-equal slerp ends.
 */
#include "foundation/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Single-precision pi: angles built from it are close to, but not exactly, the true values, and
// the tolerances absorb the gap.
constexpr float kPi = 3.14159265f;
// Default absolute tolerance per element for the comparison helpers.
constexpr float kTol = 1e-5f;

// Right-handed rotation in column-vector form: a positive a turns Y toward Z.
mat3x3 Rx(float a) { return mat3x3(vec3(1, 0, 0), vec3(0, std::cos(a), -std::sin(a)), vec3(0, std::sin(a), std::cos(a))); }
// A positive a turns Z toward X.
mat3x3 Ry(float a) { return mat3x3(vec3(std::cos(a), 0, std::sin(a)), vec3(0, 1, 0), vec3(-std::sin(a), 0, std::cos(a))); }
// Rz(π/2) turns (1, 0, 0) into (0, 1, 0) under the library's vector-times-matrix product.
mat3x3 Rz(float a) { return mat3x3(vec3(std::cos(a), -std::sin(a), 0), vec3(std::sin(a), std::cos(a), 0), vec3(0, 0, 1)); }

// The textbook product A·B of the linear parts, written out independently of matrix_mul.
mat3x3 Textbook(const mat3x3& A, const mat3x3& B)
{
    // Sums A's row i against B's column j over the first three columns only, so the padding cell
    // of each row never enters.
    mat3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = A.m[i][0] * B.m[0][j] + A.m[i][1] * B.m[1][j] + A.m[i][2] * B.m[2][j];
    return r;
}

// Fills row by row from 16 values, so the fifth value lands in [1][0].
mat4x4 Full(std::initializer_list<float> v)
{
    mat4x4 r;
    int k = 0;
    for (float f : v) {
        r[k / 4][k % 4] = f;
        ++k;
    }
    return r;
}

::testing::AssertionResult Near(const vec3& a, const vec3& b, float tol = kTol)
{
    // A tolerance of 0 demands exact equality. A plane3 passed here is compared by its normal
    // only.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult NearRows(const float* a, const float* b, int rows, int cols, int stride, float tol = kTol)
{
    // Rows of 3x3 and 4x3 matrices are 4 floats wide, so the stride lets callers compare just the
    // cells asked for. The negated <= makes a NaN fail.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!(std::fabs(a[r * stride + c] - b[r * stride + c]) <= tol))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "]: " << a[r * stride + c] << " vs " << b[r * stride + c];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near3(const mat3x3& a, const mat3x3& b, float tol = kTol) { return NearRows(&a.m[0][0], &b.m[0][0], 3, 3, 4, tol); }
::testing::AssertionResult Near43(const mat4x3& a, const mat4x3& b, float tol = kTol) { return NearRows(&a.m[0][0], &b.m[0][0], 3, 4, 4, tol); }
::testing::AssertionResult Near44(const mat4x4& a, const mat4x4& b, float tol = kTol)
{
    // Goes through operator[] over all 16 cells. NaN fails here as in NearRows.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a[r][c] - b[r][c]) <= tol))
                return ::testing::AssertionFailure() << "element [" << r << "][" << c << "]: " << a[r][c] << " vs " << b[r][c];
    return ::testing::AssertionSuccess();
}

bool SameRotation(const quat& a, const quat& b)
{
    // q and -q give the same rotation, so unit quaternions match when their dot product is 1 or
    // -1.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(d) - 1.0f) < 1e-5f;
}

quat AxisAngle(const vec3& axis, float angle)
{
    // Half-angle form: the axis must be unit length to give a unit quaternion, and angle 0 gives
    // (0, 0, 0, 1).
    const float s = std::sin(angle / 2);
    return quat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

}  // namespace

// Compile-time constants must be ready before any static object is built.
static_assert(mat3x3::identity.m[1][1] == 1.0f && mat3x3::identity.m[0][3] == 0.0f);
static_assert(mat4x3::identity.m[2][2] == 1.0f && mat4x3::identity.m[2][3] == 0.0f);
// The mat4x4 checks go through operator[], which therefore must be usable in a constant
// expression.
static_assert(mat4x4::identity[3][3] == 1.0f && mat4x4::identity[3][0] == 0.0f);
static_assert(mat4x4::zero[3][3] == 0.0f);

TEST(MathVectors, OperatorTable)
{
    struct Case {
        const char* what;
        vec3 got;
        vec3 want;
    };
    // Normalizing (0, 3, 4), which has length 5, gives (0, 0.6, 0.8). A zero vector must stay zero
    // rather than become NaN.
    const Case cases[] = {
        {"componentwise product", vec3(1, 2, 3) * vec3(4, 5, 6), vec3(4, 10, 18)},
        {"componentwise quotient", vec3(8, 9, 10) / vec3(2, 3, 4), vec3(4, 3, 2.5f)},
        {"scalar division by reciprocal", vec3(3, 6, 9) / 3.0f, vec3(1, 2, 3)},
        {"scalar add", vec3(1, 2, 3) + 1.5f, vec3(2.5f, 3.5f, 4.5f)},
        {"scalar subtract", vec3(1, 2, 3) - 1.0f, vec3(0, 1, 2)},
        {"negation", -vec3(1, -2, 3), vec3(-1, 2, -3)},
        {"normalize", vec3(0, 3, 4).normalize(), vec3(0, 0.6f, 0.8f)},
        {"normalize zero stays zero", vec3(0, 0, 0).normalize(), vec3(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.got, c.want)) << c.what;

    EXPECT_FLOAT_EQ(vec3(3, 4, 0).length(), 5.0f);
    EXPECT_EQ(vec3::zero.length(), 0.0f);
    EXPECT_FLOAT_EQ(vec2(3, 4).length(), 5.0f);
    EXPECT_EQ(vec2::zero.length(), 0.0f);
    vec2 v2(0, 0);
    // vec2 must likewise leave a zero vector at zero.
    EXPECT_EQ(v2.normalize().x, 0.0f);
    EXPECT_EQ((vec2(2, 4) / 2.0f).y, 2.0f);

    vec3 v(1, 2, 3);
    // A write through operator[] must show through the float pointer conversion, so both address
    // the same storage.
    v[1] = 7;
    EXPECT_EQ(static_cast<float*>(v)[1], 7.0f);
    v += vec3(1, 1, 1);
    v *= 2.0f;
    // (1, 7, 3) plus 1 each is (2, 8, 4), and doubled it is (4, 16, 8).
    EXPECT_TRUE(Near(v, vec3(4, 16, 8)));
}

TEST(MathVectors, UnusedFloatIsZeroSoFilesAreReproducible)
{
    vec3 a;
    vec3 b(1, 2, 3);
    vec3 c = b * 2.0f + b;
    const vec3* all[] = {&a, &b, &c, &vec3::zero, &vec3::bogus_max, &sysAxisZ};
    for (const vec3* v : all) {
        float raw[4];
        // Copies 16 bytes to read the hidden fourth float. It must be 0 so that writing vectors
        // byte for byte gives the same file each time.
        std::memcpy(raw, v, sizeof raw);
        EXPECT_EQ(raw[3], 0.0f);
    }
    vec3 arr[2];
    // A 16-byte array stride shows each vec3 carries four floats.
    EXPECT_EQ(reinterpret_cast<char*>(&arr[1]) - reinterpret_cast<char*>(&arr[0]), 16);
}

TEST(MathConstants, Values)
{
    EXPECT_TRUE(Near(vec3::bogus_max, vec3(999999, 999999, 999999), 0));
    EXPECT_TRUE(Near(vec3::bogus_min, vec3(-999999, -999999, -999999), 0));
    EXPECT_TRUE(Near(sysAxisX, vec3(1, 0, 0), 0));
    EXPECT_TRUE(Near(sysAxisY, vec3(0, 1, 0), 0));
    EXPECT_TRUE(Near(sysAxisZ, vec3(0, 0, 1), 0));
    // Exactly 2^-16.
    EXPECT_EQ(plane3::tolerance, 1.52587890625e-05f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // For r < 3, c also reaches 3, so the padding column of the 3x3 and 4x3 constants must
            // be zero as well.
            EXPECT_EQ(mat4x4::identity[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(mat4x4::zero[r][c], 0.0f);
            if (r < 3) {
                EXPECT_EQ(mat3x3::identity[r][c], r == c ? 1.0f : 0.0f);
                EXPECT_EQ(mat4x3::identity[r][c], r == c ? 1.0f : 0.0f);
                EXPECT_EQ(mat3x3::zero[r][c], 0.0f);
                EXPECT_EQ(mat4x3::zero[r][c], 0.0f);
            }
        }
}

TEST(MathTransforms, HandednessAndProductOrder)
{
    // Under p * R the vector acts as a column, so (1, 0, 0) maps to R's column 0, which is (0, 1,
    // 0).
    const mat3x3 R = Rz(kPi / 2);
    EXPECT_TRUE(Near(vec3(1, 0, 0) * R, vec3(0, 1, 0)));

    // Rotation then translation, which do not commute.
    const mat4x3 A(R);
    const mat4x3 B(vec3(10, 0, 0));
    const vec3 p(1, 2, 3);
    // Stepping and multiplying must agree, so the product applies its left operand first.
    EXPECT_TRUE(Near((p * A) * B, p * (A * B)));
    // Rotating (1, 2, 3) a quarter turn gives (-2, 1, 3), and then adding 10 to x gives (8, 1, 3).
    // Translating first gives (11, 2, 3), which rotates to (-2, 11, 3).
    EXPECT_TRUE(Near(p * (A * B), vec3(8, 1, 3)));
    EXPECT_TRUE(Near(p * (B * A), vec3(-2, 11, 3)));

    // The same order holds for every operand shape.
    const mat3x3 S = Rx(0.3f);
    // Reference path: S, then A, then B, one matrix at a time.
    const vec3 viaSteps = ((p * S) * A) * B;
    EXPECT_TRUE(Near(p * ((S * A) * B), viaSteps));
    EXPECT_TRUE(Near(p * (S * (A * B)), viaSteps));
    const mat4x4 B4(B);
    // Mixes 3x3, 4x3 and 4x4 operands. Casting a 4x4 to mat4x3& views its top three rows.
    const mat4x4 chain = (mat4x4(S) * A) * B4;
    EXPECT_TRUE(Near(p * static_cast<const mat4x3&>(chain), viaSteps));
    EXPECT_TRUE(Near(p * static_cast<const mat4x3&>(S * B4), (p * S) * B));
    EXPECT_TRUE(Near(p * static_cast<const mat4x3&>(A * B4), (p * A) * B));
    EXPECT_TRUE(Near(p * (A * S), (p * A) * S));
    EXPECT_TRUE(Near(p * (S * R), (p * S) * R));

    EXPECT_TRUE(Near3(mat3x3::identity * S, S));
    EXPECT_TRUE(Near3(S * mat3x3::identity, S));
    // The library's a * b equals the textbook b · a, so the textbook arguments are swapped.
    EXPECT_TRUE(Near3(Rx(0.2f) * Rz(0.7f), Textbook(Rz(0.7f), Rx(0.2f))));

    vec3 q = p;
    // *= applies the new matrix after the earlier ones, giving the same (8, 1, 3).
    q *= A;
    q *= B;
    EXPECT_TRUE(Near(q, vec3(8, 1, 3)));
}

TEST(MathTransforms, CompoundAssignmentsMatchProducts)
{
    const mat3x3 S = Ry(0.4f);
    const mat4x3 A(AxisAngle(sysAxisX, 0.5f), vec3(1, 2, 3));
    // The bottom row (0.5, 0.25, 0, 1) is not affine, so the 4x4 paths carry real bottom-row
    // terms.
    mat4x4 F = Full({1, 2, 0, 1, 0, 1, 0, 2, 0, 0, 3, 3, 0.5f, 0.25f, 0, 1});

    mat3x3 s = S;
    // Each compound assignment must match the binary product with the same operand order.
    s *= S;
    EXPECT_TRUE(Near3(s, S * S));
    mat4x3 a = A;
    a *= S;
    EXPECT_TRUE(Near43(a, A * S));
    a = A;
    a *= A;
    EXPECT_TRUE(Near43(a, A * A));
    mat4x4 f = F;
    f *= F;
    EXPECT_TRUE(Near44(f, F * F));
    f = F;
    f *= A;
    EXPECT_TRUE(Near44(f, F * A));
    f = F;
    f *= S;
    EXPECT_TRUE(Near44(f, F * S));

    // A full right operand counts with its top three rows only: the result stays affine.
    a = A;
    a *= F;
    EXPECT_TRUE(Near43(a, A * static_cast<const mat4x3&>(F)));
    mat4x4 noBottom = F;
    // Setting the bottom row to (0, 0, 0, 1) must not change the result, which shows the bottom
    // row is ignored.
    noBottom[3][0] = noBottom[3][1] = noBottom[3][2] = 0;
    noBottom[3][3] = 1;
    mat4x3 b = A;
    b *= noBottom;
    EXPECT_TRUE(Near43(a, b));
}

TEST(MathTransforms, FullMatrixProductRules)
{
    const mat4x4 F = Full({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const mat4x3 T(vec3(1, 0, 0), vec3(0, 2, 0), vec3(0, 0, 1), vec3(5, 6, 7));
    // A mat4x3 right operand leaves the left operand's bottom row as it is.
    const mat4x4 P = F * T;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(P[3][c], F[3][c]);
    // out[i][j] = sum b[i][k] a[k][j]
    mat4x4 out;
    // With both operands equal, operand order cannot matter, so this checks only the sum over k.
    matrix_mul(&out, &F, &F);
    float want = 0;
    for (int k = 0; k < 4; ++k)
        want += F[1][k] * F[k][2];
    EXPECT_FLOAT_EQ(out[1][2], want);
    // (mat4x3 out, mat3x3 a, mat4x3 b) keeps b's translation.
    mat4x3 o;
    const mat3x3 S = Rz(0.3f);
    matrix_mul(&o, &S, &T);
    EXPECT_TRUE(Near(vec3(o[0][3], o[1][3], o[2][3]), vec3(5, 6, 7)));
    // Two affine matrices: rotation Rb·Ra, translation Rb·ta + tb.
    const mat4x3 A(AxisAngle(sysAxisZ, kPi / 2), vec3(1, 0, 0));
    // T's linear part is diag(1, 2, 1), so Rb·ta = (1, 0, 0). Adding tb = (5, 6, 7) gives (6, 6,
    // 7).
    matrix_mul(&o, &A, &T);
    EXPECT_TRUE(Near(vec3(o[0][3], o[1][3], o[2][3]), vec3(6, 6, 7)));
}

TEST(MathTransforms, ConversionsAndInPlaceViews)
{
    const quat q = AxisAngle(sysAxisY, 0.8f);
    // The first three vectors are rows and the fourth is the translation column, so M[r][3] is 10,
    // 11 and 12.
    mat4x3 M(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9), vec3(10, 11, 12));

    // Views share storage.
    mat3x3& view = M;
    // Binding a mat3x3& to a mat4x3 aliases its storage, so the write shows in M.
    view.m[0][0] = 42;
    EXPECT_EQ(M[0][0], 42.0f);
    mat4x4 F(M);
    mat4x3& top = F;
    top[2][3] = -1;
    EXPECT_EQ(F[2][3], -1.0f);
    EXPECT_EQ(F[3][3], 1.0f);
    EXPECT_EQ(F[3][0], 0.0f);
    // Sixteen contiguous floats, as GL takes a matrix.
    EXPECT_EQ(reinterpret_cast<const char*>(&F[3][0]) - reinterpret_cast<const char*>(&F[0][0]), 48);

    // Taking the linear part by value drops the translation.
    mat3x3 linear = M;
    // A copy by value zeroes column 3 instead of carrying the translation 11.
    EXPECT_EQ(linear[1][3], 0.0f);
    EXPECT_EQ(linear[1][1], 5.0f);
    // The linear part into an affine or full matrix: translation zero.
    const mat3x3 R = Rz(0.5f);
    mat4x3 fromLinear(R);
    mat4x4 full(R);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(fromLinear[r][3], 0.0f);
        EXPECT_EQ(full[r][3], 0.0f);
    }
    EXPECT_EQ(full[3][3], 1.0f);
    // Narrowing a 4x4 keeps its top three rows, including the -1 written through the view.
    mat4x3 fromFull(F);
    EXPECT_EQ(fromFull[2][3], -1.0f);

    // Quaternion conversions all give zero translation unless one is given.
    mat4x3 garbage(vec3(9, 9, 9), vec3(9, 9, 9), vec3(9, 9, 9), vec3(9, 9, 9));
    mat4x3 fromQuat(q);
    // Assigning a quaternion must overwrite the 9s in column 3 too.
    garbage = q;
    mat4x3 withT(q, vec3(1, 2, 3));
    mat3x3 rot(q);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(fromQuat[r][3], 0.0f);
        EXPECT_EQ(garbage[r][3], 0.0f);
        EXPECT_EQ(rot[r][3], 0.0f);
    }
    EXPECT_TRUE(Near43(fromQuat, garbage));
    EXPECT_TRUE(Near3(rot, Ry(0.8f)));
    EXPECT_TRUE(Near(vec3(withT[0][3], withT[1][3], withT[2][3]), vec3(1, 2, 3)));
    mat4x3 t;
    // Assigning a vec3 makes a pure translation, which moves (1, 1, 1) to (5, 6, 7).
    t = vec3(4, 5, 6);
    EXPECT_TRUE(Near(vec3(1, 1, 1) * t, vec3(5, 6, 7)));
}

// The 3x3 functions write the linear part only: a plug-in that sets the
// rotation of an affine matrix through its 3x3 view keeps the translation.
// Constructors still start column 3 at zero, so files stay reproducible.
TEST(MathTransforms, LinearFunctionsLeaveColumn3Alone)
{
    const quat q = AxisAngle(sysAxisX, 0.3f);
    const mat3x3 a = Rx(0.1f);
    const mat3x3 b = Ry(0.2f);

    mat4x3 affine(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(4, 5, 6));
    // The translation (4, 5, 6) set by the constructor must survive.
    quaternion_to_matrix(&affine, &q);
    EXPECT_TRUE(Near3(affine, mat3x3(q)));
    EXPECT_TRUE(Near(vec3(affine[0][3], affine[1][3], affine[2][3]), vec3(4, 5, 6))) << "quaternion_to_matrix";

    // Restores the translation so that the next check does not rest on the one above.
    affine.setTranslation(vec3(4, 5, 6));
    // The static_cast to mat3x3* converts to a base pointer, as a caller holding only the linear
    // view would pass it.
    matrix_mul(static_cast<mat3x3*>(&affine), &a, &b);
    EXPECT_TRUE(Near3(affine, a * b));
    EXPECT_TRUE(Near(vec3(affine[0][3], affine[1][3], affine[2][3]), vec3(4, 5, 6))) << "3x3 matrix_mul";

    // The same through the 3x3 view's operators.
    mat3x3& linear = affine;
    linear = q;
    EXPECT_TRUE(Near(vec3(affine[0][3], affine[1][3], affine[2][3]), vec3(4, 5, 6))) << "operator=(quat)";
    linear *= b;
    EXPECT_TRUE(Near3(affine, mat3x3(q) * b));
    EXPECT_TRUE(Near(vec3(affine[0][3], affine[1][3], affine[2][3]), vec3(4, 5, 6))) << "operator*=";

    const mat3x3 fromQuat(q);
    const mat3x3 product = a * b;
    const mat3x3 rows(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9));
    const mat4x3 rows43(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9));
    // Constructors must still zero column 3.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(fromQuat[r][3], 0.0f) << "quaternion constructor row " << r;
        EXPECT_EQ(product[r][3], 0.0f) << "3x3 product row " << r;
        EXPECT_EQ(rows[r][3], 0.0f) << "rows constructor row " << r;
        EXPECT_EQ(rows43[r][3], 0.0f) << "affine rows constructor row " << r;
    }
}

TEST(MathPlanes, SignConventions)
{
    struct Case {
        const char* what;
        plane3 p;
        vec3 normal;
        float d;
    };
    // Three-point planes take the normal from the points' order. (0,0,0), (0,1,0), (1,0,0) gives
    // +Z with d = n·p, and swapping the last two points flips both. The normal-and-point form
    // gives d = -n·p, here -5.
    const Case cases[] = {
        {"three points at z = 0", plane3(vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)), vec3(0, 0, 1), 0},
        {"three points at z = 5", plane3(vec3(0, 0, 5), vec3(0, 1, 5), vec3(1, 0, 5)), vec3(0, 0, 1), 5},
        {"swapped points face the other way", plane3(vec3(0, 0, 5), vec3(1, 0, 5), vec3(0, 1, 5)), vec3(0, 0, -1), -5},
        {"unequal edge lengths", plane3(vec3(0, 0, 2), vec3(0, 10, 2), vec3(0.5f, 0, 2)), vec3(0, 0, 1), 2},
        {"normal and point gives the opposite sign", plane3(vec3(0, 0, 1), vec3(0, 0, 5)), vec3(0, 0, 1), -5},
        {"normal and distance", plane3(vec3(1, 0, 0), 3.0f), vec3(1, 0, 0), 3},
        {"negation", -plane3(0, 1, 0, 2), vec3(0, -1, 0), -2},
        {"normalize scales d too", plane3(0, 0, 2, 10).normalize(), vec3(0, 0, 1), 5},
        {"normalize of a zero normal leaves it", plane3(0, 0, 0, 4).normalize(), vec3(0, 0, 0), 4},
    };
    for (const Case& c : cases) {
        // Near reads the plane as its normal, and d is read back both as a field and through index
        // 3.
        EXPECT_TRUE(Near(c.p, c.normal)) << c.what;
        EXPECT_NEAR(c.p.d, c.d, kTol) << c.what;
        EXPECT_NEAR(c.p[3], c.d, kTol) << c.what;
    }
    // Points on a three-point plane satisfy n·p = d.
    const vec3 a(1, 2, 3), b(4, 0, 1), c(-2, 5, 0);
    const plane3 p(a, b, c);
    // Arbitrary points: n·p = d must hold for all three within 1e-4, which is looser than kTol for
    // these larger values.
    for (const vec3& v : {a, b, c})
        EXPECT_NEAR(p.a * v.x + p.b * v.y + p.c * v.z, p.d, 1e-4f);
}

TEST(MathEuler, AnglesIncludingGimbalLock)
{
    struct Case {
        const char* what;
        float pitch, yaw, roll;
        vec3 want;
    };
    // Pitch, yaw and roll come back as x, y and z of the result.
    const Case cases[] = {
        {"general", 0.25f, 0.5f, 0.1f, vec3(0.25f, 0.5f, 0.1f)},
        {"negative angles", -0.7f, -2.0f, 1.2f, vec3(-0.7f, -2.0f, 1.2f)},
        {"identity", 0, 0, 0, vec3(0, 0, 0)},
        // m[2][0] = -1: roll folds into yaw.
        {"pitch +90", kPi / 2, 0.3f, 0.2f, vec3(kPi / 2, 0.1f, 0)},
        {"pitch -90", -kPi / 2, 0.3f, 0.0f, vec3(-kPi / 2, 0.3f, 0)},
    };
    for (const Case& c : cases) {
        // Builds Rz(yaw)·Ry(pitch)·Rx(roll) the textbook way, so roll acts first on a column
        // vector. At pitch +90 only yaw - roll survives: 0.3 and 0.2 come back as yaw 0.1 and roll
        // 0.
        const mat3x3 m = Textbook(Textbook(Rz(c.yaw), Ry(c.pitch)), Rx(c.roll));
        EXPECT_TRUE(Near(euler_from_matrix(m), c.want, 1e-3f)) << c.what;
    }
    // Roll is applied first: as a product, Rx * Ry * Rz.
    EXPECT_TRUE(Near(euler_from_matrix(Rx(0.1f) * Ry(0.25f) * Rz(0.5f)), vec3(0.25f, 0.5f, 0.1f), 1e-5f));
    // A slightly out-of-range element is clamped rather than giving NaN.
    mat3x3 over = Ry(-kPi / 2);
    // Just above 1, a value that float rounding can leave in a rotation matrix. The pitch must
    // still come out as -π/2.
    over.m[2][0] = 1.0000001f;
    const vec3 e = euler_from_matrix(over);
    EXPECT_FALSE(std::isnan(e.x));
    EXPECT_NEAR(e.x, -kPi / 2, 1e-5f);
}

TEST(MathQuaternions, MatrixRoundTripBothBranches)
{
    quat q;
    matrix_to_quaternion(&q, &mat3x3::identity);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    struct Case {
        const char* what;
        mat3x3 m;
    };
    // Positive-trace matrices and half turns reach different branches. A half turn about X has
    // trace 1 - 1 - 1 = -1.
    const Case cases[] = {
        {"small rotation (positive trace)", Rx(0.2f) * Ry(0.3f)},
        {"180 about X (trace -1)", Rx(kPi)},
        {"180 about Y", Ry(kPi)},
        {"180 about Z", Rz(kPi)},
        {"170 about a diagonal", mat3x3(AxisAngle(vec3(1, 1, 1).normalize(), 170 * kPi / 180))},
        {"large about Y then Z", Ry(2.5f) * Rz(2.0f)},
    };
    for (const Case& c : cases) {
        matrix_to_quaternion(&q, &c.m);
        // The result must be unit length and must convert back to the same matrix.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << c.what;
        mat3x3 back;
        quaternion_to_matrix(&back, &q);
        EXPECT_TRUE(Near3(back, c.m, 1e-5f)) << c.what;
    }
    // cases[1] is the half turn about X, whose quaternion is ±(1, 0, 0, 0).
    matrix_to_quaternion(&q, &cases[1].m);
    EXPECT_TRUE(SameRotation(q, quat(1, 0, 0, 0)));
}

TEST(MathQuaternions, ProductAppliesRightOperandFirst)
{
    const quat a = AxisAngle(sysAxisZ, kPi / 2);
    const quat b = AxisAngle(sysAxisX, kPi / 2);
    quat ab;
    // Hamilton product a·b, which rotates by b first, unlike the matrix operator*.
    quaternion_mul(&ab, &a, &b);
    // b first: X turns Y into Z, then Z turning leaves Z.
    EXPECT_TRUE(Near(vec3(0, 1, 0) * mat3x3(ab), vec3(0, 0, 1)));
    // So the matrix of a·b is b's matrix times a's, because the matrix product applies its left
    // operand first.
    EXPECT_TRUE(Near3(mat3x3(ab), mat3x3(b) * mat3x3(a)));
    // Against the written-out Hamilton product.
    const quat p(0.1f, 0.2f, 0.3f, 0.9f), r(-0.4f, 0.5f, 0.2f, 0.7f);
    quat pr;
    quaternion_mul(&pr, &p, &r);
    EXPECT_NEAR(pr.w, 0.9f * 0.7f - 0.1f * -0.4f - 0.2f * 0.5f - 0.3f * 0.2f, 1e-6f);
    EXPECT_NEAR(pr.x, 0.9f * -0.4f + 0.1f * 0.7f + 0.2f * 0.2f - 0.3f * 0.5f, 1e-6f);
    EXPECT_NEAR(pr.y, 0.9f * 0.5f - 0.1f * 0.2f + 0.2f * 0.7f + 0.3f * -0.4f, 1e-6f);
    EXPECT_NEAR(pr.z, 0.9f * 0.2f + 0.1f * 0.5f - 0.2f * -0.4f + 0.3f * 0.7f, 1e-6f);
    // The output may be an operand.
    quat in = p;
    quaternion_mul(&in, &in, &r);
    EXPECT_NEAR(in.w, pr.w, 1e-6f);
    EXPECT_NEAR(in.x, pr.x, 1e-6f);
}

TEST(MathQuaternions, Slerp)
{
    const quat a = AxisAngle(sysAxisZ, 0);
    const quat b = AxisAngle(sysAxisZ, kPi / 2);
    // The same rotation as a, with every component negated.
    const quat minusA(-a.x, -a.y, -a.z, -a.w);
    // 0.001 rad from a, close enough for the linear-weight case.
    const quat nearA = AxisAngle(sysAxisZ, 0.001f);
    struct Case {
        const char* what;
        quat from, to;
        float t;
        quat want;
    };
    // Halfway along a quarter turn is π/4 and a quarter of the way is π/8. When to is the negation
    // of from, both ends are one rotation, so the result stays from for any t.
    const Case cases[] = {
        {"start", a, b, 0, a},
        {"end", a, b, 1, b},
        {"midway on the arc", a, b, 0.5f, AxisAngle(sysAxisZ, kPi / 4)},
        {"a quarter on the arc", a, b, 0.25f, AxisAngle(sysAxisZ, kPi / 8)},
        {"b = -a is flipped to a", b, quat(-b.x, -b.y, -b.z, -b.w), 0.7f, b},
        {"identity against its negation", a, minusA, 0.3f, a},
        {"equal ends use linear weights", b, b, 0.4f, b},
        {"close ends use linear weights", a, nearA, 0.5f,
         quat(0.5f * a.x + 0.5f * nearA.x, 0.5f * a.y + 0.5f * nearA.y, 0.5f * a.z + 0.5f * nearA.z, 0.5f * a.w + 0.5f * nearA.w)},
    };
    for (const Case& c : cases) {
        quat out;
        slerp_quaternion(&out, &c.from, &c.to, c.t);
        EXPECT_NEAR(out.x, c.want.x, 1e-5f) << c.what;
        EXPECT_NEAR(out.y, c.want.y, 1e-5f) << c.what;
        EXPECT_NEAR(out.z, c.want.z, 1e-5f) << c.what;
        EXPECT_NEAR(out.w, c.want.w, 1e-5f) << c.what;
    }
}

TEST(MathInvert, TypedOverloads)
{
    // The bottom row (1, 0, 0, 1) makes this a full 4x4 inverse rather than an affine one.
    const mat4x4 F = Full({2, 0, 0, 1, 0, 1, 3, 0, 0, 0, 4, 2, 1, 0, 0, 1});
    mat4x4 inv;
    ASSERT_TRUE(matrix_invert(&inv, &F));
    // Both product orders must give the identity.
    EXPECT_TRUE(Near44(F * inv, mat4x4::identity));
    EXPECT_TRUE(Near44(inv * F, mat4x4::identity));
    mat4x4 inPlace = F;
    // The output may be the input.
    ASSERT_TRUE(matrix_invert(&inPlace, &inPlace));
    EXPECT_TRUE(Near44(inPlace, inv));

    // Unit axis (0, 0.6, 0.8) and translation (3, -2, 5).
    const mat4x3 A(AxisAngle(vec3(0, 0.6f, 0.8f), 1.1f), vec3(3, -2, 5));
    mat4x3 ainv;
    ASSERT_TRUE(matrix_invert(&ainv, &A));
    const vec3 p(1, 2, 3);
    // Applying A and then its inverse returns p. The 1e-4 tolerance covers rotating and
    // translating twice.
    EXPECT_TRUE(Near((p * A) * ainv, p, 1e-4f));
    EXPECT_TRUE(Near43(A * ainv, mat4x3::identity, 1e-5f));

    const mat3x3 S(vec3(2, 1, 0), vec3(0, 3, 1), vec3(1, 0, 4));
    mat3x3 sinv;
    ASSERT_TRUE(matrix_invert(&sinv, &S));
    EXPECT_TRUE(Near3(S * sinv, mat3x3::identity));
    // The padding column of a 3x3 inverse must stay zero.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(sinv[r][3], 0.0f);
    mat3x3 id;
    ASSERT_TRUE(matrix_invert(&id, &mat3x3::identity));
    // Inverting the identity must be exact.
    EXPECT_TRUE(Near3(id, mat3x3::identity, 0));
}

TEST(MathInvert, SingularMatricesReportFailureAndLeaveTheOutput)
{
    struct Case {
        const char* what;
        mat4x4 m;
    };
    const Case cases[] = {
        {"zero row", Full({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 1, 2, 9})},
        {"equal rows", Full({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0})},
        {"all zero", mat4x4::zero},
        {"rank deficient", Full({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 1, 0, 1, 3, 4, 4})},
    };
    // A sentinel of 7s shows whether a failing call wrote anything.
    const mat4x4 sentinel = Full({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    for (const Case& c : cases) {
        mat4x4 out = sentinel;
        EXPECT_FALSE(matrix_invert(&out, &c.m)) << c.what;
        EXPECT_TRUE(Near44(out, sentinel, 0)) << c.what;
        mat4x4 self = c.m;
        // On failure, inverting in place must also leave the matrix as it was.
        EXPECT_FALSE(matrix_invert(&self, &self)) << c.what;
        EXPECT_TRUE(Near44(self, c.m, 0)) << c.what;
    }
    // Zero third row, so the determinant is 0.
    const mat3x3 flat(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 0));
    mat3x3 o3 = Rx(1);
    EXPECT_FALSE(matrix_invert(&o3, &flat));
    EXPECT_TRUE(Near3(o3, Rx(1), 0));
    // The first two rows are parallel, so the linear part is singular whatever the translation.
    const mat4x3 flat43(vec3(1, 0, 0), vec3(2, 0, 0), vec3(0, 0, 1), vec3(1, 2, 3));
    mat4x3 o43 = mat4x3::identity;
    EXPECT_FALSE(matrix_invert(&o43, &flat43));
    EXPECT_TRUE(Near43(o43, mat4x3::identity, 0));
}

TEST(MathInvert, StridedForm)
{
    // Row-major 3x3 with default strides.
    float m[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
    const float orig[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
    // Size 3 with both strides 0 reads a packed row-major 3x3.
    ASSERT_TRUE(matrix_invert(m, 3, 0, 0));
    // Checks that orig times the result is the identity, cell by cell.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += orig[i * 3 + k] * m[k * 3 + j];
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f);
        }
    // Transposed strides give the transposed inverse in place, the other cells untouched.
    float wide[12] = {2, 0, 1, -1, 1, 3, 0, -1, 0, 1, 4, -1};  // 3x3 in columns 0-2 of rows of 4, read transposed
    // Strides 4 and 1 read columns 0-2 of the rows of 4 as their transpose, which equals orig. The
    // inverse is written back in the same layout.
    ASSERT_TRUE(matrix_invert(wide, 3, 4, 1));
    float direct[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
    ASSERT_TRUE(matrix_invert(direct, 3, 0, 0));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(wide[j * 4 + i], direct[i * 3 + j], 1e-5f);
        // Column 3, outside the 3x3, must keep its -1s.
        EXPECT_EQ(wide[i * 4 + 3], -1.0f);
    }
    // An 8x8 is the largest size; 9 and non-positive sizes are refused untouched.
    float big[81];
    // i % 10 == 0 marks the diagonal of a packed 9x9: 0, 10, 20 and so on up to 80.
    for (int i = 0; i < 81; ++i)
        big[i] = (i % 10 == 0) ? 2.0f : 0.0f;  // diagonal 2 in a 9x9 layout
    // 9 exceeds the limit, so the call fails and nothing changes.
    EXPECT_FALSE(matrix_invert(big, 9, 0, 0));
    EXPECT_EQ(big[0], 2.0f);
    EXPECT_FALSE(matrix_invert(big, 0, 0, 0));
    EXPECT_FALSE(matrix_invert(big, -1, 0, 0));
    // Strides 1 and 9 address the top-left 8x8 inside the 9x9 layout. Its inverse turns each
    // diagonal 2 into 0.5, while big[80] stays outside.
    ASSERT_TRUE(matrix_invert(big, 8, 1, 9));
    EXPECT_EQ(big[0], 0.5f);
    EXPECT_EQ(big[7 * 9 + 7], 0.5f);
    EXPECT_EQ(big[80], 2.0f);  // outside the 8x8
    float one = 4;
    // For a 1x1 matrix the inverse of 4 is 0.25.
    ASSERT_TRUE(matrix_invert(&one, 1, 0, 0));
    EXPECT_EQ(one, 0.25f);
}

TEST(MathDecompose, FactorMatrix)
{
    // (1, 2, 2) / 3 has length 1, as AxisAngle needs.
    const quat q = AxisAngle(vec3(1, 2, 2) * (1.0f / 3.0f), 0.9f);
    mat4x3 M(q, vec3(4, 5, 6));
    // Scale the columns: M·diag(2, 3, 0.5).
    const float s[3] = {2, 3, 0.5f};
    // Scaling column c scales the c-th input coordinate, so the scale acts before the rotation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M.m[r][c] *= s[c];
    vec3 scale, translation;
    quat rot;
    // Must recover the scale (2, 3, 0.5), the translation from column 3, and q up to sign.
    factor_matrix(&scale, &rot, &translation, M);
    EXPECT_TRUE(Near(scale, vec3(2, 3, 0.5f)));
    EXPECT_TRUE(Near(translation, vec3(4, 5, 6)));
    EXPECT_TRUE(SameRotation(rot, q));
    // Null outputs are skipped.
    factor_matrix(nullptr, &rot, nullptr, M);
    EXPECT_TRUE(SameRotation(rot, q));
    factor_matrix(&scale, nullptr, nullptr, M);
    EXPECT_TRUE(Near(scale, vec3(2, 3, 0.5f)));
}

TEST(MathDecompose, MakeOrthonormal)
{
    struct Case {
        const char* what;
        int vecStride, elemStride;
    };
    // The same three vectors are stored as rows (vector stride 4, element stride 1) and as columns
    // (1, 4) of a 12-float buffer.
    const Case cases[] = {{"rows", 4, 1}, {"columns", 1, 4}};
    for (const Case& c : cases) {
        float m[12] = {};
        const float in[3][3] = {{2, 0, 0}, {1, 3, 0}, {1, 1, 5}};
        for (int k = 0; k < 3; ++k)
            for (int e = 0; e < 3; ++e)
                m[k * c.vecStride + e * c.elemStride] = in[k][e];
        make_orthonormal(m, 3, c.vecStride, c.elemStride);
        auto at = [&](int k, int e) { return m[k * c.vecStride + e * c.elemStride]; };
        // All pairwise dot products must form the identity.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float d = 0;
                for (int e = 0; e < 3; ++e)
                    d += at(i, e) * at(j, e);
                EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5f) << c.what;
            }
        EXPECT_NEAR(at(0, 0), 1.0f, 1e-6f) << c.what;  // the first vector keeps its direction
        // The expected result is the identity. (1, 3, 0) less its part along (1, 0, 0) is (0, 3,
        // 0), which gives (0, 1, 0), and (1, 1, 5) likewise leaves (0, 0, 5).
        EXPECT_NEAR(at(1, 1), 1.0f, 1e-6f) << c.what;
        EXPECT_NEAR(at(2, 2), 1.0f, 1e-6f) << c.what;
    }
}
