// Quake 2 textures: WAL files listed from PACK archives, their headers as
// face defaults, their pixels, and the WAL export of a compile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/sdk/ICompileWindow.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushFaceChange.h"
#include "plugin/brush/Quake2TextureDefaults.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake2Pak.h"
#include "plugin/quake/CQuake2Tex.h"
#include "plugin/quake/QuakeResources.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

using fixtures::Bytes;

namespace {

// Palette index of pixel (x, y), wrapping in uint8_t. For example, (1, 2) gives 7 + 6 + 1 = 14.
// Neighbouring pixels get different indexes, so a swapped row or column shows in the pixel check.
uint8_t WalIndex(int x, int y) { return uint8_t(x * 7 + y * 3 + 1); }

// A WAL file of w x h with its flags, contents and value; level 0 only,
// after gap bytes of filler that a reader must skip by the header's offset;
// next names the next frame of an animation.
Bytes Wal(const std::string& name, int w, int h, int flags, int contents, int value, int gap = 0,
          const std::string& next = "")
{
    // The header is 100 bytes: a 32-byte name, width and height at 32 and 36, four level offsets
    // from 40, a 32-byte next name, then flags, contents and value at 88, 92 and 96. That is 32 +
    // 8 + 16 + 32 + 12 = 100.
    Bytes b;
    fixtures::AppendName(b, name, 32);
    fixtures::AppendLe32(b, w);
    fixtures::AppendLe32(b, h);
    // Level 0 starts right after the header plus the gap.
    fixtures::AppendLe32(b, 100 + gap);
    for (int i = 0; i < 3; ++i)
        fixtures::AppendLe32(b, 100 + gap + w * h);
    fixtures::AppendName(b, next, 32);
    fixtures::AppendLe32(b, flags);
    fixtures::AppendLe32(b, contents);
    fixtures::AppendLe32(b, value);
    // Filler of 0xEE between header and pixels. A reader that assumed pixels start at 100 would
    // read these bytes instead.
    b.insert(b.end(), size_t(gap), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.push_back(w > 0 ? WalIndex(x, y) : 0);
    return b;
}

// Name and display name of every texture the pak lists, in list order. Each texture is owned here
// and deleted after its names are copied.
std::vector<std::pair<std::string, std::string>> Listing(CQuake2Pak& pak)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < pak.GetCount(); ++i) {
        std::unique_ptr<CShader> t(pak.NewTexture(i));
        out.emplace_back(t->GetName(), t->GetDisplayName());
    }
    return out;
}

TEST(Quake2Pak, ListsWalFilesUnderTexturesWithoutLaterAnimationFrames)
{
    fixtures::TempDir dir;
    const Bytes wal = Wal("x", 4, 4, 0, 0, 0);
    const std::string path = dir.Write("pak0.pak", fixtures::Pack({
                                                        {"textures/e1u1/floor1_1.wal", wal},
                                                        {"textures/e1u1/+1sky.wal", wal},
                                                        {"textures/e1u1/+0sky.wal", wal},
                                                        {"textures/e1u1/+asky.wal", wal},
                                                        {"pics/colormap.pcx", wal},
                                                        {"models/skin.wal", wal},
                                                        {"textures/E1U1/Upper.WAL", wal},
                                                        {"textures/Base/Mixed.wal", wal},
                                                    }));
    CQuake2Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    // Names lose textures/ and .wal and are lower-cased (Base/Mixed.wal gives base/mixed), while
    // models/skin keeps its folder. The .pcx, the upper-case .WAL entry and +1sky, a later frame
    // beside +0sky, are absent, but +asky stays.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"e1u1/floor1_1", "floor1_1"}, {"e1u1/+0sky", "+0sky"},  {"e1u1/+asky", "+asky"},
        {"models/skin", "skin"},       {"base/mixed", "mixed"},
    };
    EXPECT_EQ(want, Listing(pak));

    // An empty PACK opens with zero textures, while a WAD2 file is refused.
    CQuake2Pak empty;
    EXPECT_TRUE(empty.Open(dir.Write("empty.pak", fixtures::Pack({})).c_str()));
    EXPECT_EQ(0, empty.GetCount());
    CQuake2Pak wad;
    fixtures::ConsoleRecorder console;
    EXPECT_FALSE(wad.Open(dir.Write("t.wad", fixtures::Wad2({})).c_str()));
}

