// How an entity looks in the map views and answers the mouse: the box of its
// class, an icon that faces the viewer, the reach of a light, selection and
// dragging, and the menu every entity shares.
#include <cstdio>
#include <strings.h>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IMapViewServices.h"
#include "editor/sdk/RGeometry.h"
#include "editor/sdk/RTexture.h"
#include "editor/sdk/TexCache.h"
#include "foundation/CCmdUI.h"
#include "foundation/MathFunctions.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Translucent blue for lights whose first "light_flags" bit is set, else
// translucent yellow (bytes red, green, blue, alpha in memory order).
constexpr uint32_t kLightBoxFlagged = 0x2000228Fu;
constexpr uint32_t kLightBoxPlain = 0x20FFFF00u;
// Passed to Sys_RedrawWindows after each mouse-down that changes or drags the selection.
constexpr int kRedrawEditing = -129;

bool IsPerspective(CMapView* view) { return MapView_Services()->GetViewKind(view) == CPickObject::kViewPerspective; }

// Gives the 2D wire and 3D shaded colours the same value, sets every material entry to 1 and
// clears the pick name. A caller that wants the mesh pickable must set m_pickName after this call,
// as SetupIconMesh does.
void SetMeshLook(CRenderMesh* mesh, uint32_t colour, bool variant2D, bool tint, bool wire3D)
{
    mesh->m_color2DWire = mesh->m_color3DShaded = colour;
    for (float& m : mesh->m_material)
        m = 1.0f;
    mesh->m_2DVariant = variant2D;
    mesh->m_acceptsTint = tint;
    mesh->m_draw3DWire = wire3D;
    mesh->m_pickName = nullptr;
}
}  // namespace

// ---- the shared menu ----

void CEntity::MakeEntityMenu()
{
    // The menu is built once per entity; a second build would add every item again.
    if (m_bMenuCreated)
        return;
    m_bMenuCreated = true;
    struct Item {
        int id;
        const char* text;
    };
    static const Item kItems[] = {
        {1, "Grab Texture"},
        {2, "Apply Texture"},
        {3, "Select All w/ Texture"},
        {0, CObjectMenu::kSeparator},
        {35070, "Check Selected Objects For Errors..."},
        {0, CObjectMenu::kSeparator},
        {35009, "Hide Selected"},
        {35051, "Show All"},
        {35067, "Hide All"},
        {0, CObjectMenu::kSeparator},
        {35007, "Make Group"},
        {35008, "Make Group and Hide"},
        {35010, "Hide All In Group(s)"},
        {35018, "Show All In Group(s)"},
        {35011, "Select All In Group(s)"},
        {35023, "Remove From Group(s)"},
    };
    // The last argument is true only for ids at or above CObjectMenu::kFirstId, so the three
    // texture items and the separators (id 0) pass false.
    for (const Item& item : kItems)
        m_EntityMenu.AddMenuItem(item.id, item.text, item.id >= CObjectMenu::kFirstId);
}

// Ids 1 to 3 are always greyed out; every other id gets the base menu's handling.
void CEntity::CEntityParmsMenu::OnUpdateCmdUI(int id, CCmdUI* cmdUI)
{
    // The texture items have no action for entities.
    if (id >= 1 && id <= 3) {
        cmdUI->Enable(false);
        return;
    }
    CObjectMenu::OnUpdateCmdUI(id, cmdUI);
}

void CEntity::CEntityParmsMenu::OnMenuItem(int) {}

// ---- meshes ----

void CEntity::UpdateBoxMesh()
{
    // Moves the box by how far the entity has moved since the box was last placed. For example,
    // with a mesh origin of (0,0,0) and an origin of (16,0,8), every vertex shifts by (16,0,8).
    // Storing the new origin makes a second call with no move add zero.
    const vec3 delta = m_origin - m_meshOrigin;
    for (int i = 0; i < m_boxMesh.m_vertexCount; ++i)
        m_boxMesh.m_positions[i] = m_boxMesh.m_positions[i] + delta;
    m_meshOrigin = m_origin;
    m_boxMesh.Changed();
}

