#include "editor/app/SysServices.h"

#include <cstring>

#include "editor/app/CPluginGame.h"
#include "editor/app/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

#include <atomic>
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
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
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

// --- selection walk callbacks and the plug-in host's lookups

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
