#include "foundation/CPromptService.h"
#include <gtest/gtest.h>

#include <clocale>

namespace {

// Any prompt a test did not script fails it: nobody is there to answer under CI.
class FailOnPrompt final : public CPromptService {
public:
    int Ask(const PromptRequest& r) override
    {
        ADD_FAILURE() << "unscripted prompt: " << r.caption.c_str() << ": " << r.text.c_str();
        return DefaultAnswer(r.buttons);
    }
    bool AskLine(const char* caption, const char* prompt, CString&) override
    {
        ADD_FAILURE() << "unscripted input line: " << (caption ? caption : "") << ": " << (prompt ? prompt : "");
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    FailOnPrompt failOnPrompt;
    CPromptService::Install(&failOnPrompt);
    int rc = RUN_ALL_TESTS();
    CPromptService::Install(nullptr);
    return rc;
}
