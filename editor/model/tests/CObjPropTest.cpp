// Typed properties: text round trips of the typed accessors in the C locale,
// case rules of lookups and choices, and the two ways of copying choices.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CObjProp.h"
#include "tests/support/CommaLocale.h"

namespace {

// Returns a raw heap choice whose name is the label and whose string is the value. The tests pass
// each one straight to AddChoice and never delete it themselves.
CObjProp* MakeChoice(const char* label, const char* value)
{
    auto* c = new CObjProp;
    c->SetName(label);
    c->SetString(value);
    return c;
}

// Walks the choice list from head along the next links, casting each link back to CObjProp. Each
// choice becomes "name=value", so a whole list, in list order, can be compared in one EXPECT_EQ.
std::vector<std::string> Values(const CObjProp& p)
{
    std::vector<std::string> out;
    for (CObjProp* c = p.GetChoices()->head; c; c = static_cast<CObjProp*>(c->next))
        out.push_back(std::string(c->GetName()) + "=" + c->GetString());
    return out;
}

// A fresh property is expected to have empty texts, the string type, list item -1, no subtype and
// an empty choice list.
TEST(CObjProp, NewPropertyDefaultsAndNullTexts)
{
    CObjProp p;
    EXPECT_STREQ(p.GetString(), "");
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_STREQ(p.GetDisplayName(), "");
    EXPECT_EQ(p.GetType(), CObjProp::string);
    EXPECT_EQ(p.GetListItem(), -1);
    EXPECT_FALSE(p.GetSubType());
    EXPECT_EQ(p.GetChoices()->head, nullptr);

    p.SetName("light");
    p.SetString("300");
    p.SetDisplayName("Light");
    // Null is accepted by the name and string setters and reads back as "", not as the text set
    // just before.
    p.SetName(nullptr);
    p.SetString(nullptr);
    p.SetDisplayName("");
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_STREQ(p.GetString(), "");
    EXPECT_STREQ(p.GetDisplayName(), "");
}

TEST(CObjProp, TypedSettersWriteCText)
{
    // what labels the case for SCOPED_TRACE, set runs one typed setter on a fresh property, and
    // text is the exact string it must store.
    struct Case {
        const char* what;
        void (*set)(CObjProp&);
        const char* text;
    } cases[] = {
        {"int -12", [](CObjProp& p) { p.SetInt(-12); }, "-12"},
        {"float 1.5", [](CObjProp& p) { p.SetFloat(1.5f); }, "1.5"},
        {"float -0.25", [](CObjProp& p) { p.SetFloat(-0.25f); }, "-0.25"},
        {"float 12 stays whole", [](CObjProp& p) { p.SetFloat(12.0f); }, "12"},
        {"float 0.1 reads back", [](CObjProp& p) { p.SetFloat(0.1f); }, "0.1"},
        {"float 8.0001506805", [](CObjProp& p) { p.SetFloat(8.0001506805f); }, "8.000151"},
        {"double 8.0001506805", [](CObjProp& p) { p.SetDouble(8.0001506805); }, "8.0001506805"},
        {"vector 1 2 3", [](CObjProp& p) { p.SetVector(vec3(1, 2, 3)); }, "1.000000 2.000000 3.000000"},
    };
    // The expected texts show how values are written. Floats have no trailing zeros (12.0f gives
    // "12") and at most seven significant digits (8.0001506805f gives "8.000151"). The double
    // keeps all its digits, and vectors use six fixed decimals per component.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjProp p;
        c.set(p);
        EXPECT_STREQ(p.GetString(), c.text);
    }
}

TEST(CObjProp, SetVectorOfHugeComponentsStaysWhole)
{
    // Three components of about 1e38 need some 140 characters.
    CObjProp p;
    // FLT_MAX with six fixed decimals is 39 integer digits plus ".000000", 46 characters. Three
    // components, one minus sign and two spaces make 141. A last character of '0' shows the final
    // decimal was not cut, and reading back must give the exact extremes.
    p.SetVector(vec3(FLT_MAX, -FLT_MAX, FLT_MAX));
    const std::string text = p.GetString();
    EXPECT_GT(text.size(), 130u);
    EXPECT_EQ(text.back(), '0');
    const vec3 back = p.GetVector();
    EXPECT_EQ(back.x, FLT_MAX);
    EXPECT_EQ(back.y, -FLT_MAX);
    EXPECT_EQ(back.z, FLT_MAX);
}

