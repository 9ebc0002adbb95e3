/*
 * Draws the editor's map views with fixed-function OpenGL. R_DrawMapView binds the view's context
 * and picks the texture sheet, a 2D orthographic view or the perspective view by view kind. Each
 * of these ends with the text overlay and a buffer swap. GL state goes through r_glWanted: a step
 * sets the state bits, blend bits, arrays and texture unit it wants, then R_glCommitState applies
 * them before geometry is issued. Object lists are drawn by the view's batches or by per-mesh
 * callbacks, and the unselected objects may come from a cached scene picture keyed by a hash of
 * the view. The selected objects, handles, selection box, names, leak trace and drag box are then
 * drawn over that picture.
 */
#include "editor/render/RViewDraw.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CManipulator.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/CShader.h"
#include "editor/render/CGLContextScope.h"
#include "editor/render/CViewBatches.h"
#include "editor/render/RDraw.h"
#include "editor/render/RGL.h"
#include "editor/render/RPick.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/CRenderView.h"

// When false, every list goes through R_DrawObjectList and every handle draws itself one by one.
bool r_viewBatching = true;

namespace {
// The array bits cleared from a caller's state word, so that the arrays set afterwards are the
// only ones on.
constexpr uint32_t kArrayMasks =
    GLS_VERTEX_ARRAY_MASK | GLS_NORMAL_ARRAY_MASK | GLS_COLOR_ARRAY_MASK | GLS_INDEX_ARRAY_MASK;
}

namespace {

// The word's four bytes, in memory order, are taken as red, green, blue and alpha.
void Color(uint32_t rgba) { glColor4ubv(reinterpret_cast<const GLubyte*>(&rgba)); }

void Want(uint32_t stateBits, uint32_t blendBits)
{
    r_glWanted.stateBits = stateBits;
    r_glWanted.blendBits = blendBits;
}

// Only unit 0 is set. A stride of 8 is two floats per coordinate. Without coords, the
// texture-coordinate array is switched off and the pointer fields keep their earlier values.
void WantUnitTexture(RTex_s* texture, uint32_t env, const vec2* coords)
{
    glTexUnit_s& u = r_glWanted.units[0];
    u.texture = texture;
    u.unitBits = env | (coords ? GLTU_TEXCOORD_ARRAY_ON : GLTU_TEXCOORD_ARRAY_OFF);
    if (coords) {
        u.texCoordSize = 2;
        u.texCoordType = GL_FLOAT;
        u.texCoordStride = 8;
        u.texCoordPointer = coords;
    }
}

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }
CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* p) { return static_cast<CRenderMesh::poly_s*>(p->next); }

// Binds a view's context for the work of one draw; release is the view's.
class CViewBinding final : public IGLContextBinding {
public:
    explicit CViewBinding(CRenderView* view) : m_view(view) {}
    bool MakeCurrent() override { return m_view->BindGL(); }
    void DoneCurrent() override { m_view->UnbindGL(); }

private:
    CRenderView* m_view;
};

void DrawPolygonList(CRenderMesh* mesh, GLenum mode)
{
    if (!mesh->m_polys.head)
        return;
    // R_glLockArrays takes the highest vertex index. Each polygon is then its own glBegin/glEnd,
    // since polygons cannot share one.
    R_glLockArrays(mesh->m_vertexCount - 1);
    for (CRenderMesh::poly_s* p = mesh->m_polys.head; p; p = NextPoly(p)) {
        glBegin(mode);
        for (int i = 0; i < p->m_indexCount; ++i)
            glArrayElement(p->m_indices[i]);
        glEnd();
    }
    R_glUnlockArrays();
}

void DrawSelectionBox(CRenderView* view, uint32_t colour)
{
    COrvexDoc* doc = view->GetDocument();
    // The box stands 8 units off the selection on every side. Its ticks are a sixth of the
    // selection's extent per axis, so a selection from 0 to 60 gives corners at -8 and 68 with
    // ticks of 10.
    const vec3 lo = doc->GetSelMins() - 8.0f;
    const vec3 hi = doc->GetSelMaxs() + 8.0f;
    const vec3 ticks = (doc->GetSelMaxs() - doc->GetSelMins()) * (1.0f / 6.0f);
    R_DrawSelectionBoxCorners(colour, ticks, lo, hi);
}

bool HasSelection(COrvexDoc* doc) { return doc->GetSelectedObjectList()->head != nullptr; }

// Draws a list: batched where the batches take the object, else through the
// callback, in the list's order with entities last.
void DrawList(CRenderView* view, CLinkedList<CMapObject>* list, RMeshCallback callback, uint32_t state, uint32_t blend,
              uint32_t colour, int pass)
{
    // The batches receive the pass so they can keep separate geometry for shaded, wire and outline
    // drawing.
    if (r_viewBatching && view->GetBatches())
        view->GetBatches()->Draw(view, list, pass, callback, state, blend, colour);
    else
        R_DrawObjectList(view, list, callback, state, blend, colour);
}

