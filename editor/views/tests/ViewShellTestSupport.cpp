#include "editor/views/tests/ViewShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QOpenGLWidget>
#include <QTimer>


#include "editor/sdk/SysGlobals.h"
#include "editor/model/CObjectMenu.h"
#include "editor/render/RGL.h"
#include "editor/render/RGLContext.h"
#include "editor/views/CMapView.h"
#include "foundation/CCommandRouter.h"

CMapView* ShowMapView(COrvexDoc* doc, int kind, int width, int height)
{
    auto* view = new CMapView(doc, kind, nullptr);
    QWidget* widget = view->GetWidget();
    widget->resize(width, height);
    widget->show();
    for (int i = 0; i < 50 && !widget->isVisible(); ++i)
        QApplication::processEvents();
    widget->grab();
    if (view->BindGL()) {
        R_glStartup();
        *view->GetGLState() = r_glCurrent;
        view->UnbindGL();
    }
    view->CalcSize();
    return view;
}

ShellPane::ShellPane(CMapView* view) : m_view(view) { Sys_RegisterPane(this); }
ShellPane::~ShellPane() { Sys_UnregisterPane(this); }
QWidget* ShellPane::Widget() { return m_view->GetWidget(); }
COrvexDoc* ShellPane::GetDocument() { return m_view->GetDocument(); }
int ShellPane::GetViewKind() { return m_view->GetViewType(); }
void ShellPane::SetViewKind(int kind) { m_view->SetViewType(kind); }
void ShellPane::GetViewState(MapViewState* out) { m_view->GetViewState(out); }
void ShellPane::SetViewState(const MapViewState& state) { m_view->SetViewState(state); }
void ShellPane::RedrawNow() { m_view->RedrawWindow(); }
void ShellPane::GetViewAxes(vec3* left, vec3* up)
{
    *left = m_view->Left();
    *up = m_view->Up();
}
void ShellPane::SetViewCentre(float horizontal, float vertical)
{
    m_view->m_fCenterX = horizontal;
    m_view->m_fCenterY = vertical;
    m_view->CalcSize();
}
void ShellPane::GetViewCentre(float* horizontal, float* vertical)
{
    *horizontal = m_view->m_fCenterX;
    *vertical = m_view->m_fCenterY;
}
void ShellPane::SetFieldOfView(float degrees) { m_view->SetFieldOfView(degrees); }
void ShellPane::KillTrackPicks(CPickObject* pick) { m_view->KillTrackPicks(pick); }
void ShellPane::SetTextureScroll(float position) { m_view->m_fTextureScroll = position; }
float ShellPane::UnitsPerPixel() { return m_view->m_fInvScale; }
bool ShellPane::GetGridSnap() { return m_view->GetGridSnap(); }
float ShellPane::GetGridSize() { return m_view->GetGridSize(); }
vec3 ShellPane::WinXYToVec3(int x, int y)
{
    vec3 p;
    m_view->WinXYToVec3(float(x), float(y), &p);
    return p;
}
vec3 ShellPane::GetForward() { return m_view->Forward(); }

ViewTestShell::ViewTestShell(COrvexDoc* doc) : m_doc(doc), m_previous(Sys_SetShell(this))
{
    m_popup.CreatePopupMenu();
    m_target.AddCommandRange(
        CCommandRouter::kObjectMenuFirst, CCommandRouter::kObjectMenuFirst + CCommandRouter::kObjectMenuCount - 1,
        [](unsigned id) {
            if (sysObjectMenu)
                sysObjectMenu->OnMenuItem(int(id - CCommandRouter::kObjectMenuFirst));
        },
        [](unsigned id, CCmdUI* ui) {
            if (sysObjectMenu)
                sysObjectMenu->OnUpdateCmdUI(int(id - CCommandRouter::kObjectMenuFirst), ui);
        });
    m_target.AddCommandRange(CCommandRouter::kEditorFirst, CCommandRouter::kEditorLast,
                             [this](unsigned id) { commands.push_back(id); });
    CCommandRouter::Instance().SetRoute([this] { return std::vector<CCmdTarget*>{&m_target}; });
}

ViewTestShell::~ViewTestShell()
{
    CCommandRouter::Instance().SetRoute({});
    sysObjectMenu = nullptr;
    m_panes.clear();
    Sys_SetShell(m_previous);
}

void ViewTestShell::AddView(CMapView* view) { m_panes.push_back(std::make_unique<ShellPane>(view)); }

void ViewTestShell::RedrawWindows(int viewKindMask)
{
    for (const auto& pane : m_panes)
        if (pane->GetViewKind() & viewKindMask)
            pane->RedrawNow();
}

std::vector<IMapPane*> ViewTestShell::ActivePanes()
{
    std::vector<IMapPane*> panes;
    for (const auto& pane : m_panes)
        panes.push_back(pane.get());
    return panes;
}

namespace {
// The actions of a popup and of the popups inside it, in order.
void CollectActions(QMenu* menu, std::vector<QAction*>* out)
{
    for (QAction* a : menu->actions()) {
        out->push_back(a);
        if (a->menu())
            CollectActions(a->menu(), out);
    }
}
}  // namespace

void ViewTestShell::ChooseOnNextPopup(const std::string& text)
{
    QTimer::singleShot(0, &m_timers, [this, text] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        ++popupsShown;
        popupAt = popup->pos();
        shownItems.clear();
        std::vector<QAction*> actions;
        CollectActions(popup, &actions);
        QAction* chosen = nullptr;
        for (QAction* a : actions) {
            if (a->isSeparator() || a->menu())
                continue;
            shownItems.push_back({a->text().toStdString(), a->isEnabled()});
            if (!chosen && a->text().toStdString() == text && a->isEnabled())
                chosen = a;
        }
        if (chosen)
            chosen->trigger();
        popup->close();
    });
}
