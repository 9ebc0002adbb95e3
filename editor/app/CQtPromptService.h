#pragma once
// The prompt service of the running editor: Qt message boxes and input
// lines, owned by the main window. A box asked for on another thread is
// shown on the user-interface thread: a plain notice without waiting (the
// user-interface thread may itself be waiting for that thread), a question
// waiting for its answer.
#include "foundation/CPromptService.h"

class CQtPromptService final : public CPromptService {
public:
    int Ask(const PromptRequest& request) override;
    bool AskLine(const char* caption, const char* prompt, CString& value) override;

private:
    static int AskHere(const PromptRequest& request);
};
