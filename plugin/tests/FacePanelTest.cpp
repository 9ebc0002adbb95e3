// The face properties in the real properties panel: what it shows of a face,
// what one Apply changes, the shift fields per game and the flag names per
// game, on brushes read from map text as real maps give them.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/CPromptService.h"
#include "tests/support/ScriptedPrompts.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"

namespace {
// A 64-unit box whose six face lines end in tail.
std::string CubeMap(const std::string& tail)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    for (const char* points : {"( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 )", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )",
                               "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 )", "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )",
                               "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )"})
        text += std::string(points) + " base/wall " + tail + "\n";
    return text + "}\n}\n";
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// The face lines of an exported text, each as the tokens after its points.
std::vector<std::string> FaceTails(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("( ", 0) == 0) {
            std::vector<std::string> t = Tokens(line);
            std::string tail;
            for (size_t i = 16; i < t.size(); ++i)
                tail += (tail.empty() ? "" : " ") + t[i];
            out.push_back(tail);
        }
    return out;
}

// A document of one game with the panel on it, and one brush read from text
// whose first face alone is selected in face mode.
struct FacePanel {
    explicit FacePanel(int game, const std::string& tail) : fixture(game), gameIndex(game)
    {
        TestApp();
        fixture.AddTexture("base/wall", "wall");
        doc = fixture.NewDoc();
        views = std::make_unique<FakeBrushViews>(doc.get());
        panel = std::make_unique<CObjPropView>();
        panel->SetDocument(doc.get());
        auto format = Format();
        EXPECT_TRUE(format->Import(fixture.WriteFile("in.map", CubeMap(tail)).c_str(), doc.get()));
        std::vector<CQBrush*> brushes = BrushesOf(doc.get());
        EXPECT_EQ(brushes.size(), 1u);
        brush = brushes.empty() ? nullptr : brushes[0];
        if (!brush)
            return;
        doc->SetEditingFaces(true);
        doc->AddObjectToSelection(brush);
        brush->DeselectAllFaces();
        brush->SetFaceSelected(0, true);
        doc->Prop_UpdateSelection();
    }
    ~FacePanel()
    {
        panel.reset();
        views.reset();
    }
    std::unique_ptr<CQuakeMap> Format() const
    {
        if (gameIndex == 2)
            return std::make_unique<CQuake3Map>();
        if (gameIndex == 1)
            return std::make_unique<CQuake2Map>();
        return std::make_unique<CQuakeMap>();
    }
    std::string Export()
    {
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(Format()->Export(path.c_str(), false, doc.get()));
        return QuakeDocFixture::ReadFile(path);
    }
    // The value field of the property, as the panel shows it.
    std::string Shown(const char* name)
    {
        panel->SelectProp(name);
        EXPECT_TRUE(panel->CurrentProp() && std::string(panel->CurrentProp()->GetName()) == name) << name;
        return panel->ValueEdit()->text().toStdString();
    }
    // Types text into the property's field as a user does.
    void Type(const char* name, const char* text)
    {
        panel->SelectProp(name);
        panel->ValueEdit()->setFocus();
        panel->ValueEdit()->selectAll();
        QTest::keyClick(panel->ValueEdit(), Qt::Key_Delete);
        QTest::keyClicks(panel->ValueEdit(), text);
    }
    std::vector<std::string> ChoiceNames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < panel->ChoiceList()->count(); ++i)
            out.push_back(panel->ChoiceList()->item(i)->text().toStdString());
        return out;
    }

    QuakeDocFixture fixture;
    int gameIndex;
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<FakeBrushViews> views;
    std::unique_ptr<CObjPropView> panel;
    CQBrush* brush = nullptr;
};

// Numbers of real Quake 3 maps: their own text says more than a float.
const char* const kQuake3Tail = "0.0004882813 8.0001506805 0.1234567 0.4999999702 0.4999999702 134217728 0 0";
}  // namespace

