// Map text import and export for the three games: the face-line form, the
// rounding and letter case, the Quake 2 numbers, entities, groups, the
// brushes that are refused, the files that fail, and the round trip.
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CObjectGroup.h"
#include "editor/sdk/ICompileWindow.h"
#include "foundation/CPromptService.h"
#include "foundation/C_Tokenizer.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/BrushFixtures.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// An integer point, so the face lines built from it carry whole numbers with no decimal text.
struct Vec {
    int x, y, z;
};

// Gives the map-text form of a face point; {8, -16, 24} becomes "( 8 -16 24 )".
std::string Point(const Vec& p)
{
    return "( " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " )";
}

// The six face lines of the box lo..hi, each followed by tail; the three
// points run so that the face's normal points out of the box.
std::string BoxLines(Vec lo, Vec hi, const std::string& texture = "BASE", const std::string& tail = "0 0 0 1 1")
{
    // axis is the axis the face is square to, high says whether its plane lies at hi or at lo on
    // that axis, and u and v are the axes along which the first and third points step away from
    // the base corner.
    struct Side {
        int axis;
        bool high;
        int u, v;
    };
    // Each low face swaps the u and v of the matching high face, which reverses the point order
    // and so turns its normal the other way.
    const Side sides[] = {{0, true, 1, 2}, {0, false, 2, 1}, {1, true, 2, 0},
                          {1, false, 0, 2}, {2, true, 0, 1}, {2, false, 1, 0}};
    std::string out;
    for (const Side& s : sides) {
        int base[3] = {lo.x, lo.y, lo.z};
        // Takes hi's coordinate on the face's axis by indexing x, y and z as three ints in a row,
        // so a high face's base point lies on the far side of the box.
        if (s.high)
            base[s.axis] = (&hi.x)[s.axis];
        int p1[3] = {base[0], base[1], base[2]};
        int p3[3] = {base[0], base[1], base[2]};
        // The 64-unit steps may run past a thinner box, since three points only fix the plane. For
        // lo (0,0,0) and hi (64,32,16), the +x line is "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 0
        // 0 0 1 1".
        p1[s.u] += 64;
        p3[s.v] += 64;
        out += Point({p1[0], p1[1], p1[2]}) + " " + Point({base[0], base[1], base[2]}) + " " +
               Point({p3[0], p3[1], p3[2]}) + " " + texture + " " + tail + "\n";
    }
    return out;
}

// Wraps face lines in the braces of one brush block.
std::string Brush(const std::string& lines) { return "{\n" + lines + "}\n"; }

// Builds the worldspawn entity: keys go after the classname and before the brushes, so each key
// must end with its own newline.
std::string World(const std::string& body, const std::string& keys = "")
{
    return "{\n\"classname\" \"worldspawn\"\n" + keys + body + "}\n";
}

// Index 1 is Quake 2 and 2 is Quake 3; 0 and every other index give the Quake format.
std::unique_ptr<CQuakeMap> FormatFor(int gameIndex)
{
    if (gameIndex == 1)
        return std::make_unique<CQuake2Map>();
    if (gameIndex == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

// Holds the fixture, format and document for one game. Members start in declaration order, so the
// fixture exists before NewDoc is called on it for doc.
struct MapTest {
    explicit MapTest(int gameIndex) : fixture(gameIndex), format(FormatFor(gameIndex)), doc(fixture.NewDoc()) {}

    // Writes the text to in.map in the fixture's folder and hands back the importer's own result,
    // so a test can expect either true or false.
    bool Import(const std::string& text)
    {
        const std::string path = fixture.WriteFile("in.map", text);
        return format->Import(path.c_str(), doc.get());
    }
    // The target lies in an "out" subfolder. A failed export is recorded, but the file is still
    // read so the test can go on. from lets a test export a second document through the same
    // format.
    std::string Export(COrvexDoc* from = nullptr)
    {
        const std::string path = fixture.folder.Native("out/out.map");
        EXPECT_TRUE(format->Export(path.c_str(), false, from ? from : doc.get()));
        return QuakeDocFixture::ReadFile(path);
    }

    QuakeDocFixture fixture;
    std::unique_ptr<CQuakeMap> format;
    std::unique_ptr<COrvexDoc> doc;
};

// Splits on '\n' and drops whatever follows the last newline, so "a\nb" gives just {"a"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
        out.push_back(text.substr(start, i - start));
    return out;
}

// The face lines (those that start with "(") of an exported text.
std::vector<std::string> FaceLines(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        if (!line.empty() && line[0] == '(')
            out.push_back(line);
    return out;
}
}  // namespace

TEST(QuakeMapImport, BoxBrushBuildsWithLowerCaseNamesAndSolidDefaults)
{
    // Checks all three games on one 64 by 32 by 16 box whose texture name is written in mixed
    // case.
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        MapTest t(game);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 32, 16}, "Base/Floor")))));
        const auto brushes = BrushesOf(t.doc.get());
        ASSERT_EQ(brushes.size(), 1u);
        const CQBrush* b = brushes[0];
        EXPECT_EQ(b->m_gameKind, game);
        EXPECT_EQ(b->m_faceCount, 6);
        EXPECT_EQ(b->m_vertexCount, 8);
        EXPECT_NEAR(b->m_mins.x, 0.0f, 0.01f);
        EXPECT_NEAR(b->m_maxs.x, 64.0f, 0.01f);
        EXPECT_NEAR(b->m_maxs.y, 32.0f, 0.01f);
        EXPECT_NEAR(b->m_maxs.z, 16.0f, 0.01f);
        // An owner UID of -1 marks a brush that belongs to no entity. The later tests count free
        // and owned brushes this way.
        EXPECT_EQ(b->GetOwnerUID(), -1);
        for (int f = 0; f < b->m_faceCount; ++f) {
            EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName, "base/floor");
            // Quake 2 faces are solid when nothing says otherwise.
            EXPECT_EQ(b->m_faces[size_t(f)].m_contents, game == 1 ? 1 : 0);
        }
    }
}

