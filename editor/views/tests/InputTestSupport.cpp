#include "editor/views/tests/InputTestSupport.h"

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/views/MouseFlags.h"

void InputBox::OnMouseDown(CMapView* view, int, int, int flags, CPickObject*)
{
    ++presses;
    COrvexDoc* doc = view->GetDocument();
    if (!(flags & kMouseControl) && !IsSelected()) {
        doc->MakeUndoDeselectAction();
        doc->ClearSelection();
    }
    if (!IsSelected())
        Select(doc, nullptr, true);
    doc->UpdateSelectionInterface();
}

void InputBox::ScaleObject(const vec3& scale, const vec3& origin, const vec3&, const vec3&, const vec3&, const vec3&,
                           COrvexDoc*)
{
    const vec3 a = (m_mins - origin) * scale + origin;
    const vec3 b = (m_maxs - origin) * scale + origin;
    m_mins = vec3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    m_maxs = vec3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    Fill();
}

CMapObject* InputBox::Clone()
{
    auto* c = new InputBox(m_mins, m_maxs);
    c->shader = shader;
    return c;
}

void ProjectPoint(const CMapView* view, const vec3& p, int* x, int* y)
{
    const vec3 d = p - view->m_vCamera;
    auto dot = [](const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const float z = dot(d, view->m_Camera.m_xAxis);
    const float h = std::tan(view->m_fFOV * 3.14159265f / 360.0f);
    *x = int(std::lround(view->m_fHalfWidth - dot(d, view->m_Camera.m_yAxis) / (z * h) * view->m_fHalfHeight));
    *y = int(std::lround(view->m_fHalfHeight - dot(d, view->m_Camera.m_zAxis) / (z * h) * view->m_fHalfHeight));
}