TEST(FacePanel, ShowsEachNumberAsTheFaceHoldsItAndOneApplyChangesOnlyThatNumber)
{
    FacePanel t(2, kQuake3Tail);
    ASSERT_NE(t.brush, nullptr);
    EXPECT_EQ(t.Shown("x shift"), "0.0004882813");
    EXPECT_EQ(t.Shown("y shift"), "8.0001506805");
    EXPECT_EQ(t.Shown("rotation"), "0.1234567");
    EXPECT_EQ(t.Shown("x scale"), "0.4999999702");
    EXPECT_EQ(t.Shown("y scale"), "0.4999999702");
    EXPECT_EQ(t.Shown("content flags"), "134217728");

    // A number set in the panel is held as typed, the others as read.
    t.Type("rotation", "22.123456789");
    EXPECT_TRUE(t.panel->ApplyButton()->isEnabled());
    t.panel->OnApply();
    EXPECT_EQ(t.Shown("rotation"), "22.123456789");
    EXPECT_EQ(t.Shown("x shift"), "0.0004882813");
    EXPECT_EQ(t.Shown("y scale"), "0.4999999702");
    const std::vector<std::string> tails = FaceTails(t.Export());
    ASSERT_EQ(tails.size(), 6u);
    EXPECT_EQ(tails[0], "0.0004882813 8.0001506805 22.123456789 0.4999999702 0.4999999702 134217728 0 0");
    for (size_t f = 1; f < tails.size(); ++f)
        EXPECT_EQ(tails[f], kQuake3Tail) << "face " << f;

    // An Apply with nothing typed changes nothing, through the native file too.
    auto loaded = LoadNative(SaveNative(t.doc.get()));
    ASSERT_EQ(BrushesOf(loaded.get()).size(), 1u);
    double held = 0;
    ASSERT_TRUE(BrushesOf(loaded.get())[0]->m_faces[0].HeldAlignment(CQBrush::BrushFace_t::kRotationNumber, &held));
    EXPECT_EQ(held, 22.123456789);
}

