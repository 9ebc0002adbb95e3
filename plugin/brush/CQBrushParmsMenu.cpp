/*
 * The brush's popup menu acts on the document's whole selection, using the brush, face and view
 * that the opener stored only as the menu's subject. OnUpdateCmdUI enables, checks and labels each
 * item by id, and OnMenuItem sends the same ids to the private handlers. Ids from kLinkToEntity
 * upward index the game's brush-owning entity classes in the order OwnerDefs returns them, so both
 * functions must see the same list. Snap, paint, unlink and link each open or build an undo step
 * before they change the map, and the handlers finish by refreshing the selection interface and
 * redrawing.
 */
#include "plugin/brush/CQBrushParmsMenu.h"

#include <cmath>
#include <memory>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "foundation/CCmdUI.h"
#include "foundation/OSAlerts.h"
#include "plugin/brush/BrushCSG.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CUndoRedoLinkRepaint.h"

namespace {
constexpr int kRedrawAll = COrvexDoc::kRedrawEditViews;
constexpr int kRedrawTexture = 128;
constexpr int kRedrawPerspective = 1;
// Owned brushes (2) and entities that own brushes (4).
constexpr int kOwnedOrOwners = 6;

// The list links are typed as the base node, so each step casts back to a map object.
CMapObject* Next(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

void Refresh(COrvexDoc* doc)
{
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
    Sys_RedrawWindows(kRedrawAll);
}

// Selected brushes in list order; selected objects that are not brushes, such as entities, are
// skipped.
std::vector<CQBrush*> SelectedBrushes(COrvexDoc* doc)
{
    std::vector<CQBrush*> brushes;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = Next(o))
        if (CQBrush* b = dynamic_cast<CQBrush*>(o))
            brushes.push_back(b);
    return brushes;
}

// Sign is ignored: a view axis of (0,-1,0) gives 1. A zero vector gives 0.
int FirstNonZeroAxis(const vec3& v)
{
    for (int j = 0; j < 3; ++j)
        if (v[j] != 0.0f)
            return j;
    return 0;
}

// The brush-owning entity classes of the document's game, in the order the
// menu numbers them.
std::vector<CEntDef*> OwnerDefs(COrvexDoc* doc)
{
    std::vector<CEntDef*> defs;
    CGameDef* game = doc->GameDef();
    for (CEntDef* d = game ? game->EntDefList()->head : nullptr; d; d = static_cast<CEntDef*>(d->next))
        if (d->IsOwner() && !d->IsBaseClass())
            defs.push_back(d);
    return defs;
}
}  // namespace

CQBrush::CQBrushParmsMenu::~CQBrushParmsMenu() = default;

COrvexDoc* CQBrush::CQBrushParmsMenu::Document() const
{
    return m_doc ? m_doc : CBrushViewServices::Current().GetDocument(m_view);
}

// A resolved shader's display name takes precedence over the stored name. With no face the name is
// empty.
const char* CQBrush::CQBrushParmsMenu::FaceTextureName() const
{
    if (!m_face)
        return "";
    if (m_face->m_shader)
        return m_face->m_shader->GetDisplayName();
    return m_face->m_textureName;
}

// True only for a non-empty selection in which every object counts as an owned brush or an owning
// entity. Every selected brush must also share one owner: the first object's own UID if that
// object is an entity, otherwise the first object's owner UID.
bool CQBrush::CQBrushParmsMenu::CanUnlink(COrvexDoc* doc) const
{
    const int all = doc->GetSelectedObjectCount(-1, -1);
    if (all == 0 || doc->GetSelectedObjectCount(-1, kOwnedOrOwners) != all)
        return false;
    CMapObject* first = doc->GetSelectedObjectList()->head;
    const int owner = dynamic_cast<CEntity*>(first) ? first->GetUID() : first->GetOwnerUID();
    for (CMapObject* o = first; o; o = Next(o))
        if (dynamic_cast<CQBrush*>(o) && o->GetOwnerUID() != owner)
            return false;
    return true;
}

