#include "editor/app/CMapViewPane.h"

#include <QEvent>
#include <QWidget>

#include "editor/model/OrvexMap.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/CMapView.h"

namespace {
class MapViewPaneFactory final : public IMapPaneFactory {
public:
    IMapPane* MakePane(COrvexDoc* doc, int viewKind, QWidget* parent) override
    {
        return new CMapViewPane(doc, viewKind, parent);
    }
};
}  // namespace

IMapPaneFactory* CMapViewPane::Factory()
{
    static MapViewPaneFactory factory;
    return &factory;
}

CMapViewPane::CMapViewPane(COrvexDoc* doc, int viewKind, QWidget* parent)
    : QObject(nullptr), m_view(new CMapView(doc, viewKind, parent))
{
    QWidget* widget = m_view->GetWidget();
    setParent(widget);
    widget->installEventFilter(this);
}

// The widget deletes the view first, then this pane as one of its children.
CMapViewPane::~CMapViewPane() = default;

bool CMapViewPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++m_paints;
    return QObject::eventFilter(watched, event);
}

QWidget* CMapViewPane::Widget() { return m_view->GetWidget(); }

COrvexDoc* CMapViewPane::GetDocument() { return m_view->GetDocument(); }

int CMapViewPane::GetViewKind() { return m_view->GetViewType(); }

void CMapViewPane::SetViewKind(int kind)
{
    m_view->SetViewType(kind);
    m_view->SetLastViewType(kind);
}

void CMapViewPane::GetViewState(MapViewState* out) { m_view->GetViewState(out); }

void CMapViewPane::SetViewState(const MapViewState& state)
{
    m_view->SetViewState(state);
    m_view->CalcSize();
}

void CMapViewPane::RedrawNow()
{
    ++m_redrawRequests;
    m_view->RedrawWindow();
}

void CMapViewPane::GetViewAxes(vec3* left, vec3* up)
{
    if (left)
        *left = m_view->Left();
    if (up)
        *up = m_view->Up();
}

void CMapViewPane::SetCamera(const vec3& position, const vec3& angles)
{
    m_view->m_vCamera = position;
    m_view->m_Camera.set_angles(angles);
}

void CMapViewPane::SetViewCentre(float horizontal, float vertical)
{
    m_view->m_fCenterX = horizontal;
    m_view->m_fCenterY = vertical;
    m_view->CalcSize();
}

void CMapViewPane::GetViewCentre(float* horizontal, float* vertical)
{
    if (horizontal)
        *horizontal = m_view->m_fCenterX;
    if (vertical)
        *vertical = m_view->m_fCenterY;
}

void CMapViewPane::SetFieldOfView(float degrees) { m_view->SetFieldOfView(degrees); }

void CMapViewPane::KillTrackPicks(CPickObject* pick) { m_view->KillTrackPicks(pick); }

void CMapViewPane::SetTextureScroll(float position) { m_view->m_fTextureScroll = position; }

void CMapViewPane::AdjustToViewTexture(CShader* shader) { R_AdjustToViewTexture(m_view, shader); }

float CMapViewPane::UnitsPerPixel() { return m_view->m_fInvScale; }

bool CMapViewPane::GetGridSnap() { return m_view->GetGridSnap(); }

float CMapViewPane::GetGridSize() { return m_view->GetGridSize(); }

vec3 CMapViewPane::WinXYToVec3(int x, int y)
{
    vec3 out = vec3::zero;
    m_view->WinXYToVec3(float(x), float(y), &out);
    return out;
}

vec3 CMapViewPane::GetForward() { return m_view->Forward(); }

void CMapViewPane::SetStoredCursor(int index)
{
    // The view shows its own cursor from its next cursor update; -1 gives
    // the arrow back at once.
    if (index == -1) {
        m_view->m_bOwnCursor = false;
        m_view->m_nOwnCursor = 0;
        if (IMapViewHost* host = m_view->GetHost())
            host->ShowArrowCursor();
    } else if (index >= 1 && index <= 9) {
        m_view->m_bOwnCursor = true;
        m_view->m_nOwnCursor = index;
        if (IMapViewHost* host = m_view->GetHost())
            host->SetCursorShape(index);
    }
}