TEST(QuakeMapExport, FaceLineShiftsNumbersAndNamesAsEachGameWritesThem)
{
    struct Case {
        int game;
        const char* expected;
    };
    // Shifts -1.7 and 2.9, rotation -45.5, scales 0.5 and 1/3. Quake and
    // Quake 2 truncate the shifts and rotation, and Quake 2 writes contents
    // 1 as 0; every game writes the scales as held, in the shortest text
    // that gives them back; Quake 3 writes the shifts and rotation so too,
    // and the three numbers as held.
    const Case cases[] = {
        {0, "MIXED/CASE -1 2 -45 0.5 0.33333334"},
        {1, "mixed/case -1 2 -45 0.5 0.33333334 0 8 5"},
        {2, "MIXED/CASE -1.7 2.9 -45.5 0.5 0.33333334 1 8 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        MapTest t(c.game);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
        CQBrush* b = BrushesOf(t.doc.get()).at(0);
        CQBrush::BrushFace_t& face = b->m_faces[0];
        // The name is set after the import, so the letter case seen in the export comes from the
        // writer alone and not from any lowering done on the way in.
        face.m_textureName = "Mixed/Case";
        face.m_xShift = -1.7f;
        face.m_yShift = 2.9f;
        face.m_rotation = -45.5f;
        face.m_xScale = 0.5f;
        face.m_yScale = 1.0f / 3.0f;
        face.m_contents = 1;
        face.m_surfaceFlags = 8;
        face.m_value = 5;
        const auto faces = FaceLines(t.Export());
        ASSERT_EQ(faces.size(), 6u);
        // Everything after the last ") " is the texture name and its numbers. For Quake 2 that is
        // "mixed/case -1 2 -45 0.5 0.33333334 0 8 5".
        EXPECT_EQ(faces[0].substr(faces[0].rfind(") ") + 2), c.expected);
    }
}

TEST(QuakeMapExport, ScalesAreTheShortestTextThatReadsBack)
{
    const std::pair<float, const char*> cases[] = {{1.0f, "1"},         {0.25f, "0.25"},     {1e6f, "1000000"},
                                                   {-2.0f, "-2"},       {0.0001f, "0.0001"}, {0.00001f, "0.00001"},
                                                   {0.2500301f, "0.2500301"}};
    MapTest t(0);
    ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
    CQBrush* b = BrushesOf(t.doc.get()).at(0);
    // The same brush is used for every case; each round changes only face 0's x scale and exports
    // again.
    for (const auto& [scale, text] : cases) {
        b->m_faces[0].m_xScale = scale;
        const std::string line = FaceLines(t.Export()).at(0);
        // "BASE " is 5 characters and "0 0 0 " is 6 more, so offset 11 lands on the x scale, and "
        // 1" is the y scale left as it was.
        EXPECT_EQ(line.substr(line.find("BASE ") + 11), std::string(text) + " 1") << scale;
    }
}

// Scales of ten digits, as a Quake 2 map of real size holds them, come back
// as read in Quake and Quake 2: the tools make one texture info per
// distinct scale, so a scale cut to six digits would merge some.
TEST(QuakeMapRoundTrip, ScalesAreWrittenAsRead)
{
    const char* scales[] = {"-0.2500300109", "0.2500300109", "1.0000000001", "0.125", "2", "-1", "0.333333333333"};
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        std::string lines;
        std::vector<std::string> box;
        // getline strips each newline, so every line in box is a face line with no line end.
        std::istringstream in(BoxLines({0, 0, 0}, {64, 64, 64}));
        for (std::string line; std::getline(in, line);)
            box.push_back(line);
        for (size_t i = 0; i < box.size(); ++i) {
            std::string line = box[i];
            // x scale and y scale of the face line, each from the table.
            const size_t tail = line.rfind(" 1 1");
            // Face i takes scales i and (i + 3) % 7. Face 0 gets "-0.2500300109" and "0.125"; face
            // 5 gets "0.333333333333" and, because 8 % 7 is 1, "0.2500300109".
            line = line.substr(0, tail) + " " + scales[i] + " " + scales[(i + 3) % 7];
            // Quake 2 lines also carry contents, flags and value, here all zero, and the test
            // looks for them again after the scales.
            lines += line + (game == 1 ? " 0 0 0\n" : "\n");
        }
        MapTest t(game);
        ASSERT_TRUE(t.Import(World("{\n" + lines + "}\n")));
        const auto faces = FaceLines(t.Export());
        ASSERT_EQ(faces.size(), box.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            const std::string want = std::string(" ") + scales[i] + " " + scales[(i + 3) % 7];
            EXPECT_NE(faces[i].find(want + (game == 1 ? " 0 0 0" : "")), std::string::npos) << faces[i];
        }
    }
}

TEST(QuakeMapRoundTrip, ExportThenImportKeepsBrushesWithinTheRounding)
{
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        MapTest t(game);
        // A box, an eight-sided prism and a wedge, with fractional alignment
        // that comes back whole, or as held in Quake 3.
        brushtest::Planes wedge = brushtest::Box(vec3(200, 0, 0), vec3(264, 64, 64));
        // r is 1/√2, so the normal (r, 0, r) has unit length. A distance of 264r gives the plane x
        // + z = 264, which runs through (264, y, 0) and (200, y, 64) and cuts the box into a wedge
        // with six corners.
        const float r = 1.0f / std::sqrt(2.0f);
        // Box order is +x, -x, +y, -y, +z, -z: the slope replaces +x and +z.
        wedge.erase(wedge.begin() + 4);
        wedge.erase(wedge.begin());
        wedge.push_back(brushtest::Plane(vec3(r, 0, r), 264.0f * r));
        const brushtest::Planes sets[] = {brushtest::Box(vec3(-32, -16, 0), vec3(32, 16, 48)),
                                          brushtest::Prism(8, 64, 0, 32), wedge};
        std::vector<std::set<std::tuple<float, float, float>>> before;
        for (const auto& planes : sets) {
            // The brush is built straight from planes in the given game's kind, so this test does
            // not rest on any text import for its first document.
            CQBrush* b = CQBrush::BrushFromPlanes(planes.data(), game, int(planes.size()));
            ASSERT_NE(b, nullptr);
            for (int f = 0; f < b->m_faceCount; ++f) {
                b->m_faces[size_t(f)].m_textureName = "Wall/Brick";
                // 3.75 and 10.5 test the truncation that Quake and Quake 2 apply on export; 0.5 is
                // a scale, which every game keeps.
                b->m_faces[size_t(f)].m_xShift = 3.75f;
                b->m_faces[size_t(f)].m_rotation = 10.5f;
                b->m_faces[size_t(f)].m_yScale = 0.5f;
            }
            // Bounds are worked out before the brush is given a UID and added to the map.
            b->ComputeBounds();
            t.doc->AssignUID(b);
            t.doc->AddObjectToMap(b);
        }
        for (CQBrush* b : BrushesOf(t.doc.get())) {
            // Corners are rounded to the nearest whole unit with floor(v + 0.5), so 45.25 becomes
            // 45. A set makes both order and repeated corners irrelevant.
            std::set<std::tuple<float, float, float>> rounded;
            for (int i = 0; i < b->m_vertexCount; ++i) {
                const vec3& v = b->m_vertices[size_t(i)];
                rounded.insert({std::floor(v.x + 0.5f), std::floor(v.y + 0.5f), std::floor(v.z + 0.5f)});
            }
            before.push_back(rounded);
        }
        const std::string text = t.Export();
        auto second = t.fixture.NewDoc();
        const std::string path = t.fixture.WriteFile("again.map", text);
        ASSERT_TRUE(t.format->Import(path.c_str(), second.get()));
        // The checks by index expect the second document to list the brushes in the order they
        // were written: box, prism, wedge.
        const auto after = BrushesOf(second.get());
        ASSERT_EQ(after.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The corners lie on the rounded positions.
            std::set<std::tuple<float, float, float>> got;
            for (int v = 0; v < after[i]->m_vertexCount; ++v) {
                const vec3& p = after[i]->m_vertices[size_t(v)];
                got.insert({std::floor(p.x + 0.5f), std::floor(p.y + 0.5f), std::floor(p.z + 0.5f)});
                EXPECT_NEAR(p.x, std::floor(p.x + 0.5f), 0.5f);
            }
            EXPECT_EQ(got, before[i]) << i;
        }
        EXPECT_EQ(after[0]->m_vertexCount, 8);
        EXPECT_EQ(after[2]->m_vertexCount, 6);
        EXPECT_NEAR(after[0]->m_mins.x, -32.0f, 0.01f);
        EXPECT_NEAR(after[0]->m_maxs.z, 48.0f, 0.01f);
        for (const CQBrush* b : after)
            for (int f = 0; f < b->m_faceCount; ++f) {
                EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName, "wall/brick");
                // Quake and Quake 2 write 3.75 as 3 and 10.5 as 10, which then read back as whole
                // numbers; Quake 3 keeps both as held.
                EXPECT_EQ(b->m_faces[size_t(f)].m_xShift, game == 2 ? 3.75f : 3.0f);
                EXPECT_EQ(b->m_faces[size_t(f)].m_rotation, game == 2 ? 10.5f : 10.0f);
                EXPECT_EQ(b->m_faces[size_t(f)].m_yScale, 0.5f);
            }
        // The text of the second export is the first one's.
        EXPECT_EQ(t.Export(second.get()), text);
    }
}

