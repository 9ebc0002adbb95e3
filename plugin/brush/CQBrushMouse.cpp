// How a brush answers the mouse in the map views: selection, the rubber band
// in the 2D views, face selection and the texture drag "Manipulate Texture"
// in the 3D view, and its popup menu. Also keeps Quake 2 area-portal
// contents in step with the entity that owns the brush.
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushFaceChange.h"
#include "plugin/brush/CQBrushParmsMenu.h"

namespace {
// The brush keeps a small drag state between press, move and release: m_selectionDrag for a rubber
// band in a 2D view, and m_faceDrag, m_faceDragMoving, m_pressY and m_textureUndoOpened for the
// texture drag on selected faces in the 3D view. OnMouseDown chooses the mode. OnMouseMove either
// hands the move to the view's band drag or turns vertical mouse motion into a face change for the
// whole selection. OnMouseUp releases the cursor and settles which faces stay selected.
// OnPopupMenu fills the shared brush menu before showing it, and UpdateOwnerContents sets or
// clears Quake 2 area-portal contents by the owner's class.
constexpr int kRedrawAll = COrvexDoc::kRedrawEditViews;

// Matches the pick against this brush's faces by address and returns -1 when pick is null or is
// none of them.
int FaceIndex(const CQBrush& brush, const CPickObject* pick)
{
    for (int f = 0; pick && f < brush.m_faceCount; ++f)
        if (&brush.m_faces[size_t(f)] == pick)
            return f;
    return -1;
}

bool IsPerspective(CMapView* view)
{
    return CBrushViewServices::Current().GetViewType(view) == CPickObject::kViewPerspective;
}
}  // namespace

void CQBrush::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc)
        return;
    const bool control = flags & kFlagControl;
    const bool shift = flags & kFlagShift;
    m_selectionDrag = false;
    m_faceDrag = false;
    // Face mode in the 3D view. A press on an unselected brush first selects it, replacing the
    // selection unless Shift or Control is held, and then works on the picked face.
    if (doc->IsEditingFaces() && IsPerspective(view)) {
        m_pressY = y;
        if (!IsSelected()) {
            if (!shift && !control) {
                doc->MakeUndoDeselectAction();
                doc->ClearSelection();
            }
            Select(doc, pick, true);
            doc->UpdateSelectionInterface();
            doc->Prop_UpdateSelection();
        }
        const int face = FaceIndex(*this, pick);
        if (face < 0)
            return;
        // A press on a face that is already selected arms a texture drag and keeps the other
        // selected faces, so they move together. Only a release with no drag narrows the selection
        // to this face. A press on an unselected face replaces the face selection, or adds to it
        // with Control.
        const bool faceSelected = m_faces[size_t(face)].m_selected;
        if (faceSelected) {
            m_faceDrag = true;
            m_faceDragMoving = false;
            m_textureUndoOpened = false;
        } else if (!control) {
            DeselectAllFaces();
        }
        SetFaceSelected(face, true);
        doc->Prop_UpdateSelection();
    } else if (IsSelected()) {
        // Already selected: Control deselects the brush. In a 2D view a plain press starts a band
        // drag and returns before the redraw. In the 3D view the brush becomes the only selected
        // object.
        if (control) {
            doc->MakeUndoDeselectAction();
            Deselect(doc, nullptr, true);
        } else if (!IsPerspective(view)) {
            m_selectionDrag = true;
            views.BeginDragSel(view, x, y, flags);
            return;
        } else {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
            Select(doc, nullptr, true);
        }
        doc->Prop_UpdateSelection();
        doc->UpdateSelectionInterface();
    } else {
        if (!control) {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
        }
        Select(doc, pick, true);
        doc->Prop_UpdateSelection();
        doc->UpdateSelectionInterface();
        // An unselected brush picked in a 2D view also starts a band drag, so the press can grow
        // into a rubber band.
        if (!IsPerspective(view)) {
            m_selectionDrag = true;
            views.BeginDragSel(view, x, y, flags);
        }
    }
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrush::OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject*)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    if (m_selectionDrag) {
        views.DragSel(view, x, y, flags);
        return;
    }
    if (!m_faceDrag)
        return;
    // The first move whose y differs from the press starts the drag: the cursor is hidden,
    // captured and centred. That move changes nothing.
    if (!m_faceDragMoving) {
        if (y == m_pressY)
            return;
        m_faceDragMoving = true;
        views.ShowCursor(view, false);
        views.SetMouseCapture(view);
        views.CenterCursor(view);
        return;
    }
    COrvexDoc* doc = views.GetDocument(view);
    // The cursor is put back at the view's centre after each change, so delta is the motion since
    // the last event, positive upward. Example: client height 400 and y = 190 give delta 10, which
    // is an x shift of 10, a y shift of 10 with Shift, a rotation of 2.5 with Alt, or both scales
    // changed by 0.1 with Control.
    const float delta = float(views.GetClientHeight(view) / 2 - y);
    if (!doc || delta == 0.0f)
        return;
    BrushFaceChange_t change;
    const char* prop;
    // Control wins over Alt, and Alt over Shift. The property named here is then marked as changed
    // and selected in the property panel.
    if (flags & kFlagControl) {
        change.m_xScale = change.m_yScale = delta / 100.0f;
        prop = "x scale";
    } else if (AltDown(flags)) {
        change.m_rotation = delta * 0.25f;
        prop = "rotation";
    } else if (flags & kFlagShift) {
        change.m_yShift = delta;
        prop = "y shift";
    } else {
        change.m_xShift = delta;
        prop = "x shift";
    }
    // The undo step is opened only once per drag, on its first change, so the whole drag undoes as
    // one "Manipulate Texture".
    if (!m_textureUndoOpened) {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Manipulate Texture");
        m_textureUndoOpened = true;
    }
    views.CenterCursor(view);
    doc->GetSelectedObjectList()->WalkList(ApplyFaceChangeCallback, &change, doc);
    doc->Prop_PropChange(prop);
    doc->Prop_SelectProp(prop);
    views.RedrawWindow(view);
}

