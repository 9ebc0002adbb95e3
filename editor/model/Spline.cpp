/*
 * Evaluates cubic Bezier curves on floats and on vectors through one shared weight helper. It
 * applies a control-point drag to the points and segments linked to that point. It also keeps the
 * one process-wide handle factory that the views install; Spline_ClearDocManipulators does nothing
 * until a factory is set.
 */
#include "editor/model/Spline.h"

#include "editor/model/CSplineSegment.h"

namespace {
ISplineHandleFactory* sFactory = nullptr;

// Cubic Bernstein weights of u; they sum to 1, so u = 0 gives p0 and u = 1 gives p3. Example u =
// 0.5: 0.125, 0.375, 0.375, 0.125.
void Weights(float u, float w[4])
{
    const float v = 1.0f - u;
    w[0] = v * v * v;
    w[1] = 3.0f * u * v * v;
    w[2] = 3.0f * u * u * v;
    w[3] = u * u * u;
}
}  // namespace

float Spline_Bezier1(float p0, float p1, float p2, float p3, float u)
{
    float w[4];
    Weights(u, w);
    return p0 * w[0] + p1 * w[1] + p2 * w[2] + p3 * w[3];
}

vec3 Spline_Bezier3(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, float u)
{
    float w[4];
    Weights(u, w);
    return p0 * w[0] + p1 * w[1] + p2 * w[2] + p3 * w[3];
}

void Spline_MoveControlPoint(const SplineControlPointLinks& l, const vec3& p)
{
    if (!l.point)
        return;
    if (l.tangent) {
        *l.point = p;
        // The opposite tangent becomes p reflected through the anchor: anchor (0,0,0) and p
        // (1,2,0) put it at (-1,-2,0).
        if (l.opposite && l.anchor)
            *l.opposite = *l.anchor + (*l.anchor - p);
    } else {
        // An anchor carries its twin to p and shifts both tangents by the same delta, so their
        // offsets from the joint are kept.
        const vec3 delta = p - *l.point;
        *l.point = p;
        if (l.anchor)
            *l.anchor = p;
        if (l.tangentA)
            *l.tangentA = *l.tangentA + delta;
        if (l.tangentB)
            *l.tangentB = *l.tangentB + delta;
    }
    if (l.segmentA)
        l.segmentA->m_bDirty = true;
    if (l.segmentB)
        l.segmentB->m_bDirty = true;
}

ISplineHandleFactory* Spline_SetHandleFactory(ISplineHandleFactory* factory)
{
    ISplineHandleFactory* previous = sFactory;
    sFactory = factory;
    return previous;
}

ISplineHandleFactory* Spline_HandleFactory() { return sFactory; }

void Spline_ClearDocManipulators(COrvexDoc* doc)
{
    if (doc && sFactory)
        sFactory->ClearDocManipulators(doc);
}
