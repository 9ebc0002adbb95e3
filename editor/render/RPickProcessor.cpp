// Picking on the processor: the selection passes' hits computed from the
// meshes. Every named piece a pass would draw is transformed with the same
// matrices, clipped against the pick volume as OpenGL clips it, culled as
// the 3D pass culls, and becomes a hit with the depth OpenGL would record.
// Handles draw themselves: those that say which lines they draw are picked
// here like outlines; while any handle of the view does not, the handles'
// hits come from the selection buffer, in the same pass order.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/model/CManipulator.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/render/CGLContextScope.h"
#include "editor/sdk/RGeometry.h"
#include "editor/render/RPick.h"
#include "editor/render/RViewDraw.h"
#include "editor/render/CRenderView.h"

namespace {
// Column-major 4x4, as OpenGL holds matrices.
struct Mat4 {
    float m[16];
};

Mat4 Identity()
{
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Mat4 Translate(float x, float y, float z)
{
    Mat4 r = Identity();
    r.m[12] = x, r.m[13] = y, r.m[14] = z;
    return r;
}

Mat4 Scale(float x, float y, float z)
{
    Mat4 r = Identity();
    r.m[0] = x, r.m[5] = y, r.m[10] = z;
    return r;
}

Mat4 Rotate(float degrees, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    const float a = degrees * float(M_PI) / 180.0f;
    const float c = std::cos(a), s = std::sin(a), t = 1 - c;
    Mat4 r = Identity();
    r.m[0] = x * x * t + c, r.m[4] = x * y * t - z * s, r.m[8] = x * z * t + y * s;
    r.m[1] = y * x * t + z * s, r.m[5] = y * y * t + c, r.m[9] = y * z * t - x * s;
    r.m[2] = x * z * t - y * s, r.m[6] = y * z * t + x * s, r.m[10] = z * z * t + c;
    return r;
}

Mat4 Frustum(double l, double r, double b, double t, double n, double f)
{
    Mat4 m{};
    m.m[0] = float(2 * n / (r - l));
    m.m[5] = float(2 * n / (t - b));
    m.m[8] = float((r + l) / (r - l));
    m.m[9] = float((t + b) / (t - b));
    m.m[10] = float(-(f + n) / (f - n));
    m.m[11] = -1.0f;
    m.m[14] = float(-2 * f * n / (f - n));
    return m;
}

Mat4 Ortho(double l, double r, double b, double t, double n, double f)
{
    Mat4 m = Identity();
    m.m[0] = float(2 / (r - l));
    m.m[5] = float(2 / (t - b));
    m.m[10] = float(-2 / (f - n));
    m.m[12] = float(-(r + l) / (r - l));
    m.m[13] = float(-(t + b) / (t - b));
    m.m[14] = float(-(f + n) / (f - n));
    return m;
}

// gluPickMatrix; like it, nothing for an empty rectangle.
Mat4 PickMatrix(double x, double y, double w, double h, const int viewport[4])
{
    if (w <= 0 || h <= 0)
        return Identity();
    return Translate(float((viewport[2] - 2 * (x - viewport[0])) / w), float((viewport[3] - 2 * (y - viewport[1])) / h),
                     0) *
           Scale(float(viewport[2] / w), float(viewport[3] / h), 1.0f);
}

struct Clip {
    float x, y, z, w;
};

Clip Transform(const Mat4& m, const vec3& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14],
            m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}

float PlaneDistance(const Clip& c, int plane)
{
    switch (plane) {
    case 0: return c.w + c.x;
    case 1: return c.w - c.x;
    case 2: return c.w + c.y;
    case 3: return c.w - c.y;
    case 4: return c.w + c.z;
    default: return c.w - c.z;
    }
}

Clip Lerp(const Clip& a, const Clip& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Clips a convex polygon (or a segment, n == 2) to the view volume.
void ClipPolygon(std::vector<Clip>& poly, bool closed)
{
    std::vector<Clip> out;
    for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
        out.clear();
        const size_t n = poly.size();
        if (!closed) {
            // A segment: keep the part on the inside.
            const float da = PlaneDistance(poly[0], plane), db = PlaneDistance(poly[1], plane);
            if (da < 0 && db < 0) {
                poly.clear();
                return;
            }
            Clip a = poly[0], b = poly[1];
            if (da < 0)
                a = Lerp(poly[0], poly[1], da / (da - db));
            if (db < 0)
                b = Lerp(poly[0], poly[1], da / (da - db));
            poly = {a, b};
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            const Clip& a = poly[i];
            const Clip& b = poly[(i + 1) % n];
            const float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0))
                out.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(out);
    }
}