TEST(FacePanel, ShiftFieldsShowTheShiftAndTakeADecimalPointKeptOrRoundedByGame)
{
    struct Case {
        const char* what;
        int game;
        const char* tail;
        const char* shown;     // before typing
        const char* typed;
        const char* after;     // the field after Apply
        float shift;           // the face's x shift after Apply
        const char* exported;  // the face line's x shift
    } cases[] = {
        {"Quake rounds to whole", 0, "12 0 0 1 1", "12", "2.5", "3", 3.0f, "3"},
        {"Quake 2 rounds to whole", 1, "12 0 0 1 1 0 0 0", "12", "2.5", "3", 3.0f, "3"},
        {"Quake 2 rounds a negative", 1, "12 0 0 1 1 0 0 0", "12", "-7.75", "-8", -8.0f, "-8"},
        {"Quake 3 keeps the decimal", 2, "12 0 0 1 1 0 0 0", "12", "2.5", "2.5", 2.5f, "2.5"},
        {"Quake 3 keeps a long decimal", 2, "12.25 0 0 1 1 0 0 0", "12.25", "0.0625", "0.0625", 0.0625f, "0.0625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FacePanel t(c.game, c.tail);
        ASSERT_NE(t.brush, nullptr);
        EXPECT_EQ(t.Shown("x shift"), c.shown);
        t.Type("x shift", c.typed);
        EXPECT_EQ(t.panel->ValueEdit()->text().toStdString(), c.typed) << "no character is dropped";
        t.panel->OnApply();
        EXPECT_EQ(t.panel->ValueEdit()->text().toStdString(), c.after);
        EXPECT_EQ(t.Shown("x shift"), c.after);
        EXPECT_FLOAT_EQ(t.brush->m_faces[0].m_xShift, c.shift);
        const std::vector<std::string> tails = FaceTails(t.Export());
        ASSERT_EQ(tails.size(), 6u);
        EXPECT_EQ(Tokens(tails[0])[0], c.exported);
        EXPECT_EQ(Tokens(tails[1])[0], Tokens(c.tail)[0]) << "an unselected face keeps its shift";
    }
}

// An integer field takes only what an int holds: "2.5" in Quake 3's content
// flags shows as typed and is refused on Apply with a message, never taken as
// 25 (solid, lava and slime); so is a number past an int's range. After the
// refusal the panel shows again what the face holds, flag boxes too. A whole
// number is taken and written as the games read it ("-0" as "0").
TEST(FacePanel, AnIntegerFieldRefusesADecimalOrAnOverlongNumberOnApply)
{
    const char* const tail = "0.5 8 0 0.5 0.5 134217728 0 0";
    struct Case {
        const char* typed;
        const char* written;  // null: refused
    } cases[] = {
        {"2.5", nullptr}, {"25.", nullptr},       {".5", nullptr},  {"2147483648", nullptr},
        {"-2147483649", nullptr}, {"1-2", nullptr}, {"123456789012", nullptr},
        {"25", "25"},     {"-1", "-1"},           {"2147483647", "2147483647"},
        {"-0", "0"},      {"007", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FacePanel t(2, tail);
        ASSERT_NE(t.brush, nullptr);
        ScriptedPrompts prompts;
        t.Type("content flags", c.typed);
        EXPECT_EQ(t.panel->ValueEdit()->text().toStdString(), c.typed) << "shown as typed";
        ASSERT_TRUE(t.panel->ApplyButton()->isEnabled());
        if (!c.written)
            prompts.ExpectBox(IDOK);
        t.panel->OnApply();
        EXPECT_TRUE(prompts.AllUsed());
        const std::vector<std::string> tails = FaceTails(t.Export());
        ASSERT_EQ(tails.size(), 6u);
        if (c.written) {
            EXPECT_TRUE(prompts.Shown().empty());
            EXPECT_EQ(Tokens(tails[0])[5], c.written);
            EXPECT_EQ(t.panel->ValueEdit()->text().toStdString(), c.written);
            EXPECT_FALSE(t.panel->ApplyButton()->isEnabled());
            continue;
        }
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0], std::string("Error!|\"content flags\" takes a whole number from -2147483648 to "
                                                  "2147483647; \"") +
                                          c.typed + "\" is not one. Nothing was applied.");
        EXPECT_EQ(tails[0], tail) << "nothing of the face changed";
        EXPECT_EQ(t.panel->ValueEdit()->text().toStdString(), "134217728") << "the panel shows what the face holds";
        EXPECT_FALSE(t.panel->ApplyButton()->isEnabled()) << "nothing is left to apply";
        // The flag boxes show the held bits: only the one of 134217728 (bit 27).
        int ticked = 0;
        for (int row = 0; row < t.panel->ChoiceList()->count(); ++row)
            ticked += t.panel->ChoiceList()->item(row)->checkState() == Qt::Checked;
        EXPECT_EQ(ticked, 1);
        // Typed again, a whole number is taken.
        t.Type("content flags", "16");
        t.panel->OnApply();
        EXPECT_EQ(Tokens(FaceTails(t.Export())[0])[5], "16");
    }
}

