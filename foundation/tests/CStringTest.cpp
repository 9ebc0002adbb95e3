/*
 * Tests CString formatting past any fixed buffer size, Left, Mid and Right slicing clamped to the
 * text, search, replace, case and trimming, and that high bytes and a null pointer construct as
 * expected.
 */
#include "foundation/CString.h"

#include <gtest/gtest.h>

TEST(CString, FormatHasNoLengthLimit)
{
    CString big(std::string(5000, 'x'));
    CString s;
    s.Format("<%s>%d", big.c_str(), 42);
    EXPECT_EQ(s.GetLength(), 5004);
    EXPECT_EQ(s.Right(3), ">42");
}

TEST(CString, SlicingIsClampedToTheText)
{
    // Mid clamps both ends: first -3 starts at 0 but still takes 2, giving ab, and a start past
    // the end gives an empty string.
    struct Case {
        const char* text;
        int first, count;
        const char* mid;
    } cases[] = {
        {"abcdef", 2, 2, "cd"}, {"abcdef", -3, 2, "ab"}, {"abcdef", 4, 99, "ef"}, {"abc", 5, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.text).Mid(c.first, c.count), c.mid) << c.text;
    EXPECT_EQ(CString("abc").Left(10), "abc");
    EXPECT_EQ(CString("abc").Right(-1), "");
}

TEST(CString, SearchReplaceAndCase)
{
    CString s("Func_Group func_group");
    EXPECT_EQ(s.CompareNoCase("FUNC_GROUP FUNC_GROUP"), 0);
    EXPECT_EQ(s.Find("func"), 11);
    EXPECT_EQ(s.ReverseFind('_'), 15);
    EXPECT_EQ(s.Replace("_", "__"), 2);
    EXPECT_EQ(s, "Func__Group func__group");
    s.MakeUpper();
    EXPECT_EQ(s, "FUNC__GROUP FUNC__GROUP");
    CString t("  pad\t\n");
    t.Trim();
    EXPECT_EQ(t, "pad");
}

TEST(CString, BytesPassThroughUnchanged)
{
    const char raw[] = {'a', char(0xe9), char(0xff), 'b'};
    CString s(raw, 4);
    ASSERT_EQ(s.GetLength(), 4);
    EXPECT_EQ((unsigned char)s[1], 0xe9);
    EXPECT_EQ(CString(nullptr), "");
}
