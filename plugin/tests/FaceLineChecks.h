#pragma once
// A check the plane tests share: a written face line on its face's own plane.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/plane3.h"
#include "plugin/tests/FaceLines.h"

namespace facelines {

// Every point of the line lies on the face's own plane within 1e-6, and the
// plane the tools read from the points faces the face's way.
inline void ExpectOnItsOwnPlane(const DLine& l, const plane3& own)
{
    for (const auto& p : l)
        EXPECT_NEAR(own.a * p[0] + own.b * p[1] + own.c * p[2], double(own.d), 1e-6) << DLineText(l);
    long double n[3], d = 0;
    ASSERT_TRUE(PlaneOf(l, n, &d)) << DLineText(l);
    const double size = std::sqrt(double(own.a) * own.a + double(own.b) * own.b + double(own.c) * own.c);
    EXPECT_GT(double(n[0] * own.a + n[1] * own.b + n[2] * own.c) / size, 1 - 1e-9) << DLineText(l);
}

}  // namespace facelines