TEST(Quake2Pak, TheHeaderIsReadOnceForTheFaceDefaultsAndThePixels)
{
    fixtures::TempDir dir;
    const std::string path =
        dir.Write("pak0.pak", fixtures::Pack({{"textures/e1u1/floor1_1.wal", Wal("floor", 8, 4, 0x10, 9, 300, 24)}}));
    CQuake2Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    std::unique_ptr<CShader> shader(pak.NewTexture(0));
    // NewTexture gives a CShader the caller owns; textures of this pak are CQuake2Tex.
    auto* texture = dynamic_cast<CQuake2Tex*>(shader.get());
    ASSERT_NE(nullptr, texture);
    // Creating the texture does not read its header. The first getter reads it, and the later
    // getters and the face defaults reuse it.
    EXPECT_FALSE(texture->HeaderRead());
    EXPECT_EQ(9, texture->GetContents());
    EXPECT_TRUE(texture->HeaderRead());
    EXPECT_EQ(0x10, texture->GetFlags());
    EXPECT_EQ(300, texture->GetValue());
    Quake2TextureDefaults defaults;
    ASSERT_TRUE(Quake2TextureDefaultsOf(texture, &defaults));
    EXPECT_EQ(9, defaults.contents);
    int w = 0, h = 0;
    texture->GetSize(&w, &h);
    EXPECT_EQ(8, w);
    EXPECT_EQ(4, h);

    unsigned char* pixels = nullptr;
    int bytes = 0;
    // Pixels come back as 3-byte RGB through the Quake 2 palette. Each one is compared with the
    // palette entry of WalIndex(x, y), so the 24 filler bytes must be skipped by the header's
    // offset.
    ASSERT_TRUE(pak.ReadPixels(texture, 0, &pixels, &w, &h, &bytes));
    EXPECT_EQ(3, bytes);
    const unsigned char* palette = Quake2_Palette();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(palette[3 * WalIndex(x, y) + c], pixels[3 * (y * w + x) + c]) << x << "," << y;
    // The pixels are given back through the pak that handed them out.
    pak.FreePixels(texture, pixels);
}

TEST(Quake2Pak, HostileHeadersGiveNoSizeAndZeroDefaults)
{
    // An 8x8 level 0 needs 64 bytes after the 100-byte header; cutting 10 from the 164-byte file
    // leaves 54.
    Bytes cutLevel = Wal("cut", 8, 8, 1, 2, 3);
    cutLevel.resize(cutLevel.size() - 10);
    Bytes lyingOffset = Wal("off", 4, 4, 1, 2, 3);
    // Offset 40 holds the level-0 offset; 0x7FFFFF00 points far past the end of the file.
    fixtures::PutLe32(lyingOffset, 40, 0x7FFFFF00);
    struct Case {
        const char* name;
        Bytes wal;
    } const cases[] = {
        {"short header", Bytes(60, 0)},
        {"level 0 cut short", cutLevel},
        {"huge sides", Wal("big", 0, 0, 1, 2, 3)},
        {"negative width", Wal("neg", -4, 4, 1, 2, 3)},
        {"offset past the file", lyingOffset},
    };
    // Built outside the table: a header-only WAL patched to sides of 1 << 30 each, whose product
    // does not fit in 32 bits.
    Bytes huge = Wal("big", 0, 0, 1, 2, 3);
    fixtures::PutLe32(huge, 32, 1 << 30);
    fixtures::PutLe32(huge, 36, 1 << 30);
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        // The table's huge-sides entry is the unpatched 0x0 WAL; the patched copy replaces it by
        // name.
        const Bytes& wal = std::string(c.name) == "huge sides" ? huge : c.wal;
        const std::string path = dir.Write("bad.pak", fixtures::Pack({{"textures/bad.wal", wal}}));
        CQuake2Pak pak;
        ASSERT_TRUE(pak.Open(path.c_str())) << c.name;
        std::unique_ptr<CShader> shader(pak.NewTexture(0));
        auto* texture = static_cast<CQuake2Tex*>(shader.get());
        // A rejected header gives zero flags and contents rather than the 1 and 2 it holds.
        // Neither info nor pixels are read, and pixels stays null.
        EXPECT_EQ(0, texture->GetFlags()) << c.name;
        EXPECT_EQ(0, texture->GetContents()) << c.name;
        int w = -1, h = -1, b = -1;
        EXPECT_FALSE(pak.ReadInfo(texture, 0, &w, &h, &b)) << c.name;
        unsigned char* pixels = nullptr;
        EXPECT_FALSE(pak.ReadPixels(texture, 0, &pixels, &w, &h, &b)) << c.name;
        EXPECT_EQ(nullptr, pixels) << c.name;
    }
}