TEST(QuakeMapImport, Quake2FaceNumbersAreOptional)
{
    struct Case {
        const char* tail;
        int contents, flags, value;
    };
    const Case cases[] = {
        {"0 0 0 1 1", 1, 0, 0},              // no numbers: the texture's (none here), solid
        {"0 0 0 1 1 0 0 0", 1, 0, 0},        // contents 0 becomes solid
        {"0 0 0 1 1 32 4 7", 32, 4, 7},
        {"0 0 0 1 1 8 16 2 9 9 9", 8, 16, 2},  // three more numbers are dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        // Each tail gets a fresh document. The texture e1u1/floor1_1 is never listed in the
        // fixture, so no numbers can come from it.
        MapTest t(1);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}, "e1u1/floor1_1", c.tail)))));
        const auto brushes = BrushesOf(t.doc.get());
        ASSERT_EQ(brushes.size(), 1u);
        for (int f = 0; f < brushes[0]->m_faceCount; ++f) {
            EXPECT_EQ(brushes[0]->m_faces[size_t(f)].m_contents, c.contents);
            EXPECT_EQ(brushes[0]->m_faces[size_t(f)].m_surfaceFlags, c.flags);
            EXPECT_EQ(brushes[0]->m_faces[size_t(f)].m_value, c.value);
        }
    }
}

TEST(QuakeMapImport, Quake3FaceNumbersAndPatchBlocks)
{
    MapTest t(2);
    // The patchDef2 block is the one non-brush block here; the import skips it and counts it.
    const std::string patch =
        "{\npatchDef2\n{\ncommon/caulk\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) ( 0 64 0 0 1 ) ( 0 128 0 0 2 ) )\n"
        "( ( 64 0 0 1 0 ) ( 64 64 0 1 1 ) ( 64 128 0 1 2 ) )\n"
        "( ( 128 0 0 2 0 ) ( 128 64 0 2 1 ) ( 128 128 0 2 2 ) )\n)\n}\n}\n";
    // The third brush's lines carry no numbers.
    const std::string text =
        World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}, "base_wall/concrete", "0 0 0 0.5 0.5 134217728 0 0")) + patch +
              Brush(BoxLines({128, 0, 0}, {192, 64, 64}, "base_wall/concrete", "0 0 0 0.5 0.5 0 0 0")) +
              Brush(BoxLines({256, 0, 0}, {320, 64, 64}, "base_wall/concrete", "0 0 0 0.5 0.5"))) +
        "{\n\"classname\" \"light\"\n\"origin\" \"8 16 24\"\n}\n";
    ASSERT_TRUE(t.Import(text));
    EXPECT_EQ(BrushesOf(t.doc.get()).size(), 3u);
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 1);
    EXPECT_EQ(t.format->GetSkippedBlockCount(), 1);
    // The numbers are kept as read, and written after the scales: the first
    // brush is detail; lines without them have 0 0 0.
    const auto brushes = BrushesOf(t.doc.get());
    ASSERT_EQ(brushes.size(), 3u);
    for (int f = 0; f < brushes[0]->m_faceCount; ++f) {
        EXPECT_EQ(brushes[0]->m_faces[size_t(f)].m_contents, 134217728);
        EXPECT_EQ(brushes[1]->m_faces[size_t(f)].m_contents, 0);
        EXPECT_EQ(brushes[2]->m_faces[size_t(f)].m_contents, 0);
        EXPECT_EQ(brushes[0]->m_faces[size_t(f)].m_surfaceFlags, 0);
    }
    const auto faces = FaceLines(t.Export());
    // 18 is three brushes of six faces. The patch's own lines also start with "(", so this count
    // also shows the skipped patch is never written back.
    ASSERT_EQ(faces.size(), 18u);
    for (size_t i = 0; i < faces.size(); ++i) {
        // The first brush is written first, so its six lines come first and carry the numbers it
        // was read with.
        const std::string tail = i < 6 ? " 0.5 0.5 134217728 0 0" : " 0.5 0.5 0 0 0";
        EXPECT_EQ(faces[i].substr(faces[i].size() - tail.size()), tail) << faces[i];
    }
}

