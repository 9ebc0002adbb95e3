#include "foundation/CPromptService.h"
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// The saves of a test keep their records in a folder of this run's own,
// never in the user's. A death test's new run of the program shares its
// parent's.
struct StateFolder {
    std::string made;
    StateFolder()
    {
        if (std::getenv("ORVEX_TEST_STATE_HOME"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-state-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        made = pattern;
        ::setenv("ORVEX_TEST_STATE_HOME", made.c_str(), 1);
        ::setenv("XDG_STATE_HOME", made.c_str(), 1);
    }
    ~StateFolder()
    {
        std::error_code ignored;
        if (!made.empty())
            std::filesystem::remove_all(made, ignored);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    StateFolder state;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    FailOnPrompt failOnPrompt;
    CPromptService::Install(&failOnPrompt);
    int rc = RUN_ALL_TESTS();
    CPromptService::Install(nullptr);
    return rc;
}