TEST(CObjProp, TypedGettersParseTheLeadingNumbers)
{
    // Each text is read through GetInt, GetFloat and GetVector on the same property.
    struct Case {
        const char* text;
        int i;
        float f;
        vec3 v;
    } cases[] = {
        {"1 2 3", 1, 1.0f, vec3(1, 2, 3)},
        {"  -7.75 extra", -7, -7.75f, vec3(-7.75f, 0, 0)},
        {"12abc", 12, 12.0f, vec3(12, 0, 0)},
        {"0.5 1.5", 0, 0.5f, vec3(0.5f, 1.5f, 0)},
        {"abc", 0, 0.0f, vec3(0, 0, 0)},  // not a number: zeros
        {"", 0, 0.0f, vec3(0, 0, 0)},
        {"1 x 3", 1, 1.0f, vec3(1, 0, 0)},  // scanning stops at the first non-number
        {"99999999999", 2147483647, 99999999999.0f, vec3(99999999999.0f, 0, 0)},
    };
    // The expectations show several rules. Leading blanks are skipped, and each scan stops at the
    // first non-number. Components that cannot be read stay 0. The int scan stops at '.', so
    // "-7.75" gives -7. An int that overflows gives 2147483647, while the float keeps the large
    // value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CObjProp p;
        p.SetString(c.text);
        EXPECT_EQ(p.GetInt(), c.i);
        // EXPECT_FLOAT_EQ allows a few units in the last place, so 99999999999 is compared against
        // its nearest float.
        EXPECT_FLOAT_EQ(p.GetFloat(), c.f);
        const vec3 v = p.GetVector();
        EXPECT_FLOAT_EQ(v.x, c.v.x);
        EXPECT_FLOAT_EQ(v.y, c.v.y);
        EXPECT_FLOAT_EQ(v.z, c.v.z);
    }
}

TEST(CObjProp, ConversionsIgnoreACommaDecimalLocale)
{
    std::string written;
    vec3 v;
    {
        // For the life of this block the process uses a locale whose decimal mark is a comma. The
        // writes and reads inside must still use '.', and the results are checked only after the
        // block has ended.
        CommaLocale comma;
        // Hosts that have no such locale skip the test rather than pass it vacuously.
        if (!comma.Active())
            GTEST_SKIP() << "no comma-decimal locale can be had";
        CObjProp p;
        p.SetFloat(2.5f);
        written = p.GetString();
        p.SetString("0.75 1.25 2");
        v = p.GetVector();
    }
    EXPECT_EQ(written, "2.5");
    EXPECT_FLOAT_EQ(v.x, 0.75f);
    EXPECT_FLOAT_EQ(v.y, 1.25f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
}

TEST(CObjProp, FindPropIgnoresCaseAndRefusesEmptyNames)
{
    CLinkedList<CObjProp> list;
    CObjProp* unnamed = new CObjProp;
    CObjProp* light = new CObjProp;
    light->SetName("light");
    CObjProp* style = new CObjProp;
    style->SetName("style");
    list.AddItem(unnamed);
    list.AddItem(light);
    list.AddItem(style);

    // Null and "" both give null even though the list holds an unnamed property whose name reads
    // back as "", so an empty name never matches it.
    EXPECT_EQ(CObjProp::FindProp(&list, nullptr), nullptr);
    EXPECT_EQ(CObjProp::FindProp(&list, ""), nullptr);
    EXPECT_EQ(CObjProp::FindProp(&list, "Light"), light);
    // A successful lookup leaves the list's cursor on the item it found.
    EXPECT_EQ(list.cursor, light);
    EXPECT_EQ(CObjProp::FindProp(&list, "STYLE"), style);
    EXPECT_EQ(CObjProp::FindProp(&list, "origin"), nullptr);
    // A null list is accepted and gives null.
    EXPECT_EQ(CObjProp::FindProp(nullptr, "light"), nullptr);
}

TEST(CObjProp, AddChoiceReplacesExactValueInPlaceAndAppendsOtherwise)
{
    CObjProp p;
    p.AddChoice(MakeChoice("First", "1"));
    p.AddChoice(MakeChoice("Middle", "on"));
    p.AddChoice(MakeChoice("Last", "3"));

    // Case differs: a new choice.
    p.AddChoice(MakeChoice("Upper", "On"));
    EXPECT_EQ(Values(p), (std::vector<std::string>{"First=1", "Middle=on", "Last=3", "Upper=On"}));

    struct Case {
        const char* label;
        const char* value;
        std::vector<std::string> after;
    } cases[] = {
        {"Mid2", "on", {"First=1", "Mid2=on", "Last=3", "Upper=On"}},
        {"Head", "1", {"Head=1", "Mid2=on", "Last=3", "Upper=On"}},
        {"Tail", "On", {"Head=1", "Mid2=on", "Last=3", "Tail=On"}},
    };
    // Each value here equals an existing value exactly, in case too. The new choice takes that
    // choice's position, in the middle, at the head or at the tail, instead of being appended, and
    // it becomes the list cursor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CObjProp* choice = MakeChoice(c.label, c.value);
        p.AddChoice(choice);
        EXPECT_EQ(Values(p), c.after);
        EXPECT_EQ(p.GetChoices()->cursor, choice);
    }
    // The links still agree both ways.
    CLinkedList<CObjProp>* list = p.GetChoices();
    EXPECT_STREQ(list->head->GetName(), "Head");
    EXPECT_STREQ(list->tail->GetName(), "Tail");
    EXPECT_EQ(list->tail->prev->next, list->tail);
    EXPECT_EQ(list->head->next->prev, list->head);
    // Deleting the tail checks the back links after the replacements: the tail must step back to
    // "Last".
    EXPECT_TRUE(list->DeleteItem(list->tail));
    EXPECT_STREQ(list->tail->GetName(), "Last");
}

