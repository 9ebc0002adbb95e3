// A handle drag over a map: every mouse move applies the drag to the
// selection, the views rebuild what changed and redraw. Four views (the
// perspective view and three 2D views, 640 x 512 each, as the four panes of
// a 1280 x 1024 frame) draw on the machine's OpenGL (an EGL pbuffer). The
// maps are grids of six-faced boxes of 1,000 and 10,000 brushes with 100
// selected in the middle; the same rounds run at every size. Reported per
// handle: median and worst time of one mouse move, and the views' chunk
// rebuilds per move; apart from that, the time of the apply alone (the
// handle's work with the views' redraw left out) and of a redraw of the four
// views with nothing changed, from the views' kept pictures of the scene and
// drawn in full. The 2D views show the whole map, then a
// working zoom of a sixteenth of it around the selection.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/render/CViewBatches.h"
#include "editor/render/RGL.h"
#include "editor/render/tests/EglContext.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/MouseFlags.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kPaneWidth = 640, kPaneHeight = 512;
constexpr int kWarmUp = 3, kMoves = 40;

// Six quads over 24 corners, as a brush's mesh; moves and scales refill it.
class BenchBox : public CMapObject {
public:
    BenchBox(const vec3& mins, const vec3& maxs) : m_mins(mins), m_maxs(maxs)
    {
        m_mesh.AllocMesh(24, 0);
        for (int f = 0; f < 6; ++f) {
            auto* poly = new CRenderMesh::poly_s;
            poly->m_indexCount = 4;
            poly->m_indices = new uint16_t[4];
            for (int k = 0; k < 4; ++k)
                poly->m_indices[k] = uint16_t(f * 4 + k);
            poly->m_pickName = this;
            m_mesh.m_polys.AddItem(poly);
        }
        m_mesh.m_color2DWire = 0xff000000u;
        Fill();
    }
    ~BenchBox() override { m_mesh.FreeMesh(); }
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return (m_mins + m_maxs) * 0.5f; }
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override
    {
        const vec3 d = pos - GetObjectWorldPos();
        m_mins += d;
        m_maxs += d;
        Fill();
    }
    void ScaleObject(const vec3& scale, const vec3& origin, const vec3&, const vec3&, const vec3&, const vec3&,
                     COrvexDoc*) override
    {
        m_mins = (m_mins - origin) * scale + origin;
        m_maxs = (m_maxs - origin) * scale + origin;
        Fill();
    }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return new BenchBox(m_mins, m_maxs); }
    int GetNumRenderMeshes(CMapView*) override { return 1; }
    CRenderMesh* GetRenderMesh(int, CMapView*) override { return &m_mesh; }

private:
    void Fill()
    {
        static const int kCorners[6][4] = {{1, 5, 7, 3}, {0, 2, 6, 4}, {2, 3, 7, 6},
                                           {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}};
        static const vec3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                const int c = kCorners[f][k];
                m_mesh.m_positions[f * 4 + k] = vec3((c & 1) ? m_maxs.x : m_mins.x, (c & 2) ? m_maxs.y : m_mins.y,
                                                     (c & 4) ? m_maxs.z : m_mins.z);
                m_mesh.m_normals[f * 4 + k] = kNormals[f];
                m_mesh.m_texCoords[f * 4 + k] = vec2(0, 0);
                m_mesh.m_colors[f * 4 + k] = 0xffffffffu;
            }
        m_mesh.Changed();
    }
    vec3 m_mins, m_maxs;
    CRenderMesh m_mesh;
};

class PaneHost final : public IMapViewHost {
public:
    explicit PaneHost(EglContext& gl) : m_gl(gl) {}
    void GetClientSize(int* w, int* h) override { *w = kPaneWidth, *h = kPaneHeight; }
    void RepaintNow() override {}
    bool MakeCurrent() override { return m_gl.MakeCurrent(); }
    void DoneCurrent() override {}  // the one context stays current
    void SetCursorPos(int, int) override {}
    void ShowArrowCursor() override {}
    void ReleaseCapture() override {}

private:
    EglContext& m_gl;
};

