// After a turn or a mirror the game faces each entity the way it turned:
// the facing is read here from the written keys by the games' own rules
// (a yaw, its up and down values for movers, pitch yaw roll, Quake's
// spotlight "mangle" as yaw and pitch up), and compared with the edit
// applied to the facing read before it. Turns and mirrors that add up to
// nothing give the map back, and the native file gives back the export.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CEntity.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

struct V {
    double x = 0, y = 0, z = 0;
};

V Times(const double m[3][3], const V& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

double Rad(double degrees) { return degrees * kPi / 180.0; }

std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> out;
    for (std::string w; in >> w;) {
        double v = 0;
        std::from_chars(w.data(), w.data() + w.size(), v);
        out.push_back(v);
    }
    return out;
}

// One entity of a written map: its keys in order.
struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string Value(const std::string& name) const
    {
        for (const auto& k : keys)
            if (k.first == name)
                return k.second;
        return "";
    }
    bool Has(const std::string& name) const
    {
        for (const auto& k : keys)
            if (k.first == name)
                return true;
        return false;
    }
};

std::vector<Entity> EntitiesOf(const std::string& text)
{
    std::vector<Entity> out;
    std::istringstream in(text);
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "{") {
            if (++depth == 1)
                out.emplace_back();
            continue;
        }
        if (line == "}") {
            --depth;
            continue;
        }
        if (depth == 1 && line.size() > 2 && line[0] == '"') {
            const size_t a = line.find('"', 1), b = line.find('"', a + 1);
            out.back().keys.emplace_back(line.substr(1, a - 1), line.substr(b + 1, line.size() - b - 2));
        }
    }
    return out;
}

// What the game reads as the way an entity faces, from one key: the
// forward direction and, for pitch yaw roll, the up direction too.
struct Seen {
    V forward, up;
    bool hasUp = false;
};

// Quake's AngleVectors: pitch yaw roll, pitch down positive.
Seen FromAngles(double pitch, double yaw, double roll)
{
    const double sp = std::sin(Rad(pitch)), cp = std::cos(Rad(pitch));
    const double sy = std::sin(Rad(yaw)), cy = std::cos(Rad(yaw));
    const double sr = std::sin(Rad(roll)), cr = std::cos(Rad(roll));
    Seen s;
    s.forward = {cp * cy, cp * sy, -sp};
    s.up = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
    s.hasUp = true;
    return s;
}

// A yaw; a mover's -1 and -2 are straight up and down.
Seen FromYaw(double yaw, bool mover)
{
    Seen s;
    if (mover && (yaw == -1 || yaw == -2))
        s.forward = {0, 0, yaw == -1 ? 1.0 : -1.0};
    else
        s.forward = {std::cos(Rad(yaw)), std::sin(Rad(yaw)), 0};
    return s;
}

// A Quake light tool's spotlight "mangle": yaw, pitch up, roll unused.
Seen FromSpotlight(double yaw, double pitch)
{
    Seen s;
    s.forward = {std::cos(Rad(yaw)) * std::cos(Rad(pitch)), std::sin(Rad(yaw)) * std::cos(Rad(pitch)),
                 std::sin(Rad(pitch))};
    return s;
}

bool IsMover(const std::string& className) { return className == "func_door" || className == "func_button"; }

// Every facing key of the entity as the game reads it (a missing "angle"
// of a class that faces is yaw 0, as the games read it).
std::map<std::string, Seen> FacingsOf(const Entity& e, int game)
{
    std::map<std::string, Seen> out;
    const std::string className = e.Value("classname");
    const bool light = className.rfind("light", 0) == 0;
    for (const auto& [name, value] : e.keys) {
        const std::vector<double> n = Numbers(value);
        if (name == "angle" && !(light && game == 0) && n.size() == 1)
            out[name] = FromYaw(n[0], IsMover(className));
        else if ((name == "angles" || (name == "mangle" && !light)) && n.size() == 3)
            out[name] = FromAngles(n[0], n[1], n[2]);
        else if (name == "mangle" && light && n.size() == 3)
            out[name] = FromSpotlight(n[0], n[1]);
    }
    return out;
}

struct Edit {
    const char* what;
    bool mirror;
    V axis;  // the turn's axis, or the mirror's normal
    double degrees;
};

