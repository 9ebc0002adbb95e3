#pragma once
// The editor's Sys_ services that every subsystem and the plug-in call. They
// reach the shell through a small interface that the main frame installs;
// with none installed (tests, before start-up) console text goes to standard
// error and requests that need views do nothing.
#include <vector>

#include "foundation/Math.h"
#include "foundation/dmat3x3.h"
#include "foundation/dvec3.h"

class COrvexDoc;
class CMapView;
class CMenu;
class CObjectMenu;
class CShader;
class IMapPane;
class QWidget;

// What the shell offers the services; the main frame implements it.
class ISysShell {
public:
    virtual ~ISysShell() = default;
    virtual void AppendConsoleText(const char* text) = 0;
    // Repaints at once the active child frame's views whose kind is in the mask.
    virtual void RedrawWindows(int viewKindMask) = 0;
    // The document of the active child frame; null when none is active.
    virtual COrvexDoc* GetActiveDocument() { return nullptr; }
    // The status-bar progress control.
    virtual void SetStatusBarRange(int lo, int hi) { (void)lo; (void)hi; }
    virtual void SetStatusBarPos(int pos) { (void)pos; }
    virtual void OffsetStatusBarPos(int delta) { (void)delta; }
    virtual void SetStatusBarStep(int step) { (void)step; }
    virtual void StepStatusBar() {}
    // Carries out the pending window messages and one pass of the idle work;
    // false when the application is ending.
    virtual bool PumpMessages();
    // Status pane text (0 messages, 1 view coordinates); the progress control
    // shown with a message in pane 0, and hidden.
    virtual void SetStatusText(int pane, const char* text) { (void)pane; (void)text; }
    virtual void ShowProgress(const char* message) { (void)message; }
    virtual void HideProgress() {}
    // The active child frame's four panes (empty without one).
    virtual std::vector<IMapPane*> ActivePanes() { return {}; }
    // Every open document with a child frame, in frame order, and its panes.
    virtual std::vector<COrvexDoc*> FrameDocuments() { return {}; }
    virtual std::vector<IMapPane*> PanesOf(COrvexDoc* doc) { (void)doc; return {}; }
    // The application's main window (owner of boxes and popups); may be null.
    virtual QWidget* MainWindow() { return nullptr; }
    // The popup that object menus are built into and shown from.
    virtual CMenu* ObjectPopupMenu() { return nullptr; }
    // The property panel's object-creator tree is rebuilt for its document.
    virtual void RebuildCreatorTree() {}
    // True once the application has been asked to end.
    virtual bool IsQuitting() { return false; }
    // One pass of the idle work (menu and toolbar states).
    virtual void OnIdle() {}
    // The application's wait cursor on or off (calls nest).
    virtual void SetWaitCursor(bool on) { (void)on; }
};

// Installs the shell (null removes it); returns the previous one.
ISysShell* Sys_SetShell(ISysShell* shell);
ISysShell* Sys_GetShell();

// --- console and redraws
// Formats into the 16384-byte console buffer (longer text is cut) and
// appends the text to the console.
void Sys_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Masks: -129 every view kind but the texture view, 1 perspective views, 128
// the texture view, -1 all.
void Sys_RedrawWindows(int viewKindMask);
// The document of the active child frame, null when none is active.
COrvexDoc* Sys_GetActiveDocument();
// Texture-browser scroll of the active child frame's views back to 0.
void Sys_ResetTextureView();
// Every texture view of the active child frame scrolls to show the shader.
void Sys_AdjustToViewTexture(CShader* shader);
// Every open document repaints the objects that use the shader (no redraw).
void Sys_RepaintObjectsWithShader(const char* shaderName);
// Every open document repaints all its objects and redraws its views.
void Sys_RepaintAllShaders();
// Every open document reconnects its entities to their definitions.
void Sys_ReconnectAllEntities();
// One pass of the message loop inside a long operation; false when the
// application is ending, and always without a shell, so loops that pump end.
bool Sys_PumpMessages();

// --- status-bar progress: range (both as 16-bit values), position, step;
// nothing without a shell.
void Sys_SetStatusBarRange(int lo, int hi);
void Sys_SetStatusBarPos(int pos);
void Sys_OffsetStatusBarPos(int delta);
void Sys_SetStatusBarStep(int step);
void Sys_StepStatusBar();
// Status pane 0 (messages) and 1 (view coordinates); longer text is cut.
void Sys_StatusPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Sys_CoordPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The progress control shown at 0 after the message in pane 0, and hidden.
void Sys_ShowProgress(const char* message);
void Sys_HideProgress();
// The wait cursor while a long step runs (nothing without a shell).
void Sys_SetWaitCursor(bool on);