void CQBrush::CQBrushParmsMenu::OnUpdateCmdUI(int id, CCmdUI* cmdUI)
{
    COrvexDoc* doc = Document();
    if (!doc || !cmdUI)
        return;
    const int selected = doc->GetSelectedObjectCount(-1, -1);
    switch (id) {
    case kEditFaces:
        cmdUI->Enable(true);
        cmdUI->SetCheck(doc->IsEditingFaces() ? 1 : 0);
        break;
    case kEditVerts:
        cmdUI->Enable(true);
        cmdUI->SetCheck(doc->IsEditingVerts() ? 1 : 0);
        break;
    case kLockTexture:
        cmdUI->Enable(true);
        cmdUI->SetCheck(m_brush && m_brush->m_lockTexture ? 1 : 0);
        break;
    case kGrabTexture:
        cmdUI->Enable(true);
        cmdUI->SetText(CStringFormat("Grab \"%s\"", FaceTextureName()));
        break;
    case kApplyTexture: {
        cmdUI->Enable(true);
        // With no texture selected there is no name to show.
        const char* name = doc->SelectedShaderDisplayName();
        cmdUI->SetText(CStringFormat("Apply \"%s\"", name ? name : ""));
        break;
    }
    case kSelectAllWithTexture:
        cmdUI->Enable(true);
        cmdUI->SetText(CStringFormat(doc->IsEditingFaces() ? "Select Faces With \"%s\"" : "Select Objects With \"%s\"",
                                     FaceTextureName()));
        break;
    case kSnapToGrid:
    case kSelectSameContents:
    case kSelectSameSurface:
        cmdUI->Enable(true);
        break;
    case kUnlinkFromEntity:
        cmdUI->Enable(CanUnlink(doc));
        break;
    case kHollow:
    case kCarve:
        // Enabled only when every selected object is counted as a brush by the (kClassBrush, 1)
        // query and at least one object is selected.
        cmdUI->Enable(selected > 0 && doc->GetSelectedObjectCount(kClassBrush, 1) == selected);
        break;
    default:
        // Only free brushes: one an entity owns is unlinked before it is
        // linked to another.
        if (id >= kLinkToEntity)
            cmdUI->Enable(selected > 0 && doc->GetSelectedObjectCount(kClassBrush, 1) == selected);
        break;
    }
}

void CQBrush::CQBrushParmsMenu::OnMenuItem(int id)
{
    COrvexDoc* doc = Document();
    if (!doc)
        return;
    switch (id) {
    case kEditFaces:
        EditFaces(doc);
        break;
    case kEditVerts:
        EditVerts(doc);
        break;
    case kLockTexture:
        if (m_brush) {
            // The new state is the opposite of m_brush's, set on every selected brush, so a mixed
            // selection ends up uniform. No undo step is made, and the document is marked modified
            // only when some brush actually changed.
            const bool lock = !m_brush->m_lockTexture;
            bool changed = false;
            for (CQBrush* b : SelectedBrushes(doc)) {
                changed = changed || b->m_lockTexture != lock;
                b->m_lockTexture = lock;
            }
            // The lock is saved with the brush.
            if (changed)
                doc->SetModifiedFlag(true);
        }
        break;
    case kGrabTexture:
        // A null shader on the face is passed as it is. The texture view is adjusted and redrawn
        // even when there is no face.
        if (m_face)
            doc->SetSelectedShader(m_face->m_shader);
        CBrushViewServices::Current().AdjustToViewTexture();
        Sys_RedrawWindows(kRedrawTexture);
        break;
    case kApplyTexture:
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Paint Selection");
        doc->PaintSelection();
        Sys_RedrawWindows(kRedrawPerspective);
        break;
    case kSelectAllWithTexture:
        // Selection uses the stored texture name, not the display name shown in the item's label.
        if (m_face)
            doc->SelectObjectsByShader(m_face->m_textureName);
        Refresh(doc);
        break;
    case kSnapToGrid:
        SnapToGrid(doc);
        break;
    case kSelectSameContents:
        if (m_brush) {
            const int contents = m_brush->GetContents();
            // A brush with no contents asks for mask 1, which SelectByContents also reads as
            // "brushes whose contents are zero". Example: contents 0 gives mask 1, and every
            // visible unselected brush with bit 1 set or with no contents is selected.
            SelectByContents(doc, contents ? contents : 1, 0);
        }
        break;
    case kSelectSameSurface:
        if (m_brush)
            SelectByContents(doc, 0, m_brush->GetSurfaceFlags());
        break;
    case kUnlinkFromEntity:
        UnlinkFromEntity(doc);
        break;
    case kHollow:
        CSG_HollowCommand(doc);
        break;
    case kCarve:
        CSG_Carve(doc);
        break;
    default:
        if (id >= kLinkToEntity)
            LinkToEntity(doc, id - kLinkToEntity);
        break;
    }
}

