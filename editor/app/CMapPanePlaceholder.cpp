#include "editor/app/CMapPanePlaceholder.h"

#include <QPainter>

#include <cmath>

#include "editor/model/COrvexDoc.h"

namespace {
struct KindAxes {
    int kind;
    vec3 left, up, forward;
};
// The 2D kinds' axes: left, up and forward.
const KindAxes kAxes[] = {
    {2, vec3(-1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)},  {4, vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, -1, 0)},
    {8, vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0)},   {16, vec3(0, -1, 0), vec3(0, 0, 1), vec3(-1, 0, 0)},
    {32, vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)}, {64, vec3(1, 0, 0), vec3(0, -1, 0), vec3(0, 0, 1)},
};

const KindAxes* AxesOf(int kind)
{
    for (const KindAxes& a : kAxes)
        if (a.kind == kind)
            return &a;
    return nullptr;
}

float Dominant(const vec3& v)
{
    float best = v.x;
    if (std::fabs(v.y) > std::fabs(best)) best = v.y;
    if (std::fabs(v.z) > std::fabs(best)) best = v.z;
    return best;
}

const char* KindName(int kind)
{
    switch (kind) {
    case 1: return "Perspective";
    case 2: return "Front";
    case 4: return "Back";
    case 8: return "Left";
    case 16: return "Right";
    case 32: return "Top";
    case 64: return "Bottom";
    case 128: return "Textures";
    default: return "View";
    }
}
}  // namespace

CMapPanePlaceholder::CMapPanePlaceholder(COrvexDoc* doc, int viewKind, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_state(MapViewState::ForKind(0))
{
    setMinimumSize(0, 0);
    SetViewKind(viewKind);
}

void CMapPanePlaceholder::SetViewKind(int kind)
{
    if (kind == m_state.viewKind)
        return;
    m_state.viewKind = kind;
    m_state.lastViewKind = kind;
    if (const KindAxes* a = AxesOf(kind)) {
        m_state.axes2D.m_yAxis = a->left;
        m_state.axes2D.m_zAxis = a->up;
        m_state.axes2D.m_xAxis = a->forward;
    }
}

void CMapPanePlaceholder::SetViewState(const MapViewState& state)
{
    const int kind = state.viewKind;
    m_state = state;
    m_state.viewKind = 0;
    SetViewKind(kind);
    m_state.lastViewKind = state.lastViewKind;
}

void CMapPanePlaceholder::GetViewAxes(vec3* left, vec3* up)
{
    const COrientation& o = m_state.viewKind == 1 ? m_state.camera : m_state.axes2D;
    if (left) *left = o.m_yAxis;
    if (up) *up = o.m_zAxis;
}

void CMapPanePlaceholder::SetCamera(const vec3& position, const vec3& angles)
{
    m_state.cameraPos = position;
    m_state.camera.set_angles(angles);
}

void CMapPanePlaceholder::SetViewCentre(float horizontal, float vertical)
{
    m_state.centreX = horizontal;
    m_state.centreY = vertical;
}

void CMapPanePlaceholder::GetViewCentre(float* horizontal, float* vertical)
{
    if (horizontal) *horizontal = m_state.centreX;
    if (vertical) *vertical = m_state.centreY;
}

float CMapPanePlaceholder::UnitsPerPixel() { return m_state.scale > 0.0f ? 1.0f / m_state.scale : 1.0f; }

vec3 CMapPanePlaceholder::WinXYToVec3(int x, int y)
{
    const float hw = width() * 0.5f, hh = height() * 0.5f;
    vec3 left, up;
    GetViewAxes(&left, &up);
    if (m_state.viewKind == 1)
        return m_state.cameraPos + up * (hh - float(y)) + left * (hw - float(x));
    vec3 out = vec3::zero;
    if (!AxesOf(m_state.viewKind))
        return out;
    // In-plane components from the map-plane coordinates; the third stays 0.
    const float a = Dominant(left) * (hw - float(x)) * UnitsPerPixel() + m_state.centreX;
    const float b = Dominant(up) * (hh - float(y)) * UnitsPerPixel() + m_state.centreY;
    for (int i = 0; i < 3; ++i) {
        if (left[i] != 0.0f) out[i] = a;
        if (up[i] != 0.0f) out[i] = b;
    }
    return out;
}

vec3 CMapPanePlaceholder::GetForward()
{
    return m_state.viewKind == 1 ? m_state.camera.m_xAxis : m_state.axes2D.m_xAxis;
}

void CMapPanePlaceholder::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    p.setPen(Qt::white);
    int objects = 0;
    if (m_doc)
        for (CLinkedList<CMapObject>* list : {m_doc->GetObjectList(), m_doc->GetSelectedObjectList()})
            for (CLLObject* o = list->head; o; o = o->next)
                ++objects;
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1\n%2 objects").arg(KindName(m_state.viewKind)).arg(objects));
}