// The edit's matrix, built here from the axis and the angle.
void MatrixOf(const Edit& e, double m[3][3])
{
    const V& k = e.axis;
    if (e.mirror) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double ki = i == 0 ? k.x : (i == 1 ? k.y : k.z), kj = j == 0 ? k.x : (j == 1 ? k.y : k.z);
                m[i][j] = (i == j ? 1.0 : 0.0) - 2 * ki * kj;
            }
        return;
    }
    const double c = std::cos(Rad(e.degrees)), s = std::sin(Rad(e.degrees)), t = 1 - c;
    m[0][0] = c + t * k.x * k.x, m[0][1] = t * k.x * k.y - s * k.z, m[0][2] = t * k.x * k.z + s * k.y;
    m[1][0] = t * k.x * k.y + s * k.z, m[1][1] = c + t * k.y * k.y, m[1][2] = t * k.y * k.z - s * k.x;
    m[2][0] = t * k.x * k.z - s * k.y, m[2][1] = t * k.y * k.z + s * k.x, m[2][2] = c + t * k.z * k.z;
}

void ExpectNear(const V& want, const V& got, const std::string& what)
{
    EXPECT_NEAR(want.x, got.x, 1e-5) << what;
    EXPECT_NEAR(want.y, got.y, 1e-5) << what;
    EXPECT_NEAR(want.z, got.z, 1e-5) << what;
}

std::string Point(int x, int y, int z)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

std::string PointEntity(const std::string& className, const std::string& origin,
                        const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::string text = "{\n\"classname\" \"" + className + "\"\n";
    for (const auto& [k, v] : keys)
        text += "\"" + k + "\" \"" + v + "\"\n";
    return text + "\"origin\" \"" + origin + "\"\n}\n";
}

std::string BrushEntity(int game, const std::string& className, const std::string& angle, const int lo[3],
                        const int hi[3])
{
    return "{\n\"classname\" \"" + className + "\"\n\"angle\" \"" + angle + "\"\n" + BoxBrushText(game, lo, hi) +
           "}\n";
}

// A map shaped as real maps are: starts with "angle" or none, movers with
// their move direction, views and models with "angles" (alone or beside
// "angle" in step with it), a Quake spotlight with "mangle" and its cone,
// and an item whose box lies off its origin at the edge of the world, so
// that its box reaches past the brushes.
std::string MapText(int game)
{
    const int worldLo[3] = {-512, -512, -128}, worldHi[3] = {512, 512, 128};
    const int doorLo[3] = {64, -32, 0}, doorHi[3] = {128, 32, 96};
    const int buttonLo[3] = {-128, 64, 32}, buttonHi[3] = {-120, 80, 48};
    std::string text = "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(game, worldLo, worldHi) + "}\n";
    text += PointEntity("info_player_start", Point(-256, 128, 24), {{"angle", "90"}});
    text += PointEntity("info_player_deathmatch", Point(256, -128, 24), {});
    text += BrushEntity(game, "func_door", game == 1 ? "-2" : "-1", doorLo, doorHi);
    text += BrushEntity(game, "func_button", "180", buttonLo, buttonHi);
    if (game == 0) {
        text += PointEntity("light", Point(0, 0, 96), {{"angle", "40"}, {"mangle", "45 -30 0"}});
        text += PointEntity("info_intermission", Point(-64, -64, 64), {{"mangle", "10 270 0"}});
        text += PointEntity("info_teleport_destination", Point(32, 256, 24), {{"angle", "315"}});
        text += PointEntity("item_health", Point(496, 496, 16), {});
    } else if (game == 1) {
        text += PointEntity("info_player_intermission", Point(-64, -64, 64), {{"angles", "20 45 0"}});
        text += PointEntity("info_player_coop", Point(32, 256, 24), {{"angle", "315"}});
        text += PointEntity("item_health", Point(496, 496, 16), {});
    } else {
        text += PointEntity("misc_model", Point(128, 128, 0), {{"model", "models/a.md3"}, {"angles", "0 90 0"}});
        text += PointEntity("misc_model", Point(-128, 128, 0), {{"model", "models/b.md3"}, {"angle", "30"}});
        text += PointEntity("info_player_intermission", Point(-64, -64, 64), {{"angle", "30"}, {"angles", "-10 30 0"}});
        text += PointEntity("misc_teleporter_dest", Point(32, 256, 24), {{"angle", "315"}});
        text += PointEntity("info_player_deathmatch", Point(-256, -256, 24), {{"angles", "0 135 0"}});
        text += PointEntity("item_health", Point(496, 496, 16), {});
    }
    // A point entity without an origin stands at 0 0 0, as the games put it.
    text += "{\n\"classname\" \"info_null\"\n\"targetname\" \"t1\"\n}\n";
    return text;
}

using Game = QuakeMapGame;

void SelectAll(COrvexDoc* doc)
{
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        doc->AddObjectToSelection(o);
}

void Apply(COrvexDoc* doc, const Edit& e, const dvec3& centre)
{
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle(e.what);
    const dvec3 axis(e.axis.x, e.axis.y, e.axis.z);
    if (e.mirror) {
        doc->MirrorSelection(centre, axis);
    } else {
        SysTurnRecord record{dmat3x3::Turn(axis, e.degrees), centre, doc};
        doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
    }
    doc->UpdateSelectionInterface();
}

