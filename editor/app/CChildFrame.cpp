#include "editor/app/CChildFrame.h"

#include "editor/views/CMapView.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/app/CMainFrame.h"
#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kMinimumPane = 10;

void AddDocumentCommands(CCmdTarget* target, COrvexDoc* doc)
{
    // Object-menu items (ids from 33000) reach the menu last shown through
    // the document's own routing.
    doc->AddEditCommands(target);
    doc->AddCompileCommands(target);
    doc->AddFilterCommands(target);
    doc->AddCheckCommands(target);
}
}  // namespace

CChildFrame::CChildFrame(std::unique_ptr<COrvexDoc> doc, QWidget* parent) : QMdiSubWindow(parent), m_doc(std::move(doc))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Always maximised: the document's title goes to the main window's.
    setWindowFlags(Qt::FramelessWindowHint);
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    m_main = new QSplitter(Qt::Horizontal, client);
    m_main->setChildrenCollapsible(true);
    layout->addWidget(m_main);
    for (QSplitter*& column : m_columns) {
        column = new QSplitter(Qt::Vertical, m_main);
        column->setChildrenCollapsible(true);
        m_main->addWidget(column);
    }
    IMapPaneFactory* factory = Sys_GetMapPaneFactory();
    for (int i = 0; i < kPaneCount; ++i) {
        QSplitter* column = m_columns[size_t(i % 2)];
        IMapPane* pane = factory->MakePane(m_doc.get(), kInitialKinds[i], column);
        m_panes[size_t(i)] = pane;
        QWidget* w = pane->Widget();
        w->setMinimumSize(0, 0);
        column->addWidget(w);
        w->installEventFilter(this);
        Sys_RegisterPane(pane);
    }
    // Column 0 holds panes 0 and 2, column 1 panes 1 and 3: pane order is
    // top-left, top-right, bottom-left, bottom-right.
    setWidget(client);
    client->installEventFilter(this);
    m_doc->SetViews(this);
    m_doc->SetChildFrame(this);

    const QSize initial = parent ? parent->size() : QSize(800, 600);
    const int w = std::max(kMinimumPane, initial.width() * 5 / 8), h = std::max(kMinimumPane, initial.height() * 3 / 4);
    const int sizes[MAP_PANE_SIZE_COUNT] = {w, w, h, h, h, h};
    SetPaneSizes(sizes, false);
    AddDocumentCommands(m_doc.get(), m_doc.get());
    for (IMapPane* pane : m_panes)
        pane->RedrawNow();
    m_created = true;
}

CChildFrame::~CChildFrame()
{
    for (IMapPane* pane : m_panes)
        Sys_UnregisterPane(pane);
    if (m_doc) {
        if (!m_docClosed) {
            if (sysMainFrame)
                sysMainFrame->CloseDocumentOf(m_doc.get());
            else
                m_doc->OnCloseDocument();
        }
        m_doc->SetViews(nullptr);
        m_doc->SetChildFrame(nullptr);
    }
    // The panes go with the widget tree before the document they show.
    delete widget();
    m_doc.reset();
}

CCmdTarget* CChildFrame::DocumentTarget() { return m_doc.get(); }

// --- sizes

void CChildFrame::GetPaneSizes(int sizes[MAP_PANE_SIZE_COUNT])
{
    // An expanded view's squeezed neighbours are no layout to keep: reopened,
    // they would be strips that the next expand takes as the four views.
    if (m_collapsed) {
        std::copy(m_sizes, m_sizes + MAP_PANE_SIZE_COUNT, sizes);
        return;
    }
    GetShownPaneSizes(sizes);
}

void CChildFrame::GetShownPaneSizes(int sizes[MAP_PANE_SIZE_COUNT]) const
{
    const QList<int> cols = m_main->sizes(), left = m_columns[0]->sizes(), right = m_columns[1]->sizes();
    const int values[MAP_PANE_SIZE_COUNT] = {cols.value(0), cols.value(1), left.value(0),
                                             left.value(1), right.value(0), right.value(1)};
    std::copy(values, values + MAP_PANE_SIZE_COUNT, sizes);
}

void CChildFrame::SetPaneSizes(const int sizes[MAP_PANE_SIZE_COUNT], bool deferred)
{
    std::copy(sizes, sizes + MAP_PANE_SIZE_COUNT, m_sizes);
    if (deferred) {
        m_restorePending = true;
        return;
    }
    for (int& s : m_sizes)
        s = std::max(kMinimumPane, s);
    ApplySizes();
    m_restorePending = false;
}

void CChildFrame::ApplySizes()
{
    m_main->setSizes({m_sizes[0], m_sizes[1]});
    m_columns[0]->setSizes({m_sizes[2], m_sizes[3]});
    m_columns[1]->setSizes({m_sizes[4], m_sizes[5]});
}

void CChildFrame::SplitEvenly()
{
    const QSize client = m_main->size();
    const int w = std::max(kMinimumPane, client.width() / 2), h = std::max(kMinimumPane, client.height() / 2);
    m_main->setSizes({w, w});
    for (QSplitter* column : m_columns)
        column->setSizes({h, h});
    m_collapsed = false;
}

void CChildFrame::ApplyPendingLayout()
{
    if (!m_restorePending)
        return;
    const int stored[MAP_PANE_SIZE_COUNT] = {m_sizes[0], m_sizes[1], m_sizes[2], m_sizes[3], m_sizes[4], m_sizes[5]};
    SetPaneSizes(stored, false);
}

void CChildFrame::OnClientResize()
{
    if (!m_created)
        return;
    // The layout a map file brought holds through the resizes that bring the
    // shown frame to its size; every later resize returns to four equal panes.
    if (m_restorePending && m_shown) {
        ApplySizes();
        return;
    }
    SplitEvenly();
}

void CChildFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    m_shown = true;
    if (!m_restorePending)
        return;
    ApplySizes();
    // The frame has its size once the event loop has nothing left to do
    // (however many resizes the window system sent on the way there): the
    // stored layout is applied then, and from there on resizes split evenly.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::disconnect(m_settled);
        m_settled = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            QObject::disconnect(m_settled);
            ApplyPendingLayout();
        });
    } else {
        ApplyPendingLayout();
    }
}

void CChildFrame::OnCollapseExpand()
{
    if (m_active < 0)
        return;
    if (m_collapsed) {
        const int stored[MAP_PANE_SIZE_COUNT] = {m_sizes[0], m_sizes[1], m_sizes[2],
                                                 m_sizes[3], m_sizes[4], m_sizes[5]};
        SetPaneSizes(stored, false);
    } else {
        GetShownPaneSizes(m_sizes);
        const int col = (m_active == 0 || m_active == 2) ? 0 : 1;
        const int row = (m_active == 0 || m_active == 1) ? 0 : 1;
        const QSize client = m_main->size();
        m_main->setSizes(col == 0 ? QList<int>{client.width(), 0} : QList<int>{0, client.width()});
        const int h = std::max(kMinimumPane, client.height());
        m_columns[size_t(col)]->setSizes(row == 0 ? QList<int>{h, 0} : QList<int>{0, h});
    }
    m_collapsed = !m_collapsed;
}

// --- closing

bool CChildFrame::QueryClose()
{
    if (!m_doc || !m_doc->IsModified())
        return true;
    const CString text = CStringFormat("Save changes to %s?", m_doc->GetTitle().c_str());
    const int answer = OS_Prompt("Orvex", text.c_str(), PromptButtons::YesNoCancel, PromptIcon::Question);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return sysMainFrame && sysMainFrame->SaveDocument(this, false);
    return true;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closeAsked && !QueryClose()) {
        event->ignore();
        return;
    }
    if (m_doc && !m_docClosed) {
        m_docClosed = true;
        if (sysMainFrame)
            sysMainFrame->CloseDocumentOf(m_doc.get());
        else
            m_doc->OnCloseDocument();
    }
    QMdiSubWindow::closeEvent(event);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::Resize) {
        // The splitters take the client's new size first.
        if (QLayout* l = widget()->layout())
            l->activate();
        OnClientResize();
    }
    // The focus makes a pane active (for the keys); only the pointer makes
    // it the one a paste goes to.
    const bool pointer = event->type() == QEvent::Enter || event->type() == QEvent::MouseMove;
    if (pointer || event->type() == QEvent::FocusIn)
        for (int i = 0; i < kPaneCount; ++i)
            if (m_panes[size_t(i)]->Widget() == watched) {
                m_active = i;
                if (pointer)
                    m_pointer = i;
            }
    return QMdiSubWindow::eventFilter(watched, event);
}

// --- the document's views

int CChildFrame::GetViewKind(int index)
{
    IMapPane* pane = Pane(index);
    return pane ? pane->GetViewKind() : 0;
}

void CChildFrame::GetViewAxes(int index, vec3* left, vec3* up)
{
    if (IMapPane* pane = Pane(index))
        pane->GetViewAxes(left, up);
}

void CChildFrame::SetCamera(int index, const vec3& position, const vec3& angles)
{
    if (IMapPane* pane = Pane(index))
        pane->SetCamera(position, angles);
}

void CChildFrame::SetViewCentre(int index, float horizontal, float vertical)
{
    if (IMapPane* pane = Pane(index))
        pane->SetViewCentre(horizontal, vertical);
}

void CChildFrame::RedrawNow(int index)
{
    if (IMapPane* pane = Pane(index))
        pane->RedrawNow();
}

void CChildFrame::KillTrackPicks(CPickObject* pick)
{
    for (IMapPane* pane : m_panes)
        pane->KillTrackPicks(pick);
}

void CChildFrame::SetFieldOfView(int index, float degrees)
{
    if (IMapPane* pane = Pane(index))
        pane->SetFieldOfView(degrees);
}

CMapView* CChildFrame::GetMapView(int index)
{
    IMapPane* pane = Pane(index);
    return pane ? pane->View() : nullptr;
}

float CChildFrame::GetGridSize(int index)
{
    IMapPane* pane = Pane(index);
    return pane ? pane->GetGridSize() : 16.0f;
}

bool CChildFrame::GetGridSnap(int index)
{
    IMapPane* pane = Pane(index);
    return pane && pane->GetGridSnap();
}

vec3 CChildFrame::GetMousePoint(int index)
{
    // Where the mouse last moved in the view, not where the cursor is now: a
    // paste from the menu or the toolbar comes with the cursor over those.
    IMapPane* pane = Pane(index);
    CMapView* view = pane ? pane->View() : nullptr;
    return view ? pane->WinXYToVec3(view->m_nLastX, view->m_nLastY) : vec3();
}

bool CChildFrame::GetCameraAngles(int index, vec3* angles)
{
    CMapView* view = GetMapView(index);
    if (!view || !angles)
        return false;
    // Where the view looks now: a mouse turn changes the rotation, not the
    // angles set_angles last stored.
    *angles = view->m_Camera.current_angles();
    return true;
}

void CChildFrame::GetViewState(int pane, MapViewState* out)
{
    if (IMapPane* p = Pane(pane))
        p->GetViewState(out);
}

void CChildFrame::SetViewState(int pane, const MapViewState& state)
{
    if (IMapPane* p = Pane(pane))
        p->SetViewState(state);
}
