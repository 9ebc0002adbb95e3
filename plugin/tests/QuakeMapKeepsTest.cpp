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
