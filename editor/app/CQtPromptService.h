#pragma once
// The prompt service of the running editor: Qt message boxes and input
// lines, owned by the main window. A box asked for on another thread is
// shown on the user-interface thread: a plain notice without waiting (the
// user-interface thread may itself be waiting for that thread), a question
// waiting for its answer.
//
// A fatal box (the process ends when Ask returns) waits until the user has
// closed it. Where it cannot be shown (no widget application, the
// application gone before the box came up, or a user-interface thread that
// does not take the box within the pick-up time, as when it waits for the
// thread that asks without serving its events), its text goes to the log
// before Ask returns; the fatal exit has written it to standard error
// already.
#include <chrono>

#include "foundation/CPromptService.h"

class CQtPromptService final : public CPromptService {
public:
    int Ask(const PromptRequest& request) override;
    bool AskLine(const char* caption, const char* prompt, CString& value) override;

    // How long a fatal box asked for on another thread waits for the
    // user-interface thread to take it.
    static constexpr std::chrono::milliseconds kFatalPickUp{10000};
    // For tests that keep the user-interface thread from the box on purpose.
    void SetFatalPickUp(std::chrono::milliseconds pickUp) { m_fatalPickUp = pickUp; }

private:
    static int AskHere(const PromptRequest& request);
    void AskFatalElsewhere(const PromptRequest& request);
    static void KeepUnshown(const PromptRequest& request);

    std::chrono::milliseconds m_fatalPickUp = kFatalPickUp;
};