TEST(QuakeMapImport, EntitiesOriginKeysAndFuncGroups)
{
    MapTest t(0);
    const std::string text =
        World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}))) +
        "{\n\"classname\" \"light\"\n\"origin\" \"8 -16 24.5\"\n\"light\" \"200\"\n}\n"
        "{\n\"classname\" \"func_door\"\n\"speed\" \"50\"\n" + Brush(BoxLines({0, 0, 128}, {64, 16, 192})) + "}\n"
        "{\n\"classname\" \"func_group\"\n" + Brush(BoxLines({256, 0, 0}, {320, 64, 64})) +
        Brush(BoxLines({256, 128, 0}, {320, 192, 64})) + "}\n";
    ASSERT_TRUE(t.Import(text));
    EXPECT_EQ(BrushesOf(t.doc.get()).size(), 4u);
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 2);
    // The func_group becomes one object group with the group's two brushes, named "group " plus
    // its UID.
    ASSERT_NE(t.doc->GetObjectGroupList()->head, nullptr);
    CObjectGroup* group = t.doc->GetObjectGroupList()->head;
    EXPECT_EQ(group->next, nullptr);
    EXPECT_EQ(group->GetMemberCount(), 2);
    EXPECT_EQ(std::string(group->GetName()), "group " + std::to_string(group->GetUID()));
    int grouped = 0, owned = 0;
    for (CQBrush* b : BrushesOf(t.doc.get())) {
        grouped += b->GetGroupUID() == group->GetUID();
        // Only the door's brush has an owner. The two group brushes stay free and also carry the
        // group's UID.
        owned += b->GetOwnerUID() != -1;
        if (b->GetGroupUID() == group->GetUID()) {
            EXPECT_EQ(b->GetOwnerUID(), -1);
        }
    }
    EXPECT_EQ(grouped, 2);
    EXPECT_EQ(owned, 1);

    // Written back: the point entity with its origin, the door with its
    // brush and no origin; group brushes are world brushes.
    const std::string out = t.Export();
    // The expected light writes "light" before "origin", which is not the order the keys were read
    // in.
    EXPECT_NE(out.find("{\n\"classname\" \"light\"\n\"light\" \"200\"\n\"origin\" \"8 -16 24.5\"\n}\n"),
              std::string::npos)
        << out;
    const size_t door = out.find("\"classname\" \"func_door\"");
    ASSERT_NE(door, std::string::npos);
    // The door's text runs from its classname to the first "}\n}\n", which closes its brush and
    // then the entity, so keys from later entities are not searched.
    const std::string doorText = out.substr(door, out.find("}\n}\n", door) - door);
    EXPECT_EQ(doorText.find("origin"), std::string::npos);
    EXPECT_NE(doorText.find("\"speed\" \"50\""), std::string::npos);
    // 24 is four brushes of six faces, with the door's and the group's brushes included.
    EXPECT_EQ(FaceLines(out).size(), 24u);
    // The bare group's brushes are the world's.
    EXPECT_EQ(out.find("func_group"), std::string::npos);
}

TEST(QuakeMapExport, ValuesWithDoubleQuotesAreWrittenWithApostrophes)
{
    MapTest t(0);
    // The message is a worldspawn property holding double quotes. sounds is empty and must not be
    // written at all.
    t.fixture.AddWorldspawnProp("message", "The \"Slipgate\" Complex");
    t.fixture.AddWorldspawnProp("sounds", "");
    // The light's value uses backslash-escaped quotes, and the writer must turn them into
    // apostrophes.
    ASSERT_TRUE(t.Import("{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n\"light\" \"say \\\"hi\\\"\"\n}\n"));
    const std::string out = t.Export();
    EXPECT_EQ(Lines(out).at(0), "{");
    EXPECT_EQ(Lines(out).at(1), "\"classname\" \"worldspawn\"");
    // The wad key comes straight after the classname and is named after the exported map, out.map,
    // giving "id1/maps/out.wad".
    EXPECT_EQ(Lines(out).at(2), "\"wad\" \"id1/maps/out.wad\"");
    EXPECT_EQ(Lines(out).at(3), "\"message\" \"The 'Slipgate' Complex\"");
    EXPECT_EQ(out.find("sounds"), std::string::npos);
    EXPECT_NE(out.find("\"light\" \"say 'hi'\""), std::string::npos) << out;
    // And it reads back, as the world's message.
    auto again = t.fixture.NewDoc();
    // Only the success of reading the apostrophe text back is checked here.
    ASSERT_TRUE(t.format->Import(t.fixture.WriteFile("again.map", out).c_str(), again.get()));
}

TEST(QuakeMapExport, OnlyQuakeWritesTheWadKey)
{
    for (int game = 0; game < 3; ++game) {
        MapTest t(game);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
        // The offset where the line after the worldspawn classname begins, which is where Quake's
        // wad key has to sit.
        const size_t afterClassname = std::string("{\n\"classname\" \"worldspawn\"\n").size();
        EXPECT_EQ(t.Export().find("\"wad\""), game == 0 ? afterClassname : std::string::npos) << game;
    }
}

TEST(QuakeMapExport, APlainExportKeepsTheWorldsWadAndACompileWritesItsOwn)
{
    struct Case {
        const char* what;
        const char* worldKeys;
        bool forCompile;
        const char* wad;
    } const cases[] = {
        {"plain export of a map with its own wad", "\"wad\" \"gfx/base.wad;gfx/medieval.wad\"\n", false,
         "gfx/base.wad;gfx/medieval.wad"},
        {"plain export of a map without one", "", false, "id1/maps/e1m1.wad"},
        // The compile's WAD by its whole path, which the compilers open as
        // it stands; a relative one they take from different folders.
        {"compile export of a map with its own wad", "\"wad\" \"gfx/base.wad\"\n", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapTest t(0);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})), c.worldKeys)));
        const std::string path = t.fixture.folder.Native("game/maps/e1m1.map");
        ASSERT_TRUE(t.format->Export(path.c_str(), c.forCompile, t.doc.get()));
        const std::string text = QuakeDocFixture::ReadFile(path);
        // A null wad means the compile export writes the full native path of the WAD beside the
        // map, game/maps/e1m1.wad.
        const std::string wad = c.wad ? c.wad : t.fixture.folder.Native("game/maps/e1m1.wad");
        const std::string line = "\"wad\" \"" + wad + "\"\n";
        EXPECT_EQ(text.find(line), std::string("{\n\"classname\" \"worldspawn\"\n").size()) << text;
        // find and rfind agree only when there is a single wad key, so the map's own key is
        // replaced and not written twice.
        EXPECT_EQ(text.find("\"wad\""), text.rfind("\"wad\"")) << "one wad key:\n" << text;
    }
}