void CQBrush::OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (m_selectionDrag) {
        m_selectionDrag = false;
        views.EndDragSel(view, x, y, flags);
        if (doc)
            doc->UpdateSelectionInterface();
        return;
    }
    if (!m_faceDrag)
        return;
    m_faceDrag = false;
    const bool moved = m_faceDragMoving;
    if (moved) {
        views.SetMouseCapture(nullptr);
        views.ShowCursor(view, true);
    }
    const int face = FaceIndex(*this, pick);
    const bool control = flags & kFlagControl;
    // After a drag the selection stays as it is. A Control release without a drag deselects the
    // picked face if it is selected. A plain release selects only the picked face.
    if (control || moved) {
        if (face >= 0 && m_faces[size_t(face)].m_selected && !moved && control) {
            SetFaceSelected(face, false);
            views.RedrawWindow(view);
        }
    } else {
        DeselectAllFaces();
        SetFaceSelected(face, true);
        views.RedrawWindow(view);
    }
    m_faceDragMoving = false;
    if (doc)
        doc->Prop_UpdateSelection();
}

bool CQBrush::OnPopupMenu(CMapView* view, int x, int y, int, CPickObject* pick)
{
    if (!IsSelected())
        return false;
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    CQBrushParmsMenu* menu = doc ? views.GetBrushMenu(doc) : nullptr;
    if (!menu)
        return false;
    const int face = FaceIndex(*this, pick);
    menu->m_brush = this;
    // When the pick is not one of this brush's faces, the menu falls back to the first face, or
    // null on a brush with no faces.
    menu->m_face = face >= 0 ? &m_faces[size_t(face)] : (m_faceCount > 0 ? &m_faces[0] : nullptr);
    menu->m_view = view;
    menu->m_doc = doc;
    views.DisplayObjectMenu(view, x, y, menu);
    return true;
}

void CQBrush::UpdateOwnerContents(COrvexDoc* doc)
{
    // Only Quake 2 brushes take part. A brush owned by an entity of class func_areaportal
    // (compared case-insensitively) gets area-portal contents. A brush owned by any other class is
    // left unchanged.
    if (m_gameKind != kQuake2 || !doc)
        return;
    if (CEntity* owner = GetOwner(doc)) {
        if (CString(owner->GetClassname()).CompareNoCase("func_areaportal") != 0)
            return;
        ClearSurfaceFlags();
        ClearContents();
        SetAreaportalContents();
        UpdateSpecialShaders(doc);
        UpdateRenderTexCoords();
        UpdateRenderTangents();
        return;
    }
    // A brush with no owner that still holds area-portal contents loses them. Its contents,
    // surface flags and value are then derived again from its textures.
    if (!(GetContents() & kContentsAreaPortal))
        return;
    ClearSurfaceFlags();
    ClearContents();
    // With no texture selected each face keeps its own name.
    const char* selected = doc->SelectedShaderName();
    // Repainting comes before the defaults so that they are taken from the newly selected texture.
    if (selected && *selected)
        PaintFaces(selected, doc->SelectedShader());
    DefaultContentsFromTexture(false);
    DefaultSurfaceFromTexture(false);
    DefaultValueFromTexture(false);
    UpdateRenderTexCoords();
    UpdateRenderTangents();
}