// What the unchanging part of a frame (the clear, the grid, the unselected
// objects) is drawn from, beside the objects themselves.
class SceneKey {
public:
    SceneKey& Word(uint64_t w)
    {
        // Each word is folded into the running 64-bit value in call order, so the key depends on
        // both the values and their order.
        m_h = (m_h ^ w) * 0x100000001b3ull + (m_h >> 29);
        return *this;
    }
    SceneKey& Float(float f)
    {
        // The float's bit pattern is hashed, so 0.0 and -0.0 give different keys.
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    uint64_t Value() const { return m_h; }

private:
    uint64_t m_h = 0xcbf29ce484222325ull;
};

uint64_t PerspectiveSceneKey(CRenderView* view, int pass)
{
    SceneKey k;
    // The document pointer, view kind, pass, size, lens, camera position and rotation, and shading
    // flag are everything the unselected picture depends on besides the objects. Object edits
    // reach BeginScene through the changed flag from Prepare instead.
    k.Word(uint64_t(uintptr_t(view->GetDocument()))).Word(uint32_t(view->GetViewType())).Word(uint32_t(pass));
    k.Float(view->m_fWidth).Float(view->m_fHeight).Float(view->m_fFOV).Float(view->m_fClipDistance);
    for (int i = 0; i < 3; ++i)
        k.Float(view->m_vCamera[i]);
    const mat3x3& m = view->m_Camera.m_matrix;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            k.Float(m[r][c]);
    return k.Word(view->m_bShaded).Value();
}

uint64_t OrthoSceneKey(CRenderView* view)
{
    SceneKey k;
    k.Word(uint64_t(uintptr_t(view->GetDocument()))).Word(uint32_t(view->GetViewType()));
    for (float f : {view->m_fWidth, view->m_fHeight, view->m_fLeftEdge, view->m_fRightEdge, view->m_fTopEdge,
                    view->m_fBottomEdge, view->m_fMinX, view->m_fMaxX, view->m_fMinY, view->m_fMaxY,
                    view->m_fGridSize, view->m_fScale})
        k.Float(f);
    // Grid visibility is in the key because the grid is drawn into the picture only when it is not
    // restored.
    return k.Word(view->m_bGridVisible).Value();
}

// The batches of a view when the unselected objects can come from its
// scene picture.
CViewBatches* SceneBatches(CRenderView* view)
{
    // Null when either switch is off, so callers then redraw the unselected objects every frame.
    return r_viewBatching && r_viewSceneCache ? view->GetBatches() : nullptr;
}

void SetOrthoProjection(CRenderView* view)
{
    // The ±65535 depth range keeps geometry anywhere along the view axis from being clipped.
    glOrtho(view->m_fLeftEdge, view->m_fRightEdge, view->m_fBottomEdge, view->m_fTopEdge, -65535.0, 65535.0);
}
}  // namespace

// ---- frames ----

void R_DrawMapView(CRenderView* view)
{
    if (!view || !view->HasWindow())
        return;
    // A collapsed pane has nothing to draw into, and its aspect is undefined.
    if (view->m_fWidth < 1.0f || view->m_fHeight < 1.0f)
        return;
    CViewBinding binding(view);
    CGLContextScope scope(binding, view->m_GLState);
    if (!scope.IsCurrent())
        return;
    // The viewport is in device pixels, the units of m_fWidth and m_fHeight. The texture sheet
    // divides these by the pixel ratio itself.
    glViewport(0, 0, GLsizei(view->m_fWidth), GLsizei(view->m_fHeight));
    const int kind = view->GetViewType();
    if (kind == CRenderView::kTexture) {
        R_DrawTextureView(nullptr, view, 0, 0);
    } else if (CRenderView::Is2DKind(kind)) {
        R_DrawOrthoView(view);
    } else if (kind == CRenderView::kPerspective) {
        R_DrawPerspectiveView(view);
    } else {
        // Any other kind gets a black clear and only the overlay text.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        R_DrawViewOverlay(view);
        view->SwapBuffers();
    }
}

void R_SetupFrustum(CRenderView* view)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is at 4, so h = 4 * tan(FOV / 2) makes the FOV the vertical angle. For
    // example, an FOV of 90 gives h = 4, a 45-degree half-angle.
    const double h = std::tan(double(view->m_fFOV) * M_PI / 360.0) * 4.0;
    const double aspect = double(view->m_fWidth) / double(view->m_fHeight);
    glFrustum(-h * aspect, h * aspect, -h, h, 4.0, view->m_fClipDistance);
}

