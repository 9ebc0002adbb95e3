// What a map says that its compilers read comes back: a func_group's keys,
// a Quake 2 face line's numbers as given (or none), the text read before a
// file ends early, a Quake face line in the Quake 2 form, and every damaged
// number named and counted in the import's box.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
std::unique_ptr<CQuakeMap> FormatOf(int game)
{
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FaceLinesOf(const std::string& text)
{
    std::vector<std::string> faces;
    for (const std::string& line : LinesOf(text))
        if (!line.empty() && line[0] == '(')
            faces.push_back(line);
    return faces;
}

// The entities of a map text, each as its lines up to its closing brace.
std::vector<std::string> EntitiesOf(const std::string& text)
{
    std::vector<std::string> entities;
    int depth = 0;
    std::string current;
    for (const std::string& line : LinesOf(text)) {
        if (line == "{" && depth++ == 0)
            current.clear();
        current += line + "\n";
        if (line == "}" && --depth == 0)
            entities.push_back(current);
    }
    return entities;
}

std::string Box(int game, int x, int y, int z, int size = 64)
{
    const int lo[3] = {x, y, z}, hi[3] = {x + size, y + size, z + size};
    return BoxBrushText(game, lo, hi);
}

std::string ExportOf(QuakeDocFixture& fixture, CQuakeMap& format, COrvexDoc* doc)
{
    const std::string path = fixture.folder.Native("out/out.map");
    EXPECT_TRUE(format.Export(path.c_str(), false, doc));
    return QuakeDocFixture::ReadFile(path);
}
}  // namespace

// A func_group that carries keys besides its class name stays an entity
// owning its brushes, so every key comes back where it was, after the
// native file too; a bare one is a group of the editor whose brushes are the
// world's, as the compilers make them.
TEST(QuakeMapKeeps, AFuncGroupWithKeysKeepsThemThroughExportAndTheNativeFile)
{
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        QuakeDocFixture fixture(game);
        const std::string keyed = "{\n\"classname\" \"func_group\"\n\"_lightmapscale\" \".25\"\n\"_phong\" \"1\"\n" +
                                  Box(game, 256, 0, 0) + Box(game, 256, 128, 0) + "}\n";
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + Box(game, 0, 0, 0) + "}\n" + keyed +
                                 "{\n\"classname\" \"func_group\"\n" + Box(game, 512, 0, 0) + "}\n";
        auto doc = fixture.NewDoc();
        auto format = FormatOf(game);
        ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        EXPECT_EQ(BrushesOf(doc.get()).size(), 4u);
        EXPECT_EQ(CountClass(doc.get(), CMapObject::kClassEntity), 1);
        // The bare one is a group of one brush.
        CObjectGroup* group = doc->GetObjectGroupList()->head;
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->next, nullptr);
        EXPECT_EQ(group->GetMemberCount(), 1);

        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "exported" : "exported after the native file");
            std::unique_ptr<COrvexDoc> reread = pass == 0 ? nullptr : LoadNative(SaveNative(doc.get()));
            COrvexDoc* from = pass == 0 ? doc.get() : reread.get();
            ASSERT_NE(from, nullptr);
            const std::string out = ExportOf(fixture, *format, from);
            const std::vector<std::string> entities = EntitiesOf(out);
            ASSERT_EQ(entities.size(), 2u) << out;
            const std::string& group2 = entities[1];
            EXPECT_EQ(group2.find("{\n\"classname\" \"func_group\"\n\"_lightmapscale\" \".25\"\n\"_phong\" \"1\"\n{\n"),
                      0u)
                << group2;
            EXPECT_EQ(FaceLinesOf(group2).size(), 12u) << group2;
            EXPECT_EQ(group2.find("origin"), std::string::npos) << group2;
            // The world holds its own brush and the bare group's.
            EXPECT_EQ(FaceLinesOf(entities[0]).size(), 12u) << entities[0];
        }
    }
}

