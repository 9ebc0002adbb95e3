// Brush editing at three sizes each, measured the same way in one run:
// carving N brushes with one cutter and hollowing N selected brushes (each
// on a fresh headless document, undo action included), and dragging one
// vertex handle of a brush of F faces (the geometry, the selection bounds
// and the render mesh the next draw makes, per move). Reports the time at
// each size and its ratio to the smallest.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/BrushCSG.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 400;

// The one document the handles and commands work in; a top view of scale 1.
class BenchViews final : public CBrushViewServices {
public:
    COrvexDoc* GetDocument(CMapView*) override { return doc; }
    std::vector<CPickObject*> PickHandles(CMapView*, int, int) override { return picks; }
    COrvexDoc* doc = nullptr;
    std::vector<CPickObject*> picks;
};

CQBrush::BrushPlane_t Plane(const vec3& n, float d)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = plane3(n, d);
    p.m_textureName = "base_wall/metal1";
    return p;
}

CQBrush* Finished(const std::vector<CQBrush::BrushPlane_t>& planes)
{
    CQBrush* brush = CQBrush::BrushFromPlanes(planes.data(), CQBrush::kQuake, int(planes.size()));
    if (!brush)
        return nullptr;
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->BuildRenderMesh();
    brush->ComputeBounds();
    return brush;
}

CQBrush* Box(const vec3& mins, const vec3& maxs)
{
    return Finished({Plane(vec3(1, 0, 0), maxs.x), Plane(vec3(-1, 0, 0), -mins.x), Plane(vec3(0, 1, 0), maxs.y),
                     Plane(vec3(0, -1, 0), -mins.y), Plane(vec3(0, 0, 1), maxs.z), Plane(vec3(0, 0, -1), -mins.z)});
}

// A prism of faces - 2 sides round the z axis, with top and bottom.
CQBrush* Prism(int faces)
{
    std::vector<CQBrush::BrushPlane_t> planes;
    const int sides = faces - 2;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * i / sides;
        planes.push_back(Plane(vec3(float(std::cos(a)), float(std::sin(a)), 0.0f), 512.0f));
    }
    planes.push_back(Plane(vec3(0, 0, 1), 128.0f));
    planes.push_back(Plane(vec3(0, 0, -1), 128.0f));
    return Finished(planes);
}

void Add(COrvexDoc* doc, CQBrush* brush, bool select)
{
    doc->AssignUID(brush);
    brush->SetName(doc->MakeUniqueObjectName(brush));
    doc->AddObjectToMap(brush);
    if (select)
        doc->AddObjectToSelection(brush);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int Objects(COrvexDoc* doc)
{
    int n = 0;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            ++n;
    return n;
}

// n boxes in a row, every one crossed by one long selected slab.
double Carve(BenchViews& views, int n, int* made)
{
    auto doc = std::make_unique<COrvexDoc>();
    views.doc = doc.get();
    for (int i = 0; i < n; ++i)
        Add(doc.get(), Box(vec3(float(i) * 80.0f, 0, 0), vec3(float(i) * 80.0f + 64.0f, 64, 64)), false);
    Add(doc.get(), Box(vec3(-16, 16, 16), vec3(float(n) * 80.0f, 48, 48)), true);
    const auto start = Clock::now();
    CSG_Carve(doc.get());
    const double s = Seconds(start);
    *made = Objects(doc.get()) - 1;
    views.doc = nullptr;
    return s;
}

double Hollow(BenchViews& views, int n, int* made)
{
    auto doc = std::make_unique<COrvexDoc>();
    views.doc = doc.get();
    for (int i = 0; i < n; ++i)
        Add(doc.get(), Box(vec3(float(i) * 80.0f, 0, 0), vec3(float(i) * 80.0f + 64.0f, 64, 64)), true);
    CSG_SetHollowDepth(8);
    const auto start = Clock::now();
    CSG_Hollow(doc.get());
    const double s = Seconds(start);
    *made = Objects(doc.get());
    views.doc = nullptr;
    return s;
}

// Milliseconds per move of one vertex handle of a prism of the given faces.
double DragPerMove(BenchViews& views, int faces, int* vertices)
{
    auto doc = std::make_unique<COrvexDoc>();
    views.doc = doc.get();
    CQBrush* brush = Prism(faces);
    Add(doc.get(), brush, true);
    doc->SetEditingVerts(true);
    brush->CreateVertexManipulators(doc.get());
    *vertices = brush->m_vertexCount;
    CQBrushVertex_Manipulator* handle = brush->m_vertexHandles[0];
    views.picks = {handle};
    CMapView* view = nullptr;
    const int x = int(handle->m_position->x), y = int(handle->m_position->y);
    handle->OnMouseDown(view, x, y, 0, handle);
    brush->GetRenderMesh(0, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < kMoves; ++i) {
        // Inwards and back, so the brush stays convex.
        handle->OnMouseMove(view, x - 1 - (i % 2), y, 0, nullptr);
        brush->GetRenderMesh(0, nullptr);
    }
    const double ms = Seconds(start) * 1000.0 / kMoves;
    views.picks.clear();
    views.doc = nullptr;
    return ms;
}
}  // namespace

int main()
{
    BenchViews views;
    CBrushViewServices::Install(&views);
    const int sizes[3] = {250, 500, 1000};
    double carve[3], hollow[3];
    int carved[3], walls[3];
    for (int i = 0; i < 3; ++i) {
        carve[i] = Carve(views, sizes[i], &carved[i]);
        hollow[i] = Hollow(views, sizes[i], &walls[i]);
    }
    std::printf("carve by one cutter      (target: 1,000 brushes under 0.5 s)\n");
    for (int i = 0; i < 3; ++i)
        std::printf("  %5d brushes: %.3f s  (x%.2f of %d), %d pieces\n", sizes[i], carve[i], carve[i] / carve[0],
                    sizes[0], carved[i]);
    std::printf("hollow                   (target: 1,000 brushes under 0.5 s)\n");
    for (int i = 0; i < 3; ++i)
        std::printf("  %5d brushes: %.3f s  (x%.2f of %d), %d walls\n", sizes[i], hollow[i], hollow[i] / hollow[0],
                    sizes[0], walls[i]);
    const int faces[3] = {64, 128, 256};
    double drag[3];
    int vertices[3];
    for (int i = 0; i < 3; ++i)
        drag[i] = DragPerMove(views, faces[i], &vertices[i]);
    std::printf("vertex drag, per move    (target: 256 faces under 5 ms)\n");
    for (int i = 0; i < 3; ++i)
        std::printf("  %5d faces (%d vertices): %.3f ms  (x%.2f of %d)\n", faces[i], vertices[i], drag[i],
                    drag[i] / drag[0], faces[0]);
    CBrushViewServices::Install(nullptr);
    return 0;
}