TEST(QuakeMapImport, Quake2AreaportalBrushesKeepTheirTexturesThroughImportAndExport)
{
    // Brushes with the area portal contents, owned by an area portal and
    // free in the world, read while the document has another texture chosen.
    const std::string portal = Brush(BoxLines({0, 0, 0}, {64, 8, 64}, "e1u1/portal", "0 0 0 1 1 32768 0 0"));
    const std::string text = World(Brush(BoxLines({128, 0, 0}, {192, 8, 64}, "e1u1/wall", "0 0 0 1 1 32768 0 0"))) +
                             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"1\"\n" + portal + "}\n";
    MapTest t(1);
    CShader* chosen = t.fixture.AddTexture("e1u1/chosen", "chosen");
    t.fixture.AddTexture("e1u1/portal", "portal");
    t.fixture.AddTexture("e1u1/wall", "wall");
    // A new document is made after the three textures are listed, and the document from the
    // constructor is dropped.
    t.doc = t.fixture.NewDoc();
    // The area-portal class is parsed with the owner attribute set, so its brush gets an owner UID
    // when it is imported.
    const char* portalClass = "func_areaportal : \"Area portal\" { $att owner true }\n";
    C_Tokenizer tokens;
    ASSERT_TRUE(tokens.InitParsing(portalClass, int(std::strlen(portalClass))));
    auto def = std::make_unique<CEntDef>();
    ASSERT_TRUE(def->Parse(&tokens, t.doc->GameDef()));
    t.doc->GameDef()->EntDefList()->AddItem(def.release());
    // A different texture is selected, so the test shows that imported faces keep their written
    // names and do not take the selection.
    t.doc->SetSelectedShader(chosen);
    ASSERT_STREQ(t.doc->SelectedShaderName(), "e1u1/chosen");
    ASSERT_TRUE(t.Import(text));
    const auto brushes = BrushesOf(t.doc.get());
    ASSERT_EQ(brushes.size(), 2u);
    for (const CQBrush* b : brushes) {
        const bool owned = b->GetOwnerUID() != -1;
        SCOPED_TRACE(owned ? "owned" : "free");
        for (int f = 0; f < b->m_faceCount; ++f) {
            EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName, owned ? "e1u1/portal" : "e1u1/wall");
            EXPECT_EQ(b->m_faces[size_t(f)].m_contents & CQBrush::kContentsAreaPortal, CQBrush::kContentsAreaPortal);
        }
    }
    const std::string out = t.Export();
    // "chosen" must not appear anywhere in the text, neither in a face line nor in a key.
    EXPECT_EQ(out.find("chosen"), std::string::npos) << out;
    size_t portals = 0, walls = 0;
    for (const std::string& line : FaceLines(out)) {
        portals += line.find(" e1u1/portal 0 0 0 1 1 32768 0 0") != std::string::npos;
        walls += line.find(" e1u1/wall 0 0 0 1 1 32768 0 0") != std::string::npos;
    }
    EXPECT_EQ(portals, 6u) << out;
    EXPECT_EQ(walls, 6u) << out;
}

TEST(QuakeMapImport, EntitiesWithoutAClassNameAreReportedByNumberAndLine)
{
    // Numbered as the compilers number a file's entities, the world first.
    const std::vector<std::string> entities = {
        World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}))),
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 96\"\n}\n",
        "{\n\"origin\" \"8 8 8\"\n\"light\" \"300\"\n}\n",
        "{\n\"_note\" \"lost\"\n" + Brush(BoxLines({128, 0, 0}, {192, 64, 64})) +
            Brush(BoxLines({256, 0, 0}, {320, 64, 64})) + "}\n",
        "{\n}\n",
        "{\n\"classname\" \"func_door\"\n" + Brush(BoxLines({0, 128, 0}, {64, 192, 64})) + "}\n",
    };
    std::string text;
    std::vector<int> lines;
    for (const std::string& e : entities) {
        lines.push_back(1 + int(std::count(text.begin(), text.end(), '\n')));
        text += e;
    }
    MapTest t(0);
    fixtures::ConsoleRecorder console;
    ASSERT_TRUE(t.Import(text));
    // Entity 2 has two keys and no brushes. Entity 3 has one key and two brushes, which go to the
    // world. Entity 4 has no keys at all. Entities with a classname are not reported.
    const std::string expected =
        "Entity 2 at line " + std::to_string(lines[2]) +
        " has no \"classname\" and no brushes: it was left out with its 2 key(s).\n"
        "Entity 3 at line " + std::to_string(lines[3]) +
        " has no \"classname\": its 2 brush(es) were added to the world (worldspawn) and its 1 key(s) were left "
        "out.\n"
        "Entity 4 at line " + std::to_string(lines[4]) +
        " has no \"classname\" and no brushes: it was left out with its 0 key(s).\n";
    EXPECT_EQ(console.Text(), expected);
    // The world keeps the brushes, free; only the light and the door are
    // entities.
    EXPECT_EQ(BrushesOf(t.doc.get()).size(), 4u);
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 2);
    int free = 0;
    for (CQBrush* b : BrushesOf(t.doc.get()))
        free += b->GetOwnerUID() == -1;
    // Three free brushes: the world's one and entity 3's two. The door owns the fourth.
    EXPECT_EQ(free, 3);
}

