// A point entity whose "origin" is not three numbers a map can place ("nan",
// "inf", "1e300", empty, two numbers) is kept as read: said at import with
// its line and counted, written as read through every edit, and left out
// of the centre the edits turn about, so a turn of the map keeps every
// brush. An edit that would take the map beyond what its text can hold is
// refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/SysGlobals.h"
#include "foundation/CPromptService.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
void SelectAll(COrvexDoc* doc)
{
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        doc->AddObjectToSelection(o);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

struct KeptOrigin {
    const char* text;
    bool outOfRange;  // three numbers, one of which no float holds
};

const KeptOrigin kKept[] = {
    {"1e300", false}, {"nan 0 0", true}, {"inf 0 0", true}, {"0 -inf 8", true},
    {"1e300 0 0", true}, {"", false}, {"8 8", false},
};

// A world box, a light where the map places it, and a point entity with
// each kept origin, one entity of five lines each after the world's.
std::string MapText(int game)
{
    const int lo[3] = {-64, -64, -64}, hi[3] = {64, 64, 64};
    std::string text = "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(game, lo, hi) + "}\n";
    text += "{\n\"classname\" \"light\"\n\"origin\" \"16 16 16\"\n}\n";
    for (const KeptOrigin& k : kKept)
        text += "{\n\"classname\" \"info_null\"\n\"origin\" \"" + std::string(k.text) + "\"\n}\n";
    return text;
}

struct Game {
    int index;
    QuakeDocFixture fixture;
    explicit Game(int i) : index(i), fixture(i, true) {}
    std::string Export(COrvexDoc* doc)
    {
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(FormatOf(index)->Export(path.c_str(), false, doc));
        return QuakeDocFixture::ReadFile(path);
    }
};
}  // namespace

TEST(QuakeKeptOrigins, StayAsReadThroughEveryEditAndGiveNothingToTheCentre)
{
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        Game g(game);
        fixtures::ConsoleRecorder console;
        TopView view;
        auto doc = g.fixture.NewDoc();
        auto format = FormatOf(game);
        ASSERT_TRUE(format->Import(g.fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
        doc->SetViews(&view);

        // Each is named with its line and counted.
        const int kept = int(sizeof kKept / sizeof kKept[0]);
        EXPECT_EQ(format->GetDamagedOriginCount(), kept);
        const int worldLines = 11;
        for (int i = 0; i < kept; ++i) {
            const std::string at = "Entity " + std::to_string(i + 2) + " at line " +
                                   std::to_string(worldLines + 4 + 4 * i + 1) + ": its \"origin\" \"" + kKept[i].text +
                                   "\" is not three numbers" + (kKept[i].outOfRange ? " that a map can place" : "") +
                                   ": it is kept as read";
            EXPECT_NE(console.Text().find(at), std::string::npos) << at << "\n" << console.Text();
        }
        EXPECT_NE(format->GetImportNotice().str().find(std::to_string(kept) + " \"origin\" keys"), std::string::npos)
            << format->GetImportNotice().str();

        const std::string original = g.Export(doc.get());
        for (const KeptOrigin& k : kKept)
            EXPECT_EQ(Count(original, "\"origin\" \"" + std::string(k.text) + "\"\n"), 1u) << k.text << "\n" << original;

        // One turn of everything keeps every brush and turns about the
        // world's centre.
        SelectAll(doc.get());
        doc->OnToolsRotate90cw();
        const std::string turned = g.Export(doc.get());
        EXPECT_EQ(Count(turned, "{\n("), 1u) << turned;
        EXPECT_NE(turned.find("\"origin\" \"-16 16 16\"\n"), std::string::npos) << turned;
        for (const KeptOrigin& k : kKept)
            EXPECT_EQ(Count(turned, "\"origin\" \"" + std::string(k.text) + "\"\n"), 1u) << k.text;

        // Turns, nudges and mirrors that add up to nothing give the map back.
        for (int i = 0; i < 3; ++i)
            doc->OnToolsRotate90cw();
        doc->SetNudgeAmount(16);
        doc->NudgeSelection(4);
        doc->OnToolsFliponxaxis();
        doc->OnToolsFliponzaxis();
        doc->OnToolsFliponxaxis();
        doc->OnToolsFliponzaxis();
        doc->NudgeSelection(8);
        doc->SnapSelectionToGrid(8, true, true, true);
        EXPECT_EQ(g.Export(doc.get()), original);
        doc->SetViews(nullptr);
    }
}

// A nudge by an amount that would take the selection beyond what any map
// holds (1e20 and back would come back at 0) is refused with a message, and
// the map stays as it was.
TEST(QuakeKeptOrigins, AMoveBeyondWhatAMapHoldsIsRefusedWithAMessage)
{
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        Game g(game);
        fixtures::ConsoleRecorder console;
        TopView view;
        auto doc = g.fixture.NewDoc();
        const int lo[3] = {-64, -64, -64}, hi[3] = {64, 64, 64};
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(game, lo, hi) +
                                 "}\n{\n\"classname\" \"light\"\n\"origin\" \"16 16 16\"\n}\n";
        ASSERT_TRUE(FormatOf(game)->Import(g.fixture.WriteFile("in.map", text).c_str(), doc.get()));
        doc->SetViews(&view);
        const std::string original = g.Export(doc.get());
        SelectAll(doc.get());
        for (double amount : {1e20, 2e7, HUGE_VAL}) {
            SCOPED_TRACE(amount);
            ScriptedPrompts prompts;
            prompts.ExpectBox(IDOK);
            prompts.ExpectBox(IDOK);
            doc->SetNudgeAmount(amount);
            doc->NudgeSelection(4);
            doc->NudgeSelection(8);
            EXPECT_EQ(prompts.Shown().size(), 2u);
            for (const std::string& shown : prompts.Shown())
                EXPECT_NE(shown.find("The selection was not moved"), std::string::npos) << shown;
            EXPECT_EQ(g.Export(doc.get()), original);
        }
        doc->SetViews(nullptr);
    }
}
