// The map view's mouse and keyboard: who gets a press, a move or a release,
// with which flags; box selection; camera drags; wheel and keys.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/render/RPick.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"
#include "editor/views/MouseFlags.h"
#include "foundation/CPromptService.h"
#include "foundation/CString.h"

namespace {
constexpr int kRedrawEditViews = -129;
constexpr int kRedrawPerspective = 1;
constexpr int kRedrawTexture = 128;
// Clicks are compared by unsigned subtraction, so the test survives a wrap of TimeMs. For example,
// a last time of 4294967000 and a current time of 200 differ by 496, which is under 800.
constexpr uint32_t kDoubleClickMs = 800;

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Zero, and NaN, give 0.
float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// A pick with no parent counts as its own top.
CPickObject* Top(CPickObject* pick)
{
    CPickObject* top = pick->GetParent(false);
    return top ? top : pick;
}

// Null when the top of the pick is not a map object.
CMapObject* OwnerObject(CPickObject* pick) { return dynamic_cast<CMapObject*>(Top(pick)); }

// The hits of a pick, nearest first, without null entries.
std::vector<CPickObject*> PickList(CMapView* view, int x, int y, int w, int h, int flags)
{
    // The renderer's list is freed before returning, so callers only ever hold the copy.
    CPickObject** list = nullptr;
    int count = 0;
    R_PickObjectList(view, x, y, w, h, &list, &count, flags);
    std::vector<CPickObject*> hits;
    for (int i = 0; i < count; ++i)
        if (list[i])
            hits.push_back(list[i]);
    R_DeletePickObjectList(list);
    return hits;
}

CPickObject* FirstPick(CMapView* view, int x, int y, int box, int flags)
{
    // Null when nothing lies in the box.
    const std::vector<CPickObject*> hits = PickList(view, x, y, box, box, flags);
    return hits.empty() ? nullptr : hits.front();
}

// Delivery: a pick with a parent reaches its top-most ancestor with itself
// as the pick; otherwise its own handler.
void SendDown(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        top->MouseDown(v, x, y, flags, p, false);
    else
        p->OnMouseDown(v, x, y, flags, p);
}
void SendUp(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        top->MouseUp(v, x, y, flags, p, false);
    else
        p->OnMouseUp(v, x, y, flags, p);
}
void SendMove(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        top->MouseMove(v, x, y, flags, p, false);
    else
        p->OnMouseMove(v, x, y, flags, p);
}
void SendEnter(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        top->MouseEnter(v, x, y, flags, p, false);
    else
        p->OnMouseEnter(v, x, y, flags, p);
}
void SendLeave(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        top->MouseLeave(v, x, y, flags, p, false);
    else
        p->OnMouseLeave(v, x, y, flags, p);
}
bool SendPopup(CPickObject* p, CMapView* v, int x, int y, int flags)
{
    if (CPickObject* top = p->GetParent(false))
        return top->PopupMenu(v, x, y, flags, p, false);
    return p->OnPopupMenu(v, x, y, flags, p);
}
void SendSelect(CPickObject* p, COrvexDoc* doc, bool select)
{
    // Selection follows the same delivery rule: the top ancestor is told which part was hit.
    if (CPickObject* top = p->GetParent(false)) {
        if (select)
            top->Select(doc, p, false);
        else
            top->Deselect(doc, p, false);
    } else if (select) {
        p->OnSelect(doc, p);
    } else {
        p->OnDeselect(doc, p);
    }
}

// A selection change the user can undo, as a press on empty space makes it.
void DeselectAllWithUndo(COrvexDoc* doc)
{
    // The undo step is made while the old selection still exists, before it is cleared.
    doc->MakeUndoDeselectAction();
    doc->ClearSelection();
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
}

// True when the document's selected-object list has a first entry.
bool HasSelection(COrvexDoc* doc) { return doc->GetSelectedObjectList()->head != nullptr; }
}  // namespace

// ---- helpers ----

void CMapView::EndHover()
{
    // The slot is cleared before the leave is sent, so the handler sees no hover. The leave
    // carries the last stored position and flags 0.
    if (CPickObject* pick = m_pHoveredPick) {
        m_pHoveredPick = nullptr;
        SendLeave(pick, this, m_nLastX, m_nLastY, 0);
    }
}

