#include "editor/sdk/SysServices.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QFileDialog>
#include <QMenu>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <random>

#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
#include "foundation/CPromptService.h"
#include "foundation/CString.h"
#include "foundation/Math.h"
#include "foundation/ReplaceFile.h"

namespace {
std::atomic<ISysShell*> g_shell{nullptr};

// What a save says though it succeeded goes to the console.
const bool kSaveNoticesOnTheConsole = [] {
    OS_SetSaveNoticeSink([](const std::string& text) { Sys_printf("%s", text.c_str()); });
    return true;
}();

std::vector<IMapPane*> ActivePanes()
{
    ISysShell* shell = g_shell.load();
    return shell ? shell->ActivePanes() : std::vector<IMapPane*>{};
}

void RedrawPanes(const std::vector<IMapPane*>& panes)
{
    for (IMapPane* pane : panes)
        pane->RedrawNow();
}

vec3 Cross(const vec3& a, const vec3& b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Signed component of largest magnitude.
float Dominant(const vec3& v)
{
    float best = v.x;
    if (std::fabs(v.y) > std::fabs(best)) best = v.y;
    if (std::fabs(v.z) > std::fabs(best)) best = v.z;
    return best;
}

int FirstNonZero(const vec3& v)
{
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0f)
            return i;
    return 0;
}

std::mutex g_randomLock;
std::mt19937& RandomSource()
{
    static std::mt19937 source(1u);
    return source;
}
}  // namespace

namespace {
void CloneDocumentSelection(COrvexDoc* doc)
{
    if (doc)
        doc->CloneSelectionInPlace();
}
}  // namespace

void (*sysCloneSelectionInPlace)(COrvexDoc* doc) = CloneDocumentSelection;

ISysShell* Sys_SetShell(ISysShell* shell) { return g_shell.exchange(shell); }

ISysShell* Sys_GetShell() { return g_shell.load(); }

// --- console and redraws

void Sys_printf(const char* format, ...)
{
    char buffer[16384];
    va_list args;
    va_start(args, format);
    // Through a variable: an empty literal format draws clang's format warning.
    const char* text = format ? format : "";
    std::vsnprintf(buffer, sizeof buffer, text, args);
    va_end(args);
    if (ISysShell* shell = g_shell.load())
        shell->AppendConsoleText(buffer);
    else
        std::fputs(buffer, stderr);
}

void Sys_RedrawWindows(int viewKindMask)
{
    if (ISysShell* shell = g_shell.load()) shell->RedrawWindows(viewKindMask);
}

COrvexDoc* Sys_GetActiveDocument()
{
    ISysShell* shell = g_shell.load();
    return shell ? shell->GetActiveDocument() : nullptr;
}

void Sys_ResetTextureView()
{
    for (IMapPane* pane : ActivePanes())
        pane->SetTextureScroll(0.0f);
}

void Sys_AdjustToViewTexture(CShader* shader)
{
    if (!shader)
        return;
    for (IMapPane* pane : ActivePanes())
        if (pane->GetViewKind() == 128)
            pane->AdjustToViewTexture(shader);
}

void Sys_RepaintObjectsWithShader(const char* shaderName)
{
    ISysShell* shell = g_shell.load();
    if (!shell || shell->ActivePanes().empty())
        return;
    for (COrvexDoc* doc : shell->FrameDocuments())
        doc->RepaintObjectsWithShader(shaderName);
}

void Sys_RepaintAllShaders()
{
    ISysShell* shell = g_shell.load();
    if (!shell)
        return;
    for (COrvexDoc* doc : shell->FrameDocuments()) {
        doc->RepaintObjectsWithShader(nullptr);
        RedrawPanes(shell->PanesOf(doc));
    }
}

void Sys_ReconnectAllEntities()
{
    ISysShell* shell = g_shell.load();
    if (!shell)
        return;
    shell->RebuildCreatorTree();
    for (COrvexDoc* doc : shell->FrameDocuments()) {
        doc->ReconnectEntities();
        RedrawPanes(shell->PanesOf(doc));
    }
    Sys_printf("done.\n");
}

