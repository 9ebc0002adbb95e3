#pragma once
// Plane sets and measures shared by the brush tests: boxes, prisms and random
// convex solids given as half-spaces, and a volume from a brush's faces.
#include <random>
#include <vector>

#include "foundation/Math.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushPlane.h"

namespace brushtest {

using Planes = std::vector<CQBrush::BrushPlane_t>;

CQBrush::BrushPlane_t Plane(const vec3& normal, float d, const char* texture = "base");
// The axis box from mins to maxs, in the order +x, -x, +y, -y, +z, -z.
Planes Box(const vec3& mins, const vec3& maxs);
// An n-sided prism around the z axis with the given radius, from z0 to z1.
Planes Prism(int sides, float radius, float z0, float z1);
// Random tangent planes of a sphere round centre, closed by a box around it.
Planes RandomConvex(std::mt19937& rng, const vec3& centre, float radius, int planeCount);
// Owns a built brush (brushes live on the editor's heap).
struct BrushPtr {
    CQBrush* p = nullptr;
    BrushPtr() = default;
    explicit BrushPtr(CQBrush* b) : p(b) {}
    BrushPtr(const BrushPtr&) = delete;
    BrushPtr& operator=(const BrushPtr&) = delete;
    BrushPtr(BrushPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~BrushPtr() { delete p; }
    CQBrush* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
BrushPtr Build(const Planes& planes, int gameKind = CQBrush::kQuake);
// Enclosed volume by the divergence theorem over the faces' corner fans.
double Volume(const CQBrush& brush);
// Records that rebuild the brush: each face's plane and texture.
Planes PlanesOf(const CQBrush& brush);
float Dot(const vec3& a, const vec3& b);
// Signed distance of p from the face plane.
float FaceDistance(const CQBrush& brush, int face, const vec3& p);

}  // namespace brushtest