// Compile window that appends everything written to it onto a caller-owned string, so a test can
// compare the whole export log. The string must outlive the window.
class RecordingWindow : public ICompileWindow {
public:
    explicit RecordingWindow(std::string* text) : m_text(text) {}
    void AppendText(const char* text) override { *m_text += text; }

private:
    std::string* m_text;
};

// Read by ApplySettings, which copies it over what Configure passes and reports success, ignoring
// the two strings. It is set just before each Configure and reset to null after.
CQuakeGameSettings* g_settings = nullptr;
bool ApplySettings(CQuakeGameSettings* settings, const char*, const char*)
{
    *settings = *g_settings;
    return true;
}

// One face line: three points, the texture, then five alignment numbers, with no contents, flags
// or value.
std::string Face(const std::string& a, const std::string& b, const std::string& c, const std::string& texture)
{
    return "( " + a + " ) ( " + b + " ) ( " + c + " ) " + texture + " 0 0 0 1 1\n";
}

// A box whose six faces use the given textures.
std::string Box(const std::vector<std::string>& t)
{
    return "{\n" + Face("64 0 0", "64 0 1", "64 1 0", t[0]) + Face("0 0 0", "0 1 0", "0 0 1", t[1]) +
           Face("0 64 0", "1 64 0", "0 64 1", t[2]) + Face("0 0 0", "0 0 1", "1 0 0", t[3]) +
           Face("0 0 64", "0 1 64", "1 0 64", t[4]) + Face("0 0 0", "1 0 0", "0 1 0", t[5]) + "}\n";
}

