/*
 * Tests C_Tokenizer, which reads a script it copies or adopts and hands out tokens, skipping
 * comments, unquoting strings and counting lines. ReadAll loads a script either way and collects
 * tokens until GetToken fails. The other tests cover token bounds and offsets, ungetting, the
 * inline store of up to 256 bytes versus the heap, the search and number helpers, saved state,
 * copies and freeing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/C_Tokenizer.h"

namespace {

struct Read {
    std::vector<std::string> tokens;
    int line;  // GetLine after the last read
};

// adopt: the tokenizer takes over a block holding the script instead of
// copying it.
Read ReadAll(const std::string& script, bool adopt = false)
{
    C_Tokenizer t;
    if (adopt) {
        std::unique_ptr<char[]> block(new char[script.size() + 1]);
        std::copy(script.begin(), script.end(), block.get());
        // The extra byte is set to a letter so that, were it not replaced by the terminator, it
        // would show up in the last token.
        block[script.size()] = 'x';  // becomes the terminator
        t.AdoptScript(std::move(block), int(script.size()));
        EXPECT_EQ(int(script.size()), t.GetNumBytes());
    } else {
        EXPECT_TRUE(t.InitParsing(script.data(), int(script.size())));
    }
    Read r;
    CString token;
    while (t.GetToken(token))
        r.tokens.push_back(token.c_str());
    EXPECT_STREQ("", token.c_str());  // the failed read gives an empty token
    r.line = t.GetLine();
    return r;
}

typedef std::vector<std::string> Tokens;

TEST(Tokenizer, CommentsQuotesSeparatorsAndLineCounts)
{
    const struct {
        std::string script;
        Tokens tokens;
        int line;
    } cases[] = {
        {"a /* b */ c", {"a", "c"}, 1},
        {"a /*/ b", {"a", "b"}, 1},
        {"a // b\nc", {"a", "c"}, 2},
        {"a /* never closed\n\n", {"a"}, 3},
        {"a // to the end", {"a"}, 1},
        {"/**/x", {"x"}, 1},
        {"a /* one\ntwo */ b\n", {"a", "b"}, 3},
        {"\"x \\\"y\\\" \\\\z\"", {"x \"y\" \\z"}, 1},
        {"\"a\nb\"", {"ab"}, 2},
        {"\"keep \\n and \\t\"", {"keep \\n and \\t"}, 1},
        {"\"\" next", {"", "next"}, 1},
        {"\"open to the end", {"open to the end"}, 1},
        {"abc\"def", {"abc\"def"}, 1},
        {"abc//def", {"abc//def"}, 1},
        {"/x /", {"/x", "/"}, 1},
        {"one\xA0two", {"one", "two"}, 1},
        {"one\x01two\r\nthree", {"one", "two", "three"}, 2},
        {"tab\tand\vfeed", {"tab", "and", "feed"}, 1},
        {"{ \"two words\" }", {"{", "two words", "}"}, 1},
        {"", {}, 1},
        {"\n\n\n", {}, 4},
    };
    for (const auto& c : cases)
        for (const bool adopt : {false, true}) {
            Read r = ReadAll(c.script, adopt);
            EXPECT_EQ(c.tokens, r.tokens) << c.script << (adopt ? " (adopted)" : "");
            EXPECT_EQ(c.line, r.line) << c.script << (adopt ? " (adopted)" : "");
        }
}

TEST(Tokenizer, TokenBoundsAndOffsetsPointIntoTheCopy)
{
    std::string script = "  word \"quoted\" ";
    C_Tokenizer t;
    // A length of -1 makes InitParsing measure the string itself.
    ASSERT_TRUE(t.InitParsing(script.c_str(), -1));
    EXPECT_EQ(1, t.GetLine());
    EXPECT_EQ(int(script.size()), t.GetNumBytes());
    CString token;
    ASSERT_TRUE(t.GetToken(token));
    EXPECT_EQ("word", std::string(t.GetTokenStart(), t.GetTokenEnd()));
    // Offset 6 is just past word: two leading spaces plus four letters.
    EXPECT_EQ(6, t.GetByteOffset());
    ASSERT_TRUE(t.GetToken(token));
    // For a quoted token the bounds include the quote marks, though the token itself comes back
    // unquoted.
    EXPECT_EQ("\"quoted\"", std::string(t.GetTokenStart(), t.GetTokenEnd()));
    EXPECT_NE(script.c_str() + 7, t.GetTokenStart());  // the caller's text is not referenced
    t.RestartParsing();
    EXPECT_TRUE(t.IsNextToken("word"));
}

TEST(Tokenizer, UngetReturnsTheSameTokenAgain)
{
    C_Tokenizer t;
    t.InitParsing("first second", -1);
    CString token;
    ASSERT_TRUE(t.GetToken(token));
    int offset = t.GetByteOffset();
    t.UngetToken();
    ASSERT_TRUE(t.GetToken(token));
    EXPECT_EQ("first", token);
    EXPECT_EQ(offset, t.GetByteOffset());
    ASSERT_TRUE(t.GetToken(token));
    EXPECT_FALSE(t.GetToken(token));
    t.UngetToken();  // after the end: one empty token
    EXPECT_TRUE(t.GetToken(token));
    EXPECT_EQ("", token);
    EXPECT_FALSE(t.GetToken(token));
}

