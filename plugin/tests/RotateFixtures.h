#pragma once
// Touching brushes written as whole-number face lines, as real maps give
// them, read through the map importer; and the check that a turn about +z
// moved a set of points as one rigid body.
#include <string>
#include <vector>

#include "foundation/Math.h"

class COrvexDoc;
class CQuakeMap;
class QuakeDocFixture;

namespace rotatetest {

struct IntPoint {
    int x, y, z;
};
// A convex solid: three points on each face's plane and a point inside.
struct Solid {
    std::vector<std::vector<IntPoint>> faces;
    vec3 inside;
};
struct Scene {
    const char* name;
    std::vector<Solid> solids;
};

// Two wedges that fill a 64-unit box and share its diagonal face; two cubes
// that share a face; one of the wedges against a cube; a ramp and the wedge
// that lies on its slope; an L of three cubes.
std::vector<Scene> TouchingScenes();
// The world entity holding the scene's brushes, then the extra text.
std::string MapText(const Scene& scene, const std::string& extra = "");
// Reads the scene (and extra) into doc and selects everything in the map.
bool ImportAndSelectAll(QuakeDocFixture& fixture, COrvexDoc* doc, const Scene& scene,
                        const std::string& extra = "");

// Every point of the selection: brush vertices, entity positions and track
// control points, in a fixed order.
std::vector<vec3> SelectionPoints(COrvexDoc* doc);
// after is before turned as one body about +z by degrees (either sense):
// points that met still meet, every distance is kept, and with a centre
// given every point turned about it.
void ExpectRigidTurn(const std::vector<vec3>& before, const std::vector<vec3>& after, float degrees,
                     const vec3* centre);

}  // namespace rotatetest