TEST(Quake2Game, FacesTakeTheWalDefaultsAndTheExportWritesEachFileOnce)
{
    QuakeDocFixture fixture(1);
    const std::string pak = fixture.folder.Native("pak0.pak");
    const Bytes bytes = fixtures::Pack({
        {"textures/e1u1/floor1_1.wal", Wal("floor", 4, 4, 0x20, 8, 50)},
        {"textures/e1u1/wall.wal", Wal("wall", 4, 4, 0, 1, 0)},
        {"textures/../../evil.wal", Wal("evil", 4, 4, 0, 1, 0)},
    });
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    // The pak list holds only pak0.pak; the tools are the game's current ones.
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    // Configure obtains its settings through the installed runner. The runner is removed right
    // after so nothing later runs it.
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" +
                            Box({"e1u1/floor1_1", "floor1_1", "wall", "wall", "../../evil", "floor1_1"}) + "}\n";
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
    const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
    ASSERT_EQ(1u, brushes.size());
    // Face 0's line gave no numbers, so it took flags 0x20, contents 8 and value 50 from the WAL
    // header.
    const CQBrush::BrushFace_t& floor = brushes[0]->m_faces[0];
    EXPECT_EQ(8, floor.m_contents);
    EXPECT_EQ(0x20, floor.m_surfaceFlags);
    EXPECT_EQ(50, floor.m_value);
    ASSERT_NE(nullptr, dynamic_cast<CQuake2Tex*>(floor.m_shader));

    const std::string out = fixture.folder.Native("game/baseq2/textures");
    // The log lists each distinct face name once, in face order: floor1_1 from faces 1 and 5
    // appears once, and wall once.
    fixture.Game()->ExportWals(out.c_str(), doc.get());
    // Each under the name its faces give it, which the compiler looks up:
    // a name without its folder too.
    EXPECT_EQ(Wal("floor", 4, 4, 0x20, 8, 50), fixtures::ReadFile(out + "/e1u1/floor1_1.wal"));
    EXPECT_EQ(Wal("floor", 4, 4, 0x20, 8, 50), fixtures::ReadFile(out + "/floor1_1.wal"));
    EXPECT_EQ(Wal("wall", 4, 4, 0, 1, 0), fixtures::ReadFile(out + "/wall.wal"));
    // The name with ".." writes nothing anywhere.
    EXPECT_FALSE(std::filesystem::exists(fixture.folder.Native("evil.wal")));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder.Native("game/evil.wal")));
    EXPECT_EQ("***************************\nExporting WAL files\n***************************\n"
              "export dir: " + out + "\ne1u1/floor1_1\nfloor1_1\nwall\n(failed) ../../evil\n",
              window);

    // A second export finds the files present and logs each as skipped instead of writing it
    // again.
    window.clear();
    fixture.Game()->ExportWals(out.c_str(), doc.get());
    EXPECT_NE(std::string::npos, window.find("(exists, skipping) e1u1/floor1_1\n"));
    EXPECT_NE(std::string::npos, window.find("(exists, skipping) wall\n"));

    // A new configuration gives new texture objects; the faces find theirs
    // again by name and the old ones stay usable for undo and the clipboard.
    CShader* before = floor.m_shader;
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;
    ASSERT_NE(nullptr, floor.m_shader);
    EXPECT_NE(before, floor.m_shader);
    EXPECT_STREQ("e1u1/floor1_1", floor.m_shader->GetName());
    EXPECT_STREQ("e1u1/floor1_1", before->GetName());
    bool listed = false;
    // The face's new texture is one of the list's, not a private copy.
    for (CShader* t = fixture.Game()->GetTextureList()->head; t; t = t->next)
        listed = listed || t == floor.m_shader;
    EXPECT_TRUE(listed);
}

// The compile's texture files come in the map's own order, whatever is
// selected: selecting the first brush does not put its textures last.
TEST(Quake2Game, TheWalExportListsTheTexturesInTheMapsOrderWhateverIsSelected)
{
    QuakeDocFixture fixture(1);
    const std::string pak = fixture.folder.Native("pak0.pak");
    const Bytes bytes = fixtures::Pack({
        {"textures/e1u1/floor1_1.wal", Wal("floor", 4, 4, 0, 1, 0)},
        {"textures/e1u1/wall.wal", Wal("wall", 4, 4, 0, 1, 0)},
        {"textures/e1u1/metal.wal", Wal("metal", 4, 4, 0, 1, 0)},
    });
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    // Three boxes, each all one texture, so the map's order is floor, wall, metal.
    const std::vector<std::string> floor(6, "e1u1/floor1_1"), wall(6, "e1u1/wall"), metal(6, "e1u1/metal");
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" + Box(floor) + Box(wall) + Box(metal) + "}\n";
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
    const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
    ASSERT_EQ(3u, brushes.size());
    // The names written, after the folder's line.
    const auto names = [&](const char* folder) {
        window.clear();
        fixture.Game()->ExportWals(fixture.folder.Native(folder).c_str(), doc.get());
        return window.substr(window.find("\n", window.find("export dir: ")) + 1);
    };
    const std::string plain = names("plain");
    EXPECT_EQ(plain, "e1u1/floor1_1\ne1u1/wall\ne1u1/metal\n");
    // With the first brush selected, floor1_1 must still come first.
    doc->AddObjectToSelection(brushes[0]);
    EXPECT_EQ(names("first selected"), plain);
    doc->ClearSelection();
    EXPECT_EQ(names("deselected"), plain);
}

