#pragma once
// Face-line points through the edits that keep them exact. A move, a turn
// by quarter turns or a flip maps whole-number points to whole-number
// points (or halves, for a turn about a centre off the grid), so the faces
// that kept their face line's points before such an edit keep them after
// it, moved with the brush; after any other edit they are dropped. Decimal
// points move by whole or half units as their decimal text does, and are
// dropped by any other offset.
#include <vector>

#include "foundation/Math.h"

class CQBrush;

class CQBrushLinePointsCarry {
public:
    // Taken before the edit moves the vertices.
    explicit CQBrushLinePointsCarry(const CQBrush& brush);
    // After the edit and the planes it recomputed: carries the points of
    // the faces that kept them, or drops them.
    void Apply(CQBrush& brush) const;

private:
    std::vector<vec3> m_before;
    std::vector<int> m_keeping;  // faces whose points held before the edit
};
