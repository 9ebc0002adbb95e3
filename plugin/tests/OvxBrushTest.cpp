// The native map file with the plug-in's brushes: a Quake map imported from
// text is saved, read back and saved again to the same bytes, with its brush
// entity still owning its brushes and its group still holding its members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"

namespace {

// The brush of the box lo..hi: six face lines whose three points run so that
// each face's normal points out of the box.
std::string Box(int lx, int ly, int lz, int hx, int hy, int hz)
{
    const int lo[3] = {lx, ly, lz}, hi[3] = {hx, hy, hz};
    struct Side {
        int axis;
        bool high;
        int u, v;
    };
    const Side sides[] = {{0, true, 1, 2}, {0, false, 2, 1}, {1, true, 2, 0},
                          {1, false, 0, 2}, {2, true, 0, 1}, {2, false, 1, 0}};
    auto point = [](const int* p) {
        return "( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " )";
    };
    std::string out = "{\n";
    for (const Side& s : sides) {
        int base[3] = {lo[0], lo[1], lo[2]};
        if (s.high)
            base[s.axis] = hi[s.axis];
        int p1[3] = {base[0], base[1], base[2]};
        int p3[3] = {base[0], base[1], base[2]};
        p1[s.u] += 64;
        p3[s.v] += 64;
        out += point(p1) + " " + point(base) + " " + point(p3) + " wall 0 0 0 1 1\n";
    }
    return out + "}\n";
}

std::vector<uint8_t> Save(COrvexDoc* doc)
{
    CMemFile file;
    EXPECT_TRUE(WriteOrvexMap(&file, doc));
    return file.Data();
}

TEST(NativeFileWithBrushes, AnImportedMapSavesLoadsAndSavesTheSameBytes)
{
    QuakeDocFixture fixture(0);
    std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
    ASSERT_NE(nullptr, doc);
    const std::string text = "{\n\"classname\" \"worldspawn\"\n" + Box(0, 0, 0, 64, 64, 64) + "}\n" +
                             "{\n\"classname\" \"light\"\n\"origin\" \"8 -16 24\"\n}\n" +
                             "{\n\"classname\" \"func_door\"\n\"speed\" \"50\"\n" + Box(0, 0, 128, 64, 16, 192) +
                             Box(0, 32, 128, 64, 48, 192) + "}\n" + "{\n\"classname\" \"func_group\"\n" +
                             Box(256, 0, 0, 320, 64, 64) + Box(256, 128, 0, 320, 192, 64) + "}\n";
    CQuakeMap format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
    ASSERT_EQ(5u, BrushesOf(doc.get()).size());

    const std::vector<uint8_t> saved = Save(doc.get());
    auto back = std::make_unique<COrvexDoc>();
    CMemFile file(saved);
    CString error;
    ASSERT_TRUE(ReadOrvexMap(&file, back.get(), &error)) << error.c_str();
    EXPECT_EQ(saved, Save(back.get()));

    EXPECT_EQ(5u, BrushesOf(back.get()).size());
    EXPECT_EQ(2, CountClass(back.get(), CMapObject::kClassEntity));
    // Every owned brush names an entity that owns it, and the door checks clean.
    int owned = 0;
    for (CQBrush* brush : BrushesOf(back.get())) {
        if (brush->GetOwnerUID() == -1)
            continue;
        ++owned;
        auto* owner = dynamic_cast<CEntity*>(back->ObjectForUID(brush->GetOwnerUID()));
        ASSERT_NE(nullptr, owner);
        CString message;
        EXPECT_FALSE(owner->CheckObject(message, back.get())) << message.c_str();
    }
    EXPECT_EQ(2, owned);
    CObjectGroup* group = back->GetObjectGroupList()->head;
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(2, group->GetMemberCount());
    EXPECT_EQ(doc->GetUIDOffset(), back->GetUIDOffset());
}

}  // namespace