// A drag that only moves the texture keeps a face's Quake 2 numbers as the
// map gave them; a new texture brings that texture's numbers.
TEST(Quake2Game, ATextureDragKeepsTheFacesNumbersAndANewTextureBringsItsOwn)
{
    QuakeDocFixture fixture(1);
    const std::string pak = fixture.folder.Native("pak0.pak");
    const Bytes bytes = fixtures::Pack({
        {"textures/e1u1/water1.wal", Wal("water1", 4, 4, 0, 1, 0)},
        {"textures/e1u1/floor1_1.wal", Wal("floor", 4, 4, 0x20, 8, 50)},
    });
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;

    struct Case {
        const char* what;
        float xShift, xScale, rotation;
        const char* texture;  // empty: the face keeps its texture
        int contents, flags, value;
    } cases[] = {
        {"a shift drag", 8, 0, 0, "", 32, 1, 300},
        {"a scale drag", 0, 0.25f, 0, "", 32, 1, 300},
        {"a rotation drag", 0, 0, 15, "", 32, 1, 300},
        {"a new texture", 0, 0, 0, "e1u1/floor1_1", 8, 0x20, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = fixture.NewDoc();
        // Water, light and value 300 on every face, as the map says.
        std::string map = "{\n\"classname\" \"worldspawn\"\n{\n";
        for (const char* points : {"( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 )", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )",
                                   "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 )", "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )",
                                   "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )"})
            map += std::string(points) + " e1u1/water1 0 0 0 1 1 32 1 300\n";
        map += "}\n}\n";
        CQuake2Map format;
        ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
        const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
        ASSERT_EQ(1u, brushes.size());
        CQBrush* brush = brushes[0];
        ASSERT_EQ(brush->m_faces[0].m_value, 300);
        // Face mode with only face 0 selected, so face 1 is the unchanged control.
        doc->SetEditingFaces(true);
        doc->AddObjectToSelection(brush);
        brush->DeselectAllFaces();
        brush->SetFaceSelected(0, true);
        CQBrush::BrushFaceChange_t change;
        change.m_xShift = c.xShift;
        change.m_xScale = c.xScale;
        change.m_rotation = c.rotation;
        change.m_textureName = c.texture;
        // Applies the change to the brush's selected faces; an empty texture name leaves each
        // face's texture as it was.
        CQBrush::ApplyFaceChangeCallback(brush, &change, doc.get());
        const CQBrush::BrushFace_t& face = brush->m_faces[0];
        EXPECT_EQ(face.m_contents, c.contents);
        EXPECT_EQ(face.m_surfaceFlags, c.flags);
        EXPECT_EQ(face.m_value, c.value);
        // The face's property set must agree with m_value, not only the field.
        EXPECT_EQ(face.m_props.GetInt(CBrushFaceProps::kValue), c.value);
        const CQBrush::BrushFace_t& other = brush->m_faces[1];
        EXPECT_EQ(other.m_contents, 32) << "an unselected face keeps its numbers";
        EXPECT_EQ(other.m_value, 300);
    }
}