void CMapView::HoverUpdate(CPickObject* pick, int flags, int x, int y)
{
    // A pick that stays under the pointer is not left, and it gets another enter on every call.
    if (m_pHoveredPick && m_pHoveredPick != pick) {
        CPickObject* old = m_pHoveredPick;
        m_pHoveredPick = nullptr;
        SendLeave(old, this, x, y, flags);
    }
    // With nothing under the pointer, the view's own cursor is given up and the arrow comes back.
    if (!pick) {
        m_bOwnCursor = false;
        m_nOwnCursor = 0;
        if (m_pHost)
            m_pHost->ShowArrowCursor();
        m_pHoveredPick = nullptr;
        return;
    }
    SendEnter(pick, this, x, y, flags);
    m_pHoveredPick = pick;
}

void CMapView::StartBox(int flags, bool repaint)
{
    m_bDragBox = true;
    // Alt makes the box deselect, and Ctrl keeps the existing selection. FinishBox reads both
    // flags.
    m_bBoxDeselect = (flags & kMouseAlt) != 0;
    m_bBoxKeep = (flags & kMouseControl) != 0;
    m_bBoxSelect = true;
    View_Services()->SetMouseCapture(this);
    // With no captured pick, the release finishes the box and sends no up to any pick.
    m_pCapturedPick = nullptr;
    if (repaint)
        Sys_RedrawWindows(kRedrawEditViews);
}

void CMapView::PaintFromBrowser(CShader* shader)
{
    // The shader becomes the selected one even when nothing is selected; the browser is redrawn in
    // every case.
    m_pDoc->SetSelectedShader(shader);
    if (HasSelection(m_pDoc)) {
        // One step per press, opened at its first paint, whether the press
        // began on a thumbnail or on a gap between them.
        if (!m_bPaintUndoOpen) {
            if (CGenericUndoRedoAction* action = m_pDoc->GenericUndoRedoFromSelection())
                action->SetTitle("Paint Selection");
            // The flag is set even when no action was made, so one press never tries twice.
            // OnLButtonDown clears it on each press.
            m_bPaintUndoOpen = true;
        }
        m_pDoc->PaintSelection();
        Sys_RedrawWindows(kRedrawPerspective);
    }
    Sys_RedrawWindows(kRedrawTexture);
}

void CMapView::FinishBox()
{
    m_bBoxSelect = false;
    m_bDragBox = false;
    View_Services()->SetMouseCapture(nullptr);
    // The rectangle runs from the press point to the last move, normalised.
    const int x0 = std::min(m_nPressX, m_nLastX), x1 = std::max(m_nPressX, m_nLastX);
    const int y0 = std::min(m_nPressY, m_nLastY), y1 = std::max(m_nPressY, m_nLastY);
    // A box with zero width or zero height selects nothing; the views are only repainted.
    if (x1 == x0 || y1 == y0) {
        Sys_RedrawWindows(kRedrawEditViews);
        return;
    }
    // The pick is made at the box centre with the box size. For example, a press at (10,40) and a
    // last move at (50,20) give a centre of (30,30), width 40 and height 20.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
    // When vertices are being edited outside animation mode, the box picks handles instead of
    // objects.
    if (m_pDoc->IsEditingVerts() && !m_pDoc->IsInTrackAnimationMode()) {
        if (!m_bBoxKeep && !m_bBoxDeselect)
            m_pDoc->ClearSelectedManipulators();
        std::vector<CPickObject*> hits = PickList(this, cx, cy, w, h, R_PICK_HANDLES);
        if (!hits.empty() && m_pDoc->GamePlugin())
            m_pDoc->GamePlugin()->AddVertManipulators(m_pDoc, int(hits.size()), hits.data(), !m_bBoxDeselect);
    } else {
        std::vector<CPickObject*> done;
        // A box can hit several parts of one object; the done list lets each top map object
        // receive one select or deselect, with the first part hit.
        for (CPickObject* hit : PickList(this, cx, cy, w, h, R_PICK_OBJECTS)) {
            CPickObject* top = Top(hit);
            if (!dynamic_cast<CMapObject*>(top) || std::find(done.begin(), done.end(), top) != done.end())
                continue;
            done.push_back(top);
            SendSelect(hit, m_pDoc, !m_bBoxDeselect);
        }
        // The interface is updated once, after every object has been handled.
        m_pDoc->UpdateSelectionInterface();
        m_pDoc->Prop_UpdateSelection();
    }
    Sys_RedrawWindows(kRedrawEditViews);
}

