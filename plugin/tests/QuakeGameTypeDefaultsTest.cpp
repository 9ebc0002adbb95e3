// The shipped game types give a key a default only where that is what the
// game itself does when the key is missing: an export writes the defaults of
// every entity, so a default the game reads otherwise would change how the
// game plays a map that never set the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CEntDef.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjProp.h"
#include "editor/model/StandInKeys.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
// A key whose old default the game read another way, and what the game's
// own code does when the key is missing.
struct GameWithoutKey {
    int game;  // 0 Quake, 1 Quake 2, 2 Quake 3
    const char* className;
    const char* key;
    const char* withoutKey;
};

const GameWithoutKey kReadAnotherWay[] = {
    // Quake: the game's QuakeC and the light tool.
    {0, "func_door_secret", "wait", "5 (doors.qc; the default was 3)"},
    {0, "func_door_secret", "speed", "always 50, the key is not read (doors.qc; the default was 100)"},
    {0, "func_plat", "sounds", "2 (plats.qc; the default was 1)"},
    {0, "item_sigil", "spawnflags", "no episode: the game stops with \"no spawnflags\" (items.qc; the default was 1)"},
    {0, "func_episodegate", "spawnflags", "0: the gate never appears (misc.qc; the default was 1)"},
    {0, "misc_fireball", "speed", "0: its \"self.speed == 1000\" sets nothing (misc.qc; the default was 1000)"},
    {0, "light", "angle", "a 20 degree spotlight cone (light tool; the default was 40)"},
    {0, "light_torch_small_walltorch", "angle", "a 20 degree spotlight cone (light tool; the default was 40)"},
    // Quake 2: the game library.
    {1, "worldspawn", "skyaxis", "0 0 0 (g_spawn.c; the default was 0 0 1)"},
    {1, "func_door_secret", "wait", "5 (g_func.c; the default was 3)"},
    {1, "func_door_secret", "speed", "always 50, the key is not read (g_func.c; the default was 100)"},
    {1, "func_button", "wait", "3 (g_func.c; the default was 1)"},
    {1, "func_train", "dmg", "100 (g_func.c; the default was 2)"},
    {1, "trigger_gravity", "gravity", "the trigger is removed; 1 is normal gravity (g_trigger.c; the default was 800)"},
    {1, "target_lightramp", "message", "the ramp is removed (g_target.c; the default was az)"},
    {1, "target_lightramp", "speed", "0 (g_target.c; the default was 1)"},
    {1, "misc_explobox", "mass", "400 (g_misc.c; the default was 100)"},
    {1, "misc_explobox", "health", "10 (g_misc.c; the default was 80)"},
    // Quake 3: the game code and the map compiler.
    {2, "worldspawn", "_color", "0 0 0: no ambient light (q3map light.c; the default was 1 1 1)"},
    {2, "func_door", "speed", "400 (g_mover.c; the default was 100)"},
    {2, "func_door", "light", "no constant light; \"0\" makes one (g_mover.c InitMover; the default was 0)"},
    {2, "func_train", "light", "no constant light; \"0\" makes one (g_mover.c InitMover; the default was 0)"},
    {2, "func_plat", "height", "the model's height less the lip; \"0\" never moves (g_mover.c; the default was 0)"},
    {2, "func_timer", "random", "1 (g_trigger.c; the default was 0)"},
};

CObjProp* DefinitionKey(QuakeDocFixture& fixture, const char* className, const char* key)
{
    CGameDef* def = fixture.GameDef();
    if (!def)
        return nullptr;
    CEntDef* entity = std::string(className) == "worldspawn" ? def->Worldspawn() : def->EntDefForName(className);
    return entity ? entity->FindKey(key) : nullptr;
}

// The key lines of the first entity of a class in map text.
std::vector<std::string> KeysOf(const std::string& text, const std::string& className)
{
    std::istringstream in(text);
    std::vector<std::string> block;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "{" || line == "}") {
            if (inside)
                break;
            block.clear();
            continue;
        }
        block.push_back(line);
        inside = inside || line == "\"classname\" \"" + className + "\"";
    }
    return inside ? block : std::vector<std::string>();
}

bool HasKey(const std::vector<std::string>& keys, const std::string& key)
{
    for (const std::string& line : keys)
        if (line.rfind("\"" + key + "\" ", 0) == 0)
            return true;
    return false;
}
}  // namespace

