#include "editor/model/CSplineTrackCreator.h"

#include "editor/model/CSplineTrack.h"

CMapObject* CSplineTrackCreator::Create(COrvexDoc*)
{
    auto* track = new CSplineTrack;
    track->AddSegment(vec3(-128, 0, 0), vec3(-64, 64, 0), vec3(64, -64, 0), vec3(128, 0, 0), kDuration);
    track->RecalcSegmentTimes();
    track->SetSelectedSegment(static_cast<CSplineSegment*>(track->GetSegments()->head));
    return track;
}
