// Map text whose numbers are damaged: a number that is none ("0x10", ".",
// "-", 400 digits) refuses its brush with a console line naming the line
// and the text, the rest of the map imports, and the import's notice counts
// what was refused; an "origin" that is not three numbers is kept as read
// and said. Nothing is read as 0 without a word.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CObjProp.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// The words of a face line that hold numbers: nine point coordinates, the
// five texture numbers, and in Quake 2 and Quake 3 the three after them.
std::vector<int> NumberWords(int game)
{
    std::vector<int> at = {1, 2, 3, 6, 7, 8, 11, 12, 13, 16, 17, 18, 19, 20};
    if (game != 0)
        at.insert(at.end(), {21, 22, 23});
    return at;
}

const std::string kFourHundredDigits = std::string("1") + std::string(399, '7');
}  // namespace

// Every number of a face line, damaged in each way: the brush is refused
// and named by the line and the text; the brush beside it and the entity
// after it import.
TEST(QuakeMapDamage, ANumberThatIsNoneRefusesItsBrushWithTheLineAndText)
{
    const int lo[3] = {0, 0, 0}, hi[3] = {64, 64, 64}, lo2[3] = {128, 0, 0}, hi2[3] = {192, 64, 64};
    const std::string damaged[] = {kFourHundredDigits, ".", "-", "0x10", "1.5.2", "--2", "12abc"};
    for (int game : {0, 1, 2}) {
        QuakeDocFixture fixture(game);
        const std::string good = BoxBrushText(game, lo, hi);
        std::vector<std::string> lines;
        {
            std::istringstream in(BoxBrushText(game, lo2, hi2));
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
        }
        for (int field : NumberWords(game))
            for (const std::string& text : damaged) {
                SCOPED_TRACE("game " + std::to_string(game) + ", word " + std::to_string(field) + ": " +
                             text.substr(0, 12));
                // The third face line of the second brush, which starts at line 11.
                std::vector<std::string> bad = lines;
                std::vector<std::string> words = Words(bad[3]);
                ASSERT_LT(size_t(field), words.size());
                words[size_t(field)] = text;
                bad[3] = Joined(words);
                std::string map = "{\n\"classname\" \"worldspawn\"\n" + good;
                const int brushLine = 3 + 8;
                for (const std::string& line : bad)
                    map += line + "\n";
                map += "}\n{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n}\n";
                fixtures::ConsoleRecorder console;
                auto doc = fixture.NewDoc();
                auto format = FormatOf(game);
                ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
                EXPECT_EQ(format->GetDamagedBrushCount(), 1);
                const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
                ASSERT_EQ(brushes.size(), 1u);
                EXPECT_FLOAT_EQ(brushes[0]->m_maxs.x, 64.0f) << "the good brush, whole";
                EXPECT_EQ(CountClass(doc.get(), CMapObject::kClassEntity), 1);
                const std::string shown = text.size() > 40 ? text.substr(0, 40) + "... (400 characters)" : text;
                // Digits past any double are what "inf" is to the tools,
                // where a decimal number stands; the flags take integers.
                const std::string fault =
                    text.size() > 40 && field < 21 ? "is not a finite number" : "is not a number";
                EXPECT_NE(console.Text().find("Line " + std::to_string(brushLine + 3) + ": \"" + shown + "\" " +
                                              fault + ": the brush at line " + std::to_string(brushLine) +
                                              " was left out."),
                          std::string::npos)
                    << console.Text();
                const std::string notice = format->GetImportNotice().str();
                EXPECT_NE(notice.find("1 brush was left out for a number that is not one"), std::string::npos)
                    << notice;
            }
    }
}