uint32_t DepthWord(float z)
{
    const double d = std::clamp(double(z), 0.0, 1.0) * 4294967295.0;
    return uint32_t(d);
}

// One selection pass on the processor: records per named piece, in drawing
// order, merged the way the selection buffer merges them.
class Pass {
public:
    Pass(const Mat4& m, bool cull) : m_matrix(m), m_cull(cull)
    {
        // w + x, w - x, w + y, w - y, w + z, w - z as planes in world space.
        for (int k = 0; k < 6; ++k) {
            const int row = k / 2;
            const float sign = (k % 2) ? -1.0f : 1.0f;
            for (int col = 0; col < 4; ++col)
                m_planes[k][col] = m.m[col * 4 + 3] + sign * m.m[col * 4 + row];
        }
    }

    void LoadName(CPickObject* name)
    {
        Flush();
        m_name = name;
    }
    // Drops every hit after the first `mark` and the open name.
    void Rewind(size_t mark)
    {
        hits.resize(std::min(mark, hits.size()));
        m_name = nullptr;
        m_hit = false;
        m_minZ = 1.0f;
    }
    void Flush()
    {
        if (m_hit && m_name)
            hits.push_back({DepthWord(m_minZ), m_name});
        m_hit = false;
        m_minZ = 1.0f;
    }

    // A triangle, segment or line loop over the mesh's positions.
    void Triangle(const vec3& a, const vec3& b, const vec3& c)
    {
        m_poly = {Transform(m_matrix, a), Transform(m_matrix, b), Transform(m_matrix, c)};
        if (QuickReject(m_poly))
            return;
        ClipPolygon(m_poly, true);
        if (m_poly.size() < 3)
            return;
        if (m_cull && !FrontFacing(m_poly))
            return;
        Hit(m_poly);
    }
    void Segment(const vec3& a, const vec3& b)
    {
        m_poly = {Transform(m_matrix, a), Transform(m_matrix, b)};
        if (QuickReject(m_poly))
            return;
        ClipPolygon(m_poly, false);
        if (m_poly.size() == 2)
            Hit(m_poly);
    }
    // Whether a box can reach the pick volume at all: not when all its
    // corners lie beyond one clip plane (the box's farthest corner along
    // the plane's normal is still outside).
    bool BoxMayHit(const vec3& lo, const vec3& hi) const
    {
        const vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
        for (const float* p : m_planes) {
            const float reach = p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] + std::fabs(p[0]) * e.x +
                                std::fabs(p[1]) * e.y + std::fabs(p[2]) * e.z;
            if (reach < 0)
                return false;
        }
        return true;
    }

    std::vector<RPickHit> hits;

private:
    bool QuickReject(const std::vector<Clip>& p) const
    {
        for (int plane = 0; plane < 6; ++plane) {
            bool all = true;
            for (const Clip& c : p)
                all = all && PlaneDistance(c, plane) < 0;
            if (all)
                return true;
        }
        return false;
    }
    // Front faces wind clockwise in window space; the clipped polygon keeps
    // the triangle's winding and lies in front of the eye.
    static bool FrontFacing(const std::vector<Clip>& p)
    {
        double area = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const Clip& a = p[i];
            const Clip& b = p[(i + 1) % p.size()];
            area += double(a.x / a.w) * double(b.y / b.w) - double(b.x / b.w) * double(a.y / a.w);
        }
        return area < 0;
    }
    void Hit(const std::vector<Clip>& p)
    {
        m_hit = true;
        for (const Clip& c : p)
            m_minZ = std::min(m_minZ, c.z / c.w * 0.5f + 0.5f);
    }

    Mat4 m_matrix;
    float m_planes[6][4];
    bool m_cull;
    CPickObject* m_name = nullptr;
    bool m_hit = false;
    float m_minZ = 1.0f;
    std::vector<Clip> m_poly;
};