// ---- left button ----

void CMapView::OnLButtonDown(int flags, int x, int y)
{
    COrvexDoc* doc = m_pDoc;
    if (!doc)
        return;
    // Every press in the view marks the document as modified.
    doc->SetModifiedFlag();
    // The hover is dropped without a leave being sent.
    m_pHoveredPick = nullptr;
    m_bPaintUndoOpen = false;
    const bool anim = doc->IsInTrackAnimationMode();
    const int box = PickBoxSize();

    const uint32_t now = View_Services()->TimeMs();
    bool doubleClick = false;
    // The track window opens only for two clicks on one segment, as close
    // together as the platform's double click wants them.
    const int reach = View_Services()->DoubleClickDistance();
    // Both offsets must be within the platform's double-click distance.
    const bool sameSpot = std::abs(x - m_nLastClickX) <= reach && std::abs(y - m_nLastClickY) <= reach;
    const CPickObject* lastSegment = m_pLastClickSegment;
    // The segment is cleared here and set again only for a single click on a spline segment.
    m_pLastClickSegment = nullptr;
    // Within 800 ms, a second press on any map object counts as a double click and selects its
    // item, by group UID when the object is grouped.
    if (now - m_nLastClickTime < kDoubleClickMs) {
        if (CPickObject* hit = FirstPick(this, x, y, box, R_PICK_HANDLES | R_PICK_OBJECTS)) {
            if (CMapObject* o = dynamic_cast<CMapObject*>(Top(hit))) {
                View_Services()->SelectObjectItem(o->GetGroupUID() != -1 ? o->GetGroupUID() : o->GetUID());
                doubleClick = true;
                // The animation opens only when the hit is a spline segment of a spline track, it
                // is the segment the last click hit, and the press is on the same spot.
                if (auto* track = dynamic_cast<CSplineTrack*>(o))
                    if (auto* segment = dynamic_cast<CSplineSegment*>(hit))
                        if (segment == lastSegment && sameSpot)
                            track->ShowAnimation(doc, segment);
            }
        }
    }
    // Zeroing the time after a double click stops a third quick click from counting as another
    // double click.
    m_nLastClickTime = doubleClick ? 0 : now;
    m_nLastClickX = x;
    m_nLastClickY = y;
    // FinishBox measures the box from the press point to the last stored point.
    m_nPressX = m_nLastX = x;
    m_nPressY = m_nLastY = y;

    // The texture browser paints instead of picking; animation mode refuses with a prompt.
    if (m_nViewType == kTexture) {
        if (anim) {
            OS_Prompt("Error!", "You cannot texture in animation mode!", PromptButtons::Ok, PromptIcon::Warning);
            return;
        }
        if (CShader* shader = R_PickShader(this, x, y))
            PaintFromBrowser(shader);
        return;
    }

    // Handles are tried alone first, so a handle lying over an object wins the press.
    CPickObject* pick = FirstPick(this, x, y, box, R_PICK_HANDLES);
    if (!pick)
        pick = FirstPick(this, x, y, box, R_PICK_HANDLES | R_PICK_OBJECTS);
    // The pick is captured before the branch is known, so the release reaches it unless a branch
    // clears it.
    m_pCapturedPick = pick;
    if (!doubleClick)
        m_pLastClickSegment = dynamic_cast<CSplineSegment*>(pick);
    const bool shift = flags & kMouseShift, ctrl = flags & kMouseControl, alt = flags & kMouseAlt;

    if (doc->IsEditingVerts() && !anim) {
        CMapObject* owner = pick ? OwnerObject(pick) : nullptr;
        // An empty press starts a box. In the perspective view, so does a press on an object with
        // Shift or Alt held, or on an object that is already selected.
        if (!pick || (m_nViewType == kPerspective && owner && (shift || alt || owner->IsSelected()))) {
            StartBox(flags, false);
            return;
        }
        SendDown(pick, this, x, y, flags | kMouseLeft);
        Sys_RedrawWindows(kRedrawEditViews);
        return;
    }

    if (!pick) {
        // A press on empty space without Ctrl or Alt clears the selection as an undo step before
        // the box starts.
        if (!ctrl && !alt)
            DeselectAllWithUndo(doc);
        // With Ctrl or Alt nothing changed yet: the first move repaints.
        StartBox(flags, !ctrl && !alt);
        return;
    }
    CMapObject* owner = OwnerObject(pick);
    // Alt on any pick, or Shift on an object in the perspective view, starts a box. For example,
    // Shift without Ctrl on a perspective object clears the selection first; with Alt held the
    // selection is never cleared here.
    if ((owner && m_nViewType == kPerspective && shift) || alt) {
        m_pCapturedPick = nullptr;  // rebuilding the handles may delete it
        if (!ctrl && !alt)
            DeselectAllWithUndo(doc);
        StartBox(flags, true);
        return;
    }
    if (anim) {
        // A handle that stands for an object (a brush's centre cross) selects
        // that object, as a press on the object itself does.
        CPickObject* selected = pick;
        if (!owner)
            if (auto* handle = dynamic_cast<CManipulator*>(pick))
                if ((owner = handle->GetSelectTarget()))
                    selected = owner;
        if (owner) {
            // Ctrl toggles the object. A plain press on an unselected object replaces the
            // selection, and a press on a selected object leaves the selection as it is.
            if (ctrl)
                SendSelect(selected, doc, !owner->IsSelected());
            else if (!owner->IsSelected()) {
                doc->DeselectTypes(-1, -1);
                SendSelect(selected, doc, true);
            }
            doc->BuildSelectionBounds();
            doc->Prop_UpdateSelection();
            // A handled selection press gets no release delivered to it.
            m_pCapturedPick = nullptr;
        }
        Sys_RedrawWindows(kRedrawEditViews);
        return;
    }
    // The pick's handler receives the press flags with kMouseLeft added.
    SendDown(pick, this, x, y, flags | kMouseLeft);
    Sys_RedrawWindows(kRedrawEditViews);
}