void CQBrush::CQBrushParmsMenu::EditFaces(COrvexDoc* doc)
{
    // Turning face editing off turns vertex editing off too. Turning it on leaves vertex editing
    // as it was.
    const bool wasOn = doc->IsEditingFaces();
    if (wasOn) {
        doc->SetEditingFaces(false);
        doc->SetEditingVerts(false);
    } else {
        doc->SetEditingFaces(true);
    }
    // Turning face editing on selects every face of each selected brush. Either way, vertex
    // manipulators are removed.
    for (CQBrush* b : SelectedBrushes(doc)) {
        if (wasOn)
            b->DeselectAllFaces();
        else
            b->SelectAllFaces();
        b->DestroyVertexManipulators(doc);
    }
    Refresh(doc);
}

void CQBrush::CQBrushParmsMenu::EditVerts(COrvexDoc* doc)
{
    // Mirrors EditFaces: faces are always deselected, and manipulators are created only when
    // vertex editing is turned on.
    const bool wasOn = doc->IsEditingVerts();
    if (wasOn) {
        doc->SetEditingFaces(false);
        doc->SetEditingVerts(false);
    } else {
        doc->SetEditingVerts(true);
    }
    for (CQBrush* b : SelectedBrushes(doc)) {
        b->DeselectAllFaces();
        if (wasOn)
            b->DestroyVertexManipulators(doc);
        else
            b->CreateVertexManipulators(doc);
    }
    Refresh(doc);
}

void CQBrush::CQBrushParmsMenu::SnapToGrid(COrvexDoc* doc)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    // In the 3D view all three axes snap. In a 2D view only the view's two axes snap, each found
    // as the first nonzero component of its direction. Example: h = (1,0,0) and v = (0,0,1) snap x
    // and z and leave y.
    bool axes[3] = {true, true, true};
    if (views.GetViewType(m_view) != kViewPerspective) {
        vec3 h, v;
        views.GetViewAxes(m_view, &h, &v);
        axes[0] = axes[1] = axes[2] = false;
        axes[FirstNonZeroAxis(h)] = true;
        axes[FirstNonZeroAxis(v)] = true;
    }
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle("Snap Selection To Grid");
    const float grid = views.GetGridSize(m_view);
    doc->SnapSelectionToGrid(grid, axes[0], axes[1], axes[2]);
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawAll);
    // Each brush's m_snapRefused is read after the snap, and the alert reports how many brushes
    // were left unsnapped.
    int refused = 0;
    for (CQBrush* b : SelectedBrushes(doc))
        refused += b->m_snapRefused ? 1 : 0;
    if (refused > 0)
        OS_OkAlertMessage("Snap To Grid",
                          CStringFormat("%d brush(es) could not be snapped to the grid of %g without losing a face, "
                                        "and were left as they were.",
                                        refused, double(grid)));
}