// A file cut short after its last face line opens with everything read
// before the cut: the entities before it and the brushes of the last entity
// that were finished; the notice says where the text ended and that the
// unfinished brush was left out.
TEST(QuakeMapKeeps, AFileCutShortOpensWhatWasReadAndSaysWhereItEnded)
{
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        QuakeDocFixture fixture(game);
        // The world's "{" is line 1, the door's line 12, its brushes lines
        // 14 and 22; the text ends after the last face line, at line 28.
        const std::string whole = "{\n\"classname\" \"worldspawn\"\n" + Box(game, 0, 0, 0) + "}\n" +
                                  "{\n\"classname\" \"func_door\"\n" + Box(game, 256, 0, 0) + Box(game, 256, 128, 0) +
                                  "}\n";
        const std::string cut = whole.substr(0, whole.size() - std::string("}\n}\n").size());
        for (const std::string& text : {cut, cut.substr(0, cut.size() - 1)}) {
            fixtures::ConsoleRecorder console;
            auto doc = fixture.NewDoc();
            auto format = FormatOf(game);
            ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
            EXPECT_TRUE(format->WasCutShort());
            EXPECT_EQ(BrushesOf(doc.get()).size(), 2u);
            EXPECT_EQ(CountClass(doc.get(), CMapObject::kClassEntity), 1);
            int owned = 0;
            for (CQBrush* brush : BrushesOf(doc.get()))
                owned += brush->GetOwnerUID() != -1;
            EXPECT_EQ(owned, 1);
            const std::string notice = format->GetImportNotice().str();
            EXPECT_NE(notice.find("The text ends early, at line 28, inside the brush at line 22 of entity 1 (line 12): "
                                  "the file is cut short. What was read before that point is open; the unfinished "
                                  "brush was left out."),
                      std::string::npos)
                << notice;
            EXPECT_NE(console.Text().find("The text ends early, at line 28"), std::string::npos) << console.Text();
        }
        // Cut inside the entity but after its brushes: nothing is left out.
        auto doc = fixture.NewDoc();
        auto format = FormatOf(game);
        ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", whole.substr(0, whole.size() - 2)).c_str(), doc.get()));
        EXPECT_EQ(BrushesOf(doc.get()).size(), 3u);
        const std::string notice = format->GetImportNotice().str();
        EXPECT_NE(notice.find("at line 29, inside entity 1 (line 12): the file is cut short. What was read before that point is "
                              "open."),
                  std::string::npos)
            << notice;
    }
}

// A Quake map with a face line in the Quake 2 form (three numbers after the
// scales) reads every brush as the compilers do; the notice counts the line,
// and the export writes the Quake form.
TEST(QuakeMapKeeps, AQuakeFaceLineWithQuake2NumbersIsReadAsTheCompilersReadIt)
{
    QuakeDocFixture fixture(0);
    std::vector<std::string> first = LinesOf(Box(0, 0, 0, 0));
    first[3] += " 1 0 0";  // line 6
    std::string brush;
    for (const std::string& line : first)
        brush += line + "\n";
    std::string text = "{\n\"classname\" \"worldspawn\"\n" + brush;
    for (int i = 1; i <= 10; ++i)
        text += Box(0, 128 * i, 0, 0);
    text += "}\n";
    fixtures::ConsoleRecorder console;
    auto doc = fixture.NewDoc();
    CQuakeMap format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
    EXPECT_EQ(BrushesOf(doc.get()).size(), 11u);
    EXPECT_EQ(format.GetExtraFaceNumberCount(), 1);
    EXPECT_EQ(format.GetDroppedBrushCount(), 0);
    EXPECT_EQ(format.GetDamagedBrushCount(), 0);
    const std::string notice = format.GetImportNotice().str();
    EXPECT_NE(notice.find("1 face line holds three numbers after the scales, as Quake 2 writes them"),
              std::string::npos)
        << notice;
    EXPECT_NE(console.Text().find("at line 6."), std::string::npos) << console.Text();
    const std::string out = ExportOf(fixture, format, doc.get());
    const std::vector<std::string> faces = FaceLinesOf(out);
    ASSERT_EQ(faces.size(), 66u);
    for (const std::string& face : faces)
        EXPECT_EQ(face.substr(face.size() - 10), " 0 0 0 1 1") << face;
}

