/*
 * Keeps the process-wide prompt service in an atomic pointer and falls back to a static service
 * that writes each prompt to standard error. Install swaps the pointer and returns the old one.
 * Current reads it on every call, so prompts from any thread see the latest install. OS_Prompt and
 * OS_PromptLine only build the request and forward it to Current.
 */
#include "foundation/CPromptService.h"

#include <atomic>
#include <cstdio>

namespace {

class StdErrPrompts final : public CPromptService {
public:
    int Ask(const PromptRequest& r) override
    {
        std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
        std::fflush(stderr);
        // Nobody answers at the terminal, so the buttons' default answer is returned.
        return DefaultAnswer(r.buttons);
    }
    bool AskLine(const char* caption, const char* prompt, CString&) override
    {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", prompt ? prompt : "");
        // value is left as given, and false reports a cancel.
        return false;
    }
};

StdErrPrompts& StdErr()
{
    static StdErrPrompts s;
    return s;
}

std::atomic<CPromptService*> g_service{nullptr};

} // namespace

CPromptService& CPromptService::Current()
{
    CPromptService* s = g_service.load();
    return s ? *s : StdErr();
}

CPromptService* CPromptService::Install(CPromptService* service) { return g_service.exchange(service); }

int CPromptService::DefaultAnswer(PromptButtons buttons)
{
    // Picks the declining answer: Ok gives IDOK, YesNo gives IDNO, the others IDCANCEL; the final
    // return covers values outside the enum.
    switch (buttons) {
    case PromptButtons::Ok: return IDOK;
    case PromptButtons::OkCancel: return IDCANCEL;
    case PromptButtons::YesNo: return IDNO;
    case PromptButtons::YesNoCancel: return IDCANCEL;
    }
    return IDCANCEL;
}

int OS_Prompt(const char* caption, const char* text, PromptButtons buttons, PromptIcon icon)
{
    PromptRequest r;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return CPromptService::Current().Ask(r);
}

bool OS_PromptLine(const char* caption, const char* prompt, CString& value)
{
    return CPromptService::Current().AskLine(caption, prompt, value);
}
