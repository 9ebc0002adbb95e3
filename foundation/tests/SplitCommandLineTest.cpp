#include "foundation/SplitCommandLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> items;
};

const SplitCase kCases[] = {
    {"empty", "", {}},
    {"only blanks", "  \t ", {}},
    {"program alone", "qbsp", {"qbsp"}},
    {"blanks and tabs separate", "qbsp  -v\t -meta  ", {"qbsp", "-v", "-meta"}},
    {"quoted paths with blanks", "\"/games/my tools/qbsp\" -v \"/maps/my map\"",
     {"/games/my tools/qbsp", "-v", "/maps/my map"}},
    // The program name knows no escapes: a backslash before its closing quote stays.
    {"program name keeps backslash before quote", "\"C:\\tools\\\" next", {"C:\\tools\\", "next"}},
    {"text right after the quoted program starts the next item", "\"prog\"x y", {"prog", "x", "y"}},
    {"backslashes not before a quote are literal", "p a\\b c\\\\d e\\", {"p", "a\\b", "c\\\\d", "e\\"}},
    {"one backslash escapes a quote", "p a\\\"b", {"p", "a\"b"}},
    {"two backslashes give one and the quote opens", "p a\\\\\"b c\"", {"p", "a\\b c"}},
    {"three backslashes give one and a literal quote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
    {"quoted part joins its neighbours", "p a\"b c\"d", {"p", "ab cd"}},
    {"doubled quote inside quotes is a quote and closes", "p \"a \"\"b\" c", {"p", "a \"b c"}},
    {"triple quote gives a quote", "p \"\"\"", {"p", "\""}},
    {"empty quotes give an empty item", "p \"\" x", {"p", "", "x"}},
    {"single quotes mean nothing", "p 'one two'", {"p", "'one", "two'"}},
    {"line break is not a separator", "p a\nb", {"p", "a\nb"}},
    {"shell characters are plain text",
     "p ; rm -rf $(whoami) `id` | cat > /tmp/x && echo $HOME",
     {"p", ";", "rm", "-rf", "$(whoami)", "`id`", "|", "cat", ">", "/tmp/x", "&&", "echo", "$HOME"}},
    {"shell characters inside quotes", "p \"a;b $(c) `d`\"", {"p", "a;b $(c) `d`"}},
    {"unclosed quote runs to the end", "p \"a b", {"p", "a b"}},
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLineCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineCases, GivesTheItemsAProgramReceives)
{
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().items) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCommandLineCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(SplitCommandLine, NullGivesNothing) { EXPECT_TRUE(SplitCommandLine(nullptr).empty()); }

} // namespace

TEST(QuoteCommandLineArgument, SplitGivesTheTextBackAsOneArgument)
{
    const char* texts[] = {"e1m1",      "my map",      "",           "a\"b",        "trailing\\",
                           "a\\\"b",    "dir\\ x\\\\", "$(id);`x`",  "tab\there",   "\"\"",
                           "C:\\maps\\x y\\"};
    for (const char* text : texts) {
        for (bool onlyWhenNeeded : {false, true}) {
            const std::string line = "prog " + QuoteCommandLineArgument(text, onlyWhenNeeded);
            const std::vector<std::string> items = SplitCommandLine(line.c_str());
            ASSERT_EQ(items.size(), 2u) << line;
            EXPECT_EQ(items[1], text) << line;
        }
    }
    EXPECT_EQ(QuoteCommandLineArgument("e1m1", true), "e1m1");
    EXPECT_EQ(QuoteCommandLineArgument("e1m1"), "\"e1m1\"");
}
