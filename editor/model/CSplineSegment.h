#pragma once
// One cubic Bezier piece of a spline track with its times. Its pick parent
// is the track, so a click on the segment's mesh reaches the track with the
// segment as the pick.
#include "editor/model/CPickObject.h"
#include "foundation/CLLObject.h"
#include "foundation/Math.h"

class CRenderMesh;

class CSplineSegment : public CPickObject, public CLLObject {
public:
    // Vertices of a segment's line strip.
    static constexpr int kMeshVertices = 50;

    CSplineSegment() = default;
    CSplineSegment(const CSplineSegment& src);
    CSplineSegment& operator=(const CSplineSegment&) = delete;
    ~CSplineSegment() override;

    // The line strip of the curve, picked as this segment.
    void BuildMesh(CRenderMesh* mesh);

    vec3 m_p0, m_p1, m_p2, m_p3;
    // Which segment this is: every segment made gets a new one, a copy
    // (the track an undo step keeps and puts back) keeps it, so a window
    // finds its segment again in the copy. Not stored in files.
    int m_nIdentity = NewIdentity();
    int m_nStart = 0;
    int m_nEnd = 0;
    int m_nDuration = 0;
    bool m_bDirty = false;

private:
    static int NewIdentity();
};