void CEntity::SetupIconMesh()
{
    // Both separator styles become ':', so "icons/light.tga" and "icons\light.tga" both ask the
    // cache for "icons:light.tga".
    CString name = m_entDef->GetIcon();
    name.Replace('/', ':');
    name.Replace('\\', ':');
    // The name comes from a game-type file, which a user may edit: what the
    // cache cannot take is reported with the file it came from.
    const CGameDef* game = m_entDef->GetGameDef();
    TC_LoadTextureFrom(&m_iconImage, &m_iconLock, name.c_str(), game ? game->Path() : nullptr);
    // The quad is built only when both the image and the lock loaded. Otherwise the icon mesh gets
    // no vertices here, and GetRenderMesh, which needs exactly 4, draws the box.
    if (m_iconImage != -1 && m_iconLock != -1) {
        m_iconMesh.AllocMesh(4, 2);
        // The indices {0,1,2} and {2,3,0} split the quad into two triangles along the 0–2
        // diagonal.
        static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
        static const vec2 kTexCoords[4] = {vec2(0.0f, 0.0f), vec2(1.0f, 0.0f), vec2(1.0f, 1.0f), vec2(0.0f, 1.0f)};
        const vec3 normal = vec3(1.0f, 1.0f, 0.0f).normalize();
        for (int i = 0; i < 4; ++i) {
            // Every corner starts at the origin; FaceIcon spreads them out each time the icon is
            // fetched for drawing.
            m_iconMesh.m_positions[i] = m_origin;
            m_iconMesh.m_normals[i] = normal;
            m_iconMesh.m_texCoords[i] = kTexCoords[i];
            m_iconMesh.m_colors[i] = kWhite;
        }
        for (int i = 0; i < 6; ++i)
            m_iconMesh.m_indices[i] = kIndices[i];
        m_iconMesh.m_kind = CRenderMesh::kTriangles;
        m_iconMesh.m_color3DWire = kWhite;
        SetMeshLook(&m_iconMesh, kWhite, true, true, false);
        // This is set after SetMeshLook because SetMeshLook clears it; a click on the icon then
        // picks this entity.
        m_iconMesh.m_pickName = this;
    }
    SetupLightBoxMesh();
}

void CEntity::SetupLightBoxMesh()
{
    // The flag is cleared first, so every early return below leaves the render-mesh count and
    // lookup ignoring the boxes.
    m_lightBoxesValid = false;
    m_solidLightBox.FreeMesh();
    m_wireLightBox.FreeMesh();
    if (!m_entDef || strcasecmp(m_entDef->GetClassNameA(), "light") != 0)
        return;
    CObjProp* size = CObjProp::FindProp(&m_keys, "light_size");
    CObjProp* range = CObjProp::FindProp(&m_keys, "function_range");
    CObjProp* flags = CObjProp::FindProp(&m_keys, "light_flags");
    if (!size || !range || !flags)
        return;
    // A range of one number has no second one: it counts as 0.
    float first = 0.0f, second = 0.0f;
    // sscanf returns how many numbers it read. Only the second number of "function_range" sets the
    // size of the box.
    if (std::sscanf(range->GetString(), "%f %f", &first, &second) < 2)
        second = 0.0f;
    // With "light_size" of "1 2 1" and a range of "0 256", h is 128 and reach is (128,256,128).
    // The box then runs from origin−reach to origin+reach.
    const float h = second * 0.5f;
    vec3 s;
    std::sscanf(size->GetString(), "%f %f %f", &s.x, &s.y, &s.z);
    const vec3 reach(s.x * h, s.y * h, s.z * h);
    const vec3 mins = m_origin - reach, maxs = m_origin + reach;
    int flagBits = 0;
    // Only the lowest bit of the integer picks the solid box's colour.
    std::sscanf(flags->GetString(), "%d", &flagBits);
    R_MakeBoxMeshCmds(&m_solidLightBox, mins, maxs, true, false);
    SetMeshLook(&m_solidLightBox, (flagBits & 1) ? kLightBoxFlagged : kLightBoxPlain, true, false, false);
    R_MakeBoxMeshCmds(&m_wireLightBox, mins, maxs, false, false);
    SetMeshLook(&m_wireLightBox, kWhite, false, false, false);
    m_lightBoxesValid = true;
}

// Each vertex gets the sum of the texture-space vectors from every triangle corner at it, and then
// that sum is normalized. For the corner at v, p is the previous corner and n is the next one.
// With indices (4,5,6) and k=0, p=6, v=4 and n=5. The mesh is read as three indices per primitive.
// If any of the four arrays is missing, the mesh is left unchanged.
void CEntity::GenTriMeshTXSpaceVecs(CRenderMesh* mesh)
{
    if (!mesh->m_tangentS || !mesh->m_tangentT || !mesh->m_texCoords || !mesh->m_normals)
        return;
    // The sums below add into these arrays, so they must start from zero.
    for (int i = 0; i < mesh->m_vertexCount; ++i)
        mesh->m_tangentS[i] = mesh->m_tangentT[i] = vec3::zero;
    for (int t = 0; t < mesh->m_primitiveCount; ++t) {
        const uint16_t* corner = mesh->m_indices + 3 * t;
        for (int k = 0; k < 3; ++k) {
            const int p = corner[(k + 2) % 3], v = corner[k], n = corner[(k + 1) % 3];
            const vec3* points[3] = {&mesh->m_positions[p], &mesh->m_positions[v], &mesh->m_positions[n]};
            const vec2* st[3] = {&mesh->m_texCoords[p], &mesh->m_texCoords[v], &mesh->m_texCoords[n]};
            vec3 out[2];
            R_GetTXSpaceVecs(points, &mesh->m_normals[v], st, out);
            mesh->m_tangentS[v] = mesh->m_tangentS[v] + out[0];
            mesh->m_tangentT[v] = mesh->m_tangentT[v] + out[1];
        }
    }
    for (int i = 0; i < mesh->m_vertexCount; ++i) {
        mesh->m_tangentS[i].normalize();
        mesh->m_tangentT[i].normalize();
    }
}

