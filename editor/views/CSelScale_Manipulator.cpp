#include "editor/views/CSelScale_Manipulator.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RDraw.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"

namespace {
constexpr int kRedrawEditViews = -129;

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
int FirstNonZero(const vec3& v)
{
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0f)
            return i;
    return -1;
}
}  // namespace

CSelScale_Manipulator::CSelScale_Manipulator()
    : m_pOriginX(&vec3::zero), m_pOriginY(&vec3::zero), m_pOriginZ(&vec3::zero)
{
}

CSelScale_Manipulator::~CSelScale_Manipulator() = default;

int CSelScale_Manipulator::CursorFor(const CMapView* view) const
{
    const float h = Dot(m_vDirection, view->Left());
    const float v = Dot(m_vDirection, view->Up());
    if (h != 0.0f && v != 0.0f)
        return Sign(h) == Sign(v) ? 6 : 7;
    if (h != 0.0f)
        return 8;
    if (v != 0.0f)
        return 9;
    return 0;
}

void CSelScale_Manipulator::OnMouseDown(CMapView* view, int, int, int, CPickObject*)
{
    m_bUndoStarted = false;
    m_bScaling = true;
    View_Services()->SetMouseCapture(view);
}

void CSelScale_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    m_bScaling = false;
    View_Services()->ShowCursor(view, true);
    Sys_RedrawWindows(kRedrawEditViews);
    View_Services()->SetMouseCapture(nullptr);
}

void CSelScale_Manipulator::OnMouseEnter(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = true;
    if (const int cursor = CursorFor(view))
        View_Services()->SetCursor(view, cursor);
    // Drawn last, so the hovered box is on top of its neighbours.
    if (CLinkedList<CManipulator>* holder = GetHolder()) {
        holder->RemoveItem(this);
        holder->AddItem(this);
    }
    view->RedrawWindow();
}

void CSelScale_Manipulator::OnMouseLeave(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    view->RedrawWindow();
}

bool CSelScale_Manipulator::GetDrawnShape(CMapView* view, DrawnShape* out)
{
    float half = m_fBoxSize / 2.0f;
    if (m_bConstantPixelSize && CMapView::Is2DKind(view->GetViewType()))
        half /= view->m_fScale;
    const vec3 o = Origin();
    out->segmentCount = 0;
    out->hasBox = true;
    out->boxMins = o - half;
    out->boxMaxs = o + half;
    out->colour = m_bHover ? m_nHoverColour : m_nColour;
    return true;
}

void CSelScale_Manipulator::OnDraw(CMapView* view)
{
    DrawnShape shape;
    GetDrawnShape(view, &shape);
    const uint32_t c = shape.colour;
    glColor4ub(GLubyte(c & 0xff), GLubyte((c >> 8) & 0xff), GLubyte((c >> 16) & 0xff), GLubyte((c >> 24) & 0xff));
    R_DrawBox(shape.boxMins, shape.boxMaxs);
}

void CSelScale_Manipulator::OnMouseMove(CMapView* view, int x, int y, int, CPickObject*)
{
    COrvexDoc* doc = view->GetDocument();
    if (!m_bScaling || !doc)
        return;
    const vec3& left = view->Left();
    const vec3& up = view->Up();
    const float h = Dot(m_vDirection, left);
    const float v = Dot(m_vDirection, up);
    const int i = h != 0.0f ? FirstNonZero(left) : -1;
    const int j = v != 0.0f ? FirstNonZero(up) : -1;

    // The dragged side never crosses the opposite one.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    view->GetWinSelBox(&minX, &maxX, &minY, &maxY);
    if (h > 0.0f)
        x = std::min(x, maxX);
    else if (h < 0.0f)
        x = std::max(x, minX);
    if (v > 0.0f)
        y = std::min(y, maxY);
    else if (v < 0.0f)
        y = std::max(y, minY);

    const bool snap = view->GetGridSnap();
    const float grid = view->GetGridSize();
    float a = 0.0f, b = 0.0f;
    view->WinXYToMapXY(float(x), float(y), &a, &b);
    if (snap) {
        a = Sys_Snapf(a, grid);
        b = Sys_Snapf(b, grid);
    }

    const vec3 o = Origin();
    vec3 c;
    float q = 0.0f, q2 = 0.0f;
    if (i >= 0) {
        q = CMapView::Dominant(left) * (a - o[i]);
        c[i] += Sign(h) * q;
    }
    if (j >= 0) {
        q2 = CMapView::Dominant(up) * (b - o[j]);
        c[j] += Sign(v) * q2;
    }
    if (std::fabs(c.x) <= 0.000001f && std::fabs(c.y) <= 0.000001f && std::fabs(c.z) <= 0.000001f)
        return;

    // In doubles from the exact bounds: the side that does not move is the
    // scale's centre and keeps its numbers, the dragged side goes where the
    // pointer (on the grid when snapping) puts it.
    dvec3 lo, hi;
    doc->GetExactSelBounds(&lo, &hi);
    dvec3 scale(1, 1, 1), anchor = (lo + hi) * 0.5, newLo = lo, newHi = hi;
    const vec3* sides[3] = {m_pOriginX, m_pOriginY, m_pOriginZ};
    auto drag = [&](int k, float to) {
        const double oldSize = hi[k] - lo[k] > 0 ? hi[k] - lo[k] : 1.0;
        const bool movesMax = sides[k] == &doc->GetSelMaxs();
        if (!movesMax && sides[k] != &doc->GetSelMins())
            return;
        const double side = movesMax ? hi[k] : lo[k];
        const double moved = snap ? double(to) : side + (double(to) - double(o[k]));
        double size = movesMax ? moved - lo[k] : hi[k] - moved;
        if (size <= 0)
            size = 1;
        if (snap && size < grid)
            size = grid;
        scale[k] = size / oldSize;
        anchor[k] = movesMax ? lo[k] : hi[k];
        if (movesMax)
            newHi[k] = lo[k] + size;
        else
            newLo[k] = hi[k] - size;
    };
    if (i >= 0)
        drag(i, a);
    if (j >= 0)
        drag(j, b);
    View_ScaleSelectionAbout(doc, &m_bUndoStarted, scale, anchor, newLo, newHi);
}