bool Tilts(const double m[3][3]) { return std::fabs(m[2][2] - 1) > 1e-12; }

const Edit kEdits[] = {
    {"a quarter turn about Z", false, {0, 0, 1}, 90},
    {"a half turn about Z", false, {0, 0, 1}, 180},
    {"a quarter turn back about Z", false, {0, 0, -1}, 90},
    {"15 degrees about Z", false, {0, 0, 1}, 15},
    {"45 degrees about Z", false, {0, 0, 1}, 45},
    {"a quarter turn about X", false, {1, 0, 0}, 90},
    {"a quarter turn about Y", false, {0, 1, 0}, 90},
    {"30 degrees about X", false, {1, 0, 0}, 30},
    {"a mirror across X", true, {1, 0, 0}, 0},
    {"a mirror across Y", true, {0, 1, 0}, 0},
    {"a mirror across Z", true, {0, 0, 1}, 0},
};
}  // namespace

TEST(QuakeEntityFacings, TurnsAndMirrorsTurnTheFacingTheGameReads)
{
    for (int game : {0, 1, 2}) {
        for (const Edit& edit : kEdits) {
            SCOPED_TRACE("game " + std::to_string(game) + ": " + edit.what);
            Game g(game);
            fixtures::ConsoleRecorder console;
            auto doc = g.Import(MapText(game));
            const std::vector<Entity> before = EntitiesOf(g.Export(doc.get()));
            SelectAll(doc.get());
            Apply(doc.get(), edit, dvec3(0, 0, 0));
            const std::string text = g.Export(doc.get());
            const std::vector<Entity> after = EntitiesOf(text);
            ASSERT_EQ(before.size(), after.size()) << text;
            double m[3][3];
            MatrixOf(edit, m);
            for (size_t i = 1; i < before.size(); ++i) {
                const std::string className = before[i].Value("classname");
                SCOPED_TRACE(className);
                const std::map<std::string, Seen> was = FacingsOf(before[i], game);
                const std::map<std::string, Seen> now = FacingsOf(after[i], game);
                for (const auto& [key, seen] : was) {
                    ASSERT_TRUE(now.count(key)) << key << "\n" << text;
                    V want = Times(m, seen.forward);
                    const Seen& got = now.at(key);
                    if (key == "angle") {
                        // A yaw holds no pitch: the game faces the level part
                        // of the turned direction; none left, a mover moves
                        // straight up or down, and nothing else can say it.
                        const double level = std::hypot(want.x, want.y);
                        if (level < 1e-9 && !IsMover(className))
                            continue;
                        if (level >= 1e-9)
                            want = {want.x / level, want.y / level, 0};
                    }
                    ExpectNear(want, got.forward, key + " forward: " + after[i].Value(key));
                    if (seen.hasUp)
                        ExpectNear(Times(m, seen.up), got.up, key + " up: " + after[i].Value(key));
                }
                // What the entity gives stays what the game reads: no key is
                // added that overrides it, and a light's cone stays.
                if (before[i].Has("angle") && !before[i].Has("angles")) {
                    EXPECT_FALSE(after[i].Has("angles")) << text;
                }
                if (className == "light") {
                    EXPECT_EQ(after[i].Value("angle"), "40");
                }
                if (!Tilts(m) && !edit.mirror && edit.degrees == 90 && edit.axis.z == 1) {
                    // A quarter turn writes short exact numbers.
                    if (className == "info_player_start") {
                        EXPECT_EQ(after[i].Value("angle"), "180");
                    }
                    if (className == "info_player_deathmatch" && before[i].Has("angle")) {
                        EXPECT_EQ(after[i].Value("angle"), "90");
                    }
                    if (className == "func_door") {
                        EXPECT_EQ(after[i].Value("angle"), before[i].Value("angle"));
                    }
                    if (className == "func_button") {
                        EXPECT_EQ(after[i].Value("angle"), "270");
                    }
                    if (className == "misc_model" && before[i].Has("angles")) {
                        EXPECT_EQ(after[i].Value("angles"), "0 180 0");
                    }
                }
            }
        }
    }
}

