// The origins the games read come back: a brush entity keeps the "origin"
// its map gave it (the point the game places and turns its brushes by),
// through the native file, a move and a turn, and one that had none writes
// none; an entity that owns nothing writes its origin as read while it has
// not moved, and as the shortest decimals of its position after a move.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
// The key lines of the entity of a class, up to its first brush.
std::vector<std::string> KeysOf(const std::string& text, const std::string& className)
{
    std::istringstream in(text);
    std::vector<std::string> block;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "{") {
            if (inside)
                break;
            block.clear();
            continue;
        }
        if (line == "}") {
            if (inside)
                break;
            continue;
        }
        block.push_back(line);
        inside = inside || line == "\"classname\" \"" + className + "\"";
    }
    return inside ? block : std::vector<std::string>();
}

// The value of key in the entity's lines, or "(none)".
std::string ValueOf(const std::vector<std::string>& keys, const std::string& key)
{
    const std::string start = "\"" + key + "\" \"";
    for (const std::string& line : keys)
        if (line.rfind(start, 0) == 0)
            return line.substr(start.size(), line.size() - start.size() - 1);
    return "(none)";
}

struct Origins {
    const char* rotating;
    const char* door;
    const char* light;
};

void ExpectOrigins(const std::string& text, const Origins& want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(ValueOf(KeysOf(text, "func_rotating"), "origin"), want.rotating) << text;
    EXPECT_EQ(ValueOf(KeysOf(text, "func_door"), "origin"), want.door) << text;
    // A brush entity read without one writes none.
    EXPECT_EQ(ValueOf(KeysOf(text, "func_wall"), "origin"), "(none)") << text;
    EXPECT_EQ(ValueOf(KeysOf(text, "light"), "origin"), want.light) << text;
}

using Game = QuakeMapGame;

std::vector<CMapObject*> AllObjects(COrvexDoc* doc)
{
    std::vector<CMapObject*> out;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            out.push_back(o);
    return out;
}
}  // namespace

TEST(QuakeEntityOrigins, ComeBackThroughTheNativeFileAMoveAndATurnInEveryGame)
{
    const int world[2][3] = {{-512, -512, -64}, {512, 512, 0}};
    const int fan[2][3] = {{-32, -32, -96}, {32, 32, -64}};
    const int door[2][3] = {{448, -32, 12288}, {512, 0, 12352}};
    const int wall[2][3] = {{0, 128, 0}, {64, 192, 64}};
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        Game g(game);
        fixtures::ConsoleRecorder console;
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(game, world[0], world[1]) + "}\n" +
                                 "{\n\"classname\" \"func_rotating\"\n\"model2\" \"models/fan.md3\"\n"
                                 "\"origin\" \"8 -16 -82\"\n" +
                                 BoxBrushText(game, fan[0], fan[1]) + "}\n" +
                                 "{\n\"classname\" \"func_door\"\n\"origin\" \"480.3333333333333 -16 12345.25\"\n" +
                                 BoxBrushText(game, door[0], door[1]) + "}\n" + "{\n\"classname\" \"func_wall\"\n" +
                                 BoxBrushText(game, wall[0], wall[1]) + "}\n" +
                                 "{\n\"classname\" \"light\"\n\"origin\" \"480.3333333333333 12345.25 -0.125\"\n}\n";
        auto doc = g.Import(text);
        const Origins asRead = {"8 -16 -82", "480.3333333333333 -16 12345.25", "480.3333333333333 12345.25 -0.125"};
        ExpectOrigins(g.Export(doc.get()), asRead, "imported");
        auto reloaded = LoadNative(SaveNative(doc.get()));
        ExpectOrigins(g.Export(reloaded.get()), asRead, "saved and read back");

        // Moved as the views move a selection: each object by the same step.
        vec3 by(16.0f, -32.0f, 8.0f);
        for (CMapObject* o : AllObjects(reloaded.get()))
            Sys_Translate(o, &by, reloaded.get());
        const Origins moved = {"24 -48 -74", "496.3333333333333 -48 12353.25", "496.3333333333333 12313.25 7.875"};
        ExpectOrigins(g.Export(reloaded.get()), moved, "moved");
        ExpectOrigins(g.Export(LoadNative(SaveNative(reloaded.get())).get()), moved, "moved, saved and read back");

        // A quarter turn about the world's centre turns the brushes' origin
        // with them.
        SysRotateRecord turn{mat3x3(vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1)), vec3(0, 0, 0), reloaded.get()};
        for (CMapObject* o : AllObjects(reloaded.get()))
            Sys_Rotate(o, &turn, nullptr);
        const std::string turned = g.Export(reloaded.get());
        EXPECT_EQ(ValueOf(KeysOf(turned, "func_rotating"), "origin"), "48 24 -74") << turned;
        EXPECT_EQ(ValueOf(KeysOf(turned, "func_wall"), "origin"), "(none)") << turned;
    }
}