bool ISysShell::PumpMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (IsQuitting())
        return false;
    OnIdle();
    return true;
}

bool Sys_PumpMessages()
{
    // Without a shell there is no loop to pump, so loops that pump end.
    ISysShell* shell = g_shell.load();
    return shell && shell->PumpMessages();
}

// --- status bar

void Sys_SetStatusBarRange(int lo, int hi)
{
    if (ISysShell* shell = g_shell.load()) shell->SetStatusBarRange(lo & 0xFFFF, hi & 0xFFFF);
}

void Sys_SetStatusBarPos(int pos)
{
    if (ISysShell* shell = g_shell.load()) shell->SetStatusBarPos(pos);
}

void Sys_OffsetStatusBarPos(int delta)
{
    if (ISysShell* shell = g_shell.load()) shell->OffsetStatusBarPos(delta);
}

void Sys_SetStatusBarStep(int step)
{
    if (ISysShell* shell = g_shell.load()) shell->SetStatusBarStep(step);
}

void Sys_StepStatusBar()
{
    if (ISysShell* shell = g_shell.load()) shell->StepStatusBar();
}

namespace {
void StatusText(int pane, const char* format, va_list args)
{
    char buffer[2084];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (ISysShell* shell = g_shell.load())
        shell->SetStatusText(pane, buffer);
}
}  // namespace

void Sys_StatusPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StatusText(0, format, args);
    va_end(args);
}

void Sys_CoordPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StatusText(1, format, args);
    va_end(args);
}

void Sys_ShowProgress(const char* message)
{
    if (ISysShell* shell = g_shell.load()) shell->ShowProgress(message ? message : "");
}

void Sys_HideProgress()
{
    if (ISysShell* shell = g_shell.load()) shell->HideProgress();
}

void Sys_SetWaitCursor(bool on)
{
    if (ISysShell* shell = Sys_GetShell())
        shell->SetWaitCursor(on);
}

// --- numbers

float Sys_Snapf(float value, float grid)
{
    // A grid of nothing has no multiples: the value stays where it is rather
    // than becoming a NaN written into object positions.
    if (!(grid > 0.0f) || !std::isfinite(grid))
        return value;
    const float q = value / grid;
    const float lo = grid * std::floor(q);
    const float hi = grid * std::ceil(q);
    return std::fabs(value - hi) <= std::fabs(value - lo) ? hi : lo;
}

vec3 Sys_SnapVec3(const vec3& v, float grid)
{
    return vec3(Sys_Snapf(v.x, grid), Sys_Snapf(v.y, grid), Sys_Snapf(v.z, grid));
}

void Sys_Sort(int a, int b, int* lo, int* hi)
{
    if (lo) *lo = a < b ? a : b;
    if (hi) *hi = a < b ? b : a;
}

vec3 Sys_LookAngles(const vec3& from, const vec3& to, const vec3& up)
{
    constexpr float kTiny = 1e-12f;
    vec3 f = to - from;
    if (f.length_squared() < kTiny)
        return vec3::zero;
    f.normalize();
    vec3 s = Cross(up, f);
    if (s.length_squared() < kTiny)
        return vec3::zero;
    s.normalize();
    vec3 u = Cross(f, s);
    u.normalize();
    if (Dot(up, u) < 0.0f) {
        u = -u;
        s = -s;
    }
    const vec3 a = euler_from_matrix(mat3x3(f, s, u));
    constexpr float kToDegrees = 180.0f / 3.14159265358979f;
    return vec3(0.0f, -a.x * kToDegrees, -a.y * kToDegrees);
}

void Sys_SeedRandom(unsigned seed)
{
    std::lock_guard<std::mutex> hold(g_randomLock);
    RandomSource().seed(seed);
}

