#pragma once
// Prompt service for tests: each box or input line must have been scripted
// with the answer it gets; an unscripted prompt fails the test at once.
#include "foundation/CPromptService.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class ScriptedPrompts final : public CPromptService {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // The next box gets this answer (IDOK, IDCANCEL, IDYES, IDNO).
    void ExpectBox(int answer) { m_answers.push_back(answer); }
    // The next input line gets this text (or is cancelled).
    void ExpectLine(const char* text, bool ok = true) { m_lines.push_back({text, ok}); }

    int Ask(const PromptRequest& request) override;
    bool AskLine(const char* caption, const char* prompt, CString& value) override;

    // Every box shown, as "caption|text".
    const std::vector<std::string>& Shown() const { return m_shown; }
    bool AllUsed() const { return m_answers.empty() && m_lines.empty(); }

private:
    struct Line {
        std::string text;
        bool ok;
    };
    std::deque<int> m_answers;
    std::deque<Line> m_lines;
    std::vector<std::string> m_shown;
    std::mutex m_lock;  // compile workers ask too
    CPromptService* m_previous;
};