// Two textures of one last name in two folders are two textures: a face
// keeps the one its map names and takes its defaults, the list holds both
// under names that tell them apart, and the export writes each.
TEST(Quake2Game, TexturesOfOneNameInTwoFoldersAreEachTheirOwn)
{
    QuakeDocFixture fixture(1);
    const std::string pak = fixture.folder.Native("pak0.pak");
    // Same last name but different numbers in each folder, so each face's numbers show which
    // texture it got.
    const Bytes first = Wal("floor1_1", 4, 4, 0x20, 8, 50), second = Wal("floor1_1", 8, 2, 0x4, 32, 7);
    const Bytes bytes = fixtures::Pack({
        {"textures/e1u1/floor1_1.wal", first},
        {"textures/e2u1/floor1_1.wal", second},
        {"textures/e1u1/wall.wal", Wal("wall", 4, 4, 0, 1, 0)},
    });
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;

    // The second texture of a last name displays its folder so the list tells the two apart; the
    // first keeps the short name.
    std::vector<std::pair<std::string, std::string>> listed;
    for (CShader* t = fixture.Game()->GetTextureList()->head; t; t = t->next)
        listed.emplace_back(t->GetName(), t->GetDisplayName());
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"e1u1/floor1_1", "floor1_1"},
                                                                         {"e2u1/floor1_1", "e2u1/floor1_1"},
                                                                         {"e1u1/wall", "wall"}}));

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    // A name without its folder is the first of that last name, as before.
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" +
                            Box({"e1u1/floor1_1", "e2u1/floor1_1", "E2U1/FLOOR1_1", "floor1_1", "wall", "wall"}) +
                            "}\n";
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
    const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
    ASSERT_EQ(1u, brushes.size());
    const struct {
        const char* texture;
        int flags, contents, value;
    } want[] = {{"e1u1/floor1_1", 0x20, 8, 50},
                {"e2u1/floor1_1", 0x4, 32, 7},
                {"e2u1/floor1_1", 0x4, 32, 7},
                {"e1u1/floor1_1", 0x20, 8, 50}};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(want[f].texture);
        const CQBrush::BrushFace_t& face = brushes[0]->m_faces[size_t(f)];
        ASSERT_NE(nullptr, face.m_shader);
        EXPECT_STREQ(want[f].texture, face.m_shader->GetName());
        EXPECT_EQ(want[f].flags, face.m_surfaceFlags);
        EXPECT_EQ(want[f].contents, face.m_contents);
        EXPECT_EQ(want[f].value, face.m_value);
    }

    const std::string out = fixture.folder.Native("game/baseq2/textures");
    fixture.Game()->ExportWals(out.c_str(), doc.get());
    EXPECT_EQ(first, fixtures::ReadFile(out + "/e1u1/floor1_1.wal"));
    EXPECT_EQ(second, fixtures::ReadFile(out + "/e2u1/floor1_1.wal"));
    // Both files are written under their own folders, and the e2u1 name appears in the log.
    EXPECT_NE(std::string::npos, window.find("e2u1/floor1_1\n")) << window;
}


// Writes the pak and configures the game with it as the only pak. An ASSERT failing here returns
// from this helper only, so the calling test carries on.
void UsePak(QuakeDocFixture& fixture, const Bytes& bytes)
{
    const std::string pak = fixture.folder.Native("pak0.pak");
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;
}

// The face lines of a box whose faces each carry a texture and its three
// numbers ("e1u1/light1 0 0 0 1 1 134217729 1 5000").
std::string NumberedBox(const std::vector<std::string>& tails)
{
    // The same six planes in the same order as Box.
    const char* points[6] = {"( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 )", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )",
                             "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 )", "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )",
                             "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )"};
    std::string text = "{\n";
    for (int f = 0; f < 6; ++f)
        text += std::string(points[f]) + " " + tails[size_t(f)] + "\n";
    return text + "}\n";
}

// The texture and three numbers of each face line of map text, in order.
std::vector<std::string> FaceTails(const std::string& text)
{
    std::vector<std::string> tails;
    std::istringstream lines(text);
    // Words 0 to 14 are the three points, 15 the texture, 16 to 20 alignment and 21 to 23 the
    // numbers; braces and key lines have other counts and are skipped.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        // Three points of five words, the texture, five alignment numbers
        // and the three.
        if (words.size() == 24 && words[0] == "(")
            tails.push_back(words[15] + " " + words[21] + " " + words[22] + " " + words[23]);
    }
    return tails;
}

