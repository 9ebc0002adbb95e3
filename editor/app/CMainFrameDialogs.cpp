// The main frame's dialogs and the pieces it installs for the map views:
// the pane factory, the views' services, the selection handles and the
// texture cache's hooks.
#include <QFileInfo>

#include "editor/app/CChildFrame.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/CMapViewPane.h"
#include "editor/app/CShellViewServices.h"
#include "editor/sdk/IMapPane.h"
#include "editor/app/PluginHost.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/dialogs/CCheckMapDialog.h"
#include "editor/dialogs/CChooseGameType.h"
#include "editor/dialogs/CFileDialog.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/TexCache.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "foundation/CMenu.h"

namespace {
// Editor icons go into the texture cache locked; the views find them by
// name, so the lock is not kept.
void LoadEditorIcon(const char* path)
{
    int index = -1, lock = -1;
    TC_LoadTexture(&index, &lock, path);
}
}  // namespace

void CMainFrame::InstallViewServices()
{
    if (m_viewServicesInstalled)
        return;
    m_viewServicesInstalled = true;
    m_previousPaneFactory = Sys_SetMapPaneFactory(CMapViewPane::Factory());
    m_viewServices = std::make_unique<CShellViewServices>();
    m_previousViewServices = View_SetServices(m_viewServices.get());
    m_previousHandleFactory = CSelectionHandleFactory::Install();
    sysTextureCacheReset = TC_Init;
    sysTextureCachePurge = TC_PurgeAll;
    sysLoadEditorIcon = LoadEditorIcon;
}

void CMainFrame::RemoveViewServices()
{
    if (!m_viewServicesInstalled)
        return;
    m_viewServicesInstalled = false;
    Sys_SetMapPaneFactory(m_previousPaneFactory);
    View_SetServices(m_previousViewServices);
    m_viewServices.reset();
    sysSelectionHandleFactory = m_previousHandleFactory;
    sysTextureCacheReset = nullptr;
    sysTextureCachePurge = nullptr;
    sysLoadEditorIcon = nullptr;
}

void CMainFrame::CreateDialogs()
{
    m_checkMap = new CCheckMapDialog(this);
    m_checkMap->hide();
}

void CMainFrame::AddFilterAndCheckItems(CMenu* view, CMenu* compile)
{
    CMenu* filter = NewPopup();
    filter->CreatePopupMenu();
    for (const COrvexDoc::DocCommand& c : COrvexDoc::FilterCommands()) {
        if (c.id == 35091 || c.id == 35090)
            continue;  // Toggle Brushes sits in the View menu itself; the model toggle has no item
        if (!c.id)
            filter->AppendMenu(MF_SEPARATOR);
        else
            filter->AppendMenu(MF_STRING, c.id, c.menuText);
    }
    view->AppendMenu(MF_SEPARATOR);
    view->AppendMenu(MF_POPUP, filter, "Brush Filter");
    view->AppendMenu(MF_STRING, 35091, "Toggle Brushes\t]");

    compile->AppendMenu(MF_SEPARATOR);
    for (const COrvexDoc::DocCommand& c : COrvexDoc::CheckCommands())
        if (c.id == 35071)
            compile->AppendMenu(MF_STRING, c.id, c.menuText);

    m_selectByAttributes.CreatePopupMenu();
    for (const COrvexDoc::DocCommand& c : COrvexDoc::SelectByAttributeCommands())
        m_selectByAttributes.AppendMenu(MF_STRING, c.id, c.menuText);
}

// --- IDocDialogs

void CMainFrame::HideCheckMap()
{
    if (m_checkMap)
        m_checkMap->hide();
}

void CMainFrame::ResetCheckMap()
{
    // A closing document takes only its own check results with it.
    if (m_checkMap && (!m_closingDoc || m_checkMap->Document() == m_closingDoc))
        m_checkMap->Reset();
}

void CMainFrame::ShowCheckMap(COrvexDoc* doc, bool selectedOnly)
{
    if (m_checkMap && doc)
        m_checkMap->ShowAndCheck(doc, selectedOnly);
}

bool CMainFrame::ChooseGameType(const char* filterGame, const char* title, CString* chosen)
{
    if (m_gameChooser)
        return m_gameChooser(filterGame, title, chosen);
    return CChooseGameType::Choose(filterGame, title, chosen, this);
}

bool CMainFrame::AskFileName(const FileRequest& request, CString* path)
{
    if (!path)
        return false;
    // The requests come from the active document's commands.
    const QByteArray start = StartPath(request.proposedName, nullptr).toUtf8();
    FileRequest placed = request;
    placed.proposedName = start.constData();
    if (!m_fileChooser) {
        if (!CFileDialog::Ask(placed, this, path))
            return false;
        RememberFolder(QString::fromUtf8(path->c_str()));
        return true;
    }
    const QString filter = CFileDialog::QtFilter(request.filter);
    const CString chosen = m_fileChooser(request.save, request.title, filter.toUtf8().constData(), placed.proposedName);
    if (chosen.IsEmpty())
        return false;
    *path = CFileDialog::WithDefaultExtension(QString::fromUtf8(chosen.c_str()), request.defaultExt).toUtf8().constData();
    RememberFolder(QString::fromUtf8(path->c_str()));
    return true;
}

void CMainFrame::RebindMainGL()
{
    if (BindGL())
        UnbindGL();
}