TEST(FacePanel, FlagChoicesCarryTheNamesOfTheDocumentsGame)
{
    struct Case {
        const char* what;
        int game;
        const char* prop;
        size_t count;
        size_t at;
        const char* name;
    } cases[] = {
        {"Quake 2 contents", 1, "content flags", 18, 16, "Translucent"},
        {"Quake 2 surface", 1, "surface flags", 9, 2, "Sky"},
        {"Quake 3 contents", 2, "content flags", 25, 21, "structural"},
        {"Quake 3 contents, detail", 2, "content flags", 25, 20, "detail"},
        {"Quake 3 surface", 2, "surface flags", 19, 3, "ladder"},
        {"Quake 3 surface, nodraw", 2, "surface flags", 19, 7, "nodraw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FacePanel t(c.game, "0 0 0 1 1 0 0 0");
        ASSERT_NE(t.brush, nullptr);
        t.Shown(c.prop);
        const std::vector<std::string> names = t.ChoiceNames();
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(names[c.at], c.name);
    }
    // A Quake 3 face's contents bit 0x10000000 checks the name it has there.
    FacePanel t(2, "0 0 0 1 1 268435456 0 0");
    ASSERT_NE(t.brush, nullptr);
    t.Shown("content flags");
    for (int i = 0; i < t.panel->ChoiceList()->count(); ++i) {
        const QListWidgetItem* item = t.panel->ChoiceList()->item(i);
        EXPECT_EQ(item->checkState() == Qt::Checked, item->text() == "structural") << item->text().toStdString();
    }
}

namespace {
struct FlagBit {
    const char* name;
    unsigned bit;
};
// Quake III Arena's flag definitions (surfaceflags.h), as its shader scripts
// spell the names.
const FlagBit kQuake3SurfaceBits[] = {
    {"nodamage", 0x1},      {"slick", 0x2},       {"sky", 0x4},          {"ladder", 0x8},
    {"noimpact", 0x10},     {"nomarks", 0x20},    {"flesh", 0x40},       {"nodraw", 0x80},
    {"hint", 0x100},        {"skip", 0x200},      {"nolightmap", 0x400}, {"pointlight", 0x800},
    {"metalsteps", 0x1000}, {"nosteps", 0x2000},  {"nonsolid", 0x4000},  {"lightfilter", 0x8000},
    {"alphashadow", 0x10000}, {"nodlight", 0x20000}, {"dust", 0x40000},
};
const FlagBit kQuake3ContentBits[] = {
    {"solid", 0x1},           {"lava", 0x8},          {"slime", 0x10},         {"water", 0x20},
    {"fog", 0x40},            {"notteam1", 0x80},     {"notteam2", 0x100},     {"nobotclip", 0x200},
    {"areaportal", 0x8000},   {"playerclip", 0x10000}, {"monsterclip", 0x20000}, {"teleporter", 0x40000},
    {"jumppad", 0x80000},     {"clusterportal", 0x100000}, {"donotenter", 0x200000}, {"botclip", 0x400000},
    {"mover", 0x800000},      {"origin", 0x1000000},  {"body", 0x2000000},     {"corpse", 0x4000000},
    {"detail", 0x8000000},    {"structural", 0x10000000}, {"translucent", 0x20000000}, {"trigger", 0x40000000},
    {"nodrop", 0x80000000u},
};
}  // namespace

// Each Quake 3 surface and content name carries its own bit, as the game
// defines it: a face with one bit set shows that name checked and no other.
TEST(FacePanel, EachQuake3FlagNameCarriesTheGamesBit)
{
    struct Table {
        const char* prop;
        const FlagBit* bits;
        size_t count;
        bool contents;
    } tables[] = {
        {"surface flags", kQuake3SurfaceBits, std::size(kQuake3SurfaceBits), false},
        {"content flags", kQuake3ContentBits, std::size(kQuake3ContentBits), true},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.prop);
        FacePanel t(2, "0 0 0 1 1 0 0 0");
        ASSERT_NE(t.brush, nullptr);
        CObjProp* prop = t.brush->m_faces[0].m_props.Get(
            table.contents ? CBrushFaceProps::kContentFlags : CBrushFaceProps::kSurfaceFlags,
            CBrushFaceProps::kQuake3FlagNames);
        ASSERT_NE(prop, nullptr);
        std::vector<std::pair<std::string, unsigned>> given, want;
        for (CObjProp* c = prop->GetChoices()->head; c; c = static_cast<CObjProp*>(c->next))
            given.emplace_back(c->GetName(), unsigned(c->GetInt()));
        for (size_t i = 0; i < table.count; ++i)
            want.emplace_back(table.bits[i].name, table.bits[i].bit);
        EXPECT_EQ(given, want);
        // In the panel, bit by bit.
        for (size_t i = 0; i < table.count; ++i) {
            const FlagBit& b = table.bits[i];
            SCOPED_TRACE(b.name);
            const std::string number = std::to_string(int(b.bit));
            FacePanel face(2, table.contents ? "0 0 0 1 1 " + number + " 0 0" : "0 0 0 1 1 0 " + number + " 0");
            ASSERT_NE(face.brush, nullptr);
            face.Shown(table.prop);
            std::vector<std::string> checked;
            for (int r = 0; r < face.panel->ChoiceList()->count(); ++r) {
                const QListWidgetItem* item = face.panel->ChoiceList()->item(r);
                if (item->checkState() == Qt::Checked)
                    checked.push_back(item->text().toStdString());
            }
            EXPECT_EQ(checked, std::vector<std::string>{b.name});
        }
    }
}
