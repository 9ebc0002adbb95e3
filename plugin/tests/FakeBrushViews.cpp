/*
 * Installs and restores the fake view services, and builds box brushes outside any document: it
 * takes brushtest::Box planes, sets their texture, builds the brush, then computes face planes,
 * texture coordinates, render mesh and bounds. AddBox then gives the box a UID and name and adds
 * it to the map.
 */
#include "plugin/tests/FakeBrushViews.h"

#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/BrushFixtures.h"

// Install hands back the services that were in place, and the destructor puts them back, so fakes
// that nest unwind in reverse order.
FakeBrushViews::FakeBrushViews(COrvexDoc* d) : doc(d), m_previous(CBrushViewServices::Install(this)) {}

FakeBrushViews::~FakeBrushViews() { CBrushViewServices::Install(m_previous); }

CQBrush* NewBox(const vec3& mins, const vec3& maxs, int gameKind, const char* texture)
{
    const brushtest::Planes planes = brushtest::Box(mins, maxs);
    std::vector<CQBrush::BrushPlane_t> records(planes.begin(), planes.end());
    for (CQBrush::BrushPlane_t& r : records)
        r.m_textureName = texture;
    // No brush from these planes gives null, and none of the finishing steps run.
    CQBrush* brush = CQBrush::BrushFromPlanes(records.data(), gameKind, int(records.size()));
    if (!brush)
        return nullptr;
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->BuildRenderMesh();
    brush->ComputeBounds();
    return brush;
}

CQBrush* AddBox(COrvexDoc* doc, const vec3& mins, const vec3& maxs, int gameKind)
{
    CQBrush* brush = NewBox(mins, maxs, gameKind);
    doc->AssignUID(brush);
    brush->SetName(doc->MakeUniqueObjectName(brush));
    doc->AddObjectToMap(brush);
    return brush;
}
