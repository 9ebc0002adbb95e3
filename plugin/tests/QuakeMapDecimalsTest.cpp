// Maps as real Quake 3 maps are made come back as they went in: the detail
// flags and other face numbers, decimal points (a wall half a unit thick
// among them), decimal shifts and the entities' own angle, through the
// export, the native file and a move by whole units; a free turn keeps every
// face on its plane. Files of the earlier native record and maps of whole
// numbers export as they did.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CEntDef.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrientation.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/QuakeText.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(ORVEX_PLUGIN_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

std::vector<uint8_t> ReadDataBytes(const std::string& name)
{
    std::ifstream in(std::string(ORVEX_PLUGIN_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

std::string Joined(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

// The face lines of the brushes of a map text, in order, without the
// patches' rows; each as its tokens.
std::vector<std::vector<std::string>> BrushFaceLines(const std::string& text)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    int depth = 0, skipBelow = -1;
    for (std::string line; std::getline(in, line);) {
        if (line == "{")
            ++depth;
        else if (line == "}" && --depth < skipBelow)
            skipBelow = -1;
        else if (line == "patchDef2")
            skipBelow = depth;
        else if (skipBelow < 0 && depth == 2 && line.rfind("( ", 0) == 0)
            out.push_back(Tokens(line));
    }
    return out;
}

// The token places of a face line's nine coordinates and its texture name.
constexpr int kCoordinates[9] = {1, 2, 3, 6, 7, 8, 11, 12, 13};
constexpr size_t kTextureToken = 15;

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

// A decimal number's text plus a whole number, worked on the digits: the
// text a face line moved by whole units has.
std::string PlusWhole(const std::string& number, long long add)
{
    const bool negative = number[0] == '-';
    const std::string body = negative ? number.substr(1) : number;
    const size_t point = body.find('.');
    const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    const std::string digits = body.substr(0, point) + fraction;
    __int128 value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    if (negative)
        value = -value;
    __int128 scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i)
        scale *= 10;
    value += __int128(add) * scale;
    const bool below = value < 0;
    if (below)
        value = -value;
    std::string text;
    for (size_t i = 0; value > 0 || i <= fraction.size(); ++i) {
        if (i == fraction.size() && !fraction.empty())
            text.insert(text.begin(), '.');
        text.insert(text.begin(), char('0' + int(value % 10)));
        value /= 10;
    }
    // Trailing zeros of the fraction go, and a point with nothing after it.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return (below && text != "0" ? "-" : "") + text;
}

// The source's face lines as the export writes them: the texture name upper
// case, the points moved by offset.
std::vector<std::string> ExpectedLines(const std::string& source, const long long offset[3])
{
    std::vector<std::string> out;
    for (std::vector<std::string> tokens : BrushFaceLines(source)) {
        tokens[kTextureToken] = Upper(tokens[kTextureToken]);
        for (int i = 0; i < 9; ++i)
            tokens[size_t(kCoordinates[i])] = PlusWhole(tokens[size_t(kCoordinates[i])], offset[i % 3]);
        out.push_back(Joined(tokens));
    }
    return out;
}

std::vector<std::string> WrittenLines(const std::string& text)
{
    std::vector<std::string> out;
    for (const auto& tokens : BrushFaceLines(text))
        out.push_back(Joined(tokens));
    return out;
}

void ExpectSameLines(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "face line " << i + 1;
}

// The block of the entity of a class in an exported text.
std::string EntityBlock(const std::string& text, const std::string& className)
{
    const size_t at = text.find("\"classname\" \"" + className + "\"");
    if (at == std::string::npos)
        return "";
    return text.substr(at, text.find('}', at) - at);
}

// A document of one game, the map format of that game, and its exports.
struct GameMaps {
    explicit GameMaps(int game, bool shippedGameType = false) : fixture(game, shippedGameType), gameIndex(game) {}
    std::unique_ptr<CQuakeMap> Format() const
    {
        return gameIndex == 2 ? std::make_unique<CQuake3Map>() : std::make_unique<CQuakeMap>();
    }
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        auto format = Format();
        EXPECT_TRUE(format->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        skipped = format->GetSkippedBlockCount();
        return doc;
    }
    std::string Export(COrvexDoc* doc)
    {
        auto format = Format();
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format->Export(path.c_str(), false, doc));
        leftOut = format->GetUnwritableBrushCount();
        rounded = format->GetRoundedFaceCount();
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    int gameIndex;
    int skipped = 0, leftOut = 0, rounded = 0;
};

constexpr size_t kTwoRoomsBrushes = 11;
}  // namespace

TEST(Quake3MapText, ComesBackLineForLineDirectlyThroughTheNativeFileAndAfterAMove)
{
    const std::string source = ReadData("quake3-two-rooms.map");
    GameMaps maps(2, true);
    fixtures::ConsoleRecorder console;
    auto doc = maps.Import(source);
    EXPECT_EQ(maps.skipped, 1);
    ASSERT_EQ(BrushesOf(doc.get()).size(), kTwoRoomsBrushes);

    const auto check = [&](COrvexDoc* d, const long long offset[3], const char* what) {
        SCOPED_TRACE(what);
        const std::string text = maps.Export(d);
        EXPECT_EQ(maps.leftOut, 0) << console.Text();
        EXPECT_EQ(maps.rounded, 0) << console.Text();
        ExpectSameLines(ExpectedLines(source, offset), WrittenLines(text));
        // The entities' own angle, and no angles beside it.
        EXPECT_EQ(text.find("\"angles\""), std::string::npos) << text;
        EXPECT_NE(EntityBlock(text, "misc_model").find("\"angle\" \"90\"\n"), std::string::npos) << text;
        EXPECT_NE(EntityBlock(text, "info_player_intermission").find("\"angle\" \"180\"\n"), std::string::npos);
    };
    const long long none[3] = {0, 0, 0};
    check(doc.get(), none, "imported");
    check(LoadNative(SaveNative(doc.get())).get(), none, "saved and read back");

    const long long by[3] = {64, -1344, 16};
    for (CQBrush* b : BrushesOf(doc.get()))
        b->SetObjectWorldPos(b->GetObjectWorldPos() + vec3(float(by[0]), float(by[1]), float(by[2])), doc.get());
    check(doc.get(), by, "moved");
    check(LoadNative(SaveNative(doc.get())).get(), by, "moved, saved and read back");
}

namespace {
// The nine coordinates of a face line.
void PointsOf(const std::vector<std::string>& tokens, double p[3][3])
{
    for (int i = 0; i < 9; ++i)
        p[i / 3][i % 3] = std::stod(tokens[size_t(kCoordinates[i])]);
}

// The unit normal and distance of the plane the tools read from the points.
void PlaneOf(const double p[3][3], double n[3], double* d)
{
    const double u[3] = {p[1][0] - p[2][0], p[1][1] - p[2][1], p[1][2] - p[2][2]};
    const double v[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int j = 0; j < 3; ++j)
        n[j] /= length;
    *d = n[0] * p[2][0] + n[1] * p[2][1] + n[2] * p[2][2];
}

// Every written face line gives the plane of its face: the face's corners
// lie on it and it faces the face's way.
void ExpectEveryFaceOnItsPlane(COrvexDoc* doc, const std::string& text)
{
    const auto lines = BrushFaceLines(text);
    size_t line = 0;
    for (CQBrush* b : BrushesOf(doc))
        for (int f = 0; f < b->m_faceCount; ++f, ++line) {
            ASSERT_LT(line, lines.size());
            const CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
            double p[3][3], n[3], d = 0;
            PointsOf(lines[line], p);
            PlaneOf(p, n, &d);
            EXPECT_GT(n[0] * face.m_plane.a + n[1] * face.m_plane.b + n[2] * face.m_plane.c, 0.999)
                << Joined(lines[line]);
            for (int c = 0; c < face.m_pointCount; ++c) {
                const vec3& v = b->m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
                EXPECT_NEAR(n[0] * v.x + n[1] * v.y + n[2] * v.z, d, 0.01) << Joined(lines[line]);
            }
        }
    EXPECT_EQ(line, lines.size());
}

// The tokens after the points: texture, alignment and the three numbers.
std::string Tail(std::vector<std::string> tokens)
{
    tokens.erase(tokens.begin(), tokens.begin() + kTextureToken);
    tokens[0] = Upper(tokens[0]);
    return Joined(tokens);
}
}  // namespace

// A turn by 30 degrees turns every face line's points, in doubles: every
// face is written on decimal points of its own plane, and no brush is left
// out; the faces keep their texture numbers and their detail flags.
TEST(Quake3MapText, AFreeTurnLeavesNoFaceOffItsPlaneAndNoBrushOut)
{
    const std::string source = ReadData("quake3-two-rooms.map");
    GameMaps maps(2, true);
    fixtures::ConsoleRecorder console;
    auto doc = maps.Import(source);
    ASSERT_EQ(BrushesOf(doc.get()).size(), kTwoRoomsBrushes);
    for (CQBrush* b : BrushesOf(doc.get()))
        doc->AddObjectToSelection(b);
    doc->BuildSelectionBounds();
    SysRotateRecord record{AxisRotation(sysAxisZ, 30.0f), doc->GetSelCenter(), doc.get()};
    doc->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
    doc->ClearSelection();
    for (CQBrush* b : BrushesOf(doc.get()))
        for (int f = 0; f < b->m_faceCount; ++f)
            ASSERT_TRUE(b->m_faces[size_t(f)].KeepsLinePoints());

    for (const bool throughNative : {false, true}) {
        SCOPED_TRACE(throughNative ? "saved and read back" : "turned");
        std::unique_ptr<COrvexDoc> back = throughNative ? LoadNative(SaveNative(doc.get())) : nullptr;
        COrvexDoc* d = back ? back.get() : doc.get();
        const std::string text = maps.Export(d);
        EXPECT_EQ(maps.leftOut, 0) << console.Text();
        EXPECT_EQ(maps.rounded, 0) << console.Text();
        ExpectEveryFaceOnItsPlane(d, text);
        const auto want = BrushFaceLines(source), got = BrushFaceLines(text);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(Tail(got[i]), Tail(want[i])) << "face line " << i + 1;
    }
}

// A selection of two brushes scaled as the scale handles scale it (one
// record for every selected object, about the selection's centre, to the
// new bounds): the second brush's sloped face has one corner the bound snap
// moves onto the new bound and three it does not. Every face of both brushes
// stays on one plane, the one its written face line gives, and the snapped
// corner is on the bound.
TEST(Quake3MapText, AScaleWhoseBoundSnapMovesACornerOfASecondBrushKeepsEveryFaceOnItsPlane)
{
    const char* const tail = " base/wall 0 0 0 0.5 0.5 0 0 0\n";
    auto brush = [&](std::initializer_list<const char*> lines) {
        std::string text = "{\n";
        for (const char* l : lines)
            text += std::string(l) + tail;
        return text + "}\n";
    };
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n" +
        brush({"( 128 0 0 ) ( 128 0 1 ) ( 128 1 0 )", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )",
               "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 )", "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )",
               "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )"}) +
        // x from 64 to a slope through (127.5 64 0), (120 64 64), (120 128 0).
        brush({"( 127.5 64 0 ) ( 120 64 64 ) ( 120 128 0 )", "( 64 0 0 ) ( 64 1 0 ) ( 64 0 1 )",
               "( 0 128 0 ) ( 1 128 0 ) ( 0 128 1 )", "( 0 64 0 ) ( 0 64 1 ) ( 1 64 0 )",
               "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )"}) +
        "}\n";
    GameMaps maps(2);
    fixtures::ConsoleRecorder console;
    auto doc = maps.Import(text);
    const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
    ASSERT_EQ(brushes.size(), 2u);
    for (CQBrush* b : brushes)
        doc->AddObjectToSelection(b);
    doc->BuildSelectionBounds();
    auto xyz = [](const vec3& v) { return std::vector<float>{v.x, v.y, v.z}; };
    ASSERT_EQ(xyz(doc->GetSelMins()), xyz(vec3(0, 0, 0)));
    ASSERT_EQ(xyz(doc->GetSelMaxs()), xyz(vec3(128, 128, 64)));
    // Twice as long on x: 127.5 scales to 191, within the snap of 192.
    const vec3 centre = doc->GetSelCenter();
    const vec3 factors(2, 1, 1);
    SysScaleRecord record{{centre, factors, doc->GetSelMins(), doc->GetSelMaxs(),
                           centre + (doc->GetSelMins() - centre) * factors,
                           centre + (doc->GetSelMaxs() - centre) * factors},
                          doc.get()};
    doc->GetSelectedObjectList()->WalkList(Sys_Scale, &record, nullptr);
    doc->BuildSelectionBounds();
    EXPECT_EQ(xyz(doc->GetSelMins()), xyz(vec3(-64, 0, 0)));
    EXPECT_EQ(xyz(doc->GetSelMaxs()), xyz(vec3(192, 128, 64)));
    EXPECT_EQ(brushes[1]->m_maxs.x, 192.0f) << "the corner near the bound is on it";
    doc->ClearSelection();
    const std::string exported = maps.Export(doc.get());
    EXPECT_EQ(maps.leftOut, 0) << console.Text();
    ExpectEveryFaceOnItsPlane(doc.get(), exported);
    for (const bool throughNative : {false, true}) {
        SCOPED_TRACE(throughNative ? "saved and read back" : "scaled");
        std::unique_ptr<COrvexDoc> back = throughNative ? LoadNative(SaveNative(doc.get())) : nullptr;
        COrvexDoc* d = back ? back.get() : doc.get();
        ExpectEveryFaceOnItsPlane(d, maps.Export(d));
    }
}