void R_SetupCamera(CRenderView* view)
{
    // These two rotations map the world onto GL's eye axes: with an identity camera rotation the
    // view looks along world +X with +Z up.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    const mat3x3& m = view->m_Camera.m_matrix;
    // The rotation's rows become the matrix's first three columns.
    GLfloat t[16] = {m[0][0], m[1][0], m[2][0], 0, m[0][1], m[1][1], m[2][1], 0,
                     m[0][2], m[1][2], m[2][2], 0, 0,       0,       0,       1};
    // Column-major: element (row r, column c) at t[c * 4 + r]; column c holds
    // row c of the rotation, so t[c * 4 + r] = m[c][r].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            t[c * 4 + r] = m[c][r];
    glMultMatrixf(t);
    glTranslatef(-view->m_vCamera.x, -view->m_vCamera.y, -view->m_vCamera.z);
}

void R_SetupLighting()
{
    // Two directional lights (w = 0) point in opposite directions, so faces on either side of the
    // map receive diffuse light.
    const GLfloat d0[4] = {0.4f, 0.7f, 1.0f, 0.0f};
    const GLfloat d1[4] = {-0.4f, -0.7f, -1.0f, 0.0f};
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glLightfv(GL_LIGHT0, GL_POSITION, d0);
    glLightfv(GL_LIGHT1, GL_POSITION, d1);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}

void R_DrawPerspectiveView(CRenderView* view)
{
    COrvexDoc* doc = view->GetDocument();
    if (!doc || doc->GetViewLightingFlag())
        return;
    R_SetupFrustum(view);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    R_SetupCamera(view);

    R_glResetWantedUnits();
    Want(R_STATE_SOLID, R_BLEND_OFF_KEEP_EQUATION);
    R_glCommitState();
    // The pass is part of the scene key, so switching shading invalidates the cached picture.
    const int pass = view->m_bShaded ? CViewBatches::kShadedLit : CViewBatches::kShadedUnlit;
    // The wire overlay of the unselected objects comes after the selected
    // ones: with it on, there is no unchanging part to keep.
    CViewBatches* scene = view->m_bWireframe ? nullptr : SceneBatches(view);
    bool restored = false;
    if (scene) {
        // Prepare reports whether the unselected objects changed, which BeginScene needs alongside
        // the key to decide whether the picture can be reused.
        const bool changed = scene->Prepare(view, doc->GetObjectList(), pass, R_COLOR_MESH, true);
        restored = scene->BeginScene(PerspectiveSceneKey(view, pass), changed, int(view->m_fWidth),
                                     int(view->m_fHeight), true);
    }
    if (!restored) {
        glClearColor(0, 0, 0, 0);
        // The stencil is never tested; clearing it with the depth lets the
        // driver clear whole words instead of keeping the stencil bits.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (view->m_bShaded)
        R_SetupLighting();
    glDisable(GL_ALPHA_TEST);
    // A restored picture already holds the unselected objects, so nothing is drawn for them.
    // Otherwise the scene is rendered, and EndScene is called once the batches have drawn into it.
    if (restored) {
    } else if (scene) {
        scene->Render(view, doc->GetObjectList(), pass, R_MeshShadedCallback, R_STATE_MESH_3D,
                      R_BLEND_OFF_KEEP_EQUATION, R_COLOR_MESH);
        scene->EndScene();
    } else {
        DrawList(view, doc->GetObjectList(), R_MeshShadedCallback, R_STATE_MESH_3D, R_BLEND_OFF_KEEP_EQUATION,
                 R_COLOR_MESH, pass);
    }
    if (view->m_bShaded) {
        // Lighting is off before the selected objects, so they draw unlit with the selection tint
        // over the lit scene.
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
    }
    DrawList(view, doc->GetSelectedObjectList(), R_MeshShadedCallback, R_STATE_MESH_3D, R_BLEND_OFF_KEEP_EQUATION,
             R_COLOR_SELECTED_TINT, CViewBatches::kShadedUnlit);

    R_glResetWantedUnits();
    Want(R_STATE_FLAT, R_BLEND_OFF);
    R_glCommitState();
    // Both wire overlays are drawn as polygon outlines in flat state. Fill mode is restored
    // afterwards for the handles.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (view->m_bSelectedWireframe)
        DrawList(view, doc->GetSelectedObjectList(), R_MeshWireCallback, R_STATE_MESH_2D, R_BLEND_OFF, R_COLOR_RED,
                 CViewBatches::kWire);
    if (view->m_bWireframe)
        DrawList(view, doc->GetObjectList(), R_MeshWireCallback, R_STATE_MESH_2D, R_BLEND_OFF, R_COLOR_WIRE,
                 CViewBatches::kWire);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    Want(R_STATE_HANDLE, R_BLEND_OFF);
    R_glCommitState();
    // Clearing depth here lets handles draw over everything in the scene.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!doc->IsInTrackAnimationMode()) {
        R_DrawManipulatorList(view, doc->GetManipulatorList(), false);
        R_DrawManipulatorList(view, doc->GetSelectedManipulatorList(), false);
    }

    if (HasSelection(doc)) {
        if (!doc->IsInTrackAnimationMode()) {
            R_glResetWantedUnits();
            Want(R_STATE_FLAT, R_BLEND_OFF);
            R_glCommitState();
            // The selection box uses two-pixel lines, reset to one so later lines are unaffected.
            glLineWidth(2.0f);
            DrawSelectionBox(view, R_COLOR_YELLOW);
            glLineWidth(1.0f);
        }
        if (view->m_bEntityNames)
            R_DrawEntityNames(view, doc->GetSelectedObjectList());
    }
    if (doc->GetLeakTraceCount() > 0)
        R_DrawLineStrip(doc->GetLeakTrace(), doc->GetLeakTraceCount());
    if (view->m_bDragBox)
        R_DrawDragBox(view);
    R_DrawViewOverlay(view);
    view->SwapBuffers();
}