TEST(QuakeMapImport, BrushesThatDoNotBuildAreDroppedAndTheImportGoesOn)
{
    const std::string box = BoxLines({0, 0, 0}, {64, 64, 64});
    // The nested finds locate the third newline, so threePlanes keeps only the first three face
    // lines of the box.
    const std::string threePlanes = box.substr(0, box.find('\n', box.find('\n', box.find('\n') + 1) + 1) + 1);
    std::string manyLines;
    // 257 copies of one face line followed by the whole box, which makes 263 lines in a single
    // brush.
    for (int i = 0; i < 257; ++i)
        manyLines += box.substr(0, box.find('\n') + 1);
    manyLines += box;
    struct Case {
        const char* name;
        std::string brush;
    };
    const Case cases[] = {{"three planes", threePlanes}, {"257 face lines and more", manyLines}, {"no faces", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapTest t(0);
        ASSERT_TRUE(t.Import(World(Brush(c.brush) + Brush(BoxLines({128, 0, 0}, {192, 64, 64})))));
        // Only the second, well-formed box survives, and the import still returns true.
        EXPECT_EQ(BrushesOf(t.doc.get()).size(), 1u);
    }
}

TEST(QuakeMapImport, FilesThatFail)
{
    struct Case {
        const char* name;
        std::string text;
        bool result;
        const char* box;  // "caption|text" or null for none
    };
    const std::string world = World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})));
    const std::string twoBrushes = World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})) + Brush(BoxLines({0, 0, 0}, {8, 8, 8})));
    const Case cases[] = {
        {"empty file", "", false, nullptr},
        {"only blanks", "  \n\t \r\n ", false, nullptr},
        {"only comments and braces open", "// nothing\n{ {", false, nullptr},
        // A text cut short opens what was read; the import's notice says
        // where it ended.
        {"cut inside a brush", twoBrushes.substr(0, twoBrushes.size() * 3 / 4), true, nullptr},
        {"cut after a key", "{\n\"classname\" \"light\"\n}\n{\n\"classname\"", true, nullptr},
        {"one empty entity", "{ }", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts;
        if (c.box)
            prompts.ExpectBox(IDOK);
        MapTest t(0);
        EXPECT_EQ(t.Import(c.text), c.result);
        // ScriptedPrompts records each box as "caption|text". None of these cases expects a box,
        // so nothing may be shown.
        EXPECT_EQ(prompts.Shown(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("what was read before the cut stays");
        ScriptedPrompts prompts;
        MapTest t(0);
        // The text ends after a key name, but the world brush read before that point is kept, and
        // the format reports that the text was cut short.
        EXPECT_TRUE(t.Import(world + "{\n\"classname\" \"light\"\n\"origin\""));
        EXPECT_EQ(BrushesOf(t.doc.get()).size(), 1u);
        EXPECT_TRUE(t.format->WasCutShort());
    }
    {
        SCOPED_TRACE("a folder");
        ScriptedPrompts prompts;
        prompts.ExpectBox(IDOK);
        MapTest t(0);
        // A folder named like a map cannot be read as one, and the import fails with the same box
        // as a missing file.
        t.fixture.folder.MakeFolder("folder.map");
        EXPECT_FALSE(t.format->Import(t.fixture.folder.Native("folder.map").c_str(), t.doc.get()));
        EXPECT_EQ(prompts.Shown(), std::vector<std::string>{"Error Importing|Error importing map!"});
    }
    {
        SCOPED_TRACE("missing file");
        ScriptedPrompts prompts;
        prompts.ExpectBox(IDOK);
        MapTest t(0);
        EXPECT_FALSE(t.format->Import(t.fixture.folder.Native("missing.map").c_str(), t.doc.get()));
        EXPECT_EQ(prompts.Shown(), std::vector<std::string>{"Error Importing|Error importing map!"});
    }
}

TEST(QuakeMapExport, AFileThatCannotBeWrittenFailsWithAMessage)
{
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    MapTest t(0);
    t.fixture.folder.MakeFolder("taken.map");
    const std::string path = t.fixture.folder.Native("taken.map");
    EXPECT_FALSE(t.format->Export(path.c_str(), false, t.doc.get()));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    // rfind with position 0 checks that the message starts with this prefix; the rest of the
    // message is not fixed here.
    EXPECT_EQ(prompts.Shown()[0].rfind("Error Exporting|Unable to write the map file '" + path + "'", 0), 0u)
        << prompts.Shown()[0];
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The folder that blocked the write is still a folder afterwards.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(QuakeMapExport, AFullDiskFailsTheExportAndLeavesTheOldMapWhole)
{
    MapTest t(0);
    ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
    const std::string path = t.fixture.WriteFile("old.map", "// the old map\n");
    // A file size limit stands in for a full disk: writes past it fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error and does not end the
    // process.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 64 bytes is enough for the old 15-byte map but too little for the export, so the write fails
    // partway through.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool exported;
    std::vector<std::string> shown;
    {
        ScriptedPrompts prompts;
        prompts.ExpectBox(IDOK);
        exported = t.format->Export(path.c_str(), false, t.doc.get());
        shown = prompts.Shown();
    }
    // The limits are restored before any ASSERT, since an ASSERT returns early and would leave the
    // rest of the run limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(exported);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Error Exporting|Unable to write the map file '" + path + "'", 0), 0u) << shown[0];
    EXPECT_EQ(QuakeDocFixture::ReadFile(path), "// the old map\n");
    // Nothing is left beside it.
    int beside = 0;
    if (DIR* dir = opendir(t.fixture.folder.Path().c_str())) {
        while (dirent* entry = readdir(dir))
            beside += std::string(entry->d_name).rfind("old.map", 0) == 0;
        closedir(dir);
    }
    EXPECT_EQ(beside, 1);
}

TEST(QuakeMapExport, FolderOfTheMapIsCreated)
{
    MapTest t(1);
    ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
    // None of deep/er/maps exists yet, and the export must create the whole chain of folders.
    const std::string path = t.fixture.folder.Native("deep/er/maps/x.map");
    EXPECT_TRUE(t.format->Export(path.c_str(), false, t.doc.get()));
    EXPECT_EQ(FaceLines(QuakeDocFixture::ReadFile(path)).size(), 6u);
}

TEST(QuakeMapText, ReadAndWrittenTheSameUnderACommaLocale)
{
    MapTest t(0);
    bool imported = false;
    std::string out;
    {
        CommaLocale comma;
        // GTEST_SKIP leaves the test here when no comma locale can be set up.
        if (!comma.Active())
            GTEST_SKIP() << "no locale with a decimal comma can be had";
        char probe[16];
        // Proves that the C library really formats numbers with a comma while the locale is in
        // force.
        std::snprintf(probe, sizeof probe, "%g", 0.5);
        EXPECT_STREQ(probe, "0,5");
        imported = t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}, "BASE", "0 0 0 0.5 0.25"))));
        // Both import and export run inside the locale's scope; the checks come after the old
        // locale is back.
        out = imported ? t.Export() : std::string();
    }
    ASSERT_TRUE(imported);
    ASSERT_FALSE(BrushesOf(t.doc.get()).empty());
    EXPECT_EQ(BrushesOf(t.doc.get())[0]->m_faces[0].m_xScale, 0.5f);
    // The scales must still be written with decimal points, "0.5 0.25", even though the locale
    // uses commas.
    EXPECT_NE(out.find("0.5 0.25\n"), std::string::npos) << out;
}

TEST(QuakeMapText, BlockCountOnTheTextMatchesTheTokenizer)
{
    const char* texts[] = {
        "{ } }}",
        "{\n\"classname\" \"}\"\n}\n",
        "\"}\n\" \"\\}\" \"\\\"}\" x}\"}\" }",
        "// } comment\n} /* } */ } /*/ } */ }",
        "} /* never closed }",
        "} // no line end }",
        "}\xff}\x80} \t}\r\n",
        "a}b \"}\"\"}\"} }",
        "\"unterminated } quote",
        "",
    };
    for (const char* text : texts) {
        C_Tokenizer tokens;
        ASSERT_TRUE(tokens.InitParsing(text, -1));
        // Compares the static count on raw text with the count through a tokenizer, over quotes,
        // escapes, both comment kinds, an unclosed comment or quote, high bytes and empty text.
        CQuakeMap map;
        EXPECT_EQ(CQuakeMap::CountBlocks(text), map.CountBlocks(tokens)) << text;
    }
}

