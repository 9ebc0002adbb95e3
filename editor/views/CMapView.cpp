/*
 * Builds one map view pane, on a Qt widget it makes itself or on a host it is given, and keeps its
 * zoom, field of view, clip distance and saved state within range. For 2D kinds, CalcSize derives
 * the visible extent and the four edges from the host's size, the scale, the centre and the 2D
 * axes. The window-to-map conversions read those same fields, so code that changes scale, centre,
 * axes or size calls CalcSize afterwards. BindGL, UnbindGL and OnDraw share m_bPainting and
 * m_bHoldsContext to decide who makes the host's context current and who releases it.
 */
#include "editor/views/CMapView.h"

#include <algorithm>
#include <cmath>

#include "editor/dialogs/CViewParmsMenu.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IDocViews.h"
#include "editor/model/OrvexMap.h"
#include "editor/render/CViewBatches.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/CMapViewServices.h"
#include "editor/views/CMapViewWidget.h"

namespace {
constexpr float kMinScale = 0.0002f;
constexpr float kMaxScale = 5000.0f;
// One range with the view menu's dialogs, which refuse what lies outside.
constexpr float kMinFOV = CViewParmsMenu::kMinFieldOfView;
constexpr float kMaxFOV = CViewParmsMenu::kMaxFieldOfView;
constexpr float kMinClip = CViewParmsMenu::kMinClipDistance;
constexpr float kMaxClip = CViewParmsMenu::kMaxClipDistance;

// One row per 2D kind. Init, SetViewType and SetViewState copy left into m_yAxis, up into m_zAxis
// and forward into m_xAxis.
struct KindAxes {
    int kind;
    vec3 left, up, forward;
};
// For kTop, left is (-1,0,0) and up is (0,1,0), so Dominant gives -1 for the horizontal screen
// axis and +1 for the vertical one; those signs decide which way map coordinates run on screen.
constexpr KindAxes kKindAxes[] = {
    {CMapView::kFront, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {CMapView::kBack, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {CMapView::kLeft, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {CMapView::kRight, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    {CMapView::kTop, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {CMapView::kBottom, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// True only when no component is infinite or NaN; SetViewState uses it to reject a damaged set of
// 2D axes.
bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Index of the first non-zero component.
int FirstAxis(const vec3& v)
{
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0f)
            return i;
    // A zero vector gives index 0, the x component.
    return 0;
}
}  // namespace

// m_pHost starts null and is set only once the widget exists, so Init and its CalcSize can read
// the widget's client size and pixel ratio.
CMapView::CMapView(COrvexDoc* doc, int kind, QWidget* parent) : CRenderView(this, doc), m_pHost(nullptr)
{
    m_pWidget = new CMapViewWidget(this, parent);
    m_pHost = m_pWidget;
    Init(kind);
}

// The host must already exist, because Init reads its size through CalcSize.
CMapView::CMapView(COrvexDoc* doc, int kind, IMapViewHost& host) : CRenderView(this, doc), m_pHost(&host)
{
    Init(kind);
}

void CMapView::Init(int kind)
{
    // Map objects reach the view they are drawn in or pressed in through
    // these services.
    CMapViewServices::Install();
    // Each view keeps its own saved GL state, starting from the renderer's defaults.
    R_glInitState(m_GLState);
    m_Camera.set_angles(vec3(0.0f, 0.0f, 90.0f));
    // The batches exist for the view's whole life; GetBatches and the context callbacks rely on
    // that.
    m_pBatches = std::make_unique<CViewBatches>();
    // The kind is set directly: a new view has no tracked picks to drop.
    m_nViewType = m_nLastViewType = kind;
    vec3 left, up, forward;
    // Kinds missing from kKindAxes (the perspective view and the texture browser) keep the default
    // 2D axes.
    if (AxesForKind(kind, &left, &up, &forward)) {
        m_Axes2D.m_yAxis = left;
        m_Axes2D.m_zAxis = up;
        m_Axes2D.m_xAxis = forward;
    }
    CalcSize();
}

CMapView::~CMapView()
{
    // OnContextLost runs while the widget still exists, so the batches can be released with its
    // context current.
    m_bDeleting = true;
    OnContextLost();
    if (m_pWidget) {
        // The host pointers are cleared and the widget's link to this view is dropped before the
        // delete, because the header says deleting the widget deletes the view, and this view is
        // already being destroyed.
        CMapViewWidget* widget = m_pWidget;
        m_pWidget = nullptr;
        m_pHost = nullptr;
        widget->ForgetView();
        delete widget;
    }
}

// Null for a host-constructed view and after DetachHost.
QWidget* CMapView::GetWidget() const { return m_pWidget; }

void CMapView::DetachHost()
{
    // From here on HasWindow is false, BindGL and UnbindGL return false, and CalcSize sees a 0 x 0
    // client area.
    m_pWidget = nullptr;
    m_pHost = nullptr;
}

CViewBatches* CMapView::GetBatches() { return m_pBatches.get(); }

void CMapView::SetScale(float s)
{
    // The negated test also refuses NaN, because any comparison with NaN is false.
    if (!(s > 0.0f))
        return;
    // For example, 10000 becomes 5000 with an inverse of 0.0002; the inverse is always recomputed
    // from the clamped value.
    s = std::clamp(s, kMinScale, kMaxScale);
    m_fScale = s;
    m_fInvScale = 1.0f / s;
}

float CMapView::ClampFieldOfView(float degrees)
{
    // A NaN or infinite angle falls back to 90 instead of being clamped.
    if (!std::isfinite(degrees))
        return 90.0f;
    return std::clamp(degrees, kMinFOV, kMaxFOV);
}

float CMapView::ClampClipDistance(float distance)
{
    // A NaN or infinite distance falls back to 8000.
    if (!std::isfinite(distance))
        return 8000.0f;
    return std::clamp(distance, kMinClip, kMaxClip);
}

void CMapView::SetFieldOfView(float degrees) { m_fFOV = ClampFieldOfView(degrees); }
void CMapView::SetClipDistance(float distance) { m_fClipDistance = ClampClipDistance(distance); }

bool CMapView::AxesForKind(int kind, vec3* left, vec3* up, vec3* forward)
{
    // A kind that is not found returns false and leaves the three outputs untouched.
    for (const KindAxes& k : kKindAxes) {
        if (k.kind != kind)
            continue;
        *left = k.left;
        *up = k.up;
        *forward = k.forward;
        return true;
    }
    return false;
}

void CMapView::SetViewType(int kind)
{
    // Setting the same kind again does nothing: the axes are not reset, the picks are not cleared
    // and the size is not recomputed.
    if (kind == m_nViewType)
        return;
    m_nViewType = m_nLastViewType = kind;
    vec3 left, up, forward;
    if (AxesForKind(kind, &left, &up, &forward)) {
        m_Axes2D.m_yAxis = left;
        m_Axes2D.m_zAxis = up;
        m_Axes2D.m_xAxis = forward;
    }
    // Any real change of kind drops every tracked pick in the document.
    if (m_pDoc)
        m_pDoc->ClearAllTrackPicks();
    CalcSize();
}

void CMapView::RedrawWindow()
{
    if (m_pHost)
        m_pHost->RepaintNow();
}

float CMapView::Dominant(const vec3& axis)
{
    // Ties keep the earlier index. For example, (0,-1,0) gives -1; the result is used as the
    // signed direction of a screen axis.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(axis[i]) > std::fabs(axis[best]))
            best = i;
    return axis[best];
}

void CMapView::CalcSize()
{
    int w = 0, h = 0;
    if (m_pHost) {
        m_pHost->GetClientSize(&w, &h);
        // The ratio is held at 0.01 or above. Without a host the ratio is left unchanged and the
        // size becomes 0 x 0.
        m_fPixelRatio = std::max(m_pHost->PixelRatio(), 0.01f);
    }
    m_fWidth = float(std::max(w, 0));
    m_fHeight = float(std::max(h, 0));
    m_fHalfWidth = m_fWidth / 2.0f;
    m_fHalfHeight = m_fHeight / 2.0f;
    // Non-2D kinds stop here, so their visible extent and edges keep whatever values they had
    // before.
    if (!Is2DKind(m_nViewType))
        return;
    // These are in map units. For example, 800 px at scale 2 shows 400 units.
    m_fVisibleWidth = m_fWidth / m_fScale;
    m_fVisibleHeight = m_fHeight / m_fScale;
    // a is the signed half width. In kTop with a visible width of 400, a is -200, so the left edge
    // is centre-200 and the right edge is centre+200.
    const float a = Dominant(m_Axes2D.m_yAxis) * m_fVisibleWidth / 2.0f;
    const float b = Dominant(m_Axes2D.m_zAxis) * m_fVisibleHeight / 2.0f;
    m_fLeftEdge = m_fCenterX + a;
    m_fRightEdge = m_fCenterX - a;
    m_fTopEdge = m_fCenterY + b;
    m_fBottomEdge = m_fCenterY - b;
    // The minimum and maximum are taken after the edges because a flipped axis swaps which edge is
    // smaller.
    m_fMinX = std::min(m_fLeftEdge, m_fRightEdge);
    m_fMaxX = std::max(m_fLeftEdge, m_fRightEdge);
    m_fMinY = std::min(m_fTopEdge, m_fBottomEdge);
    m_fMaxY = std::max(m_fTopEdge, m_fBottomEdge);
}

void CMapView::MapXYToWinXY(float a, float b, float* x, float* y) const
{
    // For example, in kTop with a half width of 400, centre 0 and scale 2, a = 100 gives x = 400 -
    // (-1)(100)(2) = 600.
    if (x)
        *x = m_fHalfWidth - Dominant(m_Axes2D.m_yAxis) * (a - m_fCenterX) * m_fScale;
    if (y)
        *y = m_fHalfHeight - Dominant(m_Axes2D.m_zAxis) * (b - m_fCenterY) * m_fScale;
}

void CMapView::WinXYToMapXY(float x, float y, float* a, float* b) const
{
    // This is the exact inverse of MapXYToWinXY: x = 600 gives a = -1(400-600)/2 + 0 = 100.
    if (a)
        *a = Dominant(m_Axes2D.m_yAxis) * (m_fHalfWidth - x) / m_fScale + m_fCenterX;
    if (b)
        *b = Dominant(m_Axes2D.m_zAxis) * (m_fHalfHeight - y) / m_fScale + m_fCenterY;
}

void CMapView::WinXYToVec3(float x, float y, vec3* out)
{
    // In the texture browser, or with no output pointer, nothing is written.
    if (!out || m_nViewType == kTexture)
        return;
    if (m_nViewType == kPerspective) {
        *out = m_vCamera + m_Camera.m_zAxis * (m_fHalfHeight - y) + m_Camera.m_yAxis * (m_fHalfWidth - x);
        return;
    }
    if (!Is2DKind(m_nViewType))
        return;
    *out = vec3::zero;
    float a = 0, b = 0;
    WinXYToMapXY(x, y, &a, &b);
    int family = 0, first = 0, second = 0;
    // Kinds are tested as bit masks. Top and bottom map (a, b) to (x, y), front and back to (x,
    // z), and left and right to (y, z).
    if (m_nViewType & (kTop | kBottom)) {
        first = 0, second = 1, family = kFront | kBack | kLeft | kRight;
    } else if (m_nViewType & (kFront | kBack)) {
        first = 0, second = 2, family = kLeft | kRight | kTop | kBottom;
    } else {
        first = 1, second = 2, family = kFront | kBack | kTop | kBottom;
    }
    (*out)[first] = a;
    (*out)[second] = b;
    IDocViews* views = m_pDoc ? m_pDoc->GetViews() : nullptr;
    if (!views)
        return;
    // The third coordinate comes from the first view whose kind shows the missing axis; the family
    // never includes this view's own kinds. If no such view exists, that coordinate stays 0.
    for (int i = 0; i < IDocViews::kViewCount; ++i) {
        CMapView* other = views->GetMapView(i);
        if (!other || !(other->m_nViewType & family))
            continue;
        const int k = other->m_nViewType;
        if (m_nViewType & (kTop | kBottom))
            out->z = other->m_fCenterY;
        else if (m_nViewType & (kFront | kBack))
            out->y = (k & (kTop | kBottom)) ? other->m_fCenterY : other->m_fCenterX;
        else
            out->x = other->m_fCenterX;
        return;
    }
}

void CMapView::GetWinSelBox(int* minX, int* maxX, int* minY, int* maxY)
{
    if (m_nViewType == kPerspective || !m_pDoc)
        return;
    // These are the world indices of the screen's horizontal and vertical axes, taken from the
    // first non-zero component of the left and up axes.
    const int h = FirstAxis(m_Axes2D.m_yAxis);
    const int v = FirstAxis(m_Axes2D.m_zAxis);
    const vec3& lo = m_pDoc->GetSelMins();
    const vec3& hi = m_pDoc->GetSelMaxs();
    float x0, y0, x1, y1;
    MapXYToWinXY(lo[h], lo[v], &x0, &y0);
    MapXYToWinXY(hi[h], hi[v], &x1, &y1);
    // Truncation, followed by min and max, because a flipped axis can put the selection's minimum
    // corner at the larger pixel.
    const int ix0 = int(x0), ix1 = int(x1), iy0 = int(y0), iy1 = int(y1);
    if (minX)
        *minX = std::min(ix0, ix1);
    if (maxX)
        *maxX = std::max(ix0, ix1);
    if (minY)
        *minY = std::min(iy0, iy1);
    if (maxY)
        *maxY = std::max(iy0, iy1);
}

void CMapView::CenterCursor()
{
    // The pointer goes to the client centre; the camera and scroll drags measure each move from
    // this point.
    if (m_pHost)
        m_pHost->SetCursorPos(int(m_fHalfWidth), int(m_fHalfHeight));
}

void CMapView::KillTrackPicks(CPickObject* pick)
{
    // The pick is dropped from the captured and the hovered slots. The view's own cursor is always
    // given up, but capture is released only when one of the slots held the pick.
    bool cleared = false;
    if (m_pCapturedPick == pick) {
        m_pCapturedPick = nullptr;
        cleared = true;
    }
    if (m_pHoveredPick == pick) {
        m_pHoveredPick = nullptr;
        cleared = true;
    }
    m_bOwnCursor = false;
    if (!m_pHost)
        return;
    m_pHost->ShowArrowCursor();
    if (cleared)
        m_pHost->ReleaseCapture();
}

bool CMapView::BindGL()
{
    if (!m_pHost)
        return false;
    if (m_bPainting)
        return true;  // the paint already made the context current
    if (!m_pHost->MakeCurrent())
        return false;
    // This records that the context was made current outside a paint, so UnbindGL and OnDraw know
    // to release it.
    m_bHoldsContext = true;
    return true;
}

bool CMapView::UnbindGL()
{
    if (!m_pHost)
        return false;
    // During a paint the context belongs to the paint and stays current. The call still returns
    // true when nothing was held.
    if (!m_bPainting && m_bHoldsContext) {
        m_pHost->DoneCurrent();
        m_bHoldsContext = false;
    }
    return true;
}

bool CMapView::SwapBuffers()
{
    // The widget shows its frame when the paint ends.
    return m_bPainting || m_bHoldsContext;
}

void CMapView::OnDraw()
{
    // A context left current from outside a paint is released first. m_bPainting then makes BindGL
    // inside R_DrawMapView return true without calling MakeCurrent, and makes UnbindGL keep the
    // context current.
    if (m_bHoldsContext && m_pHost) {
        m_pHost->DoneCurrent();
        m_bHoldsContext = false;
    }
    m_bPainting = true;
    R_DrawMapView(this);
    m_bPainting = false;
}

void CMapView::OnSize()
{
    CalcSize();
    // The texture browser lays out its thumbnails again for the new size, around the document's
    // selected shader.
    if (m_nViewType == kTexture && m_pDoc)
        R_AdjustToViewTexture(this, m_pDoc->SelectedShader());
}

void CMapView::OnContextCreated()
{
    R_glInitState(m_GLState);
    // Forget, not Release: this is the same path OnContextLost takes when there is no context it
    // can make current.
    if (m_pBatches)
        m_pBatches->Forget();
}

void CMapView::OnContextLost()
{
    if (!m_pBatches || !m_pBatches->HoldsGLObjects())
        return;
    // A paint already has the context current, so the objects can be released directly.
    if (m_bPainting) {
        m_pBatches->Release();
        return;
    }
    if (BindGL()) {
        m_pBatches->Release();
        UnbindGL();
    } else {
        // When binding fails (for example, after DetachHost), the objects are only forgotten.
        m_pBatches->Forget();
    }
}

void CMapView::GetViewState(MapViewState* s) const
{
    s->viewKind = m_nViewType;
    s->lastViewKind = m_nLastViewType;
    s->axes2D = m_Axes2D;
    s->camera = m_Camera;
    s->gridVisible = m_bGridVisible;
    // The field of view and clip distance go through the same clamps used on load, so the record
    // always holds values in range. The stored inverse scale is written next to the scale.
    s->clipDistance = ClampClipDistance(m_fClipDistance);
    s->inverseScale = m_fInvScale;
    s->scale = m_fScale;
    s->centreX = m_fCenterX;
    s->centreY = m_fCenterY;
    s->fov = ClampFieldOfView(m_fFOV);
    s->cameraPos = m_vCamera;
    s->thumbnailSize = m_fThumbnailSize;
    s->textureScroll = m_fTextureScroll;
    s->gridSnap = m_bGridSnap;
    s->gridSize = m_fGridSize;
    s->wireframe = m_bWireframe;
    s->selectedWireframe = m_bSelectedWireframe;
    s->shaded = m_bShaded;
    s->entityNames = m_bEntityNames;
}

void CMapView::SetViewState(const MapViewState& s)
{
    // The axes are copied without checks here; they are checked once the kind is known.
    m_Axes2D = s.axes2D;
    m_Camera = s.camera;
    m_bGridVisible = s.gridVisible;
    m_fClipDistance = ClampClipDistance(s.clipDistance);
    // The file holds the inverse too; it always follows the scale here, and
    // a scale SetScale refuses leaves the view's own.
    SetScale(s.scale);
    // A NaN or infinite centre becomes 0.
    m_fCenterX = std::isfinite(s.centreX) ? s.centreX : 0.0f;
    m_fCenterY = std::isfinite(s.centreY) ? s.centreY : 0.0f;
    m_fFOV = ClampFieldOfView(s.fov);
    m_vCamera = s.cameraPos;
    // The same 64 to 2048 range that the wheel keeps the thumbnail size in.
    m_fThumbnailSize = std::isfinite(s.thumbnailSize) ? std::clamp(s.thumbnailSize, 64.0f, 2048.0f) : 64.0f;
    m_fTextureScroll = std::isfinite(s.textureScroll) ? std::max(s.textureScroll, 0.0f) : 0.0f;
    m_bGridSnap = s.gridSnap;
    m_fGridSize = s.gridSize;
    m_bWireframe = s.wireframe;
    m_bSelectedWireframe = s.selectedWireframe;
    m_bShaded = s.shaded;
    m_bEntityNames = s.entityNames;
    m_bDragBox = false;
    // If the loaded kind differs from the current one, SetViewType replaces the loaded 2D axes
    // with that kind's table axes and clears the track picks. The next line then restores the
    // saved last kind, which SetViewType overwrote.
    SetViewType(s.viewKind);
    SetLastViewType(s.lastViewKind);
    // 2D axes of a damaged record that are no numbers give way to the kind's
    // own, or nothing in the view could be drawn or placed.
    const COrientation& a = m_Axes2D;
    vec3 left, up, forward;
    // The fallback applies only to 2D kinds; other kinds keep non-finite axes as loaded.
    if (!(Finite(a.m_xAxis) && Finite(a.m_yAxis) && Finite(a.m_zAxis)) &&
        AxesForKind(m_nViewType, &left, &up, &forward)) {
        m_Axes2D.m_yAxis = left;
        m_Axes2D.m_zAxis = up;
        m_Axes2D.m_xAxis = forward;
    }
    // The edges are recomputed from the restored scale, centre, axes and kind.
    CalcSize();
}

// ---- the view menu ----

CObjectMenu* CMapView::GetViewMenu()
{
    // Built on the first request and owned by the view afterwards.
    if (!m_pViewMenu)
        m_pViewMenu = std::make_unique<CViewParmsMenu>(this);
    return m_pViewMenu.get();
}

void CMapView::SetViewAndLastType(int kind)
{
    // Unlike SetViewType, this leaves the axes and size alone and clears the track picks even when
    // the kind is unchanged.
    m_nViewType = m_nLastViewType = kind;
    if (m_pDoc)
        m_pDoc->ClearAllTrackPicks();
}

bool CMapView::GetToggle(Toggle which)
{
    switch (which) {
    case kWireframe: return m_bWireframe;
    case kSelectedWireframe: return m_bSelectedWireframe;
    case kShaded: return m_bShaded;
    case kIcons: return m_bIcons;
    case kEntityNames: return m_bEntityNames;
    }
    // An unknown toggle reads as off; SetToggle ignores it.
    return false;
}

void CMapView::SetToggle(Toggle which, bool on)
{
    switch (which) {
    case kWireframe: m_bWireframe = on; break;
    case kSelectedWireframe: m_bSelectedWireframe = on; break;
    case kShaded: m_bShaded = on; break;
    case kIcons: m_bIcons = on; break;
    case kEntityNames: m_bEntityNames = on; break;
    }
}

int CMapView::GetFrameViews(IViewParms* views[kViewCount])
{
    // The frame the document shows in; a view without one has only itself.
    IDocViews* frame = m_pDoc ? m_pDoc->GetViews() : nullptr;
    int n = 0;
    // The caller's array must hold kViewCount entries. Empty slots in the frame are skipped, and
    // the view count stops at the array's size.
    for (int i = 0; frame && i < IDocViews::kViewCount && n < kViewCount; ++i)
        if (CMapView* view = frame->GetMapView(i))
            views[n++] = view;
    // This view is added only when the frame gave none.
    if (n == 0)
        views[n++] = this;
    return n;
}