namespace {
// The text without the brush blocks that leave says to leave out.
std::string WithoutBrushes(const std::string& text, const std::function<bool(const std::string&)>& leave)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        // A brush block: "{" then face lines, up to its "}".
        if (text.compare(start, next - start, "{\n") == 0 && next < text.size() && text[next] == '(') {
            const size_t close = text.find("\n}\n", next);
            if (close != std::string::npos) {
                const size_t after = close + 3;
                const std::string block = text.substr(start, after - start);
                if (!leave(block))
                    out += block;
                start = after;
                continue;
            }
        }
        out.append(text, start, next - start);
        start = next;
    }
    return out;
}
}  // namespace

// Written by the editor of data version 3, whose faces kept whole-number
// points only and whose Quake 3 faces kept no face numbers: the Quake file
// exports as that editor exported it, also once saved again in the current
// version, but for the cylinder that editor wrote on whole-number points
// off its planes and the slab a quarter of a unit thick it left out, which
// now come on decimal points of their own planes; the Quake 3 one exports
// every brush, each face on the plane of its face line.
TEST(QuakeMapText, FilesOfDataVersion3LoadAndExportAsBefore)
{
    {
        SCOPED_TRACE("Quake");
        GameMaps maps(0);
        fixtures::ConsoleRecorder console;
        // The fixture's game holds one world for all its documents, which
        // the map the file was saved from filled, as it did when the file
        // and its export were made.
        maps.Import(ReadData("quake-decimals.map"));
        const std::string before = ReadData("quake-decimals.data-version-3.exported.map");
        const auto wholeBefore = WithoutBrushes(before, [](const std::string& block) {
            return block.find("TECH01_3") != std::string::npos;
        });
        const auto check = [&](COrvexDoc* d) {
            const std::string text = maps.Export(d);
            EXPECT_EQ(maps.leftOut, 0) << console.Text();
            EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
            EXPECT_EQ(WithoutBrushes(text, [](const std::string& block) { return block.find('.') != std::string::npos; }),
                      wholeBefore);
            ExpectEveryFaceOnItsPlane(d, text);
            // The cylinder and the slab, beside the brushes written as before.
            EXPECT_EQ(BrushFaceLines(text).size(), BrushFaceLines(before).size() + 6) << text;
        };
        auto doc = LoadNative(ReadDataBytes("quake-decimals.data-version-3.ovx"));
        check(doc.get());
        const std::vector<uint8_t> again = SaveNative(doc.get());
        ASSERT_GE(again.size(), 12u);
        EXPECT_EQ(again[10], 5);
        check(LoadNative(again).get());
    }
    {
        SCOPED_TRACE("Quake 3");
        GameMaps maps(2);
        fixtures::ConsoleRecorder console;
        auto doc = LoadNative(ReadDataBytes("quake3-two-rooms.data-version-3.ovx"));
        ASSERT_EQ(BrushesOf(doc.get()).size(), kTwoRoomsBrushes);
        const std::string text = maps.Export(doc.get());
        EXPECT_EQ(maps.leftOut, 0) << console.Text();
        EXPECT_EQ(maps.rounded, 0) << console.Text();
        const auto want = BrushFaceLines(ReadData("quake3-two-rooms.map")), got = BrushFaceLines(text);
        ASSERT_EQ(got.size(), want.size()) << text;
        for (size_t i = 0; i < got.size(); ++i) {
            double source[3][3], written[3][3], n[3], d = 0, m[3], e = 0;
            PointsOf(want[i], source);
            PointsOf(got[i], written);
            PlaneOf(source, n, &d);
            PlaneOf(written, m, &e);
            EXPECT_GT(n[0] * m[0] + n[1] * m[1] + n[2] * m[2], 0.99999) << Joined(got[i]);
            for (const double* p : written)
                EXPECT_NEAR(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], d, 0.001) << Joined(got[i]);
        }
    }
}

