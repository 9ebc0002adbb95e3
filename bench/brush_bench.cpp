// Builds 40,000 brushes from planes, cubes and 32-sided cylinders mixed, the
// way the primitives and map import finish them, and reports brushes per
// second and what one brush costs in memory with its faces and properties:
// before it is drawn, once drawn, and with its face properties shown.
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

// Finished the way the primitives and map import finish a brush: the render
// mesh is only marked to be made, at the first draw.
CQBrush* BuildFinished(const std::vector<CQBrush::BrushPlane_t>& planes, int gameKind = CQBrush::kQuake)
{
    CQBrush* brush = CQBrush::BrushFromPlanes(planes.data(), gameKind, int(planes.size()));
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

void Draw(CQBrush* brush)
{
    if (brush)
        brush->GetRenderMesh(0, nullptr);
}

// The properties the panel shows for a selected face: the five alignment
// values, and for games after Quake the three flag numbers with their choices.
void ShowProperties(CQBrush* brush)
{
    if (!brush)
        return;
    const int shown = brush->m_gameKind > CQBrush::kQuake ? CBrushFaceProps::kCount : CBrushFaceProps::kSurfaceFlags;
    for (int f = 0; f < brush->m_faceCount; ++f)
        for (int i = 0; i < shown; ++i)
            brush->m_faces[size_t(f)].m_props.Get(CBrushFaceProps::Index(i));
}

size_t HeapInUse() { return mallinfo2().uordblks; }

vec3 Place(int i) { return vec3(float(i % 200) * 80.0f, float(i / 200 % 200) * 80.0f, float(i / 40000) * 80.0f); }

struct Cost {
    double built;  // everything the brush holds before it is drawn
    double drawn;  // after the first draw made its render mesh
    double shown;  // after every face's properties were shown as well
};

// Average heap bytes per brush of the given kind at each stage.
Cost CostPerBrush(bool cylinder, int count, int gameKind)
{
    std::vector<CQBrush*> kept;
    kept.reserve(size_t(count));
    const size_t before = HeapInUse();
    for (int i = 0; i < count; ++i)
        kept.push_back(BuildFinished(cylinder ? Cylinder(Place(i), 24, 64) : Cube(Place(i), 32), gameKind));
    const size_t built = HeapInUse();
    for (CQBrush* brush : kept)
        Draw(brush);
    const size_t drawn = HeapInUse();
    for (CQBrush* brush : kept)
        ShowProperties(brush);
    const size_t shown = HeapInUse();
    for (CQBrush* brush : kept)
        delete brush;
    return {double(built - before) / count, double(drawn - before) / count, double(shown - before) / count};
}

template <class Step>
double BrushesPerSecond(const std::vector<std::vector<CQBrush::BrushPlane_t>>& inputs, Step step, int* failed)
{
    std::vector<CQBrush*> built;
    built.reserve(inputs.size());
    const auto start = Clock::now();
    for (const auto& planes : inputs)
        built.push_back(step(planes));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (CQBrush* brush : built) {
        *failed += brush ? 0 : 1;
        delete brush;
    }
    return double(inputs.size()) / seconds;
}
}  // namespace

int main()
{
    std::vector<std::vector<CQBrush::BrushPlane_t>> inputs;
    inputs.reserve(kBrushes);
    for (int i = 0; i < kBrushes; ++i)
        inputs.push_back(i % 2 ? Cylinder(Place(i), 24, 64) : Cube(Place(i), 32));

    int failed = 0;
    const double builtRate =
        BrushesPerSecond(inputs, [](const std::vector<CQBrush::BrushPlane_t>& p) { return BuildFinished(p); }, &failed);
    const double drawnRate = BrushesPerSecond(
        inputs,
        [](const std::vector<CQBrush::BrushPlane_t>& p) {
            CQBrush* brush = BuildFinished(p);
            Draw(brush);
            return brush;
        },
        &failed);
    std::printf("built %d brushes (cubes and %d-sided cylinders): %.0f brushes/s; built and drawn once: %.0f "
                "brushes/s; %d failed\n",
                kBrushes, kCylinderSides, builtRate, drawnRate, failed);

    const Cost cube = CostPerBrush(false, 10000, CQBrush::kQuake);
    const Cost cube2 = CostPerBrush(false, 2000, CQBrush::kQuake2);
    const Cost cylinder = CostPerBrush(true, 2000, CQBrush::kQuake);
    std::printf("6-faced brush before drawing: %.0f bytes in all with faces, points and vertices "
                "(target: at most 4096)\n",
                cube.built);
    std::printf("6-faced brush once drawn: %.0f bytes, of which render mesh %.0f\n", cube.drawn,
                cube.drawn - cube.built);
    std::printf("6-faced brush drawn, every face's properties shown: Quake %.0f bytes, Quake 2 (with the flag "
                "choices) %.0f bytes\n",
                cube.shown, cube2.shown);
    std::printf("34-faced cylinder: %.0f bytes before drawing, %.0f once drawn\n", cylinder.built, cylinder.drawn);
    return failed == 0 ? 0 : 1;
}
