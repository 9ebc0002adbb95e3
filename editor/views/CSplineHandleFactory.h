#pragma once
// Makes the control-point handles of spline tracks and clears a document's
// axis arrows; installed with the selection handle factory.
#include "editor/model/Spline.h"

class CSplineHandleFactory final : public ISplineHandleFactory {
public:
    CManipulator* MakeControlPoint(CSplineTrack* track, const SplineControlPointLinks& links) override;
    void ClearDocManipulators(COrvexDoc* doc) override;
    // Installs the one factory; returns the previous one.
    static ISplineHandleFactory* Install();
};
