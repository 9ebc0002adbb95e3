#include "editor/views/CSplineHandleFactory.h"

#include "editor/model/COrvexDoc.h"
#include "editor/views/CSplineControlPoint_Manipulator.h"
#include "editor/views/CSplineControlPoint_Manipulator3D.h"

CManipulator* CSplineHandleFactory::MakeControlPoint(CSplineTrack* track, const SplineControlPointLinks& links)
{
    return new CSplineControlPoint_Manipulator(track, links);
}

void CSplineHandleFactory::ClearDocManipulators(COrvexDoc* doc)
{
    CSplineControlPoint_Manipulator3D** slots = doc->GetSpline3DManipulators();
    for (int i = 0; i < 3; ++i) {
        if (CSplineControlPoint_Manipulator3D* h = slots[i]) {
            slots[i] = nullptr;
            if (h->GetHolder())
                doc->DetachManipulator(h);
            delete h;
        }
    }
}

ISplineHandleFactory* CSplineHandleFactory::Install()
{
    static CSplineHandleFactory factory;
    return Spline_SetHandleFactory(&factory);
}