void R_RotateToViewAxes(CRenderView* view)
{
    const int kind = view->GetViewType();
    // The view kind is a bit set. Front and back turn world Z into screen up with X across. Left
    // and right turn world Y across and Z up. Other kinds keep world X and Y as drawn.
    if (kind & (CRenderView::kFront | CRenderView::kBack)) {
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    } else if (kind & (CRenderView::kLeft | CRenderView::kRight)) {
        glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
        glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
    }
}

void R_DrawOrthoView(CRenderView* view)
{
    COrvexDoc* doc = view->GetDocument();
    CViewBatches* scene = doc ? SceneBatches(view) : nullptr;
    bool restored = false;
    if (scene) {
        const bool changed = scene->Prepare(view, doc->GetObjectList(), CViewBatches::kOutline, R_COLOR_MESH, true);
        // Nothing in a 2D view tests or writes depth.
        restored = scene->BeginScene(OrthoSceneKey(view), changed, int(view->m_fWidth), int(view->m_fHeight), false);
    }
    if (!restored) {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    R_glResetWantedUnits();
    Want(R_STATE_FLAT, R_BLEND_OFF);
    R_glCommitState();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetOrthoProjection(view);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The grid is drawn before the axis rotation because its lines are already in the view plane's
    // coordinates. It is skipped on a restore because the picture holds it.
    if (!restored)
        R_DrawGrid(view);
    R_RotateToViewAxes(view);
    if (!doc) {
        R_DrawViewOverlay(view);
        return;
    }

    // Outlines are drawn in line mode. R_Mesh2DCallback switches to fill and back for meshes with
    // a 2D variant.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (restored) {
    } else if (scene) {
        scene->Render(view, doc->GetObjectList(), CViewBatches::kOutline, R_Mesh2DCallback, R_STATE_MESH_2D,
                      R_BLEND_ALPHA, R_COLOR_MESH);
        scene->EndScene();
    } else {
        DrawList(view, doc->GetObjectList(), R_Mesh2DCallback, R_STATE_MESH_2D, R_BLEND_ALPHA, R_COLOR_MESH,
                 CViewBatches::kOutline);
    }
    DrawList(view, doc->GetSelectedObjectList(), R_Mesh2DCallback, R_STATE_MESH_2D, R_BLEND_ALPHA, R_COLOR_RED,
             CViewBatches::kOutline);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    R_glResetWantedUnits();
    Want(R_STATE_FLAT, R_BLEND_OFF);
    R_glCommitState();
    if (HasSelection(doc)) {
        if (!doc->IsInTrackAnimationMode()) {
            DrawSelectionBox(view, R_COLOR_WHITE);
            R_DrawSelectionSize(doc->GetSelMaxs(), view, doc->GetSelCenter(), doc->GetSelMins());
        }
        if (view->m_bEntityNames)
            R_DrawEntityNames(view, doc->GetSelectedObjectList());
    }

    // Handles draw with alpha blending in 2D views, then blending is switched off again for the
    // lines after.
    Want(R_STATE_FLAT, R_BLEND_ALPHA);
    R_glCommitState();
    R_DrawManipulatorList(view, doc->GetManipulatorList(), false);
    R_DrawManipulatorList(view, doc->GetSelectedManipulatorList(), false);
    Want(R_STATE_FLAT, R_BLEND_OFF);
    R_glCommitState();

    if (doc->GetLeakTraceCount() > 0)
        R_DrawLineStrip(doc->GetLeakTrace(), doc->GetLeakTraceCount());
    if (view->m_bDragBox)
        R_DrawDragBox(view);
    R_DrawViewOverlay(view);
    view->SwapBuffers();
}