// --- numbers
class CMapObject;
class CPluginGame;
class CGameDef;
class CString;
// Nearest multiple of grid; exact halves go to the higher multiple. A grid of
// 0 or less (or not a number) leaves the value unchanged.
float Sys_Snapf(float value, float grid);
// Sys_Snapf on x, y and z.
vec3 Sys_SnapVec3(const vec3& v, float grid);
// lo receives the smaller, hi the larger of a and b.
void Sys_Sort(int a, int b, int* lo, int* hi);
// Angles in degrees that turn +X toward to - from; zero angles when the
// direction is zero or parallel to up.
vec3 Sys_LookAngles(const vec3& from, const vec3& to, const vec3& up);
// min + (max - min) * r / 65535 with r a uniform random 0..65535, held
// within min and max.
float ENT_Random(float min, float max);
// Seeds the random source of ENT_Random.
void Sys_SeedRandom(unsigned seed);

// --- walk callbacks over a selection; all return 0
// delta: a vec3*, taken as the decimals it was given as (0.1f moves by
// 0.1); doc: the document.
int Sys_Translate(CMapObject* object, void* delta, void* doc);
int Sys_Nudge(CMapObject* object, void* delta, void* doc);
// delta: a dvec3*, the exact amount of the move; doc: the document.
int Sys_Move(CMapObject* object, void* delta, void* doc);
// The scale record: six vec3 A0..A5 followed by the document pointer. The
// object's ScaleObject gets A1, A0, A2, A3, A4, A5 and the document.
struct SysScaleRecord {
    vec3 a[6];
    COrvexDoc* doc;
};
int Sys_Scale(CMapObject* object, void* record, void*);
// The rotate record: a rotation, its centre and the document. The object
// turns itself about its position (SetObjectTransform), then it moves so
// that the position it had before turns about centre: a selection turns as
// one rigid body whatever the turn does to each object's position.
struct SysRotateRecord {
    mat3x3 rotation;
    vec3 centre;
    COrvexDoc* doc;
};
int Sys_Rotate(CMapObject* object, void* record, void*);
// The exact turn: one turn in doubles about one centre, handed to every
// object (TurnObjectAbout). Sys_Rotate takes its float record as this turn,
// a float matrix of quarter turns as exactly those.
struct SysTurnRecord {
    dmat3x3 turn;
    dvec3 centre;
    COrvexDoc* doc;
};
int Sys_Turn(CMapObject* object, void* record, void*);
// The turn by degrees about a world axis (0 X, 1 Y, 2 Z) signed by sign:
// a whole number of quarter turns is exact.
dmat3x3 Sys_AxisTurn(int axis, double sign, double degrees);

// --- dragging the selection in a 2D view (one drag at a time)
// flags: 4 Shift, 8 Control, sign bit Alt.
void Sys_BeginDragSel(CMapView* view, int x, int y, int flags);
// True when the selection moved.
bool Sys_DragSel(CMapView* view, int x, int y, int flags);
void Sys_EndDragSel(CMapView* view, int x, int y, int flags);
// The copy step of a Shift-drag: the selection copied in place, recorded as
// "Clone" (the document's CloneSelectionInPlace unless replaced). Set to
// null, a Shift-drag moves the selection itself under a "Drag" action.
extern void (*sysCloneSelectionInPlace)(COrvexDoc* doc);

// --- views, menus, cursors
// Shows an object's context menu at a view point (view client coordinates).
void Sys_DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu);
// Makes an object with the document's current creator at a view point.
void Sys_CreateObjectAtCursor(CMapView* view, int x, int y);
// -1: the view forgets its cursor and shows the arrow at once; 1..9: the
// cursor of that table index is stored for the view.
void Sys_SetCursor(CMapView* view, int index);
// Captures the mouse to the view; null releases the capture.
void Sys_SetMouseCapture(CMapView* view);
void Sys_ShowCursor(bool show);

// --- files and strings
// A box titled "Error!" with the system's text for an error code (errno).
void Sys_DisplayWindowsError(unsigned long code);
// The folder part of a path (before its last '\' or '/'; empty when there is
// none or it is the first character), at most bufSize - 1 characters.
void Sys_GetDirectory(const char* path, char* buf, int bufSize);
// The file-name part (after the last '\' or '/', else the whole path).
void Sys_GetFilename(const char* path, char* buf, int bufSize);
bool Sys_FileExists(const char* path);
// True only when all len bytes were written.
bool Sys_WriteFile(const char* path, const void* data, int len);
// *out = new wide string of s; answers its length with the terminator. Null,
// empty or invalid multibyte text gives 0 and *out = null.
int Sys_ToWideString(const char* s, wchar_t** out);
void Sys_FreeWideString(wchar_t* s);
// The folder browser, starting at buf; true with the chosen folder in buf.
bool Sys_BrowseForFolder(const char* title, char* buf, int bufSize);

// --- the plug-in host's lookups (PluginHost.cpp)
// The loaded plug-in game / game type with exactly this name, or null.
CPluginGame* Sys_FindPluginGame(const char* name);
CGameDef* Sys_FindGameDef(const char* name);
// A copy of the pending game-type name (empty when none).
CString Sys_GetNewGameType();
// Writes the plug-in settings file; a file that could not be written (a
// read-only one is refused) is said in a box.
void Sys_SaveSettings();
// The native folder of the plug-in settings file in use (the one read, as
// Sys_InitPlugins chooses it): relative paths in the settings are taken
// from there, never from the folder the editor was started in.
CString Sys_PluginSettingsFolder();