bool Valid(const CRenderMesh* m, int i) { return i >= 0 && i < m->m_vertexCount; }

CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* p) { return static_cast<CRenderMesh::poly_s*>(p->next); }

void PolygonAsTriangles(Pass& pass, CRenderMesh* m, const uint16_t* idx, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Valid(m, idx[i]))
            return;
    // OpenGL draws a polygon as the fan of its first vertex.
    for (int i = 1; i + 1 < n; ++i)
        pass.Triangle(m->m_positions[idx[0]], m->m_positions[idx[i]], m->m_positions[idx[i + 1]]);
}

void LineLoop(Pass& pass, CRenderMesh* m, const uint16_t* idx, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Valid(m, idx[i]))
            return;
    if (n == 1)
        return;
    for (int i = 0; i < n; ++i)
        pass.Segment(m->m_positions[idx[i]], m->m_positions[idx[(i + 1) % n]]);
}

void MeshPrimitives(Pass& pass, CRenderMesh* m, bool outlines)
{
    if (m->m_primitiveCount < 1 || !m->m_indices)
        return;
    if (m->m_kind == CRenderMesh::kTriangles) {
        for (int t = 0; t < m->m_primitiveCount; ++t) {
            const uint16_t* tri = m->m_indices + t * 3;
            if (!Valid(m, tri[0]) || !Valid(m, tri[1]) || !Valid(m, tri[2]))
                continue;
            if (outlines)
                LineLoop(pass, m, tri, 3);
            else
                pass.Triangle(m->m_positions[tri[0]], m->m_positions[tri[1]], m->m_positions[tri[2]]);
        }
    } else if (m->m_kind == CRenderMesh::kLineStrips) {
        R_ForEachLineSegment(m->m_indices, m->m_primitiveCount, [&](int a, int b) {
            if (Valid(m, a) && Valid(m, b))
                pass.Segment(m->m_positions[a], m->m_positions[b]);
        });
    }
}

bool MeshMayHit(Pass& pass, CRenderMesh* m)
{
    vec3 lo = vec3::bogus_max, hi = vec3::bogus_min;
    for (int i = 0; i < m->m_vertexCount; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], m->m_positions[i][k]);
            hi[k] = std::max(hi[k], m->m_positions[i][k]);
        }
    return m->m_vertexCount > 0 && pass.BoxMayHit(lo, hi);
}

// The names one mesh loads in a pass, and what each draws.
void PickMesh(Pass& pass, CRenderMesh* m, bool is3D)
{
    if (!m->m_positions)
        return;
    const bool mayHit = MeshMayHit(pass, m);
    if (is3D) {
        if (m->m_pickName) {
            pass.LoadName(m->m_pickName);
            if (mayHit)
                MeshPrimitives(pass, m, false);
        }
    } else if (m->m_pickName && m->m_primitiveCount > 0 && m->m_indices) {
        pass.LoadName(m->m_pickName);
        if (mayHit)
            MeshPrimitives(pass, m, !m->m_2DVariant);
    }
    const bool filled = is3D || m->m_2DVariant;
    for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
        CPickObject* name = p->m_pickName ? p->m_pickName : m->m_pickName;
        if (!name)
            continue;
        pass.LoadName(name);
        if (!mayHit || !p->m_indices)
            continue;
        if (filled)
            PolygonAsTriangles(pass, m, p->m_indices, p->m_indexCount);
        else
            LineLoop(pass, m, p->m_indices, p->m_indexCount);
    }
}