void CMapView::OnLButtonUp(int flags, int x, int y)
{
    if (!m_pDoc)
        return;
    // A box ends first. StartBox cleared the captured pick, so a box release sends no up.
    if (m_bBoxSelect)
        FinishBox();
    if (CPickObject* pick = m_pCapturedPick) {
        // Forgotten first: the pick's handler may rebuild the handles and
        // delete it.
        m_pCapturedPick = nullptr;
        SendUp(pick, this, x, y, flags | kMouseLeft);
        // After a drag the view's own cursor is given up and the arrow comes back.
        m_bOwnCursor = false;
        m_nOwnCursor = 0;
        if (m_pHost)
            m_pHost->ShowArrowCursor();
    }
}

// ---- middle button ----

void CMapView::OnMButtonDown(int, int, int)
{
    EndHover();
    if (m_pDoc)
        m_pDoc->SetModifiedFlag();
    // A view of kind 0 does not start a camera drag.
    if (m_nViewType == 0)
        return;
    // Capture, a hidden cursor and a centred pointer let each later move be read as an offset from
    // the centre.
    View_Services()->SetMouseCapture(this);
    View_Services()->ShowCursor(this, false);
    CenterCursor();
    m_bCameraDrag = true;
    // The orbit pivot is chosen again at the first Alt move of this drag.
    m_bPivotChosen = false;
}

void CMapView::OnMButtonUp(int, int, int)
{
    if (m_nViewType == 0)
        return;
    m_bCameraDrag = false;
    View_Services()->SetMouseCapture(nullptr);
    View_Services()->ShowCursor(this, true);
}

// ---- moves ----