// A Quake map of whole numbers exports byte for byte as the editor of data
// version 3 exported it.
TEST(QuakeMapText, WholeNumberMapsExportAsBefore)
{
    GameMaps maps(0);
    fixtures::ConsoleRecorder console;
    auto doc = maps.Import(ReadData("quake-whole-numbers.map"));
    EXPECT_EQ(maps.Export(doc.get()), ReadData("quake-whole-numbers.exported.map"));
}

// A default that, written beside the key an entity was read with, would
// override it is none: an entity read with "angle" is written with "angle"
// only.
TEST(QuakeGameTypes, NoDefaultOverridesTheKeyAnEntityWasReadWith)
{
    struct Case {
        int game;
        const char* className;
        const char* key;
    };
    const Case cases[] = {
        {2, "misc_model", "angles"},
        {2, "info_player_intermission", "angles"},
        {1, "info_player_intermission", "angles"},
        // The compilers read these before the older names beside them.
        {1, "light", "light"},
        {2, "light", "light"},
        {2, "worldspawn", "_blocksize"},
        {2, "func_group", "_lightmapscale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.key);
        QuakeDocFixture fixture(c.game, true);
        CGameDef* def = fixture.GameDef();
        ASSERT_NE(def, nullptr);
        CEntDef* entity = std::string(c.className) == "worldspawn" ? def->Worldspawn() : def->EntDefForName(c.className);
        ASSERT_NE(entity, nullptr);
        CObjProp* key = entity->FindKey(c.key);
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key->GetString(), "");
    }
}