TEST(Tokenizer, InlineStoreHolds256BytesAndLongerScriptsGoToTheHeap)
{
    for (int size : {255, 256, 257, 5000}) {
        std::string script(size_t(size), 'x');
        script[size_t(size) - 1] = 'E';
        script[size_t(size) / 2] = ' ';
        C_Tokenizer t;
        ASSERT_TRUE(t.InitParsing(script.data(), size));
        CString first, last;
        ASSERT_TRUE(t.GetToken(first));
        const char* start = t.GetTokenStart();
        // A token start inside the tokenizer object means the script was copied into its inline
        // store, which the test expects for 255 and 256 bytes but not for 257.
        bool inside = start >= reinterpret_cast<const char*>(&t) &&
                      start < reinterpret_cast<const char*>(&t) + sizeof(t);
        EXPECT_EQ(size <= 256, inside) << size;
        ASSERT_TRUE(t.GetToken(last));
        EXPECT_EQ('E', last[last.GetLength() - 1]) << size;
        // After the last token the offset equals the script size, since the E ends the script.
        EXPECT_EQ(size, t.GetByteOffset());
        EXPECT_FALSE(t.GetToken(last));
    }
}

TEST(Tokenizer, FindSkipIsNextAndNumbers)
{
    C_Tokenizer t;
    t.InitParsing("a B c 1.5 -7 x9 Target end", -1);
    EXPECT_TRUE(t.FindTokeni("b"));
    EXPECT_TRUE(t.IsNextToken("c"));
    float f = 0;
    EXPECT_TRUE(t.GetFloat(&f));
    EXPECT_FLOAT_EQ(1.5f, f);
    int i = 0;
    EXPECT_TRUE(t.GetInt(&i));
    EXPECT_EQ(-7, i);
    EXPECT_TRUE(t.GetInt(&i));
    EXPECT_EQ(0, i);  // atoi of "x9"
    EXPECT_FALSE(t.IsNextToken("target"));  // consumed anyway
    EXPECT_TRUE(t.IsNextTokeni("END"));
    EXPECT_FALSE(t.GetFloat(&f));
    EXPECT_FLOAT_EQ(1.5f, f);  // untouched at the end
    t.RestartParsing();
    t.Skip(3);
    EXPECT_TRUE(t.FindToken("Target"));
    // FindToken searches only forward, so a, passed at the start, is not found again.
    EXPECT_FALSE(t.FindToken("a"));
    t.RestartParsing();
    // Skipping past the end leaves nothing to read.
    t.Skip(100);
    EXPECT_FALSE(t.IsNextToken("a"));
}

TEST(Tokenizer, SavedStateRestoresAndSurvivesANewScript)
{
    C_Tokenizer t;
    t.InitParsing("one\ntwo three", -1);
    CString token;
    t.GetToken(token);
    t.SaveState();
    t.GetToken(token);
    t.GetToken(token);
    EXPECT_EQ(2, t.GetLine());
    t.RestoreState();
    EXPECT_EQ(1, t.GetLine());
    ASSERT_TRUE(t.GetToken(token));
    EXPECT_EQ("two", token);

    // Saved in a long heap script, restored after a short one replaced it:
    // the position is clamped into the new script.
    std::string longScript(1000, 'a');
    longScript[500] = ' ';
    t.InitParsing(longScript.c_str(), -1);
    t.GetToken(token);
    t.GetToken(token);
    t.SaveState();
    t.InitParsing("short", -1);
    t.RestoreState();
    EXPECT_LE(t.GetByteOffset(), t.GetNumBytes());
    EXPECT_FALSE(t.GetToken(token));
    t.RestartParsing();
    EXPECT_TRUE(t.IsNextToken("short"));
}

TEST(Tokenizer, CopiesHaveTheirOwnScript)
{
    // 600 z's push the script past the inline store, so both kinds of store are copied.
    for (int size : {20, 600}) {
        std::string script = "alpha beta gamma " + std::string(size_t(size), 'z');
        auto original = std::make_unique<C_Tokenizer>();
        original->InitParsing(script.c_str(), -1);
        CString token;
        original->GetToken(token);
        original->UngetToken();
        // The copy and the assigned tokenizer must each hold their own script, since the original
        // is reloaded and destroyed before they read.
        C_Tokenizer copy(*original);
        C_Tokenizer assigned;
        assigned.InitParsing("other", -1);
        assigned = *original;
        original->InitParsing("replaced entirely", -1);
        original.reset();  // neither copy may read the freed store
        for (C_Tokenizer* t : {&copy, &assigned}) {
            EXPECT_TRUE(t->GetToken(token));
            EXPECT_EQ("alpha", token) << size;  // the unget flag was copied
            EXPECT_TRUE(t->GetToken(token));
            EXPECT_EQ("beta", token) << size;
            EXPECT_LT(t->GetTokenStart() - t->GetTokenEnd(), 0);
        }
    }
}

TEST(Tokenizer, FreedScriptReadsNothing)
{
    C_Tokenizer t;
    CString token;
    EXPECT_FALSE(t.GetToken(token));
    EXPECT_EQ(nullptr, t.GetTokenStart());
    // The temporary string is gone at the end of the statement, so only the tokenizer's copy is
    // left for FreeScript to free.
    t.InitParsing(std::string(400, 'q').c_str(), -1);
    t.FreeScript();
    EXPECT_FALSE(t.GetToken(token));
    // After FreeScript the offset reads 0 and no token is available.
    EXPECT_EQ(0, t.GetByteOffset());
}

}  // namespace