void CMapView::TextureScrollDrag(int y)
{
    // d is 1.5 times the pixel offset above the centre, and each step is d squared, with d's sign,
    // capped at 256. For example, 10 px above gives 225 and 20 px above gives 256; the scroll
    // never goes below 0.
    const int centre = int(m_fHalfHeight);
    const float d = float(centre - y) * 1.5f;
    m_fTextureScroll = std::max(0.0f, m_fTextureScroll + Sign(d) * std::min(d * d, 256.0f));
    // A move onto the centre changes nothing and neither repaints nor recentres the pointer.
    if (y == centre)
        return;
    RedrawWindow();
    CenterCursor();
}

void CMapView::CameraDrag2D(int x, int y)
{
    const int cx = int(m_fHalfWidth), cy = int(m_fHalfHeight);
    if (x == cx && y == cy)
        return;
    // The offset is 2 map units per pixel divided by the scale. For example, at scale 0.5, 10 px
    // to the right moves the centre 40 units, with the sign flipped for a negative dominant
    // component of Left() or Up().
    float dx = float(x - cx) * 2.0f / m_fScale;
    float dy = float(y - cy) * 2.0f / m_fScale;
    if (Dominant(Left()) < 0.0f)
        dx = -dx;
    if (Dominant(Up()) < 0.0f)
        dy = -dy;
    m_fCenterX += dx;
    m_fCenterY += dy;
    // The edges depend on the centre, so they are recomputed before the repaint.
    CalcSize();
    RedrawWindow();
    CenterCursor();
}

void CMapView::CameraDrag3D(int flags, int x, int y)
{
    const int cx = int(m_fHalfWidth), cy = int(m_fHalfHeight);
    if (x == cx && y == cy)
        return;
    const float dx = float(x - cx), dy = float(y - cy);
    const bool shift = flags & kMouseShift;
    if (flags & kMouseControl) {
        // Ctrl moves the camera along its x axis, with 2 units per pixel of upward motion, or 16
        // with Shift. For example, 5 px up moves it 10 units.
        m_vCamera += m_Camera.m_xAxis * (-dy * 2.0f * (shift ? 8.0f : 1.0f));
    } else if (flags & kMouseAlt) {
        // Changing Shift in the middle of a drag chooses the pivot again.
        if (m_bPivotChosen && shift != m_bPivotShift)
            m_bPivotChosen = false;
        if (!m_bPivotChosen) {
            const bool selection = HasSelection(m_pDoc);
            m_bOrbit = false;
            if (!m_pDoc->IsInTrackAnimationMode()) {
                // With a selection and no Shift, the camera orbits the selection centre. Without a
                // selection but with Shift, it orbits a point 192 units along its x axis. Any
                // other case, and animation mode, turns the camera in place.
                if (selection && !shift) {
                    m_vPivot = m_pDoc->GetSelCenter();
                    m_bOrbit = true;
                } else if (!selection && shift) {
                    m_vPivot = m_vCamera + m_Camera.m_xAxis * 192.0f;
                    m_bOrbit = true;
                }
            }
            m_bPivotChosen = true;
            m_bPivotShift = shift;
        }
        // The turn is 0.35 per pixel on each axis, with horizontal motion turning the camera the
        // other way.
        const float yaw = -0.35f * dx;
        const float pitch = 0.35f * dy;
        // Pitch about the camera's left axis first, then yaw about world up
        // (a product applies its left operand first). Both axes are world
        // directions, so the turn acts after the camera's own matrix: the
        // axes turn as the orbiting position does and keep facing the pivot.
        const mat3x3 rotation = AxisRotation(m_Camera.m_yAxis, pitch) * AxisRotation(sysAxisZ, yaw);
        if (m_bOrbit)
            m_vCamera = m_vPivot + (m_vCamera - m_vPivot) * rotation;
        m_Camera.m_matrix = m_Camera.m_matrix * rotation;
        // The quaternion and the axis vectors are rebuilt from the turned matrix, and the raw
        // angles keep a running total of the turns.
        matrix_to_quaternion(&m_Camera.m_rotation, &m_Camera.m_matrix);
        m_Camera.make_vecs();
        m_Camera.m_rawAngles += vec3(0.0f, pitch, yaw);
    } else {
        // A plain drag pans 2 units per pixel along the camera's left and up axes and forgets the
        // pivot.
        m_bPivotChosen = false;
        m_vCamera += m_Camera.m_yAxis * (2.0f * dx) + m_Camera.m_zAxis * (2.0f * dy);
    }
    RedrawWindow();
    CenterCursor();
}