TEST(QuakeMapExport, CompileExportsWriteTheTextureWadForQuakeOnly)
{
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        MapTest t(game);
        ASSERT_TRUE(t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})))));
        const std::string path = t.fixture.folder.Native("game/maps/e1m1.map");
        EXPECT_TRUE(t.format->Export(path.c_str(), true, t.doc.get()));
        const std::string wad = QuakeDocFixture::ReadFile(t.fixture.folder.Native("game/maps/e1m1.wad"));
        // Only Quake writes a file starting with "WAD2". For the other games the expected text is
        // empty.
        EXPECT_EQ(wad.substr(0, 4), game == 0 ? "WAD2" : "");
        EXPECT_EQ(FaceLines(QuakeDocFixture::ReadFile(path)).size(), 6u);
    }
}

TEST(QuakeMapImport, WorldKeysFillTheWorldspawnPropertiesAndTheOthersAreKeptAfterThem)
{
    MapTest t(0);
    t.fixture.AddWorldspawnProp("message", "old");
    t.fixture.AddWorldspawnProp("sounds", "2");
    // MESSAGE fills the message property despite its letter case and replaces "old". sounds keeps
    // the fixture's "2", and wad, which has no property, is kept after them.
    ASSERT_TRUE(t.Import("{\n\"classname\" \"worldspawn\"\n\"MESSAGE\" \"Castle\"\n\"wad\" \"x.wad\"\n}\n"));
    CLinkedList<CObjProp>* props = t.fixture.Game()->GetWorldspawnProps(t.doc.get());
    ASSERT_NE(props, nullptr);
    EXPECT_STREQ(props->head->GetString(), "Castle");
    EXPECT_STREQ(static_cast<CObjProp*>(props->head->next)->GetString(), "2");
    CObjProp* kept = static_cast<CObjProp*>(props->head->next->next);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->GetName(), "wad");
    EXPECT_STREQ(kept->GetString(), "x.wad");
    EXPECT_EQ(kept->next, nullptr);
    // The worldspawn keys go into properties, so the import makes no entity object.
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 0);
}

TEST(QuakeMapImport, HostileFaceLinesNeverBreakTheImport)
{
    const std::string good = BoxLines({0, 0, 0}, {64, 64, 64});
    const std::string firstLine = good.substr(0, good.find('\n') + 1);
    struct Case {
        const char* name;
        std::string brush;
    };
    const Case cases[] = {
        {"not-a-number points", "( nan 0 0 ) ( 0 nan 0 ) ( 0 0 nan ) BASE 0 0 0 1 1\n" + good},
        {"infinite and huge points", "( inf -inf 1e38 ) ( 1e39 0 0 ) ( 0 0 1 ) BASE 0 0 0 1 1\n" + good},
        {"three equal points", "( 8 8 8 ) ( 8 8 8 ) ( 8 8 8 ) BASE 0 0 0 1 1\n" + good},
        {"every face twice", good + good},
        {"words where numbers belong", "( a b c ) ( d e f ) ( g h i ) BASE x y z w v\n" + good},
        {"one face only, repeated", firstLine + firstLine + firstLine + firstLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapTest t(0);
        EXPECT_TRUE(t.Import(World(Brush(c.brush) + Brush(BoxLines({128, 0, 0}, {192, 64, 64})))));
        const auto brushes = BrushesOf(t.doc.get());
        // The second box always builds; whether the hostile first brush builds depends on the
        // case, as with "every face twice".
        ASSERT_GE(brushes.size(), 1u);
        ASSERT_LE(brushes.size(), 2u);
        // Every corner that does build must be finite, so bad numbers never reach the geometry.
        // Only x and z are checked.
        for (const CQBrush* b : brushes)
            for (int i = 0; i < b->m_vertexCount; ++i)
                EXPECT_TRUE(std::isfinite(b->m_vertices[size_t(i)].x) && std::isfinite(b->m_vertices[size_t(i)].z));
    }
}

TEST(QuakeMapExport, AFaceWithoutThreeCornersEndsItsBrush)
{
    // The faces before it are written; fewer than four are no solid, and
    // the brush is left out, counted.
    struct Case {
        int cut;
        size_t lines;
        int leftOut;
    } cases[] = {{5, 5u + 6u, 0}, {3, 0u + 6u, 1}};
    for (const auto& [cut, lines, leftOut] : cases) {
        SCOPED_TRACE(cut);
        MapTest t(0);
        ASSERT_TRUE(
            t.Import(World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})) + Brush(BoxLines({128, 0, 0}, {192, 64, 64})))));
        CQBrush* b = BrushesOf(t.doc.get()).at(0);
        b->m_faces[size_t(cut)].m_pointCount = 2;
        const std::string out = t.Export();
        EXPECT_EQ(FaceLines(out).size(), lines);
        EXPECT_EQ(t.format->GetUnwritableBrushCount(), leftOut);
        // depth follows each "{" and "}" line. Ending at zero without ever going below it shows
        // that a brush stopped partway is still closed properly.
        int depth = 0, lowest = 0;
        for (const std::string& line : Lines(out)) {
            depth += line == "{" ? 1 : line == "}" ? -1 : 0;
            lowest = std::min(lowest, depth);
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(lowest, 0);
        // Gives the face back its four corners before the document is destroyed along with t.
        b->m_faces[size_t(cut)].m_pointCount = 4;
    }
}

namespace {
// Answers every box with OK and counts them, for inputs whose failures are
// expected but not scripted one by one.
class CountingPrompts final : public CPromptService {
public:
    // Install hands back the service it replaces, and the destructor puts that one back, so these
    // objects must end in the reverse order they were made.
    CountingPrompts() : m_previous(CPromptService::Install(this)) {}
    ~CountingPrompts() override { CPromptService::Install(m_previous); }
    int Ask(const PromptRequest& request) override
    {
        ++boxes;
        // Every box these inputs raise is expected to be an import error.
        EXPECT_EQ(std::string(request.caption), "Error Importing");
        return IDOK;
    }
    // Declines every request for a line of text.
    bool AskLine(const char*, const char*, CString&) override { return false; }
    int boxes = 0;

private:
    CPromptService* m_previous;
};
}  // namespace