std::vector<RGridLine> R_GridLines(const CRenderView* view)
{
    std::vector<RGridLine> lines;
    const float grid = view->m_fGridSize;
    // Nothing is drawn when the grid is hidden, smaller than 1 or NaN, or spaced under 2 screen
    // pixels. For example, a grid of 8 at scale 0.2 gives 1.6 pixels, so no lines.
    if (!view->m_bGridVisible || !(grid >= 1.0f) || grid * view->m_fScale < 2.0f)
        return lines;
    // The line within (-1, 1], the one through the origin, is darker than the rest.
    auto grey = [](float c) { return (c > -1.0f && c <= 1.0f) ? 0.44f : 0.58f; };
    // A grid far finer than the view could be drawn with is still capped, so
    // a huge map plane never asks for millions of lines.
    const float span = std::max(view->m_fMaxX - view->m_fMinX, view->m_fMaxY - view->m_fMinY);
    if (span / grid > 100000.0f)
        return lines;
    // Lines start at the multiple of the grid at or below the view's minimum, so they stay aligned
    // to world coordinates while scrolling.
    for (float x = grid * std::floor(view->m_fMinX / grid); x < view->m_fMaxX; x += grid)
        lines.push_back({true, x, grey(x)});
    for (float y = grid * std::floor(view->m_fMinY / grid); y < view->m_fMaxY; y += grid)
        lines.push_back({false, y, grey(y)});
    return lines;
}

void R_DrawGrid(CRenderView* view)
{
    const std::vector<RGridLine> lines = R_GridLines(view);
    if (lines.empty())
        return;
    glBegin(GL_LINES);
    for (const RGridLine& l : lines) {
        glColor3f(l.grey, l.grey, l.grey);
        if (l.vertical) {
            glVertex2f(l.coordinate, view->m_fMinY);
            glVertex2f(l.coordinate, view->m_fMaxY);
        } else {
            glVertex2f(view->m_fMinX, l.coordinate);
            glVertex2f(view->m_fMaxX, l.coordinate);
        }
    }
    glEnd();
}

CString R_ViewOverlayText(const CRenderView* view)
{
    const char* name = view->GetViewTypeString();
    if (view->GetViewType() == CRenderView::kPerspective) {
        if (view->m_bGridSnap)
            return CStringFormat("%s | grid = %d | fov = %.2f | clip = %.2f", name, int(view->m_fGridSize),
                                 double(view->m_fFOV), double(view->m_fClipDistance));
        return CStringFormat("%s | grid ain't on | fov = %.2f | clip = %.2f", name, double(view->m_fFOV),
                             double(view->m_fClipDistance));
    }
    if (view->m_bGridSnap)
        return CStringFormat("%s | grid = %d | mag = %.3fx", name, int(view->m_fGridSize), double(view->m_fScale));
    return CStringFormat("%s | grid ain't on | mag = %.3fx", name, double(view->m_fScale));
}

void R_DrawViewOverlay(CRenderView* view)
{
    // The overlay uses the whole window with y down in device pixels. The text offsets of 5 and 14
    // are scaled by the pixel ratio to stay the same logical distance from the corner.
    glViewport(0, 0, GLsizei(view->m_fWidth), GLsizei(view->m_fHeight));
    R_glResetWantedUnits();
    Want(R_STATE_FLAT, R_BLEND_OFF);
    R_glCommitState();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, view->m_fWidth, view->m_fHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (view->GetViewType() == CRenderView::kPerspective)
        glColor4f(0, 1, 1, 1);
    else
        glColor4f(1, 1, 0, 1);
    const CString text = R_ViewOverlayText(view);
    const float ratio = view->m_fPixelRatio;
    R_DrawStringXYZ(5.0f * ratio, 14.0f * ratio, 0.0f, R_FONT_OVERLAY, text.c_str());
}

void R_DrawDragBox(CRenderView* view)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, view->m_fWidth, view->m_fHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Color(R_COLOR_RED);
    // The press and latest mouse positions are window pixels with y down, matching the projection
    // just loaded.
    const float x0 = float(view->m_nPressX), y0 = float(view->m_nPressY);
    const float x1 = float(view->m_nLastX), y1 = float(view->m_nLastY);
    glBegin(GL_LINES);
    glVertex2f(x0, y0), glVertex2f(x1, y0);
    glVertex2f(x1, y0), glVertex2f(x1, y1);
    glVertex2f(x1, y1), glVertex2f(x0, y1);
    glVertex2f(x0, y1), glVertex2f(x0, y0);
    glEnd();
}

// ---- object lists and meshes ----