float ENT_Random(float min, float max)
{
    if (max == min)
        return min;
    unsigned r;
    {
        std::lock_guard<std::mutex> hold(g_randomLock);
        r = RandomSource()() & 0xFFFFu;
    }
    float v = min + (max - min) * float(r) / 65535.0f;
    const float lo = min < max ? min : max, hi = min < max ? max : min;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// --- walk callbacks

int Sys_Translate(CMapObject* object, void* delta, void* doc)
{
    object->MoveObject(AsTyped(*static_cast<const vec3*>(delta)), static_cast<COrvexDoc*>(doc));
    return 0;
}

int Sys_Move(CMapObject* object, void* delta, void* doc)
{
    object->MoveObject(*static_cast<const dvec3*>(delta), static_cast<COrvexDoc*>(doc));
    return 0;
}

int Sys_Nudge(CMapObject* object, void* delta, void* doc)
{
    object->Nudge(*static_cast<const vec3*>(delta), static_cast<COrvexDoc*>(doc));
    return 0;
}

int Sys_Scale(CMapObject* object, void* record, void*)
{
    const SysScaleRecord* r = static_cast<const SysScaleRecord*>(record);
    object->ScaleObject(r->a[1], r->a[0], r->a[2], r->a[3], r->a[4], r->a[5], r->doc);
    return 0;
}

int Sys_Rotate(CMapObject* object, void* record, void*)
{
    const SysRotateRecord* r = static_cast<const SysRotateRecord*>(record);
    object->TurnObjectAbout(dmat3x3::FromFloat(r->rotation), dvec3(r->centre), r->doc);
    return 0;
}

int Sys_Turn(CMapObject* object, void* record, void*)
{
    const SysTurnRecord* r = static_cast<const SysTurnRecord*>(record);
    object->TurnObjectAbout(r->turn, r->centre, r->doc);
    return 0;
}

dmat3x3 Sys_AxisTurn(int axis, double sign, double degrees)
{
    dvec3 a;
    a[axis < 0 ? 0 : (axis > 2 ? 2 : axis)] = sign < 0 ? -1.0 : 1.0;
    return dmat3x3::Turn(a, degrees);
}

// --- selection drag

namespace {
struct DragState {
    int startX = 0, startY = 0;
    float hLast = 0.0f, vLast = 0.0f;
    bool belowThreshold = true;
    bool undoOpened = false;
    bool aligned = false;
};
DragState g_drag;

COrvexDoc* DocOfPane(IMapPane* pane) { return pane ? pane->GetDocument() : nullptr; }

// A view's window points are in device pixels, the pixels it draws in (its
// client size counts them as the view does); a widget's size is not.
void HalfClientSize(const QWidget* w, float* hw, float* hh)
{
    const qreal dpr = w ? w->devicePixelRatioF() : 1.0;
    *hw = w ? float(int(w->width() * dpr)) * 0.5f : 0.0f;
    *hh = w ? float(int(w->height() * dpr)) * 0.5f : 0.0f;
}

// Map coordinates under window point x, y along the view's two screen axes.
void MapCoords(IMapPane* pane, int x, int y, float* h, float* v)
{
    vec3 left, up;
    pane->GetViewAxes(&left, &up);
    float hw, hh;
    HalfClientSize(pane->Widget(), &hw, &hh);
    float cx = 0.0f, cy = 0.0f;
    pane->GetViewCentre(&cx, &cy);
    const float upp = pane->UnitsPerPixel();
    *h = Dominant(left) * (hw - float(x)) * upp + cx;
    *v = Dominant(up) * (hh - float(y)) * upp + cy;
}

// Opens the drag's one undo action.
void OpenDragUndo(COrvexDoc* doc, int flags)
{
    if (g_drag.undoOpened)
        return;
    if ((flags & 4) && sysCloneSelectionInPlace) {
        sysCloneSelectionInPlace(doc);
    } else if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection()) {
        action->SetTitle("Drag");
    }
    g_drag.undoOpened = true;
}

bool AllPointEntities(COrvexDoc* doc)
{
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (o->GetClass() != 2 || o->GetSubClass() != 1)
            return false;
    return true;
}

bool OnGrid(CMapObject* o, float grid)
{
    const vec3 p = o->GetObjectWorldPos();
    const vec3 s = Sys_SnapVec3(p, grid);
    return std::fabs(p.x - s.x) <= 0.00001f && std::fabs(p.y - s.y) <= 0.00001f && std::fabs(p.z - s.z) <= 0.00001f;
}

void AlignSelection(COrvexDoc* doc, IMapPane* pane, float h, float v, int i, int j, int flags)
{
    const float grid = pane->GetGridSize();
    CLinkedList<CMapObject>* sel = doc->GetSelectedObjectList();
    if (AllPointEntities(doc)) {
        bool allOnGrid = true;
        for (CMapObject* o = sel->head; o && allOnGrid; o = static_cast<CMapObject*>(o->next))
            allOnGrid = OnGrid(o, grid);
        if (!allOnGrid) {
            OpenDragUndo(doc, flags);
            for (CMapObject* o = sel->head; o; o = static_cast<CMapObject*>(o->next)) {
                vec3 p = o->GetObjectWorldPos();
                p[i] = Sys_Snapf(p[i], grid);
                p[j] = Sys_Snapf(p[j], grid);
                o->SetObjectWorldPos(p, doc);
            }
            Sys_RedrawWindows(-129);
        }
    } else {
        const float sh = h - g_drag.hLast < 0.0f ? -1.0f : 1.0f;
        const float sv = v - g_drag.vLast < 0.0f ? -1.0f : 1.0f;
        const float bh = sh > 0.0f ? doc->GetSelMaxs()[i] : doc->GetSelMins()[i];
        const float bv = sv > 0.0f ? doc->GetSelMaxs()[j] : doc->GetSelMins()[j];
        vec3 offset = vec3::zero;
        offset[i] = Sys_Snapf(bh, grid) - bh;
        offset[j] += Sys_Snapf(bv, grid) - bv;
        if (offset[i] != 0.0f || offset[j] != 0.0f) {
            OpenDragUndo(doc, flags);
            sel->WalkList(Sys_Translate, &offset, doc);
            doc->UpdateSelectionInterface();
            Sys_RedrawWindows(-129);
        }
    }
    g_drag.hLast = Sys_Snapf(g_drag.hLast, grid);
    g_drag.vLast = Sys_Snapf(g_drag.vLast, grid);
    g_drag.aligned = true;
}
}  // namespace