TEST(QuakeMapImport, CutAndDamagedTextsFailCleanly)
{
    const std::string text =
        World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})) + Brush(BoxLines({0, 0, 128}, {64, 64, 192}, "e1u1/x", "0 0 0 1 1 8 0 0")),
              "\"message\" \"a \\\"quoted\\\" name\"\n") +
        "{\n\"classname\" \"func_group\"\n" + Brush(BoxLines({256, 0, 0}, {320, 64, 64})) + "}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n}\n"
        "{\n{\npatchDef2\n{\nx\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) )\n)\n}\n}\n}\n";
    CountingPrompts prompts;
    // A text that ends early opens what was read, and the import's notice
    // (the box the editor shows) says where the text ended.
    int notices = 0;
    for (int game = 0; game < 3; ++game) {
        // One game for all of them; each text goes into a new document.
        MapTest t(game);
        // Tries every fifth prefix length, starting at the empty text. Each prefix goes into a new
        // document so earlier objects cannot mask a failure.
        for (size_t cut = 0; cut < text.size(); cut += 5) {
            t.doc = t.fixture.NewDoc();
            // The result is ignored; the test needs only that the import returns and that some
            // attempt leaves a notice.
            t.Import(text.substr(0, cut));
            notices += !t.format->GetImportNotice().IsEmpty();
        }
        // A fixed seed for each game makes the damaged texts the same on every run.
        std::mt19937 rng(1234 + game);
        for (int round = 0; round < 150; ++round) {
            std::string damaged = text;
            for (int k = 0; k < 6; ++k) {
                const size_t at = rng() % damaged.size();
                const char bytes[] = {'{', '}', '(', ')', '"', ' ', '\n', '/', '*', '9', '\0', char(0xff)};
                // Overwrites six positions per round with braces, parentheses, quotes, blanks,
                // comment characters, a digit, a NUL or 0xff.
                damaged[at] = bytes[rng() % sizeof bytes];
            }
            t.doc = t.fixture.NewDoc();
            t.Import(damaged);
            notices += !t.format->GetImportNotice().IsEmpty();
        }
    }
    EXPECT_GT(notices, 0);
}

TEST(QuakeMapImport, FacesFindTheirTexturesAsEachGameListsThem)
{
    struct Case {
        int game;
        const char* written;
        const char* listedName;
        const char* listedDisplay;
        bool found;
    };
    const Case cases[] = {
        {0, "BASE/Floor", "base/floor", "floor", true},       // by the lower-cased name
        {0, "base/floor", "BASE/FLOOR", "floor", false},      // names compare exactly
        {1, "E1U1/Floor1_1", "e1u1/floor1_1", "floor1_1", true},  // by the whole name
        {1, "other\\floor1_1", "x", "floor1_1", true},  // else by the last component
        {1, "e1u1/floor1_1", "e1u1/floor1_1", "e1u1/floor1_1", true},  // by the whole name first
        {1, "e2u1/floor1_1", "e1u1/floor1_1", "e1u1/floor1_1", false},
        {2, "textures/base_wall/Metal", "textures/base_wall/metal", "metal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        QuakeDocFixture fixture(c.game);
        CShader* shader = fixture.AddTexture(c.listedName, c.listedDisplay);
        auto doc = fixture.NewDoc();
        auto format = FormatFor(c.game);
        const std::string path = fixture.WriteFile("t.map", World(Brush(BoxLines({0, 0, 0}, {64, 64, 64}, c.written))));
        ASSERT_TRUE(format->Import(path.c_str(), doc.get()));
        const CQBrush* b = BrushesOf(doc.get()).at(0);
        // Whether or not a texture is found, the face stores the written name in lower case.
        CString lower = c.written;
        lower.MakeLower();
        for (int f = 0; f < b->m_faceCount; ++f) {
            // A found face points at the listed shader; one that is not found keeps a null shader.
            EXPECT_EQ(b->m_faces[size_t(f)].m_shader, c.found ? shader : nullptr);
            EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName, lower);
        }
    }
}

namespace {
// Records the progress and console text the map text code gives the shell.
class RecordingShell final : public ISysShell {
public:
    // Sys_SetShell hands back the shell it replaces, and the destructor puts that one back.
    RecordingShell() : m_previous(Sys_SetShell(this)) {}
    ~RecordingShell() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { console += text; }
    void RedrawWindows(int) override {}
    // Each range and position call is recorded, so a test can check both the count of calls and
    // their values.
    void SetStatusBarRange(int lo, int hi) override { ranges.push_back({lo, hi}); }
    void SetStatusBarPos(int pos) override { positions.push_back(pos); }
    void StepStatusBar() override { ++steps; }
    std::string console;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    int steps = 0;

private:
    ISysShell* m_previous;
};

class RecordingCompileWindow final : public ICompileWindow {
public:
    // Appends into a string the caller owns, which must outlive this window.
    explicit RecordingCompileWindow(std::string* text) : m_text(text) {}
    void AppendText(const char* text) override { *m_text += text; }

private:
    std::string* m_text;
};
}  // namespace

TEST(QuakeMapProgress, ImportAndExportStepThroughTheirRanges)
{
    MapTest t(2);
    RecordingShell shell;
    // Nine "}" tokens: eight close blocks (two of them the patch's) and one
    // is a quoted value. Two brushes build (one of them the door's), one is
    // dropped; three entities end; one patch is skipped.
    const std::string text =
        World(Brush(BoxLines({0, 0, 0}, {64, 64, 64})) + Brush("") +
              "{\npatchDef2\n{\nx\n( 3 3 0 0 0 )\n(\n)\n}\n}\n") +
        "{\n\"classname\" \"func_door\"\n\"message\" \"}\"\n" + Brush(BoxLines({0, 0, 128}, {64, 64, 192})) + "}\n" +
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n";
    ASSERT_TRUE(t.Import(text));
    // One range call, from 0 to 9, where 9 is the number of "}" tokens in the text.
    EXPECT_EQ(shell.ranges, (std::vector<std::pair<int, int>>{{0, 9}}));
    EXPECT_EQ(shell.positions, std::vector<int>{0});
    // Two steps for the brushes that build and three for the entities that end. The dropped brush
    // and the skipped patch add none.
    EXPECT_EQ(shell.steps, 2 + 3);
    EXPECT_NE(shell.console.find("Skipped 1 patch"), std::string::npos) << shell.console;

    std::string compileText;
    // The document takes over the window, and export messages go there instead of the console.
    t.doc->SetCompileWindow(std::make_unique<RecordingCompileWindow>(&compileText));
    shell.ranges.clear();
    shell.steps = 0;
    const std::string path = t.fixture.folder.Native("out.map");
    ASSERT_TRUE(t.format->Export(path.c_str(), false, t.doc.get()));
    // The compile window gets exactly one line naming the target path.
    EXPECT_EQ(compileText, "exporting '" + path + "'...\n");
    // Two brushes and two entities: the world brush, the door with its one
    // owned brush, the light.
    EXPECT_EQ(shell.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
    // Four steps for the two brushes and two entities counted in the range.
    EXPECT_EQ(shell.steps, 1 + 1 + 1 + 1);
}
