// The brush content filter: fourteen flags in a fixed order with their menu
// texts.
#include <gtest/gtest.h>

#include <memory>

#include "editor/model/CObjectFilter.h"

namespace {

// m_flags holds one flag per content class. A new filter starts all clear, SetBrushFilters(true)
// sets every one, and the copy constructor takes them as they are, including the cleared kDetail.
TEST(CObjectFilter, FlagsStartClearAndSetTogether)
{
    auto filter = std::make_unique<CObjectFilter>();
    for (bool flag : filter->m_flags)
        EXPECT_FALSE(flag);
    filter->SetBrushFilters(true);
    for (bool flag : filter->m_flags)
        EXPECT_TRUE(flag);
    filter->m_flags[CObjectFilter::kDetail] = false;
    CObjectFilter copy(*filter);
    EXPECT_FALSE(copy.m_flags[CObjectFilter::kDetail]);
    EXPECT_TRUE(copy.m_flags[CObjectFilter::kSkyPortal]);
}

TEST(CObjectFilter, ContentClassesInOrderWithTheirMenuTexts)
{
    const char* expected[] = {"No Draw",     "Solid",        "Window",      "Water",        "Areaportal",
                              "Detail",      "No Shadow",    "Always Shadow", "Monster Clip", "Player Clip",
                              "Corona Block", "Camera Clip", "Sky Box",     "Sky Portal"};
    // The static_assert fixes the class count at compile time, so the table above must change with
    // it.
    static_assert(CObjectFilter::kNumClasses == 14);
    for (int i = 0; i < CObjectFilter::kNumClasses; ++i)
        EXPECT_STREQ(CObjectFilter::GetMenuText(i), expected[i]) << i;
    EXPECT_EQ(CObjectFilter::kWater, 3);
    EXPECT_EQ(CObjectFilter::kAlwaysShadow, 7);
    EXPECT_EQ(CObjectFilter::kSkybox, 12);
    // Indices outside 0 to 13, on either side, give null instead of a text.
    EXPECT_EQ(CObjectFilter::GetMenuText(-1), nullptr);
    EXPECT_EQ(CObjectFilter::GetMenuText(14), nullptr);
}

}  // namespace
