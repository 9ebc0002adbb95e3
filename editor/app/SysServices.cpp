#include "editor/app/SysServices.h"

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
