#pragma once
// The editor's Sys_ services that every subsystem and the plug-in call. They
// reach the shell through a small interface that the main frame installs;
// with none installed (tests, before start-up) console text goes to standard
// error and requests that need views do nothing.

class COrvexDoc;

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
    virtual void StepStatusBar() {}
    // Carries out the pending window messages; false when the application is ending.
    virtual bool PumpMessages() { return false; }
};

// Installs the shell (null removes it); returns the previous one.
ISysShell* Sys_SetShell(ISysShell* shell);
ISysShell* Sys_GetShell();

// Formats into the 16384-byte console buffer and appends the text to the console.
void Sys_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Masks: -129 every view kind but the texture view, 1 perspective views, 128 the texture view.
void Sys_RedrawWindows(int viewKindMask);

// The document of the active child frame, null when none is active.
COrvexDoc* Sys_GetActiveDocument();
// Carries out the pending window messages; false when the application is
// ending (and always without a shell, so loops that pump end).
bool Sys_PumpMessages();
// Nearest multiple of grid; exact halves go to the higher multiple.
float Sys_Snapf(float value, float grid);
// Range (both as 16-bit values), position and one step of the status-bar
// progress control; nothing without a shell.
void Sys_SetStatusBarRange(int lo, int hi);
void Sys_SetStatusBarPos(int pos);
void Sys_StepStatusBar();

// --- selection walk callbacks and the plug-in host's lookups
struct vec3;
class CMapObject;
class CPluginGame;
class CGameDef;
class CString;
// Sys_Snapf on x, y and z.
vec3 Sys_SnapVec3(const vec3& v, float grid);
// Walk callbacks over a selection (a vec3* delta, the document); return 0.
int Sys_Translate(CMapObject* object, void* delta, void* doc);
int Sys_Nudge(CMapObject* object, void* delta, void* doc);
// The loaded plug-in game / game type with exactly this name, or null.
CPluginGame* Sys_FindPluginGame(const char* name);
CGameDef* Sys_FindGameDef(const char* name);
// A copy of the pending game-type name (empty when none).
CString Sys_GetNewGameType();
