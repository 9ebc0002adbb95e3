// The native map file with the plug-in's brushes: a Quake map imported from
// text is saved, read back and saved again to the same bytes, with its brush
// entity still owning its brushes and its group still holding its members.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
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
