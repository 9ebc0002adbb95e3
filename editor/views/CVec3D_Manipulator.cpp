#include "editor/views/CVec3D_Manipulator.h"

#include <GL/gl.h>

#include <cmath>

#include "editor/render/RDraw.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"

namespace {
vec3 Cross(const vec3& a, const vec3& b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void SetColour(uint32_t rgba)
{
    glColor4ub(GLubyte(rgba & 0xff), GLubyte((rgba >> 8) & 0xff), GLubyte((rgba >> 16) & 0xff),
               GLubyte((rgba >> 24) & 0xff));
}
}  // namespace

CVec3D_Manipulator::CVec3D_Manipulator()
    : m_pOriginX(&vec3::zero), m_pOriginY(&vec3::zero), m_pOriginZ(&vec3::zero)
{
    SetViewFlags(kViewPerspective);
}

CVec3D_Manipulator::~CVec3D_Manipulator() = default;

vec3 CVec3D_Manipulator::Perpendicular(const vec3& axis)
{
    int smallest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(axis[i]) < std::fabs(axis[smallest]))
            smallest = i;
    vec3 p;
    p[smallest] = 1.0f;
    p -= axis * Dot(p, axis);
    return p.normalize();
}

void CVec3D_Manipulator::OnMouseDown(CMapView* view, int, int, int, CPickObject*)
{
    View_Services()->ShowCursor(view, false);
    View_Services()->SetMouseCapture(view);
    view->CenterCursor();
}

void CVec3D_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    View_Services()->ShowCursor(view, true);
    View_Services()->SetMouseCapture(nullptr);
}

void CVec3D_Manipulator::OnMouseMove(CMapView* view, int, int y, int flags, CPickObject*)
{
    const int travel = int(view->m_fHeight) / 2 - y;
    if (travel == 0)
        return;
    // Until a movement applies, the cursor stays where it is, so small
    // moves add up.
    vec3 delta = m_vAxis * float(travel);
    if (OnDrag(view, flags, &delta))
        view->CenterCursor();
}

void CVec3D_Manipulator::OnMouseEnter(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = true;
    view->RedrawWindow();
}

void CVec3D_Manipulator::OnMouseLeave(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    view->RedrawWindow();
}

void CVec3D_Manipulator::OnDraw(CMapView*)
{
    SetColour(m_bHover ? m_nHoverColour : m_nColour);
    const vec3 origin = Origin();
    const vec3 tip = Tip();
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    glVertex3f(origin.x, origin.y, origin.z);
    glVertex3f(tip.x, tip.y, tip.z);
    glEnd();
    glLineWidth(1.0f);

    const vec3 p1 = Perpendicular(m_vAxis);
    const vec3 p2 = Cross(m_vAxis, p1);
    const vec3 base = tip - m_vAxis * 24.0f;
    const vec3 corners[4] = {base + p1 * 8.0f, base + p2 * 8.0f, base - p1 * 8.0f, base - p2 * 8.0f};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
        const vec3& a = corners[i];
        const vec3& b = corners[(i + 1) % 4];
        glVertex3f(tip.x, tip.y, tip.z);
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
    }
    glEnd();

    if (m_bHover && m_strLabel.c_str()[0]) {
        glColor4ub(0, 255, 0, 255);
        R_DrawStringXYZ(tip + m_vAxis * 8.0f, 512, m_strLabel.c_str());
    }
}