namespace {
template <class T>
std::string GeneralShortest(T v)
{
    v += T(0);
    if (v == std::trunc(v))
        return std::to_string((long long)v);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Every eighth in a game's world, and past the largest the short form
// takes, written as the general shortest text writes it.
template <class T>
void ExpectEighthsAsTheGeneralText(long long fromEighths, long long toEighths, long long step)
{
    int wrong = 0;
    for (long long e = fromEighths; e <= toEighths && wrong < 5; e += step) {
        const T v = T(double(e) / 8.0);
        std::string written;
        QuakeAppendShortest(written, v);
        if (written != GeneralShortest(v)) {
            ADD_FAILURE() << written << " for " << GeneralShortest(v);
            ++wrong;
        }
    }
}
}  // namespace

TEST(QuakeMapText, EighthsAreWrittenAsTheShortestTextThatReadsBack)
{
    ExpectEighthsAsTheGeneralText<float>(-300000LL * 8, 300000LL * 8, 1);
    ExpectEighthsAsTheGeneralText<double>(-300000LL * 8, 300000LL * 8, 1);
    ExpectEighthsAsTheGeneralText<double>(-8000000000LL * 8, 8000000000LL * 8, 1000003);
}

// Numbers of a few decimal places (a move by 0.3, a typed 0.1), and some
// beside them that no text of four places gives, written as the general
// shortest text writes them.
TEST(QuakeMapText, FewDecimalPlacesAreWrittenAsTheShortestTextThatReadsBack)
{
    int wrong = 0;
    auto expect = [&wrong](double v) {
        std::string written;
        QuakeAppendShortest(written, v);
        if (written != GeneralShortest(v) && wrong++ < 5)
            ADD_FAILURE() << written << " for " << GeneralShortest(v);
    };
    for (long long n = -2000000; n <= 2000000; n += 7) {
        expect(double(n) / 10000);
        expect(double(n) / 1000);
        expect(double(n) / 10);
        expect(double(n) / 3);
        expect(std::nextafter(double(n) / 10, 1e300));
    }
    for (double v : {999999999.9, -999999999.9999, 1e9 + 0.1, 0.0001, -0.0005, 123456789.1234, 0.30000001192092896})
        expect(v);
}