// The shell's redraw: the views of the mask, drawn to the end.
class BenchShell final : public ISysShell {
public:
    void AppendConsoleText(const char*) override {}
    void RedrawWindows(int mask) override
    {
        if (!draw)
            return;
        for (CMapView* v : views)
            if (v->GetViewType() & mask)
                v->OnDraw();
        glFinish();
    }
    COrvexDoc* GetActiveDocument() override { return doc; }
    std::vector<CMapView*> views;
    COrvexDoc* doc = nullptr;
    bool draw = true;
};

struct Result {
    double median = 0, worst = 0;
    double rebuiltChunks = 0, restored = 0;
};

Result Drag(CMapView* view, CManipulator* handle, const std::vector<CMapView*>& views, bool vertical)
{
    const int cx = int(view->m_fHalfWidth), cy = int(view->m_fHalfHeight);
    view->m_pCapturedPick = handle;
    handle->OnMouseDown(view, cx, cy, kMouseLeft, handle);
    std::vector<double> times;
    for (CMapView* v : views)
        v->GetBatches()->TakeTotals();
    int sign = 1;
    for (int i = 0; i < kWarmUp + kMoves; ++i) {
        if (i == kWarmUp)
            for (CMapView* v : views)
                v->GetBatches()->TakeTotals();
        // Back and forth, so the selection stays where the views see it.
        if (i % 8 == 0)
            sign = -sign;
        const int x = vertical ? cx : cx + sign * 4 * (i % 8 + 1);
        const int y = vertical ? cy - sign * 4 : cy;
        const auto t0 = Clock::now();
        view->OnMouseMove(kMouseLeft, x, y);
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i >= kWarmUp)
            times.push_back(t);
    }
    view->OnLButtonUp(0, cx, cy);
    Result r;
    std::sort(times.begin(), times.end());
    r.median = times[times.size() / 2];
    r.worst = times.back();
    int chunks = 0, restored = 0;
    for (CMapView* v : views) {
        const CViewBatches::Stats s = v->GetBatches()->TakeTotals();
        chunks += s.chunksRebuilt;
        restored += s.scenesRestored;
    }
    r.rebuiltChunks = double(chunks) / kMoves;
    r.restored = double(restored) / kMoves;
    return r;
}

