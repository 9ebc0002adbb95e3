// Builds 40,000 brushes from planes, cubes and 32-sided cylinders mixed, the
// way the primitives and map import finish them, and reports brushes per
// second and what one brush costs in memory with its faces and properties.
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kBrushes = 40000;
constexpr int kCylinderSides = 32;

CQBrush::BrushPlane_t Plane(const vec3& n, float d)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = plane3(n, d);
    p.m_textureName = "base_wall/metal1";
    return p;
}

std::vector<CQBrush::BrushPlane_t> Cube(const vec3& at, float half)
{
    return {Plane(vec3(1, 0, 0), at.x + half),  Plane(vec3(-1, 0, 0), -at.x + half),
            Plane(vec3(0, 1, 0), at.y + half),  Plane(vec3(0, -1, 0), -at.y + half),
            Plane(vec3(0, 0, 1), at.z + half),  Plane(vec3(0, 0, -1), -at.z + half)};
}

std::vector<CQBrush::BrushPlane_t> Cylinder(const vec3& at, float radius, float height)
{
    std::vector<CQBrush::BrushPlane_t> planes;
    for (int i = 0; i < kCylinderSides; ++i) {
        const double a = 2.0 * M_PI * i / kCylinderSides;
        const vec3 n(float(std::cos(a)), float(std::sin(a)), 0.0f);
        planes.push_back(Plane(n, n.x * at.x + n.y * at.y + radius));
    }
    planes.push_back(Plane(vec3(0, 0, 1), at.z + height));
    planes.push_back(Plane(vec3(0, 0, -1), -at.z));
    return planes;
}

CQBrush* BuildFinished(const std::vector<CQBrush::BrushPlane_t>& planes)
{
    CQBrush* brush = CQBrush::BrushFromPlanes(planes.data(), CQBrush::kQuake, int(planes.size()));
    if (!brush)
        return nullptr;
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->BuildRenderMesh();
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    brush->ComputeBounds();
    return brush;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

vec3 Place(int i) { return vec3(float(i % 200) * 80.0f, float(i / 200 % 200) * 80.0f, float(i / 40000) * 80.0f); }

struct Cost {
    double all;   // everything the brush holds
    double mesh;  // of which the render mesh's arrays and polygons
};

// Average heap bytes per brush of the given kind, built and finished.
Cost CostPerBrush(bool cylinder, int count, bool makeProperties)
{
    std::vector<CQBrush*> kept;
    kept.reserve(size_t(count));
    const size_t before = HeapInUse();
    for (int i = 0; i < count; ++i) {
        CQBrush* brush = BuildFinished(cylinder ? Cylinder(Place(i), 24, 64) : Cube(Place(i), 32));
        if (makeProperties)
            for (int f = 0; brush && f < brush->m_faceCount; ++f)
                brush->m_faces[size_t(f)].m_props.Get(CBrushFaceProps::kXShift);
        kept.push_back(brush);
    }
    const size_t after = HeapInUse();
    for (CQBrush* brush : kept)
        if (brush)
            brush->m_mesh.FreeMesh();
    const size_t withoutMesh = HeapInUse();
    for (CQBrush* brush : kept)
        delete brush;
    return {double(after - before) / count, double(after - withoutMesh) / count};
}
}  // namespace

int main()
{
    std::vector<std::vector<CQBrush::BrushPlane_t>> inputs;
    inputs.reserve(kBrushes);
    for (int i = 0; i < kBrushes; ++i)
        inputs.push_back(i % 2 ? Cylinder(Place(i), 24, 64) : Cube(Place(i), 32));

    std::vector<CQBrush*> built;
    built.reserve(kBrushes);
    const auto start = Clock::now();
    for (const auto& planes : inputs)
        built.push_back(BuildFinished(planes));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int failed = 0;
    for (CQBrush* brush : built) {
        failed += brush ? 0 : 1;
        delete brush;
    }
    std::printf("built %d brushes (cubes and %d-sided cylinders) in %.3f s: %.0f brushes/s; %d failed\n", kBrushes,
                kCylinderSides, seconds, kBrushes / seconds, failed);

    const Cost cube = CostPerBrush(false, 10000, false);
    const Cost cylinder = CostPerBrush(true, 2000, false);
    const Cost cubeShown = CostPerBrush(false, 2000, true);
    std::printf("6-faced brush: %.0f bytes in all (target 4096): brush, faces, properties, points and vertices "
                "%.0f, render mesh %.0f\n",
                cube.all, cube.all - cube.mesh, cube.mesh);
    std::printf("34-faced cylinder: %.0f bytes in all, render mesh %.0f\n", cylinder.all, cylinder.mesh);
    std::printf("6-faced brush once every face's properties were shown in the panel: %.0f bytes in all\n",
                cubeShown.all);
    return failed == 0 ? 0 : 1;
}
