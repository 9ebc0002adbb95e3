#include "editor/render/RPick.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/model/CManipulator.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/render/CGLContextScope.h"
#include "editor/render/RGL.h"
#include "editor/render/RViewDraw.h"
#include "editor/render/CRenderView.h"

bool r_pickOnProcessor = true;

namespace {
std::unique_ptr<GLuint[]> g_buffer;
std::vector<CPickObject*> g_names{nullptr};

GLuint* Buffer()
{
    if (!g_buffer)
        g_buffer = std::make_unique<GLuint[]>(kPickBufferWords);
    return g_buffer.get();
}

class CViewBinding final : public IGLContextBinding {
public:
    explicit CViewBinding(CRenderView* view) : m_view(view) {}
    bool MakeCurrent() override { return m_view->BindGL(); }
    void DoneCurrent() override { m_view->UnbindGL(); }

private:
    CRenderView* m_view;
};

CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* p) { return static_cast<CRenderMesh::poly_s*>(p->next); }

void BeginSelect()
{
    R_ResetPickNames();
    glSelectBuffer(kPickBufferWords, Buffer());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
}

void PickMatrix(CRenderView* view, int x, int y, int width, int height)
{
    GLint viewport[4] = {0, 0, GLint(view->m_fWidth), GLint(view->m_fHeight)};
    glViewport(0, 0, viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(double(x), double(viewport[3] - y), double(width), double(height), viewport);
}

void PickPolygons(CRenderMesh* mesh, GLenum mode)
{
    if (!mesh->m_polys.head)
        return;
    R_glLockArrays(mesh->m_vertexCount - 1);
    for (CRenderMesh::poly_s* p = mesh->m_polys.head; p; p = NextPoly(p)) {
        CPickObject* name = p->m_pickName ? p->m_pickName : mesh->m_pickName;
        if (!name)
            continue;
        glLoadName(R_PickNameFor(name));
        glBegin(mode);
        for (int i = 0; i < p->m_indexCount; ++i)
            glArrayElement(p->m_indices[i]);
        glEnd();
    }
    R_glUnlockArrays();
}
}  // namespace

GLuint R_PickNameFor(CPickObject* object)
{
    if (!object)
        return 0;
    // A new name each time: an object named twice in a pass is found under
    // either, and a pass of many names keeps no lookup.
    g_names.push_back(object);
    return GLuint(g_names.size() - 1);
}

CPickObject* R_PickObjectForName(GLuint name) { return name < g_names.size() ? g_names[name] : nullptr; }

void R_ResetPickNames()
{
    g_names.resize(1);
}

std::vector<RPickHit> R_ParseHitRecords(const GLuint* buffer, int bufferWords, int hitCount)
{
    std::vector<RPickHit> hits;
    if (!buffer || hitCount < 1)
        return hits;
    size_t at = 0;
    const size_t end = size_t(std::max(bufferWords, 0));
    for (int i = 0; i < hitCount; ++i) {
        if (at + 3 > end)
            break;
        const GLuint names = buffer[at];
        const GLuint minDepth = buffer[at + 1];
        const size_t next = at + 3 + names;
        if (names == 0 || next > end)
            break;
        // The innermost name is the piece drawn.
        const GLuint name = buffer[next - 1];
        if (CPickObject* o = name ? R_PickObjectForName(name) : nullptr)
            hits.push_back({minDepth, o});
        at = next;
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RPickHit& a, const RPickHit& b) { return a.minDepth < b.minDepth; });
    return hits;
}

void R_PickMesh3DCallback(CRenderMesh* mesh, uint32_t state, uint32_t blend, uint32_t)
{
    if (!mesh->m_positions)
        return;
    R_SetMeshArrays(mesh, state, blend);
    R_glCommitState();
    if (mesh->m_pickName) {
        glLoadName(R_PickNameFor(mesh->m_pickName));
        R_DrawRenderMesh(mesh);
    }
    PickPolygons(mesh, GL_POLYGON);
}

void R_PickMesh2DCallback(CRenderMesh* mesh, uint32_t state, uint32_t blend, uint32_t)
{
    if (!mesh->m_positions)
        return;
    R_SetMeshArrays(mesh, state, blend);
    R_glCommitState();
    if (mesh->m_pickName && mesh->m_primitiveCount > 0 && mesh->m_indices) {
        glLoadName(R_PickNameFor(mesh->m_pickName));
        if (mesh->m_2DVariant) {
            R_DrawRenderMesh(mesh);
        } else if (mesh->m_kind == CRenderMesh::kTriangles) {
            R_glLockArrays(mesh->m_vertexCount - 1);
            for (int t = 0; t < mesh->m_primitiveCount; ++t) {
                glBegin(GL_LINE_LOOP);
                for (int k = 0; k < 3; ++k)
                    glArrayElement(mesh->m_indices[t * 3 + k]);
                glEnd();
            }
            R_glUnlockArrays();
        } else if (mesh->m_kind == CRenderMesh::kLineStrips) {
            R_glLockArrays(mesh->m_vertexCount - 1);
            glBegin(GL_LINES);
            R_ForEachLineSegment(mesh->m_indices, mesh->m_primitiveCount, [](int a, int b) {
                glArrayElement(a);
                glArrayElement(b);
            });
            glEnd();
            R_glUnlockArrays();
        }
    }
    PickPolygons(mesh, mesh->m_2DVariant ? GL_POLYGON : GL_LINE_LOOP);
}

