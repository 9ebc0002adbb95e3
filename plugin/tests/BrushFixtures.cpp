/*
 * Builds sets of half-space records for the brush tests and measures the brushes made from them.
 * Box, Prism and RandomConvex each return a vector of plane records carrying a texture name. Build
 * hands such a vector to CQBrush::BrushFromPlanes and wraps the result in the owning BrushPtr,
 * which is empty when no brush comes back. PlanesOf turns a built brush back into records, so a
 * brush can be rebuilt from its own faces. Volume and FaceDistance read a brush's vertex pool,
 * face corners and face planes, with each plane's d measured along its normal.
 */
#include "plugin/tests/BrushFixtures.h"

#include <cmath>

#include "plugin/brush/CQBrushFace.h"

namespace brushtest {

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Only the plane and texture are set; every other attribute keeps the record's default.
CQBrush::BrushPlane_t Plane(const vec3& normal, float d, const char* texture)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = plane3(normal, d);
    p.m_textureName = texture;
    return p;
}

Planes Box(const vec3& mins, const vec3& maxs)
{
    // Each d is measured along its own normal, so a -x side at mins.x = 8 gets d = -8.
    return {Plane(vec3(1, 0, 0), maxs.x),  Plane(vec3(-1, 0, 0), -mins.x), Plane(vec3(0, 1, 0), maxs.y),
            Plane(vec3(0, -1, 0), -mins.y), Plane(vec3(0, 0, 1), maxs.z),  Plane(vec3(0, 0, -1), -mins.z)};
}

Planes Prism(int sides, float radius, float z0, float z1)
{
    Planes planes;
    for (int i = 0; i < sides; ++i) {
        // The half step turns the first normal half a sector from +x: with 4 sides the normals
        // point along the diagonals.
        const double a = 2.0 * M_PI * (i + 0.5) / sides;
        planes.push_back(Plane(vec3(float(std::cos(a)), float(std::sin(a)), 0.0f), radius));
    }
    planes.push_back(Plane(vec3(0, 0, 1), z1));
    planes.push_back(Plane(vec3(0, 0, -1), -z0));
    return planes;
}

Planes RandomConvex(std::mt19937& rng, const vec3& centre, float radius, int planeCount)
{
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    Planes planes;
    for (int i = 0; i < planeCount; ++i) {
        vec3 n(gauss(rng), gauss(rng), gauss(rng));
        // A near-zero Gaussian draw could not be normalised, so it is replaced by +z.
        if (n.length() < 1e-3f)
            n = vec3(0, 0, 1);
        n.normalize();
        // d = n·centre + radius makes each plane tangent to the sphere round centre, which
        // therefore stays inside the brush.
        planes.push_back(Plane(n, Dot(n, centre) + radius));
    }
    // A cube 1.2 radii out closes the set whatever directions the random normals leave open.
    const float r = radius * 1.2f;
    for (const CQBrush::BrushPlane_t& side : Box(centre - vec3(r, r, r), centre + vec3(r, r, r)))
        planes.push_back(side);
    return planes;
}

BrushPtr Build(const Planes& planes, int gameKind)
{
    return BrushPtr(CQBrush::BrushFromPlanes(planes.data(), gameKind, int(planes.size())));
}

double Volume(const CQBrush& brush)
{
    double volume = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        const vec3& a = brush.m_vertices[size_t(face.m_points[0].m_vertex)];
        for (int j = 1; j + 1 < face.m_pointCount; ++j) {
            const vec3& b = brush.m_vertices[size_t(face.m_points[size_t(j)].m_vertex)];
            const vec3& c = brush.m_vertices[size_t(face.m_points[size_t(j + 1)].m_vertex)];
            // Corners run clockwise seen from outside, so this fan is
            // negative for an outward normal.
            const double cross[3] = {double(b.y) * c.z - double(b.z) * c.y, double(b.z) * c.x - double(b.x) * c.z,
                                     double(b.x) * c.y - double(b.y) * c.x};
            // Each fan triangle adds a·(b×c)/6, the signed volume of its tetrahedron with the
            // origin; over a closed surface the origin's position cancels.
            volume -= (a.x * cross[0] + a.y * cross[1] + a.z * cross[2]) / 6.0;
        }
    }
    return volume;
}

Planes PlanesOf(const CQBrush& brush)
{
    Planes planes;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        CQBrush::BrushPlane_t p;
        p.m_plane = face.m_plane;
        p.m_textureName = face.m_textureName;
        planes.push_back(p);
    }
    return planes;
}

float FaceDistance(const CQBrush& brush, int face, const vec3& p)
{
    const plane3& pl = brush.m_faces[size_t(face)].m_plane;
    // Positive in front of the plane, on the side its normal points to.
    return pl.a * p.x + pl.b * p.y + pl.c * p.z - pl.d;
}

}  // namespace brushtest
