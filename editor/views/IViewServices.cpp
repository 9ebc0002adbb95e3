#include "editor/views/IViewServices.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <chrono>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CPasteUndoRedoAction.h"
#include "editor/model/CSplineTrack.h"
#include "editor/views/CMapView.h"

namespace {
IViewServices g_default;
IViewServices* g_services = nullptr;
}  // namespace

IViewServices* View_Services() { return g_services ? g_services : &g_default; }

IViewServices* View_SetServices(IViewServices* services)
{
    IViewServices* previous = g_services;
    g_services = services;
    return previous;
}

int View_Rotate(CMapObject* object, void* record, void* unused)
{
    return View_Services()->Rotate(object, record, unused);
}

int View_Scale(CMapObject* object, void* record, void* unused) { return View_Services()->Scale(object, record, unused); }

int IViewServices::Rotate(CMapObject* object, void* record, void*)
{
    // One rule for every way a selection turns: the service's.
    const ViewRotateRecord& r = *static_cast<const ViewRotateRecord*>(record);
    SysRotateRecord turn{r.rotation, r.centre, r.doc};
    return Sys_Rotate(object, &turn, nullptr);
}

int IViewServices::Scale(CMapObject* object, void* record, void*)
{
    const ViewScaleRecord& r = *static_cast<const ViewScaleRecord*>(record);
    object->ScaleObject(r.a[1], r.a[0], r.a[2], r.a[3], r.a[4], r.a[5], r.doc);
    return 0;
}

void IViewServices::ShowCursor(CMapView* view, bool show)
{
    if (show) {
        while (m_nCursorCount < 0)
            ++m_nCursorCount;
    } else {
        while (m_nCursorCount >= 0)
            --m_nCursorCount;
    }
    if (view && view->GetHost())
        view->GetHost()->SetCursorHidden(!show);
}

void IViewServices::SetMouseCapture(CMapView* view)
{
    // The capture belongs to one window at a time, whichever holds it.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (view && view->GetHost())
        view->GetHost()->SetCapture();
}

void IViewServices::SetCursor(CMapView* view, int index)
{
    if (!view)
        return;
    if (index == -1) {
        view->m_bOwnCursor = false;
        view->m_nOwnCursor = 0;
        if (view->GetHost())
            view->GetHost()->ShowArrowCursor();
    } else if (index >= 1 && index <= 9) {
        view->m_bOwnCursor = true;
        view->m_nOwnCursor = index;
        if (view->GetHost())
            view->GetHost()->SetCursorShape(index);
    }
}

void IViewServices::DisplayObjectMenu(CMapView*, int, int, CObjectMenu*) {}

CObjectMenu* IViewServices::ViewMenu(CMapView*) { return nullptr; }

void IViewServices::CreateObjectAtCursor(CMapView*, int, int) {}

void IViewServices::CoordText(const char*) {}

bool IViewServices::CloneSelectionInPlace(COrvexDoc* doc) { return doc && doc->CloneSelectionInPlace(); }

void IViewServices::SelectObjectItem(int) {}

bool IViewServices::IsActiveDocument(COrvexDoc* doc) { return !Sys_GetShell() || Sys_GetActiveDocument() == doc; }

bool IViewServices::IsSplineTrack(CPickObject* pick) { return dynamic_cast<CSplineTrack*>(pick) != nullptr; }

void IViewServices::SetActiveView(CMapView*) {}

uint32_t IViewServices::TimeMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int IViewServices::DoubleClickDistance()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::styleHints()->mouseDoubleClickDistance()
               : 5;
}

void View_ScaleSelectionAbout(COrvexDoc* doc, bool* undoStarted, const dvec3& scale, const dvec3& centre,
                              const dvec3& newMins, const dvec3& newMaxs)
{
    if (!*undoStarted) {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Scale");
        *undoStarted = true;
    }
    struct Record {
        const dvec3 *scale, *centre, *mins, *maxs;
        COrvexDoc* doc;
    } record{&scale, &centre, &newMins, &newMaxs, doc};
    doc->GetSelectedObjectList()->WalkList(
        [](CMapObject* o, void* r, void*) {
            const Record& s = *static_cast<const Record*>(r);
            o->ScaleObjectAbout(*s.scale, *s.centre, *s.mins, *s.maxs, s.doc);
            return 0;
        },
        &record, nullptr);
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}