void Sys_BeginDragSel(CMapView* view, int x, int y, int flags)
{
    (void)flags;
    IMapPane* pane = Sys_PaneForView(view);
    if (!pane)
        return;
    Sys_SetMouseCapture(view);
    g_drag.startX = x;
    g_drag.startY = y;
    MapCoords(pane, x, y, &g_drag.hLast, &g_drag.vLast);
    g_drag.belowThreshold = true;
    g_drag.undoOpened = false;
    if (pane->GetGridSnap())
        g_drag.aligned = false;
}

bool Sys_DragSel(CMapView* view, int x, int y, int flags)
{
    IMapPane* pane = Sys_PaneForView(view);
    COrvexDoc* doc = DocOfPane(pane);
    if (!pane || !doc || !doc->GetSelectedObjectList()->head)
        return false;
    if (g_drag.belowThreshold) {
        if (std::abs(x - g_drag.startX) < 3 && std::abs(y - g_drag.startY) < 3)
            return false;
        g_drag.belowThreshold = false;
    }
    float h, v;
    MapCoords(pane, x, y, &h, &v);
    vec3 left, up;
    pane->GetViewAxes(&left, &up);
    const int i = FirstNonZero(left), j = FirstNonZero(up);
    const bool snap = pane->GetGridSnap();
    const float grid = pane->GetGridSize();
    if (snap && !g_drag.aligned)
        AlignSelection(doc, pane, h, v, i, j, flags);
    if (snap) {
        h = Sys_Snapf(h, grid);
        v = Sys_Snapf(v, grid);
    }
    if (h == g_drag.hLast && v == g_drag.vLast)
        return false;
    vec3 delta = vec3::zero;
    delta[i] = h - g_drag.hLast;
    delta[j] += v - g_drag.vLast;
    g_drag.hLast = h;
    g_drag.vLast = v;
    OpenDragUndo(doc, flags);
    doc->GetSelectedObjectList()->WalkList(Sys_Translate, &delta, doc);
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(-129);
    return true;
}

