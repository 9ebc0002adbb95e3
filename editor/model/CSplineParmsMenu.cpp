// The segment menu of a spline track: split the clicked segment or delete
// it, or open the track's animation window.
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/IMapViewServices.h"
#include "editor/model/Spline.h"
#include "foundation/CCmdUI.h"

CSplineTrack::CSplineParmsMenu::CSplineParmsMenu()
{
    AddMenuItem(kMenuSplit, "Split Segment", false);
    AddMenuItem(kMenuDelete, "Delete Segment", false);
    AddMenuItem(kMenuAnimate, "Track Animation...", false);
}

void CSplineTrack::CSplineParmsMenu::OnUpdateCmdUI(int id, CCmdUI* cmdUI)
{
    if (id == kMenuSplit)
        cmdUI->Enable(m_pSegment != nullptr);
    else if (id == kMenuDelete)
        cmdUI->Enable(m_pTrack && m_pTrack->GetSegmentCount() > 1);
    else if (id == kMenuAnimate)
        cmdUI->Enable(m_pTrack != nullptr);
}

void CSplineTrack::CSplineParmsMenu::OnMenuItem(int id)
{
    if (id == kMenuAnimate && m_pTrack) {
        COrvexDoc* doc = m_pView ? MapView_Services()->GetDocument(m_pView) : nullptr;
        m_pTrack->ShowAnimation(doc ? doc : m_pTrack->GetHandleDocument(), m_pSegment);
        return;
    }
    if ((id != kMenuSplit && id != kMenuDelete) || !m_pTrack || !m_pSegment)
        return;
    if (id == kMenuDelete && m_pTrack->GetSegmentCount() <= 1)
        return;
    COrvexDoc* doc = m_pView ? MapView_Services()->GetDocument(m_pView) : nullptr;
    if (!doc)
        doc = m_pTrack->GetHandleDocument();
    if (!doc)
        return;
    doc->ClearSelectedManipulators();
    Spline_ClearDocManipulators(doc);
    m_pTrack->FreeManipulators(doc);
    // The undo step copies the selection; the copy is taken before the edit.
    const char* title = id == kMenuSplit ? "Split SplineTrack Segment" : "Delete SplineTrack Segment";
    if (CGenericUndoRedoAction* undo = doc->GenericUndoRedoFromSelection())
        undo->SetTitle(title);
    CSplineSegment* edited = m_pSegment;
    if (id == kMenuSplit) {
        m_pTrack->SplitSegment(m_pSegment);
    } else {
        m_pTrack->DeleteSegment(m_pSegment);
        // The segment is gone: nothing may keep pointing at it.
        m_pSegment = nullptr;
        edited = nullptr;
        doc->BuildSelectionBounds();
    }
    m_pTrack->BuildManipulators(doc);
    m_pTrack->RecalcSegmentTimes();
    doc->SetEditSplineTrack(m_pTrack, edited);
    // Its window must not go on showing the times it had.
    if (sysDocDialogs)
        sysDocDialogs->TrackEdited(m_pTrack);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}