void CMapView::OnMouseMove(int flags, int x, int y)
{
    COrvexDoc* doc = m_pDoc;
    // Moves count only while this view's document is the active one; such a move also gives the
    // view focus and makes it the active view.
    if (!doc || !View_Services()->IsActiveDocument(doc))
        return;
    if (m_pHost)
        m_pHost->TakeFocus();
    View_Services()->SetActiveView(this);
    m_nLastX = x;
    m_nLastY = y;
    // While a box is being dragged, a move only stores its point and repaints.
    if (m_bBoxSelect) {
        RedrawWindow();
        return;
    }

    if (m_nViewType == kTexture) {
        if (m_bCameraDrag) {
            TextureScrollDrag(y);
            return;
        }
        CShader* shader = R_PickShader(this, x, y);
        // With the left button held, every thumbnail the pointer crosses paints. Otherwise the
        // browser repaints only when the shader under the pointer changes.
        if (flags & kMouseLeft) {
            if (shader && !doc->IsInTrackAnimationMode())
                PaintFromBrowser(shader);
        } else if (shader != m_pHoverShader) {
            m_pHoverShader = shader;
            RedrawWindow();
        }
        return;
    }

    if (Is2DKind(m_nViewType)) {
        if (m_bCameraDrag) {
            CameraDrag2D(x, y);
            return;
        }
        if (m_pCapturedPick) {
            SendMove(m_pCapturedPick, this, x, y, flags);
            return;
        }
        vec3 p;
        // The status bar shows the point under the pointer, snapped to the grid when snapping is
        // on.
        WinXYToVec3(float(x), float(y), &p);
        if (m_bGridSnap)
            p = Sys_SnapVec3(p, m_fGridSize);
        p += vec3(0.0f, 0.0f, 0.0f);  // no "-0.00" in the status bar
        View_Services()->CoordText(
            CStringFormat("%s, X: %.2f, Y: %.2f, Z: %.2f", GetViewTypeString(), double(p.x), double(p.y), double(p.z))
                .c_str());
        // The hover box is 8 px here and 10 px in the perspective view, matching PickBoxSize.
        HoverUpdate(FirstPick(this, x, y, 8, R_PICK_HANDLES), flags, x, y);
        return;
    }

    if (m_nViewType == kPerspective) {
        if (m_bCameraDrag) {
            CameraDrag3D(flags, x, y);
            return;
        }
        if (m_pCapturedPick) {
            SendMove(m_pCapturedPick, this, x, y, flags);
            return;
        }
        HoverUpdate(FirstPick(this, x, y, 10, R_PICK_HANDLES), flags, x, y);
    }
}

// ---- right button ----

void CMapView::OnRButtonDown(int flags, int x, int y)
{
    COrvexDoc* doc = m_pDoc;
    if (!doc)
        return;
    EndHover();
    doc->SetModifiedFlag();
    // The view menu opens for presses inside the top-left corner, x under 100 and y under 30
    // device pixels.
    if (x < 100 && y < 30) {
        View_Services()->DisplayObjectMenu(this, x, y, View_Services()->ViewMenu(this));
        return;
    }
    if (m_nViewType == kTexture)
        return;
    // Alt creates an object at the pointer instead of opening a menu.
    if (flags & kMouseAlt) {
        View_Services()->CreateObjectAtCursor(this, x, y);
        Sys_RedrawWindows(kRedrawEditViews);
        return;
    }
    // Only selected objects offer a popup.
    CPickObject* hit = FirstPick(this, x, y, PickBoxSize(), R_PICK_HANDLES | R_PICK_OBJECTS | R_PICK_SELECTED_ONLY);
    if (!hit)
        return;
    // In animation mode only spline tracks offer a popup.
    if (doc->IsInTrackAnimationMode() && !View_Services()->IsSplineTrack(Top(hit)))
        return;
    // A declined request leaves the press to the window's default handling,
    // which does nothing more here.
    SendPopup(hit, this, x, y, flags);
}

void CMapView::OnRButtonUp(int, int, int) {}