TEST(QuakeGameTypeDefaults, KeysTheGameReadsAnotherWayWhenMissingHaveNone)
{
    for (const GameWithoutKey& c : kReadAnotherWay) {
        SCOPED_TRACE("game " + std::to_string(c.game) + " " + c.className + " " + c.key);
        QuakeDocFixture fixture(c.game, true);
        CObjProp* key = DefinitionKey(fixture, c.className, c.key);
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key->GetString(), "") << "the game without the key: " << c.withoutKey;
    }
}

// An entity read without those keys is written without them: the game
// reads the exported map as it read the map it was imported from.
TEST(QuakeGameTypeDefaults, APlainImportAndExportAddsNoKeyTheGameReadsAnotherWay)
{
    const int box[2][3] = {{0, 0, 0}, {64, 64, 64}};
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        QuakeDocFixture fixture(game, true);
        fixtures::ConsoleRecorder console;
        std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
        std::vector<const GameWithoutKey*> checked;
        for (const GameWithoutKey& c : kReadAnotherWay) {
            if (c.game != game || std::string(c.className) == "worldspawn")
                continue;
            checked.push_back(&c);
            if (!KeysOf(text, c.className).empty())
                continue;
            CObjProp* key = DefinitionKey(fixture, c.className, c.key);
            ASSERT_NE(key, nullptr) << c.className;
            text += "{\n\"classname\" \"" + std::string(c.className) + "\"\n";
            // Brush entities own a brush; the others stand on their own.
            const bool owner = fixture.GameDef()->EntDefForName(c.className)->IsOwner();
            text += owner ? BoxBrushText(game, box[0], box[1]) : "\"origin\" \"0 0 0\"\n";
            text += "}\n";
        }
        auto doc = fixture.NewDoc();
        ASSERT_TRUE(FormatOf(game)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        const std::string path = fixture.folder.Native("out.map");
        ASSERT_TRUE(FormatOf(game)->Export(path.c_str(), false, doc.get()));
        const std::string out = QuakeDocFixture::ReadFile(path);
        for (const GameWithoutKey* c : checked) {
            const auto keys = KeysOf(out, c->className);
            EXPECT_FALSE(keys.empty()) << c->className << "\n" << out;
            EXPECT_FALSE(HasKey(keys, c->key)) << c->className << " " << c->key << "\n" << out;
        }
    }
}

namespace {
// The key lines of each entity of map text, in order; brushes left out.
std::vector<std::vector<std::string>> EntityKeyLines(const std::string& text)
{
    std::vector<std::vector<std::string>> entities;
    std::istringstream in(text);
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "{") {
            if (++depth == 1)
                entities.emplace_back();
        } else if (line == "}") {
            --depth;
        } else if (depth == 1) {
            entities.back().push_back(line);
        }
    }
    return entities;
}

std::string KeyLine(const std::string& key, const std::string& value) { return "\"" + key + "\" \"" + value + "\""; }

// The lines of the keys of one setting, in order: the game takes the last.
std::vector<std::string> LinesOfNames(const std::vector<std::string>& lines, const char* const* names)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        for (const char* const* n = names; *n; ++n)
            if (line.rfind("\"" + std::string(*n) + "\" ", 0) == 0)
                out.push_back(line);
    return out;
}

bool InGroup(const char* const* group, const char* name)
{
    for (const char* const* n = group; *n; ++n)
        if (std::string(*n) == name)
            return true;
    return false;
}
}  // namespace