void Sys_EndDragSel(CMapView*, int, int, int) { Sys_SetMouseCapture(nullptr); }

// --- views, menus, cursors

namespace {
// Updates the items of a popup and of its submenus, and greys a submenu none
// of whose items can run, so that no enabled item opens only grey ones.
// True when an item of the popup can run.
bool UpdatePopupStates(QMenu* menu)
{
    CCommandRouter::Instance().UpdateActions(menu);
    bool any = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu())
            action->setEnabled(UpdatePopupStates(sub));
        any = any || action->isEnabled();
    }
    return any;
}
}  // namespace

void Sys_DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu)
{
    ISysShell* shell = g_shell.load();
    IMapPane* pane = Sys_PaneForView(view);
    CMenu* popup = shell ? shell->ObjectPopupMenu() : nullptr;
    if (!menu || !pane || !popup)
        return;
    CObjectMenu::BuildMenuFromObjectMenu(popup, menu);
    sysObjectMenu = menu;
    if (QMenu* shown = popup->GetQMenu())
        UpdatePopupStates(shown);
    // The view's point is in device pixels; the screen's are logical.
    QWidget* w = pane->Widget();
    const qreal dpr = w->devicePixelRatioF();
    const QPoint global = w->mapToGlobal(QPoint(int(std::lround(x / dpr)), int(std::lround(y / dpr))));
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, global.x(), global.y(), shell->MainWindow());
}

void Sys_CreateObjectAtCursor(CMapView* view, int x, int y)
{
    IMapPane* pane = Sys_PaneForView(view);
    COrvexDoc* doc = DocOfPane(pane);
    if (!doc)
        return;
    CObjectCreator* creator = doc->CurrentObjectCreator();
    CMapObject* object = creator ? creator->Create(doc) : nullptr;
    if (!object)
        return;
    vec3 pos = pane->WinXYToVec3(x, y);
    if (pane->GetViewKind() == 1) {
        vec3 mins, maxs;
        object->GetObjectMinsMaxs(&mins, &maxs);
        vec3 forward = pane->GetForward();
        forward.normalize();
        pos += forward * ((maxs - mins).length() * 0.5f + 64.0f);
    }
    if (pane->GetGridSnap())
        pos = Sys_SnapVec3(pos, pane->GetGridSize());
    doc->AssignUID(object);
    object->SetName(doc->MakeUniqueObjectName(object).c_str());
    doc->MakeUndoCreateAction("Create Object", object);
    doc->ClearSelection();
    doc->AddObjectToMap(object);
    object->SetObjectWorldPos(pos, doc);
    if (object->CanAddToTree())
        doc->Tree_AddObject(object);
    SelectThroughTop(doc, object, true);
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
}

namespace {
const Qt::CursorShape kCursors[10] = {Qt::ArrowCursor,   Qt::IBeamCursor,   Qt::WaitCursor,    Qt::CrossCursor,
                                      Qt::UpArrowCursor, Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                      Qt::SizeHorCursor, Qt::SizeVerCursor};
int g_cursorCount = 0;
// Cleared by Qt when the widget goes (a view closed while it held the mouse).
QPointer<QWidget> g_captured;
}  // namespace

void Sys_SetCursor(CMapView* view, int index)
{
    IMapPane* pane = Sys_PaneForView(view);
    if (!pane)
        return;
    if (index == -1) {
        pane->SetStoredCursor(-1);
        if (QWidget* w = pane->Widget()) w->setCursor(kCursors[0]);
    } else if (index >= 1 && index <= 9) {
        pane->SetStoredCursor(index);
    }
}

