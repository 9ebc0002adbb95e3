#pragma once
// Face lines and brushes of generated Quake map text, shared by the
// benchmarks that build maps of a given size.
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

inline std::string Point(double x, double y, double z)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "( %d %d %d )", int(std::lround(x)), int(std::lround(y)), int(std::lround(z)));
    return buffer;
}

inline void Face(std::string& out, const std::string& a, const std::string& b, const std::string& c,
                 const char* texture)
{
    out += a + " " + b + " " + c + " " + texture + " 0 0 0 1 1\n";
}

// The six faces of a box, normals out (the first point minus the second
// crossed with the third minus the second points out of the box).
inline void Box(std::string& out, int x0, int y0, int z0, int x1, int y1, int z1, const char* texture)
{
    out += "{\n";
    // +x, -x, +y, -y, +z, -z
    Face(out, Point(x1, y0 + 64, z0), Point(x1, y0, z0), Point(x1, y0, z0 + 64), texture);
    Face(out, Point(x0, y0, z0 + 64), Point(x0, y0, z0), Point(x0, y0 + 64, z0), texture);
    Face(out, Point(x0, y1, z0 + 64), Point(x0, y1, z0), Point(x0 + 64, y1, z0), texture);
    Face(out, Point(x0 + 64, y0, z0), Point(x0, y0, z0), Point(x0, y0, z0 + 64), texture);
    Face(out, Point(x0 + 64, y0, z1), Point(x0, y0, z1), Point(x0, y0 + 64, z1), texture);
    Face(out, Point(x0, y0 + 64, z0), Point(x0, y0, z0), Point(x0 + 64, y0, z0), texture);
    out += "}\n";
}

// A box whose +x and +z faces are replaced by one slope from the top of the
// -x face to the bottom of the +x side.
inline void Wedge(std::string& out, int x0, int y0, int z0, int x1, int y1, int z1, const char* texture)
{
    out += "{\n";
    Face(out, Point(x0, y0, z0 + 64), Point(x0, y0, z0), Point(x0, y0 + 64, z0), texture);
    Face(out, Point(x0, y1, z0 + 64), Point(x0, y1, z0), Point(x0 + 64, y1, z0), texture);
    Face(out, Point(x0 + 64, y0, z0), Point(x0, y0, z0), Point(x0, y0, z0 + 64), texture);
    Face(out, Point(x0, y0 + 64, z0), Point(x0, y0, z0), Point(x0 + 64, y0, z0), texture);
    Face(out, Point(x1, y0 + 64, z0), Point(x1, y0, z0), Point(x0, y0, z1), texture);
    out += "}\n";
}

}  // namespace bench
