#include "editor/app/CShellViewServices.h"

#include <cstddef>

#include "editor/app/CChildFrame.h"
#include "editor/app/CMainFrame.h"
#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/model/COrvexDoc.h"
#include "editor/views/CMapView.h"

// The views' records and the services' records are read the same way.
static_assert(sizeof(ViewScaleRecord) == sizeof(SysScaleRecord) &&
              offsetof(ViewScaleRecord, doc) == offsetof(SysScaleRecord, doc));
static_assert(sizeof(ViewRotateRecord) == sizeof(SysRotateRecord) &&
              offsetof(ViewRotateRecord, centre) == offsetof(SysRotateRecord, centre) &&
              offsetof(ViewRotateRecord, doc) == offsetof(SysRotateRecord, doc));

int CShellViewServices::Rotate(CMapObject* object, void* record, void* unused)
{
    return Sys_Rotate(object, record, unused);
}

int CShellViewServices::Scale(CMapObject* object, void* record, void* unused)
{
    return Sys_Scale(object, record, unused);
}

void CShellViewServices::ShowCursor(CMapView* view, bool show)
{
    IViewServices::ShowCursor(view, show);  // the count and the view's own window
    Sys_ShowCursor(show);
}

void CShellViewServices::SetMouseCapture(CMapView* view) { Sys_SetMouseCapture(view); }

void CShellViewServices::SetCursor(CMapView* view, int index) { Sys_SetCursor(view, index); }

void CShellViewServices::DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu)
{
    Sys_DisplayObjectMenu(view, x, y, menu);
}

CObjectMenu* CShellViewServices::ViewMenu(CMapView* view) { return view ? view->GetViewMenu() : nullptr; }

void CShellViewServices::CreateObjectAtCursor(CMapView* view, int x, int y) { Sys_CreateObjectAtCursor(view, x, y); }

void CShellViewServices::CoordText(const char* text) { Sys_CoordPrintf("%s", text ? text : ""); }

bool CShellViewServices::CloneSelectionInPlace(COrvexDoc* doc)
{
    if (!doc || !doc->GetSelectedObjectList()->head)
        return false;
    if (!sysCloneSelectionInPlace)
        return IViewServices::CloneSelectionInPlace(doc);
    sysCloneSelectionInPlace(doc);
    return true;
}

void CShellViewServices::SelectObjectItem(int uid)
{
    // A double click in a view shows the object in the docking bar's tree.
    if (CObjPropView* panel = CObjPropView::Instance())
        panel->SelectObjectItem(uid);
}

void CShellViewServices::SetActiveView(CMapView* view)
{
    if (!view || !sysMainFrame)
        return;
    for (CChildFrame* frame : sysMainFrame->ChildFrames())
        for (int i = 0; i < CChildFrame::kPaneCount; ++i)
            if (IMapPane* pane = frame->Pane(i); pane && pane->View() == view) {
                frame->SetActivePane(i);
                return;
            }
}
