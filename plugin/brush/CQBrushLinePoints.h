#pragma once
// Face-line points through the edits of a brush. The points are doubles and
// the brush's vertices single floats, so an edit carries the points by the
// exact amount the user gave (a move of any size, a turn, a mirror, a
// scale), not by what the vertices' rounding makes of it: a face moved by a
// third of a unit is written on its own plane moved by that third. Turns by
// quarter turns and mirrors take the points' coordinates to each other's
// places exactly; a free turn or a scale computes them in doubles. A face
// whose corners the edit moved otherwise (a vertex drag, a scale that took
// a corner onto a new bound) gets three of its corners as its points.
#include <array>
#include <vector>

#include "foundation/EditMap.h"
#include "foundation/Math.h"
#include "foundation/mat3x3.h"

class CQBrush;

// An edit as the map p -> m (p - centre) + centre + move, in doubles: the
// editor's one exact value of the edit.
using CQBrushEditMap = EditMap;

class CQBrushLinePointsCarry {
public:
    // Taken before the edit moves the vertices.
    explicit CQBrushLinePointsCarry(const CQBrush& brush);
    // After the edit and the planes it recomputed: the faces that kept
    // points carry them through the map. A face whose corners did not go
    // where the map takes them, and after an edit that is no signed
    // permutation of the axes (a free turn, a scale) a face that kept no
    // points, take three of their corners instead.
    void Apply(CQBrush& brush, const CQBrushEditMap& map) const;
    // After vertices moved one by one: every face whose plane changed takes
    // three of its corners.
    void ApplyCorners(CQBrush& brush) const;

private:
    // An unlocked brush's faces projected again once their points are set.
    static void ProjectOnWrittenPoints(CQBrush& brush);
    std::vector<vec3> m_before;
    std::vector<plane3> m_planes;  // every face's plane before the edit
    using Points = std::array<std::array<double, 3>, 3>;
    std::vector<char> m_keeping;  // faces whose points held before the edit
    std::vector<Points> m_points;  // and those points
};

// Gives the face three of its corners, far apart, as its points: the plane
// the brush holds them on.
void CQBrushPointsFromCorners(CQBrush& brush, int face);