void Sys_SetMouseCapture(CMapView* view)
{
    if (g_captured) {
        g_captured->releaseMouse();
        g_captured = nullptr;
    }
    IMapPane* pane = Sys_PaneForView(view);
    if (pane && pane->Widget() && pane->Widget()->isVisible()) {
        g_captured = pane->Widget();
        g_captured->grabMouse();
    }
}

void Sys_ShowCursor(bool show)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The system's display count: the cursor shows while it is 0 or more.
    if (show) {
        while (g_cursorCount < 0) {
            ++g_cursorCount;
            if (g_cursorCount == 0) QApplication::restoreOverrideCursor();
        }
    } else {
        while (g_cursorCount >= 0) {
            --g_cursorCount;
            if (g_cursorCount == -1) QApplication::setOverrideCursor(Qt::BlankCursor);
        }
    }
}

// --- files and strings

void Sys_DisplayWindowsError(unsigned long code)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s", std::strerror(int(code > INT_MAX ? EINVAL : code)));
    OS_Prompt("Error!", text, PromptButtons::Ok, PromptIcon::Error);
}

namespace {
// '/' is the system's only separator: a '\' is a byte of a name.
const char* LastSeparator(const char* path) { return std::strrchr(path, '/'); }

void CopyBounded(char* buf, int bufSize, const char* text, size_t length)
{
    if (length > size_t(bufSize - 1))
        length = size_t(bufSize - 1);
    std::memcpy(buf, text, length);
    buf[length] = '\0';
}
}  // namespace

void Sys_GetDirectory(const char* path, char* buf, int bufSize)
{
    if (!buf || bufSize <= 0)
        return;
    if (!path) {
        buf[0] = '\0';
        return;
    }
    const char* sep = LastSeparator(path);
    CopyBounded(buf, bufSize, path, sep && sep != path ? size_t(sep - path) : 0);
}

void Sys_GetFilename(const char* path, char* buf, int bufSize)
{
    if (!buf || bufSize <= 0)
        return;
    if (!path) {
        buf[0] = '\0';
        return;
    }
    const char* sep = LastSeparator(path);
    const char* name = sep ? sep + 1 : path;
    CopyBounded(buf, bufSize, name, std::strlen(name));
}

bool Sys_FileExists(const char* path)
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool Sys_WriteFile(const char* path, const void* data, int len)
{
    if (!path || len < 0 || (len > 0 && !data))
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const size_t written = len > 0 ? std::fwrite(data, 1, size_t(len), f) : 0;
    const bool closed = std::fclose(f) == 0;
    return closed && written == size_t(len);
}

int Sys_ToWideString(const char* s, wchar_t** out)
{
    if (out)
        *out = nullptr;
    if (!s || !*s || !out)
        return 0;
    std::mbstate_t state{};
    const char* src = s;
    const size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    // Text that is not valid in the current character set converts to
    // nothing rather than to a length of (size_t)-1.
    if (n == size_t(-1))
        return 0;
    wchar_t* wide = new wchar_t[n + 1];
    state = std::mbstate_t{};
    src = s;
    std::mbsrtowcs(wide, &src, n + 1, &state);
    wide[n] = L'\0';
    *out = wide;
    return int(n + 1);
}

void Sys_FreeWideString(wchar_t* s) { delete[] s; }

bool Sys_BrowseForFolder(const char* title, char* buf, int bufSize)
{
    if (!buf || bufSize <= 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    ISysShell* shell = g_shell.load();
    const QString chosen = QFileDialog::getExistingDirectory(shell ? shell->MainWindow() : nullptr,
                                                             QString::fromUtf8(title ? title : ""),
                                                             QString::fromUtf8(buf));
    if (chosen.isEmpty())
        return false;
    const QByteArray bytes = chosen.toUtf8();
    CopyBounded(buf, bufSize, bytes.constData(), size_t(bytes.size()));
    return true;
}
