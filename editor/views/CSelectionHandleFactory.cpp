#include "editor/views/CSelectionHandleFactory.h"

#include "editor/sdk/SysGlobals.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSplineHandleFactory.h"

namespace {
template <class Arrow>
CManipulator* MakeArrow(const SelectionHandleSetup& s)
{
    auto* h = new Arrow;
    h->m_strLabel = s.label ? s.label : "";
    h->m_vAxis = s.axis;
    h->m_fLength = s.arrowLength;
    h->m_nColour = s.colour;
    h->m_nHoverColour = s.hoverColour;
    h->m_pOriginX = s.originX ? s.originX : &vec3::zero;
    h->m_pOriginY = s.originY ? s.originY : &vec3::zero;
    h->m_pOriginZ = s.originZ ? s.originZ : &vec3::zero;
    h->SetViewFlags(s.viewMask);
    return h;
}
}  // namespace

CManipulator* CSelectionHandleFactory::MakeHandle(COrvexDoc*, const SelectionHandleSetup& s)
{
    switch (s.kind) {
    case SelectionHandleSetup::kDragRotate: return MakeArrow<CSelDrag3D_Manipulator>(s);
    case SelectionHandleSetup::kScaleArrow: return MakeArrow<CSelScale3D_Manipulator>(s);
    case SelectionHandleSetup::kScaleBox: {
        auto* h = new CSelScale_Manipulator;
        h->m_vDirection = s.axis;
        h->m_fBoxSize = s.boxSize;
        h->m_bConstantPixelSize = s.boxScreenSize;
        h->m_nColour = s.colour;
        h->m_nHoverColour = s.hoverColour;
        h->m_pOriginX = s.originX ? s.originX : &vec3::zero;
        h->m_pOriginY = s.originY ? s.originY : &vec3::zero;
        h->m_pOriginZ = s.originZ ? s.originZ : &vec3::zero;
        h->SetViewFlags(s.viewMask);
        return h;
    }
    }
    return nullptr;
}

ISelectionHandleFactory* CSelectionHandleFactory::Install()
{
    static CSelectionHandleFactory factory;
    // The spline tracks' control points come with the selection handles.
    CSplineHandleFactory::Install();
    ISelectionHandleFactory* previous = sysSelectionHandleFactory;
    sysSelectionHandleFactory = &factory;
    return previous;
}