void CQBrush::CQBrushParmsMenu::SelectByContents(COrvexDoc* doc, int contentsMask, int surfaceMask)
{
    // One pass over the objects as they were: selecting one may take
    // companions along, which are then no longer in the unselected list.
    CLinkedList<CMapObject>* unselected = doc->GetObjectList();
    // The list is copied first because selecting moves objects out of it while the loop runs.
    std::vector<CMapObject*> objects;
    for (CMapObject* o = unselected->head; o; o = Next(o))
        objects.push_back(o);
    for (CMapObject* o : objects) {
        CQBrush* b = dynamic_cast<CQBrush*>(o);
        // GetHolder() != unselected skips objects that are already selected, including those taken
        // along by an earlier selection in this loop. Hidden objects and objects of another class
        // are also skipped.
        if (!b || !b->IsVisible() || b->GetClass() != kClassBrush || b->GetHolder() != unselected)
            continue;
        const int contents = b->GetContents();
        if ((contents & contentsMask) || (b->GetSurfaceFlags() & surfaceMask) ||
            ((contentsMask & 1) && contents == 0))
            b->Select(doc, nullptr, true);
    }
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrush::CQBrushParmsMenu::UnlinkFromEntity(COrvexDoc* doc)
{
    CEntity* entity = nullptr;
    // The first selected entity is the one unlinked; any other selected objects do not matter.
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o && !entity; o = Next(o))
        entity = dynamic_cast<CEntity*>(o);
    if (!entity)
        return;
    // The faces of the brushes it owns, before and after they go free.
    std::vector<CQBrush*> owned;
    const int count = entity->GetOwnedCount();
    // Owned brushes are gathered only when the entity has a UID. The returned array is freed by
    // the unique_ptr, and the loop stops at count entries or at the first null.
    if (count > 0 && entity->GetUID() != -1) {
        std::unique_ptr<CMapObject*[]> objects(doc->GetObjectsForOwner(entity->GetUID(), count, true, true));
        for (int i = 0; objects && i < count && objects[size_t(i)]; ++i)
            if (CQBrush* b = dynamic_cast<CQBrush*>(objects[size_t(i)]))
                owned.push_back(b);
    }
    // The owned brushes' faces are remembered before and after UnlinkOwnedObjects, so Undo can
    // restore whatever unlinking did to them.
    auto* action = new CUndoRedoUnlinkFaces;
    for (CQBrush* b : owned)
        action->Before().Remember(b);
    entity->UnlinkOwnedObjects(doc);
    for (CQBrush* b : owned)
        action->After().Remember(b);
    doc->Prop_RemoveObject(entity);
    doc->DetachObject(entity);
    action->InitUndo(entity);
    action->SetTitle("Unlink From Entity");
    doc->AddUndoItem(action);
    doc->Prop_UpdateSelection();
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrush::CQBrushParmsMenu::LinkToEntity(COrvexDoc* doc, int n)
{
    const std::vector<CEntDef*> defs = OwnerDefs(doc);
    // An index outside the class list or an empty selection does nothing.
    if (n < 0 || n >= int(defs.size()) || !doc->GetSelectedObjectList()->head)
        return;
    CEntDef* def = defs[size_t(n)];
    // A brush one entity owns is not given to a second: it would be written
    // with both.
    const std::vector<CQBrush*> brushes = SelectedBrushes(doc);
    // The whole link is refused if any selected brush already has an owner.
    for (CQBrush* b : brushes)
        if (b->GetOwnerUID() != -1)
            return;
    // The repaint and what the owner does to the faces are part of the
    // link's undo step, so Undo gives the faces back as they were.
    CUndoRedoLinkRepaint* action = new CUndoRedoLinkRepaint;
    for (CQBrush* b : brushes)
        action->Before().Remember(b);
    const char* repaint = def->GetRepaint();
    // The class's repaint texture, when it names one, is painted on every selected brush before
    // the entity exists, so the "before" state recorded above holds the original faces.
    if (repaint && *repaint) {
        CShader* shader = doc->ShaderForName(repaint);
        for (CQBrush* b : brushes)
            b->PaintFaces(repaint, shader);
    }
    CMapObject* made = CEntity::MakeEntity(doc, def);
    CEntity* entity = dynamic_cast<CEntity*>(made);
    // When the class yields no entity, the created object and the undo action are deleted and
    // nothing is added.
    if (!entity) {
        delete made;
        delete action;
        return;
    }
    // The entity is placed at the origin and given a UID before it is named and added to the map.
    // It then takes ownership of the whole current selection.
    entity->SetObjectWorldPos(vec3::zero, doc);
    doc->AssignUID(entity);
    // Named as a created object is, so the tree and the panel can show it.
    entity->SetName(doc->MakeUniqueObjectName(entity).c_str());
    doc->AddObjectToMap(entity);
    entity->OwnObjectList(doc, doc->GetSelectedObjectList());
    // The door is an object of the map: it is listed, its brushes under it.
    doc->Prop_AddObject(entity);
    for (CQBrush* b : brushes)
        action->After().Remember(b);
    doc->AddObjectToSelection(entity);
    Refresh(doc);
    // The undo item is added last, once the entity, its brushes' final faces and the selection are
    // all in place.
    action->InitUndo(entity);
    action->SetTitle("Link To Entity");
    doc->AddUndoItem(action);
}