// A face the user paints with the texture it already has keeps the numbers
// its map gave it (a detail face, a light of its own value); only a face
// whose texture changes takes the new texture's, in object and face mode.
TEST(Quake2Game, OnlyAFaceWhoseTextureChangesTakesTheNewTexturesNumbers)
{
    QuakeDocFixture fixture(1);
    UsePak(fixture, fixtures::Pack({
                        {"textures/e1u1/light1.wal", Wal("light1", 4, 4, 1, 0, 300)},
                        {"textures/e1u1/wall.wal", Wal("wall", 4, 4, 0, 1, 0)},
                    }));
    // Faces 0 to 2 give light1 with contents 134217729, flags 1, value 5000, not the WAL's 0, 1,
    // 300. Faces 3 to 5 give wall with 8, 0, 0.
    const std::string light = "e1u1/light1 0 0 0 1 1 134217729 1 5000", lava = "e1u1/wall 0 0 0 1 1 8 0 0";
    const std::string map =
        "{\n\"classname\" \"worldspawn\"\n" + NumberedBox({light, light, light, lava, lava, lava}) + "}\n";
    // kept is the map's own numbers, taken is light1's WAL numbers, and left is a wall face
    // untouched.
    const std::string kept = "e1u1/light1 134217729 1 5000", taken = "e1u1/light1 0 1 300", left = "e1u1/wall 8 0 0";
    struct Case {
        const char* what;
        bool faceMode;
        std::vector<std::string> want;
    } cases[] = {
        {"object mode", false, {kept, kept, kept, taken, taken, taken}},
        // Faces 0 and 3 selected.
        {"face mode", true, {kept, kept, kept, taken, left, left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = fixture.NewDoc();
        CQuake2Map format;
        ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
        const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
        ASSERT_EQ(1u, brushes.size());
        CQBrush* brush = brushes[0];
        doc->AddObjectToSelection(brush);
        if (c.faceMode) {
            doc->SetEditingFaces(true);
            brush->DeselectAllFaces();
            brush->SetFaceSelected(0, true);
            brush->SetFaceSelected(3, true);
        }
        // Faces already carrying light1 keep their numbers while faces changing from wall take the
        // WAL's. In face mode only faces 0 and 3 are painted, so faces 4 and 5 stay wall.
        brush->SetShaderName("e1u1/light1", doc.get());
        // Face 0 already had light1, so its property value stays the map's 5000.
        EXPECT_EQ(brush->m_faces[0].m_props.GetInt(CBrushFaceProps::kValue), 5000);
        doc->SetEditingFaces(false);
        format.BuildExportText(fixture.folder.Native("out.map").c_str(), doc.get());
        // The exported text is compared by the tail of each face line.
        EXPECT_EQ(FaceTails(format.GetOutputText()), c.want) << format.GetOutputText();
    }
}


// Every frame of an animated texture is written where the compiler follows
// the chain of next-frame names: from a face of the first frame, and from a
// face that names a later frame, which the texture list does not offer.
TEST(Quake2Game, TheWalExportWritesEveryFrameOfAnAnimatedTexture)
{
    QuakeDocFixture fixture(1);
    // Sky frames chain +0 to +1 to +2 and back to +0, and lava +0 to +1 and back. Each next name
    // carries its folder.
    const Bytes sky0 = Wal("+0sky", 4, 4, 4, 0, 0, 0, "e1u1/+1sky"), sky1 = Wal("+1sky", 4, 4, 4, 0, 0, 0, "e1u1/+2sky"),
                sky2 = Wal("+2sky", 4, 4, 4, 0, 0, 0, "e1u1/+0sky");
    const Bytes lava0 = Wal("+0lava", 2, 2, 0, 8, 0, 0, "e2u1/+1lava"), lava1 = Wal("+1lava", 2, 2, 0, 8, 0, 0, "e2u1/+0lava");
    const Bytes wall = Wal("wall", 4, 4, 0, 1, 0);
    UsePak(fixture, fixtures::Pack({
                        {"textures/e1u1/+0sky.wal", sky0},
                        {"textures/e1u1/+1sky.wal", sky1},
                        {"textures/e1u1/+2sky.wal", sky2},
                        {"textures/e2u1/+1lava.wal", lava1},
                        {"textures/e2u1/+0lava.wal", lava0},
                        {"textures/e1u1/wall.wal", wall},
                    }));
    // The later frames are not offered in the list.
    std::vector<std::string> listed;
    for (CShader* t = fixture.Game()->GetTextureList()->head; t; t = t->next)
        listed.push_back(t->GetName());
    // Only first frames and plain textures are listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"e1u1/+0sky", "e2u1/+0lava", "e1u1/wall"}));

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" +
                            Box({"e1u1/+0sky", "e1u1/wall", "e2u1/+1lava", "e1u1/+2sky", "e1u1/wall", "e1u1/gone"}) +
                            "}\n";
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
    const std::string out = fixture.folder.Native("game/baseq2/textures");
    fixture.Game()->ExportWals(out.c_str(), doc.get());
    const std::pair<const char*, const Bytes*> files[] = {
        {"e1u1/+0sky", &sky0}, {"e1u1/+1sky", &sky1},   {"e1u1/+2sky", &sky2},
        {"e2u1/+0lava", &lava0}, {"e2u1/+1lava", &lava1}, {"e1u1/wall", &wall},
    };
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(*bytes, fixtures::ReadFile(out + "/" + name + ".wal")) << name;
    // Each face's name is followed by its chain until a frame already written: +0sky gives +1sky
    // and +2sky, so face 3 adds nothing. Face 2 gives +1lava then +0lava, and gone is reported as
    // not found.
    EXPECT_EQ("***************************\nExporting WAL files\n***************************\n"
              "export dir: " + out + "\ne1u1/+0sky\ne1u1/+1sky\ne1u1/+2sky\ne1u1/wall\ne2u1/+1lava\ne2u1/+0lava\n"
              "(not found) e1u1/gone\n",
              window);
}

// A face line that gives no contents, flags and value takes the WAL's for
// the views, and is written back without them, so the compiler still takes
// the texture's own (its light among them).
TEST(Quake2Game, AFaceLineWithoutNumbersTakesTheWalsForTheViewsAndIsWrittenWithout)
{
    QuakeDocFixture fixture(1);
    const std::string pak = fixture.folder.Native("pak0.pak");
    const Bytes bytes = fixtures::Pack({
        {"textures/e1u1/light.wal", Wal("light", 4, 4, 0x1, 0, 300)},
        {"textures/e1u1/water.wal", Wal("water", 4, 4, 0x20, 32, 0)},
    });
    fixture.folder.Write("pak0.pak", std::string(bytes.begin(), bytes.end()));
    CQuakeGameSettings settings{"", "", fixture.folder.Native("game").c_str(), fixture.Game()->GetTools(),
                                {pak.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    g_settings = nullptr;

    auto doc = fixture.NewDoc();
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" +
                            Box({"e1u1/light", "e1u1/water", "e1u1/water", "e1u1/water", "e1u1/water", "e1u1/light"}) +
                            "}\n";
    CQuake2Map format;
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));
    const std::vector<CQBrush*> brushes = BrushesOf(doc.get());
    ASSERT_EQ(1u, brushes.size());
    // Face 0 took value 300 and flags 0x1 from light.wal; face 1 took contents 32 from water.wal.
    EXPECT_EQ(300, brushes[0]->m_faces[0].m_value);
    EXPECT_EQ(0x1, brushes[0]->m_faces[0].m_surfaceFlags);
    EXPECT_EQ(32, brushes[0]->m_faces[1].m_contents);
    const std::string path = fixture.folder.Native("out.map");
    ASSERT_TRUE(format.Export(path.c_str(), false, doc.get()));
    const std::string out = QuakeDocFixture::ReadFile(path);
    int faces = 0;
    // Each face line must end with the alignment numbers, so no contents, flags or value were
    // written back.
    for (size_t at = out.find("\n("); at != std::string::npos; at = out.find("\n(", at + 1)) {
        const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
        EXPECT_EQ(line.substr(line.size() - 10), " 0 0 0 1 1") << line;
        ++faces;
    }
    // All six face lines of the box were found, so the check above ran on each.
    EXPECT_EQ(faces, 6) << out;
}

}  // namespace