// The walk of R_DrawObjectList, entity reordering included.
void PickList(Pass& pass, CRenderView* view, CLinkedList<CMapObject>* list, bool is3D)
{
    COrvexDoc* doc = view->GetDocument();
    const bool reorder = !list->IsWalking() && !(doc && doc->IsWalking());
    std::vector<CMapObject*> entities;
    auto pickObject = [&](CMapObject* o) {
        // A brush's mesh is its corners, which its bounds hold: a brush
        // whose box misses the pick volume names nothing that could hit,
        // and leaving out its names changes no record.
        if (o->GetClass() == CMapObject::kClassBrush) {
            vec3 lo, hi;
            o->GetWorldMinsMaxs(&lo, &hi);
            if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z && !pass.BoxMayHit(lo, hi))
                return;
        }
        const int n = o->GetNumRenderMeshes(view->GetMapView());
        for (int i = 0; i < n; ++i)
            if (CRenderMesh* mesh = o->GetRenderMesh(i, view->GetMapView()))
                PickMesh(pass, mesh, is3D);
    };
    for (CMapObject* o = list->head; o;) {
        CMapObject* next = static_cast<CMapObject*>(o->next);
        if (o->IsVisible()) {
            if (o->GetClass() == CMapObject::kClassEntity) {
                entities.push_back(o);
                if (reorder)
                    list->RemoveItem(o);
            } else {
                pickObject(o);
            }
        }
        o = next;
    }
    for (CMapObject* e : entities) {
        if (reorder)
            list->AddItem(e);
        pickObject(e);
    }
}

Mat4 PickProjection(CRenderView* view, int x, int y, int width, int height)
{
    const int viewport[4] = {0, 0, int(view->m_fWidth), int(view->m_fHeight)};
    return PickMatrix(double(x), double(viewport[3] - y), double(width), double(height), viewport);
}

Mat4 Matrix2D(CRenderView* view, int x, int y, int width, int height)
{
    Mat4 m = PickProjection(view, x, y, width, height) *
             Ortho(view->m_fLeftEdge, view->m_fRightEdge, view->m_fBottomEdge, view->m_fTopEdge, -65535.0, 65535.0);
    const int kind = view->GetViewType();
    if (kind & (CRenderView::kFront | CRenderView::kBack))
        m = m * Rotate(-90, 1, 0, 0);
    else if (kind & (CRenderView::kLeft | CRenderView::kRight))
        m = m * Rotate(-90, 0, 0, 1) * Rotate(-90, 0, 1, 0);
    return m;
}

Mat4 Matrix3D(CRenderView* view, int x, int y, int width, int height)
{
    const double h = std::tan(double(view->m_fFOV) * M_PI / 360.0);
    const double aspect = double(view->m_fWidth) / double(view->m_fHeight);
    Mat4 m = PickProjection(view, x, y, width, height) * Frustum(-h * aspect, h * aspect, -h, h, 1.0,
                                                                  view->m_fClipDistance);
    m = m * Rotate(-90, 1, 0, 0) * Rotate(90, 0, 0, 1);
    Mat4 cam = Identity();
    const mat3x3& r = view->m_Camera.m_matrix;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            cam.m[c * 4 + k] = r[c][k];
    return m * cam * Translate(-view->m_vCamera.x, -view->m_vCamera.y, -view->m_vCamera.z);
}

bool HasHandlesFor(CRenderView* view, COrvexDoc* doc)
{
    for (CLinkedList<CManipulator>* list : {doc->GetManipulatorList(), doc->GetSelectedManipulatorList()})
        for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next))
            if (h->GetViewFlags() & view->GetViewType())
                return true;
    return false;
}

// R_DrawBox's six quads, each as OpenGL fans a polygon.
void SolidBox(Pass& pass, const vec3& lo, const vec3& hi)
{
    if (!pass.BoxMayHit(lo, hi))
        return;
    static const int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {4, 7, 3, 0},
                                     {6, 5, 1, 2}, {5, 4, 0, 1}, {7, 6, 2, 3}};
    vec3 p[8];
    R_ExtractBBoxPoints(lo, hi, p);
    for (const auto& f : kFaces) {
        pass.Triangle(p[f[0]], p[f[1]], p[f[2]]);
        pass.Triangle(p[f[0]], p[f[2]], p[f[3]]);
    }
}

