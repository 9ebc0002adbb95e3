#include "editor/app/SysServices.h"

#include <cstring>

#include "editor/app/CPluginGame.h"
#include "editor/app/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<ISysShell*> g_shell{nullptr};
}

ISysShell* Sys_SetShell(ISysShell* shell) { return g_shell.exchange(shell); }

ISysShell* Sys_GetShell() { return g_shell.load(); }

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

float Sys_Snapf(float value, float grid)
{
    const float q = value / grid;
    const float lo = grid * std::floor(q);
    const float hi = grid * std::ceil(q);
    return std::fabs(value - hi) <= std::fabs(value - lo) ? hi : lo;
}

void Sys_SetStatusBarRange(int lo, int hi)
{
    if (ISysShell* shell = g_shell.load()) shell->SetStatusBarRange(lo & 0xFFFF, hi & 0xFFFF);
}

void Sys_SetStatusBarPos(int pos)
{
    if (ISysShell* shell = g_shell.load()) shell->SetStatusBarPos(pos);
}

void Sys_StepStatusBar()
{
    if (ISysShell* shell = g_shell.load()) shell->StepStatusBar();
}

// --- selection walk callbacks and the plug-in host's lookups

vec3 Sys_SnapVec3(const vec3& v, float grid)
{
    return vec3(Sys_Snapf(v.x, grid), Sys_Snapf(v.y, grid), Sys_Snapf(v.z, grid));
}

int Sys_Translate(CMapObject* object, void* delta, void* doc)
{
    COrvexDoc* d = static_cast<COrvexDoc*>(doc);
    object->SetObjectWorldPos(object->GetObjectWorldPos() + *static_cast<const vec3*>(delta), d);
    return 0;
}

int Sys_Nudge(CMapObject* object, void* delta, void* doc)
{
    object->Nudge(*static_cast<const vec3*>(delta), static_cast<COrvexDoc*>(doc));
    return 0;
}

CPluginGame* Sys_FindPluginGame(const char* name)
{
    for (CPluginGame* g = name ? sysPluginGameList.head : nullptr; g; g = static_cast<CPluginGame*>(g->next))
        if (const char* n = g->GetName(); n && std::strcmp(n, name) == 0)
            return g;
    return nullptr;
}

CGameDef* Sys_FindGameDef(const char* name)
{
    for (CGameDef* g = name ? sysGameDefList.head : nullptr; g; g = static_cast<CGameDef*>(g->next))
        if (std::strcmp(g->Name(), name) == 0)
            return g;
    return nullptr;
}

CString Sys_GetNewGameType() { return sysNewGameType; }