// Numbers written in the ways the tools read them are no damage.
TEST(QuakeMapDamage, NumbersInEveryFormTheToolsReadAreNoDamage)
{
    for (const char* text : {"-0.5", "+3", "1e2", "2.5E-1", ".25", "7.", "-0", "1e-400"}) {
        SCOPED_TRACE(text);
        QuakeDocFixture fixture(1);
        const std::string map = "{\n\"classname\" \"worldspawn\"\n{\n"
                                "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) e1u1/a 0 0 0 1 1 0 0 0\n"
                                "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) e1u1/a " + std::string(text) + " 0 0 1 1 0 0 0\n"
                                "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) e1u1/a 0 0 0 1 1 0 0 0\n"
                                "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) e1u1/a 0 0 0 1 1 0 0 0\n"
                                "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) e1u1/a 0 0 0 1 1 0 0 0\n"
                                "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) e1u1/a 0 0 0 1 1 0 0 0\n}\n}\n";
        fixtures::ConsoleRecorder console;
        auto doc = fixture.NewDoc();
        CQuake2Map format;
        ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
        EXPECT_EQ(format.GetDamagedBrushCount(), 0) << console.Text();
        EXPECT_EQ(BrushesOf(doc.get()).size(), 1u);
        EXPECT_TRUE(format.GetImportNotice().IsEmpty());
    }
}

// An "origin" that is not three numbers is kept as read, said at import
// with the entity's line and text, and counted in the notice; a brush
// entity's such origin does not move with its brushes, which is said too.
TEST(QuakeMapDamage, AnOriginThatIsNotThreeNumbersIsKeptAsReadAndSaid)
{
    const int lo[3] = {0, 0, 0}, hi[3] = {64, 64, 64};
    const char* damaged[] = {"0x10 64 0", ". 0 0", "- 0 0", "16 32", "16 32 48 64", "16 32 48x", "12.5.5 0 0"};
    for (int game : {0, 1, 2}) {
        for (const char* text : damaged) {
            SCOPED_TRACE("game " + std::to_string(game) + ": " + text);
            QuakeDocFixture fixture(game);
            const std::string map = "{\n\"classname\" \"worldspawn\"\n}\n"
                                    "{\n\"classname\" \"light\"\n\"origin\" \"" + std::string(text) + "\"\n}\n"
                                    "{\n\"classname\" \"func_door\"\n\"origin\" \"" + std::string(text) + "\"\n" +
                                    BoxBrushText(game, lo, hi) + "}\n"
                                    "{\n\"classname\" \"light\"\n\"origin\" \"-8 0.5 1e1\"\n}\n";
            fixtures::ConsoleRecorder console;
            auto doc = fixture.NewDoc();
            auto format = FormatOf(game);
            ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
            EXPECT_EQ(format->GetDamagedOriginCount(), 2);
            EXPECT_EQ(format->GetDamagedBrushCount(), 0);
            EXPECT_EQ(CountClass(doc.get(), CMapObject::kClassEntity), 3);
            EXPECT_EQ(BrushesOf(doc.get()).size(), 1u);
            for (const char* line : {"Entity 1 at line 4", "Entity 2 at line 8"})
                EXPECT_NE(console.Text().find(std::string(line) + ": its \"origin\" \"" + text +
                                              "\" is not three numbers: it is kept as read"),
                          std::string::npos)
                    << console.Text();
            const std::string notice = format->GetImportNotice().str();
            EXPECT_NE(notice.find("2 \"origin\" keys that are not three numbers were kept as read"), std::string::npos)
                << notice;
            const std::string path = fixture.folder.Native("out.map");
            ASSERT_TRUE(FormatOf(game)->Export(path.c_str(), false, doc.get()));
            const std::string out = QuakeDocFixture::ReadFile(path);
            size_t at = 0, count = 0;
            const std::string line = "\"origin\" \"" + std::string(text) + "\"\n";
            while ((at = out.find(line, at)) != std::string::npos) {
                ++count;
                at += line.size();
            }
            EXPECT_EQ(count, 2u) << out;
            EXPECT_NE(out.find("\"origin\" \"-8 0.5 1e1\"\n"), std::string::npos) << out;
        }
    }
}
