#include "editor/sdk/RGeometry.h"

#include <gtest/gtest.h>

namespace {

struct TXSpaceCase {
    const char* what;
    vec3 p[3];
    vec3 normal;
    vec2 st[3];
    vec3 s, t;
};

void ExpectNear(const vec3& got, const vec3& want, const char* what, const char* which)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what << " " << which;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what << " " << which;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what << " " << which;
}

const float r2 = 0.70710678f;

const TXSpaceCase kTXSpaceCases[] = {
    // s along +x and t along +y: the results point the other way.
    {"floor, unit mapping", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, {-1, 0, 0}, {0, -1, 0}},
    // Scale and offset change neither direction; only the length is dropped.
    {"floor, scaled and shifted", {{10, 20, 5}, {74, 20, 5}, {10, 52, 5}}, {0, 0, 1}, {{0.5f, 2}, {1.5f, 2}, {0.5f, 3}}, {-1, 0, 0}, {0, -1, 0}},
    // The points' order does not matter, only which coordinate each one carries.
    {"floor, other winding", {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, -1}, {{0, 1}, {1, 0}, {0, 0}}, {-1, 0, 0}, {0, -1, 0}},
    // A wall facing +x with s along +y and t running down -z.
    {"wall", {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}}, {1, 0, 0}, {{0, 0}, {1, 0}, {0, -1}}, {0, -1, 0}, {0, 0, 1}},
    // Texture rotated by 45 degrees on the floor.
    {"rotated mapping", {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 0, 1}, {{0, 0}, {2, 0}, {0, 2}}, {-r2, -r2, 0}, {r2, -r2, 0}},
    // s depends on x only while t stays constant: t has no direction and
    // stays the zero vector.
    {"constant t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {{0, 3}, {1, 3}, {0, 3}}, {-1, 0, 0}, {0, 0, 0}},
    // Degenerate triangles fall back to the defaults.
    {"collinear points", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
    {"repeated point", {{3, 4, 5}, {3, 4, 5}, {0, 1, 0}}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
    {"normal lies in the plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 0}, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
    {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {{0, 0}, {0, 0}, {0, 0}}, {1, 0, 0}, {0, 1, 0}},
};

TEST(TXSpaceVecs, DirectionsOfKnownMappings)
{
    for (const TXSpaceCase& c : kTXSpaceCases) {
        const vec3* points[3] = {&c.p[0], &c.p[1], &c.p[2]};
        const vec2* st[3] = {&c.st[0], &c.st[1], &c.st[2]};
        vec3 out[2] = {vec3(9, 9, 9), vec3(9, 9, 9)};
        R_GetTXSpaceVecs(points, &c.normal, st, out);
        ExpectNear(out[0], c.s, c.what, "s");
        ExpectNear(out[1], c.t, c.what, "t");
    }
}

TEST(TXSpaceVecs, LargeCoordinatesKeepTheirPrecision)
{
    // Map-sized coordinates far from the origin: the mapping is still found.
    const vec3 p[3] = {{4000, -4000, 2000}, {4064, -4000, 2000}, {4000, -3936, 2000}};
    const vec3 n(0, 0, 1);
    const vec2 st[3] = {{62.5f, -62.5f}, {63.5f, -62.5f}, {62.5f, -61.5f}};
    const vec3* points[3] = {&p[0], &p[1], &p[2]};
    const vec2* sts[3] = {&st[0], &st[1], &st[2]};
    vec3 out[2];
    R_GetTXSpaceVecs(points, &n, sts, out);
    ExpectNear(out[0], vec3(-1, 0, 0), "far floor", "s");
    ExpectNear(out[1], vec3(0, -1, 0), "far floor", "t");
}

TEST(BBoxPoints, CornerOrder)
{
    vec3 out[8];
    R_ExtractBBoxPoints(vec3(-1, -2, -3), vec3(4, 5, 6), out);
    const vec3 want[8] = {{-1, -2, 6}, {-1, 5, 6}, {4, 5, 6}, {4, -2, 6},
                          {-1, -2, -3}, {-1, 5, -3}, {4, 5, -3}, {4, -2, -3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i].x, want[i].x) << i;
        EXPECT_EQ(out[i].y, want[i].y) << i;
        EXPECT_EQ(out[i].z, want[i].z) << i;
        EXPECT_EQ(out[i].pad, 0.0f) << i;
    }
}

} // namespace