void R_DrawObjectList(CRenderView* view, CLinkedList<CMapObject>* list, RMeshCallback callback, uint32_t state,
                      uint32_t blend, uint32_t colour)
{
    if (!list || !callback)
        return;
    COrvexDoc* doc = view->GetDocument();
    // Visible entities go to the end of the list as they are drawn, which
    // fixes the order of the file; not while a walk is going over the list.
    const bool reorder = !list->IsWalking() && !(doc && doc->IsWalking());
    std::vector<CMapObject*> entities;
    for (CMapObject* o = list->head; o;) {
        CMapObject* next = NextObject(o);
        if (o->IsVisible()) {
            if (o->GetClass() == CMapObject::kClassEntity) {
                entities.push_back(o);
                if (reorder)
                    list->RemoveItem(o);
            } else {
                // Meshes are fetched per map view, so the same object can give different meshes in
                // different views.
                const int n = o->GetNumRenderMeshes(view->GetMapView());
                for (int i = 0; i < n; ++i)
                    if (CRenderMesh* mesh = o->GetRenderMesh(i, view->GetMapView()))
                        callback(mesh, state, blend, colour);
            }
        }
        o = next;
    }
    for (CMapObject* e : entities) {
        if (reorder)
            list->AddItem(e);
        const int n = e->GetNumRenderMeshes(view->GetMapView());
        for (int i = 0; i < n; ++i)
            if (CRenderMesh* mesh = e->GetRenderMesh(i, view->GetMapView()))
                callback(mesh, state, blend, colour);
    }
}

void R_SetMeshArrays(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits)
{
    // The arrays are the mesh's whatever the caller's word says of them.
    Want((stateBits & ~kArrayMasks) | GLS_VERTEX_ARRAY_ON | GLS_NORMAL_ARRAY_OFF | GLS_COLOR_ARRAY_OFF |
             GLS_INDEX_ARRAY_OFF,
         blendBits);
    r_glWanted.vertexSize = 3;
    r_glWanted.vertexType = GL_FLOAT;
    r_glWanted.vertexStride = 16;
    r_glWanted.vertexPointer = mesh->m_positions;
}

void R_DrawRenderMesh(CRenderMesh* mesh)
{
    // Triangles use three indices each. Line strips are split into separate segments. Any other
    // kind draws nothing.
    if (mesh->m_primitiveCount < 1 || !mesh->m_indices)
        return;
    if (mesh->m_kind == CRenderMesh::kTriangles) {
        R_glDrawElements(mesh->m_indices, mesh->m_primitiveCount * 3, mesh->m_vertexCount - 1);
        return;
    }
    if (mesh->m_kind != CRenderMesh::kLineStrips)
        return;
    glLineWidth(float(mesh->m_lineWidth));
    R_glLockArrays(mesh->m_vertexCount - 1);
    glBegin(GL_LINES);
    R_ForEachLineSegment(mesh->m_indices, mesh->m_primitiveCount, [](int a, int b) {
        glArrayElement(a);
        glArrayElement(b);
    });
    glEnd();
    R_glUnlockArrays();
    // The line width is put back to 1 because the mesh's width applies only to its own strips.
    glLineWidth(1.0f);
}