// One rule for damaged numbers wherever they stand: "inf", "-inf", "nan"
// and "1e999" (infinite to the compilers) refuse their brush, as a number
// that is none does, each named with its line and counted in the notice; a
// point beyond any world likewise; a texture number beyond what the face
// holds is changed, named with its line and counted.
TEST(QuakeMapKeeps, DamagedNumbersAreNamedAndCountedTheSameWayWhereverTheyStand)
{
    const std::vector<int> points = {1, 2, 3, 6, 7, 8, 11, 12, 13};
    const std::vector<int> textureNumbers = {16, 17, 18, 19, 20};
    for (int game : {0, 1, 2}) {
        QuakeDocFixture fixture(game);
        const std::string good = Box(game, 0, 0, 0);
        const std::vector<std::string> lines = LinesOf(Box(game, 128, 0, 0));
        struct Case {
            int word;
            std::string text;
            std::string fault;  // empty: changed, not refused
        };
        std::vector<Case> cases;
        for (const char* text : {"inf", "-inf", "nan", "1e999", "-1e999"}) {
            for (int word : points)
                cases.push_back({word, text, "is not a finite number"});
            for (int word : textureNumbers)
                cases.push_back({word, text, "is not a finite number"});
            if (game != 0)
                for (int word : {21, 22, 23})
                    cases.push_back({word, text, "is not a number"});
        }
        for (int word : points)
            cases.push_back({word, "2e7", "lies beyond any world (10000000 units)"});
        for (int word : textureNumbers)
            cases.push_back({word, "2e6", ""});
        for (const Case& c : cases) {
            SCOPED_TRACE("game " + std::to_string(game) + ", word " + std::to_string(c.word) + ": " + c.text);
            std::vector<std::string> bad = lines;
            std::istringstream in(bad[3]);
            std::vector<std::string> words;
            for (std::string w; in >> w;)
                words.push_back(w);
            ASSERT_LT(size_t(c.word), words.size());
            words[size_t(c.word)] = c.text;
            bad[3].clear();
            for (const std::string& w : words)
                bad[3] += (bad[3].empty() ? "" : " ") + w;
            // The second brush's "{" is line 11, its damaged face line 14.
            std::string map = "{\n\"classname\" \"worldspawn\"\n" + good;
            for (const std::string& line : bad)
                map += line + "\n";
            map += "}\n";
            fixtures::ConsoleRecorder console;
            auto doc = fixture.NewDoc();
            auto format = FormatOf(game);
            ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
            const std::string notice = format->GetImportNotice().str();
            if (!c.fault.empty()) {
                EXPECT_EQ(BrushesOf(doc.get()).size(), 1u);
                EXPECT_EQ(format->GetDamagedBrushCount(), 1);
                EXPECT_EQ(format->GetDroppedBrushCount(), 0);
                EXPECT_EQ(format->GetClampedNumberCount(), 0);
                EXPECT_NE(console.Text().find("Line 14: \"" + c.text + "\" " + c.fault +
                                              ": the brush at line 11 was left out."),
                          std::string::npos)
                    << console.Text();
                EXPECT_NE(notice.find("1 brush was left out for a number that is not one or not finite, or a point "
                                      "beyond any world"),
                          std::string::npos)
                    << notice;
            } else {
                EXPECT_EQ(BrushesOf(doc.get()).size(), 2u);
                EXPECT_EQ(format->GetDamagedBrushCount(), 0);
                EXPECT_EQ(format->GetClampedNumberCount(), 1);
                EXPECT_NE(console.Text().find("Line 14: the texture number 2000000 was changed to 1000000, the "
                                              "nearest the editor holds."),
                          std::string::npos)
                    << console.Text();
                EXPECT_NE(notice.find("1 texture number was changed to the nearest the editor holds"),
                          std::string::npos)
                    << notice;
            }
        }
    }
}