template <class Handle>
Handle* FindHandle(COrvexDoc* doc, int axis, float sign)
{
    for (CManipulator* h = doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
        if (auto* a = dynamic_cast<Handle*>(h)) {
            if constexpr (std::is_same_v<Handle, CSelScale_Manipulator>) {
                if (a->m_vDirection[axis] * sign > 0.5f && a->m_vDirection[(axis + 1) % 3] == 0 &&
                    a->m_vDirection[2] != 0)
                    return a;
            } else if (a->m_vAxis[axis] * sign > 0.5f) {
                return a;
            }
        }
    return nullptr;
}

bool Measure(EglContext& gl, int brushes, bool zoomed)
{
    COrvexDoc doc;
    const int side = int(std::ceil(std::sqrt(double(brushes))));
    std::vector<BenchBox*> boxes;
    for (int i = 0; i < brushes; ++i) {
        const float x = float(i % side) * 160.0f, y = float(i / side) * 160.0f, h = 64.0f + float((i * 37) % 192);
        auto* b = new BenchBox(vec3(x, y, 0), vec3(x + 128, y + 96, h));
        doc.AssignUID(b);
        doc.AddObjectToMap(b);
        boxes.push_back(b);
    }
    // 100 selected: a 10 x 10 block in the middle of the grid.
    const int mid = side / 2 - 5;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            doc.AddObjectToSelection(boxes[size_t((mid + r) * side + mid + c)]);
    doc.UpdateSelectionInterface();

    PaneHost host(gl);
    const float extent = float(side) * 160.0f;
    const vec3 centre(extent / 2, extent / 2, 64);
    CMapView persp(&doc, CMapView::kPerspective, host);
    persp.m_vCamera = vec3(centre.x, centre.y - extent * 0.6f, extent * 0.5f);
    persp.m_Camera.set_angles(vec3(0, 35, 90));
    persp.SetClipDistance(extent * 3);
    CMapView top(&doc, CMapView::kTop, host), front(&doc, CMapView::kFront, host), left(&doc, CMapView::kLeft, host);
    for (CMapView* v : {&top, &front, &left}) {
        v->m_fCenterX = v == &left ? centre.y : centre.x;
        v->m_fCenterY = v == &top ? centre.y : centre.z;
        v->SetScale(float(kPaneWidth) / (zoomed ? extent / 4 : extent + 256));
        v->SetGridSnap(false);
    }
    persp.SetGridSnap(false);
    std::vector<CMapView*> views = {&persp, &top, &front, &left};
    for (CMapView* v : views)
        v->CalcSize();
    BenchShell shell;
    shell.views = views;
    shell.doc = &doc;
    ISysShell* previous = Sys_SetShell(&shell);
    shell.RedrawWindows(-129);  // the first frame builds every view's batches
    auto redraw = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < 5; ++i)
            shell.RedrawWindows(-129);
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 5;
    };
    const double kept = redraw();
    r_viewSceneCache = false;
    const double plain = redraw();
    std::printf("%6d brushes, 2D views %s: the four views with nothing changed: %.2f ms from the kept pictures, "
                "%.2f ms drawn in full (",
                brushes, zoomed ? "at a working zoom (a sixteenth of the map)" : "showing the whole map", kept, plain);
    for (CMapView* v : views) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 5; ++i) {
            v->OnDraw();
            glFinish();
        }
        std::printf("%s %.1f%s", v->GetViewTypeString(),
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 5,
                    v == views.back() ? ")\n" : ", ");
    }
    r_viewSceneCache = true;

    // Handles are found again before each drag: the move arrow's release
    // makes the selection's handles anew.
    struct Row {
        const char* name;
        CMapView* view;
        CManipulator* (*find)(COrvexDoc*);
        bool vertical;
    } rows[] = {
        {"move arrow (perspective)", &persp, [](COrvexDoc* d) -> CManipulator* {
             return FindHandle<CSelDrag3D_Manipulator>(d, 0, 1);
         }, true},
        {"scale arrow (perspective)", &persp, [](COrvexDoc* d) -> CManipulator* {
             return FindHandle<CSelScale3D_Manipulator>(d, 0, 1);
         }, true},
        {"scale box (top view)", &top, [](COrvexDoc* d) -> CManipulator* {
             return FindHandle<CSelScale_Manipulator>(d, 0, 1);
         }, false},
    };
    bool ok = true;
    for (const Row& row : rows) {
        if (!row.find(&doc)) {
            std::printf("  %-26s no handle\n", row.name);
            ok = false;
            continue;
        }
        shell.draw = false;
        const Result apply = Drag(row.view, row.find(&doc), views, row.vertical);
        shell.draw = true;
        const Result r = Drag(row.view, row.find(&doc), views, row.vertical);
        std::printf("  %-26s apply %6.2f ms; apply, rebuild and redraw %7.2f ms median, %7.2f ms worst; "
                    "%4.1f chunks rebuilt and %3.1f views from their kept pictures a move\n",
                    row.name, apply.median, r.median, r.worst, r.rebuiltChunks, r.restored);
    }
    Sys_SetShell(previous);
    doc.ClearSelection();
    doc.UpdateSelectionInterface();
    return ok;
}
}  // namespace

int main()
{
    EglContext gl(2 * kPaneWidth, 2 * kPaneHeight);
    if (!gl.IsValid() || !gl.MakeCurrent() || R_glStartup()) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    CSelectionHandleFactory::Install();
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    bool ok = true;
    for (bool zoomed : {false, true})
        for (int brushes : {1000, 10000})
            ok = Measure(gl, brushes, zoomed) && ok;
    return ok ? 0 : 1;
}