int R_PickObjects2D(CRenderView* view, int x, int y, int width, int height, int flags)
{
    COrvexDoc* doc = view->GetDocument();
    R_glResetWantedUnits();
    r_glWanted.stateBits = R_STATE_FLAT;
    r_glWanted.blendBits = R_BLEND_OFF;
    R_glCommitState();
    BeginSelect();
    PickMatrix(view, x, y, width, height);
    glOrtho(view->m_fLeftEdge, view->m_fRightEdge, view->m_fBottomEdge, view->m_fTopEdge, -65535.0, 65535.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    R_RotateToViewAxes(view);
    if (flags & R_PICK_OBJECTS) {
        if (flags & R_PICK_SELECTED_ONLY)
            R_DrawObjectList(view, doc->GetSelectedObjectList(), R_PickMesh2DCallback, R_STATE_MESH_2D, R_BLEND_OFF,
                             R_COLOR_RED);
        else
            R_DrawObjectList(view, doc->GetObjectList(), R_PickMesh2DCallback, R_STATE_MESH_2D, R_BLEND_OFF,
                             0xff400040u);
    }
    if (flags & R_PICK_HANDLES) {
        R_DrawManipulatorList(view, doc->GetManipulatorList(), true);
        R_DrawManipulatorList(view, doc->GetSelectedManipulatorList(), true);
    }
    return glRenderMode(GL_RENDER);
}

void R_SetupPickFrustum(CRenderView* view, int x, int y, int width, int height)
{
    PickMatrix(view, x, y, width, height);
    const double h = std::tan(double(view->m_fFOV) * M_PI / 360.0);
    const double aspect = double(view->m_fWidth) / double(view->m_fHeight);
    glFrustum(-h * aspect, h * aspect, -h, h, 1.0, view->m_fClipDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    R_SetupCamera(view);
}

int R_PickObjects3D(CRenderView* view, int x, int y, int width, int height, int flags)
{
    COrvexDoc* doc = view->GetDocument();
    BeginSelect();
    R_SetupPickFrustum(view, x, y, width, height);
    R_glResetWantedUnits();
    r_glWanted.stateBits = R_STATE_SOLID;
    r_glWanted.blendBits = R_BLEND_OFF;
    R_glCommitState();
    glClearColor(0, 0, 0, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (flags & R_PICK_OBJECTS) {
        if (!(flags & R_PICK_SELECTED_ONLY))
            R_DrawObjectList(view, doc->GetObjectList(), R_PickMesh3DCallback, R_STATE_MESH_3D, R_BLEND_OFF,
                             R_COLOR_MESH);
        R_DrawObjectList(view, doc->GetSelectedObjectList(), R_PickMesh3DCallback, R_STATE_MESH_3D, R_BLEND_OFF,
                         R_COLOR_MESH);
    }
    if ((flags & R_PICK_HANDLES) && !doc->IsInTrackAnimationMode()) {
        R_DrawManipulatorList(view, doc->GetManipulatorList(), true);
        R_DrawManipulatorList(view, doc->GetSelectedManipulatorList(), true);
    }
    return glRenderMode(GL_RENDER);
}

std::vector<RPickHit> R_PickHitsWithSelectionBuffer(CRenderView* view, int x, int y, int width, int height, int flags)
{
    if (view->GetViewType() == CRenderView::kPerspective) {
        const int n = R_PickObjects3D(view, x, y, width, height, flags);
        return R_ParseHitRecords(Buffer(), kPickBufferWords, n);
    }
    int n = R_PickObjects2D(view, x, y, width, height, flags | R_PICK_SELECTED_ONLY);
    std::vector<RPickHit> hits = R_ParseHitRecords(Buffer(), kPickBufferWords, n);
    if (hits.empty() && (flags & R_PICK_OBJECTS) && !(flags & R_PICK_SELECTED_ONLY)) {
        n = R_PickObjects2D(view, x, y, width, height, flags);
        hits = R_ParseHitRecords(Buffer(), kPickBufferWords, n);
    }
    return hits;
}

void R_PickObjectList(CRenderView* view, int x, int y, int width, int height, CPickObject*** out, int* count, int flags)
{
    *out = nullptr;
    *count = 0;
    if (!view || !view->GetDocument() || view->m_fWidth < 1.0f || view->m_fHeight < 1.0f)
        return;
    const int kind = view->GetViewType();
    if (kind != CRenderView::kPerspective && !CRenderView::Is2DKind(kind))
        return;
    std::vector<RPickHit> hits;
    if (r_pickOnProcessor) {
        hits = R_PickHitsOnProcessor(view, x, y, width, height, flags);
    } else {
        CViewBinding binding(view);
        CGLContextScope scope(binding, view->m_GLState);
        if (!scope.IsCurrent())
            return;
        hits = R_PickHitsWithSelectionBuffer(view, x, y, width, height, flags);
    }
    if (hits.empty())
        return;
    *out = new CPickObject*[hits.size()];
    *count = int(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        (*out)[i] = hits[i].object;
}

void R_DeletePickObjectList(CPickObject** list) { delete[] list; }

CPickObject* R_PickObject(CRenderView* view, int x, int y, int width, int height, int flags)
{
    CPickObject** list = nullptr;
    int count = 0;
    R_PickObjectList(view, x, y, width, height, &list, &count, flags);
    CPickObject* first = count > 0 ? list[0] : nullptr;
    R_DeletePickObjectList(list);
    return first;
}