// Four quarter turns of the menu, two mirrors on each axis, eight turns of
// 45 and 24 of 15 degrees about the selection's own centre give the map
// back: its brushes, its origins and every facing key as they were.
TEST(QuakeEntityFacings, TurnsAndMirrorsThatAddUpToNothingGiveTheMapBack)
{
    struct Run {
        const char* what;
        int times;
        int menu;  // 0: none; 1: Rotate 90 CW; 2..4: Flip on X, Y, Z
        Edit edit;
        bool exactBytes;
    };
    const Run runs[] = {
        {"four of the menu's Rotate 90 CW", 4, 1, {}, true},
        {"two of the menu's Flip On X Axis", 2, 2, {}, true},
        {"two of the menu's Flip On Y Axis", 2, 3, {}, true},
        {"two of the menu's Flip On Z Axis", 2, 4, {}, true},
        {"two half turns about X", 2, 0, {"half", false, {1, 0, 0}, 180}, true},
        {"two half turns about Y", 2, 0, {"half", false, {0, 1, 0}, 180}, true},
        {"eight turns of 45 degrees", 8, 0, {"45", false, {0, 0, 1}, 45}, false},
        {"24 turns of 15 degrees", 24, 0, {"15", false, {0, 0, 1}, 15}, false},
    };
    for (int game : {0, 1, 2}) {
        for (const Run& run : runs) {
            SCOPED_TRACE("game " + std::to_string(game) + ": " + run.what);
            Game g(game);
            fixtures::ConsoleRecorder console;
            TopView view;
            auto doc = g.Import(MapText(game));
            doc->SetViews(&view);
            const std::string original = g.Export(doc.get());
            SelectAll(doc.get());
            for (int i = 0; i < run.times; ++i) {
                switch (run.menu) {
                case 1: doc->OnToolsRotate90cw(); break;
                case 2: doc->OnToolsFliponxaxis(); break;
                case 3: doc->OnToolsFliponyaxis(); break;
                case 4: doc->OnToolsFliponzaxis(); break;
                default: Apply(doc.get(), run.edit, doc->GetExactSelCenter()); break;
                }
            }
            const std::string text = g.Export(doc.get());
            doc->SetViews(nullptr);
            if (run.exactBytes) {
                EXPECT_EQ(text, original);
                continue;
            }
            // Free turns: every number within a few steps of a double of
            // where it was, and the facing keys as they were.
            const std::vector<Entity> was = EntitiesOf(original), now = EntitiesOf(text);
            ASSERT_EQ(was.size(), now.size());
            for (size_t i = 0; i < was.size(); ++i) {
                ASSERT_EQ(was[i].keys.size(), now[i].keys.size()) << text;
                for (size_t k = 0; k < was[i].keys.size(); ++k) {
                    EXPECT_EQ(was[i].keys[k].first, now[i].keys[k].first);
                    if (was[i].keys[k].first != "origin") {
                        EXPECT_EQ(was[i].keys[k].second, now[i].keys[k].second) << was[i].keys[k].first;
                        continue;
                    }
                    const std::vector<double> a = Numbers(was[i].keys[k].second), b = Numbers(now[i].keys[k].second);
                    ASSERT_EQ(a.size(), b.size());
                    for (size_t j = 0; j < a.size(); ++j)
                        EXPECT_NEAR(a[j], b[j], 1e-9) << now[i].keys[k].second;
                }
            }
        }
    }
}

// The native file keeps what the export writes after a turn and a mirror:
// the keys in their places and their numbers as they were written.
TEST(QuakeEntityFacings, TheNativeFileGivesBackTheExportAfterAnyEdit)
{
    const Edit edits[] = {
        {"a quarter turn", false, {0, 0, 1}, 90},
        {"15 degrees", false, {0, 0, 1}, 15},
        {"a quarter turn about X", false, {1, 0, 0}, 90},
        {"a mirror", true, {0, 1, 0}, 0},
    };
    for (int game : {0, 1, 2}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE("game " + std::to_string(game) + ": " + edit.what);
            Game g(game);
            fixtures::ConsoleRecorder console;
            auto doc = g.Import(MapText(game));
            SelectAll(doc.get());
            Apply(doc.get(), edit, dvec3(1.0 / 3, 0, 0));
            const std::string text = g.Export(doc.get());
            auto reloaded = LoadNative(SaveNative(doc.get()));
            const std::string back = g.Export(reloaded.get());
            std::istringstream a(text), b(back);
            for (std::string x, y; std::getline(a, x);) {
                std::getline(b, y);
                EXPECT_EQ(x, y);
            }
        }
    }
}

// A point entity without an "origin" key whose floats give no position (a
// damaged native file holds "nan" there) carries its position as a key: the
// read puts that key first, where the save writes it, so the file saved
// again after a read is the same file.
TEST(QuakeEntityFacings, AnEntityWhoseFloatsAreNoPositionSavesAgainAsItWasRead)
{
    Game g(2);
    auto doc = g.Import("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"angle\" \"90\"\n}\n");
    CEntity* entity = nullptr;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o); e && std::string(e->GetClassname()) == "info_player_start")
            entity = e;
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->OriginKey(), nullptr);
    entity->SetObjectWorldPos(vec3(std::nanf(""), 0, 0), doc.get());
    const auto first = SaveNative(doc.get());
    auto reloaded = LoadNative(first);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(SaveNative(reloaded.get()) == first);
}
