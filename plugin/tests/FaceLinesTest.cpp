// The face-line reader the plane tests and mapio_bench share reads every
// number as written, and compares decimal lines by their planes.
#include <gtest/gtest.h>

#include <string>

#include "plugin/tests/FaceLines.h"

TEST(FaceLines, EveryNumberIsReadAsWritten)
{
    // Each text goes to both readers. "9.0" counts as whole because only the value is checked. "(1
    // 2 3)" reads because the spaces around brackets are optional. A missing number or "9x" makes
    // it no face line.
    struct Case {
        const char* text;
        bool faceLine;  // read by ReadNumbers
        bool whole;     // read by ReadLine
        // The third point's z, the ninth number read; checked only where the reader takes the
        // line.
        double ninth;
    } cases[] = {
        {"( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) BASE 0 0 0 1 1", true, true, 9},
        {"( 1 2 3 ) ( 4 5 6 ) ( 7 8 9.5 ) BASE 0 0 0 1 1", true, false, 9.5},
        {"( 1.25 2 3 ) ( 4 5 6 ) ( 7 8 9 ) BASE 0 0 0 1 1", true, false, 9},
        {"( -0.125 2 3 ) ( 4 5 6 ) ( 7 8 -1020.4650878906 ) base/wall 0 16.5 0 0.5 0.5 0 0 0", true, false,
         -1020.4650878906},
        {"( 1 2 3 ) ( 4 5 6 ) ( 7 8 9.0 ) BASE", true, true, 9},
        {"(1 2 3) (4 5 6) (7 8 9) BASE", true, true, 9},
        {"( 1 2 3 ) ( 4 5 6 ) ( 7 8 ) BASE", false, false, 0},
        {"( 1 2 3 ) ( 4 5 6 ) ( 7 8 9x ) BASE", false, false, 0},
        {"\"classname\" \"worldspawn\"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        facelines::DLine d{};
        EXPECT_EQ(facelines::ReadNumbers(c.text, &d), c.faceLine);
        if (c.faceLine) {
            EXPECT_EQ(d[2][2], c.ninth);
        }
        facelines::Line l{};
        EXPECT_EQ(facelines::ReadLine(c.text, &l), c.whole);
        if (c.whole) {
            // In every whole case the ninth is an integer, so the cast keeps it exactly.
            EXPECT_EQ(l[2][2], (long long)c.ninth);
        }
    }
}

TEST(FaceLines, DecimalLinesAreComparedByTheirPlanes)
{
    // A text that is no face line fails the test, yet the zeroed line is still returned.
    const auto read = [](const char* text) {
        facelines::DLine d{};
        EXPECT_TRUE(facelines::ReadNumbers(text, &d)) << text;
        return d;
    };
    // The plane x + y = 10.5 by two sets of points, facing +x+y.
    const auto plane = read("( 10.5 0 0 ) ( 0 10.5 0 ) ( 10.5 0 1 ) T");
    // With the 1e-7 used below, a millionth off puts every point about 7.1e-7 (1e-6 / sqrt 2) from
    // the plane, so it is another plane. Swapping the first two points reverses the normal, so the
    // normals' dot product is negative.
    struct Case {
        const char* what;
        const char* text;
        bool same;
    } cases[] = {
        {"other points of the plane", "( 5.25 5.25 7 ) ( -2 12.5 7 ) ( 5.25 5.25 8 ) T", true},
        {"the plane a millionth off", "( 10.500001 0 0 ) ( 0 10.500001 0 ) ( 10.500001 0 1 ) T", false},
        {"the plane a thousandth off", "( 10.501 0 0 ) ( 0 10.501 0 ) ( 10.501 0 1 ) T", false},
        {"the plane turned round", "( 0 10.5 0 ) ( 10.5 0 0 ) ( 10.5 0 1 ) T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(facelines::OnePlaneWithin(plane, read(c.text), 1e-7), c.same);
    }
    // Whole-number lines are compared exactly.
    EXPECT_TRUE(facelines::OnePlaneWithin(read("( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) T"),
                                          read("( 5 5 0 ) ( 5 7 0 ) ( 6 5 0 ) T"), 0));
    // A brush is every run of face lines, decimal or whole.
    const auto brushes = facelines::DecimalLinesByBrush("{\n( 1 2 3 ) ( 4 5 6 ) ( 7 8 9.5 ) T\n"
                                                        "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) T\n}\n"
                                                        "{\n( 0.5 0 0 ) ( 0 1 0 ) ( 1 0 1 ) T\n}\n");
    // The "}" and "{" lines end runs, so the decimal line and the whole line inside the first
    // brace share one brush.
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0].size(), 2u);
    EXPECT_EQ(brushes[1].size(), 1u);
    // The whole-number reader skips the 9.5 line, so no run and no brush is left.
    EXPECT_EQ(facelines::LinesByBrush("{\n( 1 2 3 ) ( 4 5 6 ) ( 7 8 9.5 ) T\n}\n").size(), 0u);
}
