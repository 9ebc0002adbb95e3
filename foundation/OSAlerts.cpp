#include "foundation/OSAlerts.h"

#include "foundation/CPromptService.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void OS_OkAlertMessage(const char* caption, const char* text)
{
    OS_Prompt(caption, text, PromptButtons::Ok, PromptIcon::Warning);
}

int OS_OkCancelAlertMessage(const char* caption, const char* text)
{
    return OS_Prompt(caption, text, PromptButtons::OkCancel, PromptIcon::Warning) == IDOK ? IDOK : IDCANCEL;
}

namespace {

[[noreturn]] void FatalBox(const char* title, const char* format, va_list args)
{
    // The text is cut at 1023 characters, as the box has always shown it.
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    // Written to standard error as well, so the reason survives when no box can be shown.
    std::fprintf(stderr, "%s %s\n", title, text);
    std::fflush(stderr);
    OS_Prompt(title, text, PromptButtons::Ok, PromptIcon::Error);
    std::exit(-1);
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

void OS_Break() { std::exit(-1); }

void OS_Exit() { std::exit(-1); }