// ---- wheel, focus and keys ----

void CMapView::OnMouseWheel(int, int delta, int, int)
{
    COrvexDoc* doc = m_pDoc;
    if (!doc)
        return;
    EndHover();
    doc->SetModifiedFlag();
    const bool forward = delta > 0;
    if (m_nViewType == kTexture) {
        const float old = m_fThumbnailSize;
        float size = old;
        // The size doubles or halves between 64 and 2048. For example, 256 becomes 512 going
        // forward.
        if (forward && size < 2048.0f)
            size *= 2.0f;
        else if (!forward && size > 64.0f)
            size /= 2.0f;
        m_fThumbnailSize = std::clamp(size, 64.0f, 2048.0f);
        // At a limit the size is unchanged, and the call returns without a layout or a repaint.
        if (m_fThumbnailSize == old)
            return;
        R_AdjustToViewTexture(this, doc->SelectedShader());
    } else if (Is2DKind(m_nViewType)) {
        // The two factors are not inverses: one step forward and one step back take scale 1 to 1.5
        // and then to 1.125. SetScale clamps the result.
        SetScale(forward ? m_fScale * 1.5f : m_fScale * 0.75f);
        CalcSize();
    } else if (m_nViewType == kPerspective) {
        float step = 128.0f;
        // With a selection centre lying ahead (ratio over 0.3), the step becomes half its
        // distance, or 16 within 256 units. For example, a centre 1000 units ahead gives a step of
        // 500.
        if (HasSelection(doc)) {
            const vec3 d = doc->GetSelCenter() - m_vCamera;
            const float len = d.length();
            if (len > 0.0f && Dot(d, m_Camera.m_xAxis) / len > 0.3f)
                step = len < 256.0f ? 16.0f : len / 2.0f;
        }
        if (!forward)
            step = -step;
        m_vCamera += m_Camera.m_xAxis * step;
    }
    RedrawWindow();
}

void CMapView::OnKillFocus()
{
    if (CPickObject* pick = m_pHoveredPick) {
        m_pHoveredPick = nullptr;
        // The leave is sent to the pick directly, not through its parent, and with a null pick.
        pick->OnMouseLeave(this, 0, 0, 0, nullptr);
    }
    // A drag cannot go on without the keyboard and mouse: it ends as a
    // release would, and the cursor comes back.
    const bool dragging = m_pCapturedPick || m_bCameraDrag;
    if (m_pCapturedPick)
        OnLButtonUp(kMouseLeft, m_nLastX, m_nLastY);
    if (m_bCameraDrag)
        OnMButtonUp(0, m_nLastX, m_nLastY);
    // For a pick drag, OnLButtonUp neither releases capture nor shows the cursor, so both are done
    // here for any drag.
    if (dragging) {
        View_Services()->SetMouseCapture(nullptr);
        View_Services()->ShowCursor(this, true);
    }
}

void CMapView::OnMouseLeave()
{
    // A drag keeps its pick and cursor wherever the pointer goes; the hover
    // ended when it began.
    if (m_pCapturedPick || m_bCameraDrag || m_bBoxSelect)
        return;
    EndHover();
    m_bOwnCursor = false;
    m_nOwnCursor = 0;
    if (m_pHost)
        m_pHost->ShowArrowCursor();
}

void CMapView::OnChar(int ch, int repeat)
{
    // Only M or m acts, and auto-repeat beyond the first is ignored.
    if ((ch != 'M' && ch != 'm') || repeat > 1)
        return;
    if (m_nViewType == kTexture) {
        // Leaving the browser goes through SetViewType, which resets the axes from the table,
        // clears picks and recomputes sizes; nothing happens when the last kind is the browser
        // itself.
        if (m_nLastViewType != kTexture) {
            SetViewType(m_nLastViewType);
            RedrawWindow();
        }
        return;
    }
    const int kind = m_nViewType;
    // Entering the browser bypasses SetViewType, so the 2D axes and edges are kept, and the last
    // kind records where M returns to.
    m_nViewType = kTexture;
    if (m_pDoc)
        m_pDoc->ClearAllTrackPicks();
    m_nLastViewType = kind;
    RedrawWindow();
}
