#pragma once
// The three whole-number points of map text face lines, and whether two
// lines give one plane, in exact integers: shared by the plane tests and
// mapio_bench, which compare exports line by line.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace facelines {

using IPoint = std::array<long long, 3>;
using Line = std::array<IPoint, 3>;

// The points of a face line "( x y z ) ( x y z ) ( x y z ) ...".
inline bool ReadLine(const char* text, Line* l)
{
    return text[0] == '(' && std::sscanf(text, "( %lld %lld %lld ) ( %lld %lld %lld ) ( %lld %lld %lld )",
                                         &(*l)[0][0], &(*l)[0][1], &(*l)[0][2], &(*l)[1][0], &(*l)[1][1],
                                         &(*l)[1][2], &(*l)[2][0], &(*l)[2][1], &(*l)[2][2]) == 9;
}

// Every face line of a text, brush by brush: a brush is a run of face lines.
inline std::vector<std::vector<Line>> LinesByBrush(const std::string& text)
{
    std::vector<std::vector<Line>> brushes;
    bool inBrush = false;
    std::string line;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        // One line at a time: a scan of the rest of a large text per line
        // would take as long as the export.
        line.assign(text, start, end - start);
        Line l;
        if (!ReadLine(line.c_str(), &l)) {
            inBrush = false;
            continue;
        }
        if (!inBrush)
            brushes.emplace_back();
        inBrush = true;
        brushes.back().push_back(l);
    }
    return brushes;
}

// The unnormalised normal the tools read from three points:
// (p2 - p3) x (p1 - p3).
inline std::array<__int128, 3> NormalOf(const Line& p)
{
    const __int128 u[3] = {p[1][0] - p[2][0], p[1][1] - p[2][1], p[1][2] - p[2][2]};
    const __int128 v[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Whether two face lines give one plane facing one way.
inline bool OnePlane(const Line& a, const Line& b)
{
    const auto na = NormalOf(a), nb = NormalOf(b);
    const __int128 cross[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2],
                               na[0] * nb[1] - na[1] * nb[0]};
    const __int128 dot = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
    const __int128 along =
        na[0] * (b[0][0] - a[0][0]) + na[1] * (b[0][1] - a[0][1]) + na[2] * (b[0][2] - a[0][2]);
    return cross[0] == 0 && cross[1] == 0 && cross[2] == 0 && dot > 0 && along == 0;
}

}  // namespace facelines