TEST(CObjProp, CopyReplacesChoicesInheritMergesThem)
{
    CObjProp base;
    base.SetName("spawnflags");
    base.SetDisplayName("Flags");
    base.SetType(CObjProp::integer);
    base.SetSubType(true);
    base.SetString("1");
    base.AddChoice(MakeChoice("Fire", "1"));
    CObjProp* ice = MakeChoice("Ice", "2");
    // Ice carries a nested choice so the test can tell copied nested lists from shared ones.
    ice->AddChoice(MakeChoice("Deep", "x"));
    base.AddChoice(ice);

    // Each call makes a fresh target with list item 5 and two choices of its own. One is named
    // "ice" in lower case to meet the base's "Ice".
    auto makeTarget = [] {
        auto* t = new CObjProp;
        t->SetListItem(5);
        t->AddChoice(MakeChoice("ice", "old"));
        t->AddChoice(MakeChoice("Own", "9"));
        return t;
    };

    std::unique_ptr<CObjProp> copied(makeTarget());
    // Copy replaces the target's choices with copies of the base's and takes name, type and
    // subtype. The target's own list item, 5, stays.
    copied->Copy(base);
    EXPECT_EQ(Values(*copied), (std::vector<std::string>{"Fire=1", "Ice=2"}));
    EXPECT_EQ(copied->GetListItem(), 5);
    EXPECT_STREQ(copied->GetName(), "spawnflags");
    EXPECT_EQ(copied->GetType(), CObjProp::integer);
    EXPECT_TRUE(copied->GetSubType());
    // Deep: nested choices are copies, not shared.
    CObjProp* copiedIce = CObjProp::FindProp(copied->GetChoices(), "Ice");
    ASSERT_NE(copiedIce, nullptr);
    ASSERT_NE(copiedIce->GetChoices()->head, nullptr);
    // The nested head in the copy must be a different object from the one under the base's Ice.
    EXPECT_NE(copiedIce->GetChoices()->head, ice->GetChoices()->head);

    std::unique_ptr<CObjProp> inherited(makeTarget());
    // Inherit matches choices by name ignoring case. "ice" takes the base's name, value and nested
    // choice in place, "Own" is kept, and "Fire" is appended.
    inherited->Inherit(base);
    // The matching choice (ignoring case) is refreshed in place, the own one
    // stays, the missing one is added at the end.
    EXPECT_EQ(Values(*inherited), (std::vector<std::string>{"Ice=2", "Own=9", "Fire=1"}));
    CObjProp* inheritedIce = CObjProp::FindProp(inherited->GetChoices(), "ice");
    ASSERT_NE(inheritedIce, nullptr);
    EXPECT_STREQ(inheritedIce->GetChoices()->head->GetName(), "Deep");
    EXPECT_EQ(inherited->GetListItem(), 5);

    // Inheriting again adds nothing new.
    inherited->Inherit(base);
    EXPECT_EQ(Values(*inherited).size(), 3u);
}

TEST(CObjProp, CopyConstructionAndAssignmentKeepPlaceAndListItem)
{
    CObjProp src;
    src.SetName("angle");
    src.SetListItem(4);
    src.AddChoice(MakeChoice("Up", "-1"));

    // Copy construction brings name and choices across. The new object is unlinked and has list
    // item -1, not the source's 4.
    CObjProp copy(src);
    EXPECT_EQ(copy.GetListItem(), -1);
    EXPECT_STREQ(copy.GetName(), "angle");
    EXPECT_EQ(copy.prev, nullptr);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(Values(copy), Values(src));

    CLinkedList<CObjProp> list;
    CObjProp* a = new CObjProp;
    CObjProp* b = new CObjProp;
    list.AddItem(a);
    list.AddItem(b);
    a->SetListItem(2);
    *a = src;
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->GetListItem(), 2);
    EXPECT_STREQ(a->GetName(), "angle");

    // Copying from one of its own choices is safe.
    CObjProp nested;
    nested.AddChoice(MakeChoice("Child", "c"));
    nested.GetChoices()->head->AddChoice(MakeChoice("Grandchild", "g"));
    // The source here lives inside the choice list being replaced. The expectations require the
    // result to carry the child's name and its grandchild list.
    nested.Copy(*nested.GetChoices()->head);
    EXPECT_STREQ(nested.GetName(), "Child");
    EXPECT_EQ(Values(nested), (std::vector<std::string>{"Grandchild=g"}));
}

}  // namespace