// Every definition of every shipped game is walked for keys that another
// name stands in for ("angle" beside "angles"): an entity of that class
// read with only the other name is written with that one only, whatever
// default the definition gives the key.
TEST(QuakeGameTypeDefaults, NoDefaultIsWrittenBesideTheNameAnEntityGivesTheSettingBy)
{
    const int box[2][3] = {{0, 0, 0}, {64, 64, 64}};
    for (int game : {0, 1, 2}) {
        SCOPED_TRACE("game " + std::to_string(game));
        QuakeDocFixture fixture(game, true);
        struct Given {
            std::string className, key, other;
        };
        std::vector<Given> given;
        std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
        int withDefault = 0;
        for (CEntDef* def = fixture.GameDef()->EntDefList()->head; def; def = static_cast<CEntDef*>(def->next)) {
            // A group's keys are not kept: its brushes join a group of the editor.
            if (def->IsBaseClass() || std::string(def->GetClassNameA()) == "func_group")
                continue;
            for (CObjProp* key = def->GetKeys()->head; key; key = static_cast<CObjProp*>(key->next))
                for (const char* const* const* group = StandInKeyGroups(); *group; ++group) {
                    if (!InGroup(*group, key->GetName()))
                        continue;
                    withDefault += key->GetString()[0] != 0;
                    for (const char* const* other = *group; *other; ++other) {
                        if (std::string(*other) == key->GetName())
                            continue;
                        given.push_back({def->GetClassNameA(), key->GetName(), *other});
                        text += "{\n\"classname\" \"" + given.back().className + "\"\n\"_case\" \"" +
                                std::to_string(given.size() - 1) + "\"\n" + KeyLine(*other, "12 180 7") + "\n";
                        text += def->IsOwner() ? BoxBrushText(game, box[0], box[1]) : "\"origin\" \"8 16 -24\"\n";
                        text += "}\n";
                    }
                }
        }
        // The walk meets the facing key of every game, with its default.
        EXPECT_GT(withDefault, 10);
        auto doc = fixture.NewDoc();
        fixtures::ConsoleRecorder console;
        ASSERT_TRUE(FormatOf(game)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        const std::string path = fixture.folder.Native("out.map");
        // Also after the document went through its native file.
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "reopened" : "imported");
            std::unique_ptr<COrvexDoc> back = reopened ? LoadNative(SaveNative(doc.get())) : nullptr;
            ASSERT_TRUE(FormatOf(game)->Export(path.c_str(), false, reopened ? back.get() : doc.get()));
            int checked = 0;
            for (const auto& lines : EntityKeyLines(QuakeDocFixture::ReadFile(path))) {
                if (lines.size() < 2 || lines[1].rfind("\"_case\" ", 0) != 0)
                    continue;
                const Given& g = given[size_t(std::stoi(lines[1].substr(9)))];
                SCOPED_TRACE(g.className + " read with " + g.other + ", defining " + g.key);
                EXPECT_FALSE(HasKey(lines, g.key));
                EXPECT_NE(std::find(lines.begin(), lines.end(), KeyLine(g.other, "12 180 7")), lines.end());
                ++checked;
            }
            EXPECT_EQ(checked, int(given.size()));
        }
    }
}

// Shaped like the spawn points of community maps: "angles" only, "angle"
// only, and both in either order. What the game reads (the last key of the
// setting) comes back after an import and export, and after a reopen.
TEST(QuakeGameTypeDefaults, AFacingComesBackAsTheGameReadItWhicheverKeysGiveIt)
{
    const char* const facing[] = {"angle", "angles", nullptr};
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // as read, after the class name
    } cases[] = {
        {"angles only", {KeyLine("origin", "-1024 512.5 24"), KeyLine("angles", "0 180 0")}},
        {"angle only", {KeyLine("angle", "90"), KeyLine("origin", "64 64 24")}},
        {"angle after angles", {KeyLine("angles", "0 180 0"), KeyLine("angle", "270"), KeyLine("origin", "0 0 24")}},
        {"angles after angle", {KeyLine("angle", "270"), KeyLine("angles", "0 180 0"), KeyLine("origin", "0 0 24")}},
        {"angle 0 after angles", {KeyLine("angles", "0 90 0"), KeyLine("angle", "0"), KeyLine("origin", "0 0 24")}},
    };
    for (int game : {0, 1, 2}) {
        const char* className = game == 2 ? "team_CTF_bluespawn" : "info_player_deathmatch";
        for (const Case& c : cases) {
            SCOPED_TRACE("game " + std::to_string(game) + ", " + c.what);
            QuakeDocFixture fixture(game, true);
            ASSERT_NE(fixture.GameDef()->EntDefForName(className), nullptr);
            std::string text = "{\n\"classname\" \"worldspawn\"\n}\n{\n" + KeyLine("classname", className) + "\n";
            for (const std::string& k : c.keys)
                text += k + "\n";
            text += "}\n";
            auto doc = fixture.NewDoc();
            ASSERT_TRUE(FormatOf(game)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
            const std::vector<std::string> want = LinesOfNames(c.keys, facing);
            const std::string path = fixture.folder.Native("out.map");
            for (bool reopened : {false, true}) {
                SCOPED_TRACE(reopened ? "reopened" : "imported");
                std::unique_ptr<COrvexDoc> back = reopened ? LoadNative(SaveNative(doc.get())) : nullptr;
                ASSERT_TRUE(FormatOf(game)->Export(path.c_str(), false, reopened ? back.get() : doc.get()));
                const auto entities = EntityKeyLines(QuakeDocFixture::ReadFile(path));
                ASSERT_EQ(entities.size(), 2u);
                EXPECT_EQ(LinesOfNames(entities[1], facing), want);
            }
        }
    }
}