// A Quake 2 face line comes back with the numbers it gave, as it gave them
// (contents "1" stays "1", "0" stays "0"), and a line that gave none comes
// back without them, so the compiler still takes the texture's own; through
// the native file too. Numbers the user gives are written.
TEST(QuakeMapKeeps, Quake2FaceLinesKeepTheirNumbersAsGivenOrNone)
{
    QuakeDocFixture fixture(1);
    const std::string lines[] = {
        "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) e1u1/flat1_2 0 0 0 1 1",
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) e1u1/flat1_2 0 0 0 1 1 1 0 0",
        "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) e1u1/light 0 0 0 1 1 0 1 300",
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) e1u1/flat1_2 0 0 0 1 1 9 16 0",
        "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) e1u1/flat1_2 0 0 0 1 1",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/flat1_2 0 0 0 1 1 1 0 0",
    };
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    for (const std::string& line : lines)
        text += line + "\n";
    text += "}\n}\n";
    auto doc = fixture.NewDoc();
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
    std::unique_ptr<COrvexDoc> reread = LoadNative(SaveNative(doc.get()));
    ASSERT_NE(reread, nullptr);
    for (COrvexDoc* from : {doc.get(), reread.get()}) {
        SCOPED_TRACE(from == doc.get() ? "exported" : "exported after the native file");
        const std::vector<std::string> faces = FaceLinesOf(ExportOf(fixture, format, from));
        ASSERT_EQ(faces.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(faces[size_t(i)], lines[i]);
    }

    // Numbers given in the editor are written: flags on the first face,
    // contents on the second.
    std::vector<CQBrush*> brushes = BrushesOf(reread.get());
    ASSERT_EQ(brushes.size(), 1u);
    CQBrush* brush = brushes[0];
    ASSERT_EQ(brush->m_faceCount, 6);
    int first = -1, second = -1;
    for (int f = 0; f < brush->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        if (face.m_plane.a > 0.5f)
            first = f;
        if (face.m_plane.a < -0.5f)
            second = f;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    CQBrush::BrushFace_t& a = brush->m_faces[size_t(first)];
    a.SetQuake2Numbers(4, a.m_contents, a.m_value);
    CQBrush::BrushFace_t& b = brush->m_faces[size_t(second)];
    b.SetQuake2Numbers(b.m_surfaceFlags, 8, b.m_value);
    const std::vector<std::string> faces = FaceLinesOf(ExportOf(fixture, format, reread.get()));
    ASSERT_EQ(faces.size(), 6u);
    EXPECT_EQ(faces[0], lines[0] + " 0 4 0");
    EXPECT_EQ(faces[1], "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) e1u1/flat1_2 0 0 0 1 1 8 0 0");
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(faces[size_t(i)], lines[i]);
}

// Flags and contents of 32 bits written unsigned, as some tools write them,
// are the bits the compilers read, not a number changed to another.
TEST(QuakeMapKeeps, NumbersOf32BitsWrittenUnsignedAreTheBitsTheCompilersRead)
{
    for (int game : {1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        QuakeDocFixture fixture(game);
        std::vector<std::string> lines = LinesOf(Box(game, 0, 0, 0));
        // The first face line: contents, flags and value last.
        std::istringstream in(lines[1]);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        words[words.size() - 3] = "2147483648";
        words[words.size() - 2] = "4294967295";
        lines[1].clear();
        for (const std::string& w : words)
            lines[1] += (lines[1].empty() ? "" : " ") + w;
        std::string text = "{\n\"classname\" \"worldspawn\"\n";
        for (const std::string& line : lines)
            text += line + "\n";
        text += "}\n";
        auto doc = fixture.NewDoc();
        auto format = FormatOf(game);
        ASSERT_TRUE(format->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        EXPECT_TRUE(format->GetImportNotice().IsEmpty()) << format->GetImportNotice().c_str();
        const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
        ASSERT_EQ(brushes.size(), 1u);
        bool found = false;
        for (int f = 0; f < brushes[0]->m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = brushes[0]->m_faces[size_t(f)];
            if (face.m_surfaceFlags != -1)
                continue;
            found = true;
            EXPECT_EQ(uint32_t(face.m_contents), 0x80000000u);
        }
        EXPECT_TRUE(found);
    }
}