namespace {

// A prism over a convex polygon whose corners all lie on whole units, so its
// map text is exact: each edge runs along its own primitive whole-number
// direction, the directions in angle order; sides + 2 faces in all.
std::string PrismMap(int sides, int height)
{
    std::vector<std::pair<int, int>> edges;
    for (int a = -10; a <= 10; ++a)
        for (int b = -10; b <= 10; ++b)
            if ((a || b) && std::gcd(std::abs(a), std::abs(b)) == 1)
                edges.emplace_back(a, b);
    std::sort(edges.begin(), edges.end(), [](const auto& p, const auto& q) {
        return std::atan2(double(p.second), double(p.first)) < std::atan2(double(q.second), double(q.first));
    });
    // Opposite pairs leave together, so the edges still close the polygon.
    while (int(edges.size()) > sides) {
        const std::pair<int, int> e = edges.front();
        edges.erase(edges.begin());
        edges.erase(std::find(edges.begin(), edges.end(), std::make_pair(-e.first, -e.second)));
    }
    auto point = [](int x, int y, int z) {
        return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " ) ";
    };
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    int x = 0, y = 0;
    for (const auto& [dx, dy] : edges) {
        text += point(x + dx, y + dy, 0) + point(x, y, 0) + point(x, y, height) + "wall 0 0 0 1 1\n";
        x += dx;
        y += dy;
    }
    text += point(64, 0, height) + point(0, 0, height) + point(0, 64, height) + "wall 0 0 0 1 1\n";
    text += point(0, 64, 0) + point(0, 0, 0) + point(64, 0, 0) + "wall 0 0 0 1 1\n";
    return text + "}\n}\n";
}

// A brush record of `faces` triangles over `vertices` vertices: what a
// native file can carry whatever the brush builder makes.
std::vector<uint8_t> SavedBrushRecord(QuakeDocFixture& fixture, int faces, int vertices)
{
    std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
    auto* brush = new CQBrush(0);
    brush->m_vertices.reset(new vec3[size_t(vertices)]);
    for (int i = 0; i < vertices; ++i)
        brush->m_vertices[size_t(i)] = vec3(float(i), float(i % 7), float(i % 3));
    brush->m_vertexCount = vertices;
    brush->m_faces.reset(new CQBrush::BrushFace_t[size_t(faces)]);
    for (int f = 0; f < faces; ++f) {
        std::unique_ptr<CQBrush::BrushFace_t::Point_t[]> points(new CQBrush::BrushFace_t::Point_t[3]);
        for (int c = 0; c < 3; ++c)
            points[size_t(c)].m_vertex = (f + c) % vertices;
        brush->m_faces[size_t(f)].SetPoints(std::move(points), 3);
        brush->m_faces[size_t(f)].m_textureName = "wall";
    }
    brush->m_faceCount = faces;
    doc->AssignUID(brush);
    doc->AddObjectToMap(brush);
    return Save(doc.get());
}

// Every brush the editor holds is one it builds, exports and imports again:
// the native file's brushes keep to the builder's bounds.
TEST(NativeFileWithBrushes, BrushesKeepToTheBoundsTheImportAndTheBuilderHold)
{
    QuakeDocFixture fixture(0);
    std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
    CQuakeMap format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("prism.map", PrismMap(CQBrush::kMaxPlanes - 2, 64)).c_str(),
                              doc.get()));
    ASSERT_EQ(1u, BrushesOf(doc.get()).size());
    ASSERT_EQ(CQBrush::kMaxPlanes, BrushesOf(doc.get())[0]->m_faceCount);

    // The largest brush reads from the native file, exports and imports again.
    auto back = std::make_unique<COrvexDoc>();
    CMemFile file(Save(doc.get()));
    CString error;
    ASSERT_TRUE(ReadOrvexMap(&file, back.get(), &error)) << error.c_str();
    ASSERT_EQ(1u, BrushesOf(back.get()).size());
    const std::string exported = fixture.folder.Native("exported.map");
    ASSERT_TRUE(format.Export(exported.c_str(), false, back.get()));
    std::unique_ptr<COrvexDoc> again = fixture.NewDoc();
    CQuakeMap reader;
    ASSERT_TRUE(reader.Import(exported.c_str(), again.get()));
    ASSERT_EQ(1u, BrushesOf(again.get()).size());
    EXPECT_EQ(CQBrush::kMaxPlanes, BrushesOf(again.get())[0]->m_faceCount);

    // A record past the bounds is no brush the editor made: the file is refused.
    struct Case {
        int faces, vertices;
        bool read;
    };
    const Case cases[] = {{CQBrush::kMaxPlanes, 3, true},
                          {CQBrush::kMaxPlanes + 1, 3, false},
                          {10000, 3, false},
                          {4, CQBrush::kMaxVertices, true},
                          {4, CQBrush::kMaxVertices + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.faces) + " faces, " + std::to_string(c.vertices) + " vertices");
        CMemFile record(SavedBrushRecord(fixture, c.faces, c.vertices));
        auto read = std::make_unique<COrvexDoc>();
        EXPECT_EQ(ReadOrvexMap(&record, read.get(), &error), c.read) << error.c_str();
        if (!c.read) {
            EXPECT_FALSE(error.IsEmpty());
            EXPECT_TRUE(BrushesOf(read.get()).empty());
        }
    }
}

}  // namespace
