#pragma once
// The points of map text face lines, read as written, and whether two lines
// give one plane: exactly, in integers, for whole-number points; within a
// distance for decimal ones. Shared by the plane tests and mapio_bench,
// which compare exports line by line.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace facelines {

using IPoint = std::array<long long, 3>;
using Line = std::array<IPoint, 3>;
using DPoint = std::array<double, 3>;
using DLine = std::array<DPoint, 3>;

namespace detail {
inline const char* SkipSpaces(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// One number as written, ending where a space, a tab, a bracket or the
// line does.
inline const char* ReadNumber(const char* p, double* out)
{
    p = SkipSpaces(p);
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r' && *end != ')')
        ++end;
    const auto read = std::from_chars(p, end, *out);
    return read.ec == std::errc() && read.ptr == end && std::isfinite(*out) ? end : nullptr;
}
}  // namespace detail

// The nine numbers of a face line "( x y z ) ( x y z ) ( x y z ) ...", each
// as written, decimals included; false when the text is no face line.
inline bool ReadNumbers(const char* text, DLine* l)
{
    const char* p = text;
    if (p[0] != '(')
        return false;
    for (DPoint& point : *l) {
        p = detail::SkipSpaces(p);
        if (*p++ != '(')
            return false;
        for (double& v : point)
            if (!(p = detail::ReadNumber(p, &v)))
                return false;
        p = detail::SkipSpaces(p);
        if (*p++ != ')')
            return false;
    }
    return true;
}

// Whether every number of the line is a whole number, and then the line in
// integers.
inline bool WholeLine(const DLine& d, Line* l)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double v = d[size_t(i)][size_t(j)];
            if (v != std::floor(v) || !(std::fabs(v) < 4.0e18))
                return false;
            (*l)[size_t(i)][size_t(j)] = (long long)v;
        }
    return true;
}

// The points of a face line whose nine numbers are all whole; false for any
// other line, a face line with a fraction in any of its numbers among them.
inline bool ReadLine(const char* text, Line* l)
{
    DLine d;
    return ReadNumbers(text, &d) && WholeLine(d, l);
}

namespace detail {
// The face lines a reader takes, brush by brush: a brush is a run of such
// lines, and any other line ends it.
template <class L, class Read>
std::vector<std::vector<L>> ByBrush(const std::string& text, Read read)
{
    std::vector<std::vector<L>> brushes;
    bool inBrush = false;
    std::string line;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        // One line at a time: a scan of the rest of a large text per line
        // would take as long as the export.
        line.assign(text, start, end - start);
        L l;
        if (!read(line.c_str(), &l)) {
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
}  // namespace detail

// Every whole-number face line of a text, brush by brush (a line with a
// fraction ends a brush, as any other line does).
inline std::vector<std::vector<Line>> LinesByBrush(const std::string& text)
{
    return detail::ByBrush<Line>(text, ReadLine);
}

// A face line's words as written: a line that starts "( " is one.
inline bool ReadTokens(const char* text, std::vector<std::string>* out)
{
    if (std::strncmp(text, "( ", 2) != 0)
        return false;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        out->push_back(t);
    return true;
}

// The face lines of a text, brush by brush, as their words.
inline std::vector<std::vector<std::vector<std::string>>> TokensByBrush(const std::string& text)
{
    return detail::ByBrush<std::vector<std::string>>(text, ReadTokens);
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

// Every face line of a text, decimal or whole, brush by brush.
inline std::vector<std::vector<DLine>> DecimalLinesByBrush(const std::string& text)
{
    return detail::ByBrush<DLine>(text, ReadNumbers);
}

// The unit normal and distance the tools read from three points, in long
// double precision; false when they lie on one line.
inline bool PlaneOf(const DLine& p, long double n[3], long double* d)
{
    const long double u[3] = {(long double)p[1][0] - p[2][0], (long double)p[1][1] - p[2][1],
                              (long double)p[1][2] - p[2][2]};
    const long double v[3] = {(long double)p[0][0] - p[2][0], (long double)p[0][1] - p[2][1],
                              (long double)p[0][2] - p[2][2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const long double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0))
        return false;
    for (int j = 0; j < 3; ++j)
        n[j] /= length;
    *d = n[0] * p[2][0] + n[1] * p[2][1] + n[2] * p[2][2];
    return true;
}

// Whether two face lines give one plane facing one way: each line's points
// lie within distance of the other's plane. Whole-number lines are compared
// exactly.
inline bool OnePlaneWithin(const DLine& a, const DLine& b, double distance)
{
    Line wa, wb;
    if (WholeLine(a, &wa) && WholeLine(b, &wb))
        return OnePlane(wa, wb);
    long double na[3], nb[3], da = 0, db = 0;
    if (!PlaneOf(a, na, &da) || !PlaneOf(b, nb, &db) || na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2] <= 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        const DPoint& pa = a[size_t(i)];
        const DPoint& pb = b[size_t(i)];
        if (!(std::fabs(nb[0] * pa[0] + nb[1] * pa[1] + nb[2] * pa[2] - db) <= distance) ||
            !(std::fabs(na[0] * pb[0] + na[1] * pb[1] + na[2] * pb[2] - da) <= distance))
            return false;
    }
    return true;
}

// Whether any number of the line has a fraction.
inline bool HasFraction(const DLine& l)
{
    for (const auto& p : l)
        for (double v : p)
            if (v != std::floor(v))
                return true;
    return false;
}

// The line's points with every digit a double holds, for failure messages.
inline std::string DLineText(const DLine& l)
{
    std::string text;
    for (const auto& p : l) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "( %.17g %.17g %.17g ) ", p[0], p[1], p[2]);
        text += buffer;
    }
    return text;
}

}  // namespace facelines
