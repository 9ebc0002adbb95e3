#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

ScriptedPrompts::ScriptedPrompts() : m_previous(CPromptService::Install(this)) {}

ScriptedPrompts::~ScriptedPrompts()
{
    CPromptService::Install(m_previous);
    EXPECT_TRUE(AllUsed()) << "scripted prompt answers were left unused";
}

int ScriptedPrompts::Ask(const PromptRequest& r)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_shown.push_back(std::string(r.caption.c_str()) + "|" + r.text.c_str());
    if (m_answers.empty()) {
        ADD_FAILURE() << "unscripted prompt: " << r.caption.c_str() << ": " << r.text.c_str();
        return DefaultAnswer(r.buttons);
    }
    int a = m_answers.front();
    m_answers.pop_front();
    return a;
}

bool ScriptedPrompts::AskLine(const char* caption, const char* prompt, CString& value)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_shown.push_back(std::string(caption ? caption : "") + "|" + (prompt ? prompt : ""));
    if (m_lines.empty()) {
        ADD_FAILURE() << "unscripted input line: " << (caption ? caption : "") << ": " << (prompt ? prompt : "");
        return false;
    }
    Line l = m_lines.front();
    m_lines.pop_front();
    if (l.ok) value = l.text.c_str();
    return l.ok;
}
