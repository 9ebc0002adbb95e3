#include "foundation/OSAlerts.h"

#include "foundation/CPromptService.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void OS_OkAlertMessage(const char* caption, const char* text)
{
    OS_Prompt(caption, text, PromptButtons::Ok, PromptIcon::Warning);
}

int OS_OkCancelAlertMessage(const char* caption, const char* text)
{
    return OS_Prompt(caption, text, PromptButtons::OkCancel, PromptIcon::Warning) == IDOK ? IDOK : IDCANCEL;
}

namespace {

std::atomic<bool> g_fatalExitBegun{false};

// Ends the process at once with exit code -1. No static destructor runs:
// one of them waits for the compile workers, which wait for their tools, so
// a tool that never ends would keep the editor alive. The tools' keepers end
// the tools when the editor's end closes their control pipes.
[[noreturn]] void EndNow()
{
    std::fflush(nullptr);
    ::_exit(255);
}

[[noreturn]] void FatalBox(const char* title, const char* format, va_list args)
{
    g_fatalExitBegun = true;
    // The text is cut at 1023 characters, as the box has always shown it.
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    // Written to standard error as well, so the reason survives when no box can be shown.
    std::fprintf(stderr, "%s %s\n", title, text);
    std::fflush(stderr);
    PromptRequest box;
    box.caption = title;
    box.text = text;
    box.buttons = PromptButtons::Ok;
    box.icon = PromptIcon::Warning;
    box.fatal = true;
    CPromptService::Current().Ask(box);
    EndNow();
}

} // namespace

void OS_BreakMsg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FatalBox("OS_Break:", format, args);
}

void OS_ExitMsg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FatalBox("OS_Exit:", format, args);
}

bool OS_FatalExitBegun() { return g_fatalExitBegun.load(); }

void OS_Break() { EndNow(); }

void OS_Exit() { EndNow(); }