// The count is 0 for an owner definition, and 0 for an icon-drawn class when the view hides icons.
// A selected light with valid boxes gives 3 (icon or box, wire box, solid box), except in a
// perspective view with lighting on, where it gives 1. In every other case it is 1. These counts
// match the indices GetRenderMesh takes.
int CEntity::GetNumRenderMeshes(CMapView* view)
{
    if (IsOwnerDef())
        return 0;
    if (m_entDef && m_entDef->GetDrawStyle() == CEntDef::DRAW_ICON && !MapView_Services()->GetShowIcons(view))
        return 0;
    if (m_lightBoxesValid && IsSelected()) {
        COrvexDoc* doc = MapView_Services()->GetDocument(view);
        if (IsPerspective(view) && doc && doc->GetViewLightingFlag())
            return 1;
        return 3;
    }
    return 1;
}

// With an icon size of (16,32), b is y·8 and a is z·16, so the quad is 16 units wide along y and
// 32 tall along z, centred on the origin.
void CEntity::FaceIcon(CMapView* view)
{
    vec3 y, z;
    MapView_Services()->GetFacingAxes(view, &y, &z);
    vec2 size;
    m_entDef->GetIconSize(&size);
    // y runs across the screen and z up it: the width goes along y, the
    // height along z.
    const vec3 a = z * (size.y * 0.5f), b = y * (size.x * 0.5f), o = m_origin;
    m_iconMesh.m_positions[0] = o + a + b;
    m_iconMesh.m_positions[1] = o + a - b;
    m_iconMesh.m_positions[2] = o - a - b;
    m_iconMesh.m_positions[3] = o - a + b;
    m_iconMesh.m_texture = m_iconTexture;
    m_iconMesh.Changed();
}

CRenderMesh* CEntity::GetRenderMesh(int index, CMapView* view)
{
    // The texture is made on the first fetch after the icon loaded. Once it is non-null it is
    // never made again. If TC_AllocRTex returns null, the next fetch tries again.
    if (m_entDef && m_iconImage != -1 && m_iconLock != -1 && !m_iconTexture) {
        m_iconTexture = TC_AllocRTex(m_iconLock, m_iconImage);
        if (m_iconTexture) {
            m_iconTexture->ownerData = m_iconImage;
            m_iconTexture->owner = reinterpret_cast<void*>(intptr_t(m_iconLock));
        }
    }
    // Index 0 is the icon only when its texture and its 4-vertex quad exist. Index 1 is the wire
    // light box and index 2 the solid one, but only while the boxes are valid. Any other case
    // gives the entity's box.
    if (index == 0 && m_entDef && m_iconTexture && m_iconMesh.m_vertexCount == 4) {
        FaceIcon(view);
        return &m_iconMesh;
    }
    if (m_lightBoxesValid && index == 1)
        return &m_wireLightBox;
    if (m_lightBoxesValid && index == 2)
        return &m_solidLightBox;
    return &m_boxMesh;
}

// ---- mouse ----

void CEntity::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    IMapViewServices* views = MapView_Services();
    // Cleared on every press, so a drag never carries over from an earlier click.
    m_dragging = false;
    COrvexDoc* doc = views->GetDocument(view);
    if (!doc)
        return;
    // Unselected: without Ctrl the selection is first cleared (undoably), then this entity is
    // selected, and a 2D view starts a drag. Selected with Ctrl: it is deselected. Selected in 2D:
    // the selection is dragged as it is, and the return skips the interface update. Selected in
    // perspective: only this entity stays selected.
    const bool ctrl = (flags & kMouseCtrl) != 0;
    const bool perspective = IsPerspective(view);
    if (!IsSelected()) {
        if (!ctrl) {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
        }
        Select(doc, pick, true);
        doc->Prop_UpdateSelection();
        if (!perspective) {
            m_dragging = true;
            views->BeginDragSel(view, x, y, flags);
        }
    } else if (ctrl) {
        doc->MakeUndoDeselectAction();
        Deselect(doc, pick, true);
        doc->Prop_UpdateSelection();
    } else if (!perspective) {
        m_dragging = true;
        views->BeginDragSel(view, x, y, flags);
        Sys_RedrawWindows(kRedrawEditing);
        return;
    } else {
        doc->MakeUndoDeselectAction();
        doc->ClearSelection();
        Select(doc, pick, true);
        doc->Prop_UpdateSelection();
    }
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditing);
}

void CEntity::OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject*)
{
    // Moves are forwarded only while a drag that began on this entity is under way.
    if (m_dragging)
        MapView_Services()->DragSel(view, x, y, flags);
}

void CEntity::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    MapView_Services()->ReleaseMouseCapture(view);
}

bool CEntity::OnPopupMenu(CMapView* view, int x, int y, int, CPickObject*)
{
    // Returns false for an unselected entity so the menu is not shown for it. The view and entity
    // are stored in the menu before it is displayed.
    if (!IsSelected())
        return false;
    m_EntityMenu.m_view = view;
    m_EntityMenu.m_entity = this;
    MapView_Services()->DisplayObjectMenu(view, x, y, &m_EntityMenu);
    return true;
}