// The handles' part of a pass from the shapes they say they draw, in the
// order R_DrawManipulatorList names them; false, with nothing added to the
// pass, when a handle of the view does not say.
bool PickHandleLines(Pass& pass, CRenderView* view, COrvexDoc* doc)
{
    pass.Flush();
    const size_t mark = pass.hits.size();
    CManipulator::DrawnShape lines;
    for (CLinkedList<CManipulator>* list : {doc->GetManipulatorList(), doc->GetSelectedManipulatorList()})
        for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next)) {
            if (!(h->GetViewFlags() & view->GetViewType()))
                continue;
            lines.segmentCount = 0;
            lines.hasBox = false;
            if (!h->GetDrawnShape(view->GetMapView(), &lines)) {
                pass.Rewind(mark);
                return false;
            }
            pass.LoadName(h);
            const int segments = std::clamp(lines.segmentCount, 0, CManipulator::DrawnShape::kMaxSegments);
            for (int i = 0; i < segments; ++i)
                pass.Segment(lines.ends[2 * i], lines.ends[2 * i + 1]);
            if (lines.hasBox)
                SolidBox(pass, lines.boxMins, lines.boxMaxs);
        }
    return true;
}

class CViewBinding final : public IGLContextBinding {
public:
    explicit CViewBinding(CRenderView* view) : m_view(view) {}
    bool MakeCurrent() override { return m_view->BindGL(); }
    void DoneCurrent() override { m_view->UnbindGL(); }

private:
    CRenderView* m_view;
};

// The handles' part of a pass, through the selection buffer.
std::vector<RPickHit> HandleHits(CRenderView* view, int x, int y, int width, int height)
{
    CViewBinding binding(view);
    CGLContextScope scope(binding, view->m_GLState);
    if (!scope.IsCurrent())
        return {};
    return R_PickHitsWithSelectionBuffer(view, x, y, width, height, R_PICK_HANDLES);
}

std::vector<RPickHit> OnePass(CRenderView* view, int x, int y, int width, int height, int flags)
{
    COrvexDoc* doc = view->GetDocument();
    const bool is3D = view->GetViewType() == CRenderView::kPerspective;
    Pass pass(is3D ? Matrix3D(view, x, y, width, height) : Matrix2D(view, x, y, width, height), is3D);
    if (flags & R_PICK_OBJECTS) {
        if (is3D) {
            if (!(flags & R_PICK_SELECTED_ONLY))
                PickList(pass, view, doc->GetObjectList(), true);
            PickList(pass, view, doc->GetSelectedObjectList(), true);
        } else {
            PickList(pass, view, (flags & R_PICK_SELECTED_ONLY) ? doc->GetSelectedObjectList() : doc->GetObjectList(),
                     false);
        }
    }
    const bool handles =
        (flags & R_PICK_HANDLES) && !(is3D && doc->IsInTrackAnimationMode()) && HasHandlesFor(view, doc);
    const bool handlesHere = handles && PickHandleLines(pass, view, doc);
    pass.Flush();
    std::vector<RPickHit> hits = std::move(pass.hits);
    if (handles && !handlesHere) {
        const std::vector<RPickHit> handleHits = HandleHits(view, x, y, width, height);
        hits.insert(hits.end(), handleHits.begin(), handleHits.end());
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RPickHit& a, const RPickHit& b) { return a.minDepth < b.minDepth; });
    return hits;
}
}  // namespace

std::vector<RPickHit> R_PickHitsOnProcessor(CRenderView* view, int x, int y, int width, int height, int flags)
{
    if (view->GetViewType() == CRenderView::kPerspective)
        return OnePass(view, x, y, width, height, flags);
    std::vector<RPickHit> hits = OnePass(view, x, y, width, height, flags | R_PICK_SELECTED_ONLY);
    // The second pass draws the handles exactly as the first, which found
    // nothing: they are not asked again.
    if (hits.empty() && (flags & R_PICK_OBJECTS) && !(flags & R_PICK_SELECTED_ONLY))
        hits = OnePass(view, x, y, width, height, flags & ~R_PICK_HANDLES);
    return hits;
}