void R_Mesh2DCallback(CRenderMesh* mesh, uint32_t state, uint32_t blend, uint32_t colour)
{
    if (!mesh->m_positions)
        return;
    R_SetMeshArrays(mesh, state, blend);
    // Meshes with a 2D variant are drawn filled, then line mode is restored for the rest of the
    // outline pass.
    if (mesh->m_2DVariant)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The caller's colour replaces the mesh's own only when it is not R_COLOR_MESH and the mesh
    // accepts a tint.
    Color(colour != R_COLOR_MESH && mesh->m_acceptsTint ? colour : mesh->m_color2DWire);
    if (mesh->m_texture)
        WantUnitTexture(mesh->m_texture, GLTU_ENV_MODULATE, mesh->m_texCoords);
    else
        WantUnitTexture(nullptr, GLTU_ENV_MODULATE, nullptr);
    R_glCommitState();
    R_DrawRenderMesh(mesh);
    DrawPolygonList(mesh, GL_POLYGON);
    if (mesh->m_2DVariant)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

void R_MeshWireCallback(CRenderMesh* mesh, uint32_t state, uint32_t blend, uint32_t colour)
{
    if (!mesh->m_draw3DWire || !mesh->m_positions)
        return;
    R_SetMeshArrays(mesh, state, blend);
    // Only red overrides the mesh's wire colour, so the selected wire overlay stands out. Meshes
    // without m_draw3DWire are skipped.
    Color(colour == R_COLOR_RED ? colour : mesh->m_color3DWire);
    R_glCommitState();
    R_DrawRenderMesh(mesh);
    DrawPolygonList(mesh, GL_POLYGON);
}

void R_MeshShadedCallback(CRenderMesh* mesh, uint32_t state, uint32_t blend, uint32_t colour)
{
    if (!mesh->m_positions)
        return;
    // Units are reset first, so a texture left by the previous mesh never carries over.
    R_glResetWantedUnits();
    R_SetMeshArrays(mesh, state, blend);
    if (mesh->m_normals) {
        r_glWanted.stateBits = (r_glWanted.stateBits & ~GLS_NORMAL_ARRAY_MASK) | GLS_NORMAL_ARRAY_ON;
        r_glWanted.normalType = GL_FLOAT;
        r_glWanted.normalStride = 16;
        r_glWanted.normalPointer = mesh->m_normals;
    }
    const uint32_t meshColour = colour != R_COLOR_MESH && mesh->m_acceptsTint ? colour : mesh->m_color3DShaded;
    Color(meshColour);
    // Ambient and diffuse are both taken from the mesh's material, which matters only while
    // lighting is on.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mesh->m_material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mesh->m_material);
    if (mesh->m_primitiveCount > 0) {
        // The shader's live GL texture is preferred; the mesh's own texture is the fallback.
        RTex_s* tex = mesh->m_shader ? mesh->m_shader->GetGLTexture() : nullptr;
        if (!tex)
            tex = mesh->m_texture;
        WantUnitTexture(tex, GLTU_ENV_MODULATE, mesh->m_texCoords);
    } else {
        WantUnitTexture(nullptr, GLTU_ENV_MODULATE, nullptr);
    }
    R_glCommitState();
    R_DrawRenderMesh(mesh);
    if (!mesh->m_polys.head)
        return;
    for (CRenderMesh::poly_s* p = mesh->m_polys.head; p; p = NextPoly(p)) {
        // A polygon with its own colour sets it only for itself, and the mesh colour is restored
        // after it.
        if (p->m_ownColor)
            Color(p->m_color);
        RTex_s* tex = p->m_shader ? p->m_shader->GetGLTexture() : nullptr;
        // Only a shader texture uses the mesh's coordinates. A polygon's own texture is bound with
        // the coordinate array off.
        if (tex)
            WantUnitTexture(tex, GLTU_ENV_MODULATE, mesh->m_texCoords);
        else if (p->m_texture)
            WantUnitTexture(p->m_texture, GLTU_ENV_MODULATE, nullptr);
        else
            WantUnitTexture(nullptr, GLTU_ENV_REPLACE, nullptr);
        R_glCommitState();
        R_glLockArrays(mesh->m_vertexCount - 1);
        glBegin(GL_POLYGON);
        for (int i = 0; i < p->m_indexCount; ++i)
            glArrayElement(p->m_indices[i]);
        glEnd();
        R_glUnlockArrays();
        if (p->m_ownColor)
            Color(meshColour);
    }
}

namespace {
// One end of a handle's line, as the colour and vertex arrays read it.
struct HandleVertex {
    // Sixteen bytes a vertex. The colour is read as four unsigned bytes, as Color reads it.
    float x, y, z;
    uint32_t colour;
};

// Draws the gathered lines in one call, with the arrays the state cache is
// told of, and leaves the state and current colour as drawing them one by
// one would.
void DrawHandleLines(std::vector<HandleVertex>& lines)
{
    if (lines.empty())
        return;
    // The caller's wanted state is saved and put back afterwards, so the cache ends as it would
    // after drawing the lines one by one.
    const uint32_t state = r_glWanted.stateBits, blend = r_glWanted.blendBits;
    Want((state & ~kArrayMasks) | GLS_VERTEX_ARRAY_ON | GLS_NORMAL_ARRAY_OFF | GLS_COLOR_ARRAY_ON |
             GLS_INDEX_ARRAY_OFF,
         blend);
    r_glWanted.vertexSize = 3;
    r_glWanted.vertexType = GL_FLOAT;
    r_glWanted.vertexStride = GLsizei(sizeof(HandleVertex));
    // The pointers point into the vector. It must stay unchanged until glDrawArrays returns, which
    // is why it is cleared only at the end.
    r_glWanted.vertexPointer = &lines[0].x;
    r_glWanted.colorSize = 4;
    r_glWanted.colorType = GL_UNSIGNED_BYTE;
    r_glWanted.colorStride = GLsizei(sizeof(HandleVertex));
    r_glWanted.colorPointer = &lines[0].colour;
    R_glCommitState();
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size()));
    Want(state, blend);
    R_glCommitState();
    // The current colour is undefined after drawing from a colour array.
    Color(lines.back().colour);
    lines.clear();
}
}  // namespace

void R_DrawManipulatorList(CRenderView* view, CLinkedList<CManipulator>* list, bool withNames)
{
    if (!list)
        return;
    // Handles that say they draw only lines are drawn together; any other
    // draws itself in its turn, after the lines before it.
    static std::vector<HandleVertex> lines;
    CManipulator::DrawnShape drawn;
    for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next)) {
        // A handle draws only in views whose kind bit appears in its view flags.
        if (!(h->GetViewFlags() & view->GetViewType()))
            continue;
        if (withNames) {
            // For picking, each handle gets its pick name and draws itself, with no batching.
            glLoadName(R_PickNameFor(h));
        } else {
            drawn.segmentCount = 0;
            drawn.hasBox = false;
            if (r_viewBatching && h->GetDrawnShape(view->GetMapView(), &drawn) && !drawn.hasBox) {
                // The segment count is clamped to the buffer. For example, 3 segments give 6 ends.
                const int ends = 2 * std::clamp(drawn.segmentCount, 0, CManipulator::DrawnShape::kMaxSegments);
                for (int i = 0; i < ends; ++i)
                    lines.push_back({drawn.ends[i].x, drawn.ends[i].y, drawn.ends[i].z, drawn.colour});
                continue;
            }
            // Any pending lines are flushed first, so a handle that draws itself is drawn over the
            // lines listed before it.
            DrawHandleLines(lines);
        }
        h->OnDraw(view->GetMapView());
    }
    DrawHandleLines(lines);
}

