/*
 * Checks the alert and memory wrappers against a prompt service. ScriptedPrompts answers the
 * ok/cancel boxes in the order ExpectBox queued them, and those answers come back as 1 or 2. The
 * fatal paths (OS_BreakMsg, OS_ExitMsg, OS_Exit and a failed allocation) must end the process with
 * status 255. The death tests install a null prompt service before EXPECT_EXIT, so the forked
 * child writes its box to standard error, where the pattern is matched. The last test installs
 * IconReporter inside the child, so the icon and the fatal flag can be read as well.
 */
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(OSAlerts, OkCancelAnswers)
{
    ScriptedPrompts prompts;
    // Three answers are queued for three alerts: the OK-only alert takes one too, and Shown()
    // records each box as "caption|text".
    prompts.ExpectBox(IDOK);
    prompts.ExpectBox(IDCANCEL);
    prompts.ExpectBox(IDOK);
    EXPECT_EQ(OS_OkCancelAlertMessage("Warning", "Go on?"), 1);
    EXPECT_EQ(OS_OkCancelAlertMessage("Warning", "Go on?"), 2);
    OS_OkAlertMessage("Error", "Something");
    ASSERT_EQ(prompts.Shown().size(), 3u);
    EXPECT_EQ(prompts.Shown()[2], "Error|Something");
}

TEST(OSAlertsDeathTest, FatalExitsShowTitleAndEndWithMinusOne)
{
    CPromptService::Install(nullptr); // the child shows its box on standard error
    // Status 255 is exit status -1 cut to eight bits. The pattern needs the title, then the
    // formatted message.
    EXPECT_EXIT(OS_BreakMsg("broken %d", 7), ::testing::ExitedWithCode(255), "OS_Break: broken 7");
    EXPECT_EXIT(OS_ExitMsg("Unable to read map object class %i, subclass %i", 9, 1),
                ::testing::ExitedWithCode(255), "OS_Exit: Unable to read map object class 9, subclass 1");
    // An empty pattern matches any output, so only the exit status is checked here.
    EXPECT_EXIT(OS_Exit(), ::testing::ExitedWithCode(255), "");
}

TEST(OSAlertsDeathTest, FatalTextIsCutAt1023Characters)
{
    CPromptService::Install(nullptr);
    // The format appends 'b' after 1500 a's, so the 'b' lies past the cut and must not appear.
    std::string longText(1500, 'a');
    // 1023 a's followed by the end of the line, never the 1024th.
    EXPECT_EXIT(OS_BreakMsg("%sb", longText.c_str()), ::testing::ExitedWithCode(255),
                "OS_Break: a{1023}\n");
}

TEST(OSMemory, WrappersAllocateClearResizeAndFree)
{
    // The Clear variant must zero all 64 bytes. Byte 63 is then set, to show that growing the
    // block to 4096 keeps its contents.
    auto* p = static_cast<unsigned char*>(OS_AllocAPointerClear_Release(64, "test", 1));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    p[63] = 9;
    p = static_cast<unsigned char*>(OS_ResizeAPointer_Release(p, 4096, "test", 2));
    EXPECT_EQ(p[63], 9);
    OS_DeallocAPointer_Release(p, "test", 3);
    // Freeing null is expected to return without effect.
    OS_DeallocAPointer_Release(nullptr, "test", 4);
    void* d = OS_AllocAPointer_Debug(10, "test", 5);
    d = OS_ResizeAPointer_Debug(d, 20, "test", 6);
    OS_DeallocAPointer_Debug(d, "test", 7);
}

TEST(OSMemoryDeathTest, ZeroSizeIsAnAllocationFailure)
{
    CPromptService::Install(nullptr);
    // A zero size counts as a failed allocation, and the message carries the file and line that
    // the caller passed.
    EXPECT_EXIT(OS_AllocAPointer_Release(0, "files", 120), ::testing::ExitedWithCode(255),
                "Memory Allocation Failure! file: files, line 120");
}

namespace {
// Writes each box it is asked for to standard error with its icon, so a
// death test can read what the box showed.
class IconReporter final : public CPromptService {
public:
    // Returns IDOK so that a non-fatal box would go on; a fatal box ends the process whatever is
    // returned.
    int Ask(const PromptRequest& request) override
    {
        std::fprintf(stderr, "box[%s|%s|%s|%s]\n", request.caption.c_str(), request.text.c_str(),
                     request.icon == PromptIcon::Warning ? "warning"
                     : request.icon == PromptIcon::Error ? "error"
                                                          : "other",
                     request.fatal ? "fatal" : "");
        return IDOK;
    }
    // Reports that no line was entered.
    bool AskLine(const char*, const char*, CString&) override { return false; }
};
} // namespace

// The fatal box is a warning box, and an allocation failure names the
// caller's file without its folders, whatever path the caller gave.
TEST(OSAlertsDeathTest, TheFatalBoxWarnsAndNamesTheBareFileName)
{
    // The reporter is installed inside the statement so that only the forked child uses it. Being
    // static, it outlives the statement while the box is shown.
    EXPECT_EXIT(
        {
            static IconReporter reporter;
            CPromptService::Install(&reporter);
            OS_BreakMsg("broken %d", 7);
        },
        ::testing::ExitedWithCode(255), "box\\[OS_Break:\\|broken 7\\|warning\\|fatal\\]");
    EXPECT_EXIT(
        {
            static IconReporter reporter;
            CPromptService::Install(&reporter);
            OS_AllocAPointer_Release(0, "/home/builder/orvex/foundation/files.cpp", 120);
        },
        ::testing::ExitedWithCode(255),
        "box\\[OS_Break:\\|Memory Allocation Failure! file: files.cpp, line 120\\|warning\\|fatal\\]");
}
