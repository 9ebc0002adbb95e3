#pragma once
// Free functions of the spline tracks: the cubic Bezier weights, the rule by
// which a control point moves the points hanging on it, and the seam through
// which a track gets the handles of its control points. The handle classes
// draw and take the mouse, so they live with the views, which install a
// factory; without one a track has no handles.
#include "foundation/Math.h"

class CManipulator;
class COrvexDoc;
class CSplineSegment;
class CSplineTrack;

// (1-u)^3 p0 + 3u(1-u)^2 p1 + 3u^2(1-u) p2 + u^3 p3, weights rounded to float.
float Spline_Bezier1(float p0, float p1, float p2, float p3, float u);
vec3 Spline_Bezier3(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, float u);

// What one control-point handle moves: pointers into the track's segments.
struct SplineControlPointLinks {
    bool tangent = false;
    vec3* point = nullptr;
    // Tangent: the end point it hangs on. Anchor: the next segment's copy of
    // the joint, or null.
    vec3* anchor = nullptr;
    // Anchor only: tangent points moved with it.
    vec3* tangentA = nullptr;
    vec3* tangentB = nullptr;
    // Tangent only: the tangent on the other side of the joint.
    vec3* opposite = nullptr;
    CSplineSegment* segmentA = nullptr;
    CSplineSegment* segmentB = nullptr;
};

// Moves the linked point to p: a tangent mirrors its opposite through the
// joint, an anchor carries its twin and tangents; the segments become dirty.
// The caller rebuilds bounds and redraws.
void Spline_MoveControlPoint(const SplineControlPointLinks& links, const vec3& p);

class ISplineHandleFactory {
public:
    virtual ~ISplineHandleFactory() = default;
    // A new control-point handle on the editor's heap, in no list.
    virtual CManipulator* MakeControlPoint(CSplineTrack* track, const SplineControlPointLinks& links) = 0;
    // Detaches and deletes the document's three axis handles and empties
    // the slots.
    virtual void ClearDocManipulators(COrvexDoc* doc) = 0;
};

// Installs the factory (null removes it); returns the previous one.
ISplineHandleFactory* Spline_SetHandleFactory(ISplineHandleFactory* factory);
ISplineHandleFactory* Spline_HandleFactory();

// The document's axis handles of the selected control point are detached,
// deleted and their slots emptied.
void Spline_ClearDocManipulators(COrvexDoc* doc);