// ---- overlays on the scene ----

vec3 R_EntityNameAnchor(const CRenderView* view, const vec3& mins, const vec3& maxs)
{
    const vec3 c = (mins + maxs) * 0.5f;
    const vec3 e = (maxs - mins) * 0.5f;
    // The margin is 16 world units in perspective. In 2D it is 16 logical pixels turned into world
    // units, so at scale 2 and ratio 1 it is 8.
    const float m = view->GetViewType() == CRenderView::kPerspective ? 16.0f
                                                                     : 16.0f * view->m_fPixelRatio / view->m_fScale;
    const vec3 em = e + m;
    // Subtracting along Left moves toward screen right, and adding Up moves up, so the anchor sits
    // beyond the box's upper right.
    return c - em * view->Left() + em * view->Up();
}

void R_DrawEntityName(CRenderView* view, CEntity* entity)
{
    glColor4f(1.0f, 1.0f, 0.2f, 1.0f);
    vec3 mins, maxs;
    entity->GetWorldMinsMaxs(&mins, &maxs);
    R_DrawStringXYZ(R_EntityNameAnchor(view, mins, maxs), R_FONT_NAMES, entity->GetDisplayName());
}

void R_DrawEntityNames(CRenderView* view, CLinkedList<CMapObject>* list)
{
    for (CMapObject* o = list->head; o; o = NextObject(o)) {
        if (!o->IsVisible() || o->GetClass() != CMapObject::kClassEntity)
            continue;
        // The class check alone does not give the type; the cast guards the call on the entity.
        if (CEntity* e = dynamic_cast<CEntity*>(o))
            R_DrawEntityName(view, e);
    }
}

void R_DrawSelectionSize(const vec3& maxs, CRenderView* view, const vec3& centre, const vec3& mins)
{
    const vec3 d = maxs - mins;
    const vec3& left = view->Left();
    const vec3& up = view->Up();
    // w and h are the selection's extents along the view's left and up directions.
    const float w = std::fabs(d.x * left.x + d.y * left.y + d.z * left.z);
    const float h = std::fabs(d.x * up.x + d.y * up.y + d.z * up.z);
    const CString ws = CStringFormat("%.2f", double(w));
    const CString hs = CStringFormat("%.2f", double(h));
    // Offsets in the text's pixels, which are the display's logical ones.
    const float inv = view->m_fPixelRatio / view->m_fScale;
    const float wl = float(ws.GetLength()) * 8.0f * inv;
    const float hl = float(hs.GetLength()) * 8.0f * inv;
    // Text runs to screen right, that is along -left.
    R_DrawStringXYZ(centre + left * (wl / 2) + up * (h / 2 + 14 * inv), R_FONT_NAMES, ws.c_str());
    R_DrawStringXYZ(centre + left * (wl / 2) - up * (h / 2 + 18 * inv), R_FONT_NAMES, ws.c_str());
    R_DrawStringXYZ(centre + left * (w / 2 + 2 * inv + hl) - up * (3 * inv), R_FONT_NAMES, hs.c_str());
    R_DrawStringXYZ(centre - left * (w / 2 + 12 * inv) - up * (3 * inv), R_FONT_NAMES, hs.c_str());
}

void R_DrawSelectionBoxCorners(uint32_t colour, const vec3& ticks, const vec3& lo, const vec3& hi)
{
    Color(colour);
    glBegin(GL_LINES);
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number pick the high x, y and z. For example, corner 5 is
        // high x, low y, high z.
        const vec3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        for (int axis = 0; axis < 3; ++axis) {
            vec3 q = p;
            const bool high = (corner >> axis) & 1;
            // Each tick points from the corner into the box along one axis.
            q[axis] += high ? -ticks[axis] : ticks[axis];
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(q.x, q.y, q.z);
        }
    }
    glEnd();
}

void R_DrawLineStrip(const vec3* points, int count)
{
    if (!points || count < 2)
        return;
    glColor4ub(0, 255, 255, 255);
    glBegin(GL_LINES);
    // A count of n gives n - 1 separate segments, each joining neighbouring points.
    for (int i = 0; i + 1 < count; ++i) {
        glVertex3f(points[i].x, points[i].y, points[i].z);
        glVertex3f(points[i + 1].x, points[i + 1].y, points[i + 1].z);
    }
    glEnd();
}
