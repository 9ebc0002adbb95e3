// Quake 3 pk3 archives: shader scripts, binding to editor images, plain
// shaders, hostile entries, and the extraction a compile needs with the
// game's shader list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/ICompileWindow.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuake3Pak.h"
#include "plugin/quake/CQuake3ShaderTex.h"
#include "plugin/tests/Pk3Fixtures.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

using fixtures::Bytes;
using fixtures::Pk3Entry;

namespace {

// Copies fixture bytes into a std::string byte for byte, zeros included, so they can serve as
// archive entry contents or as parser input.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Builds a w×h TGA whose 24-bit pixel block holds w*h*3 bytes of one value; a 4×4 image carries 48
// pixel bytes.
std::string TgaImage(int w, int h) { return Text(fixtures::Tga(2, 24, 0x20, w, h, Bytes(size_t(w * h * 3), 0x40))); }
// Builds a w×h three-component JPEG from a pixel block of w*h*3 bytes of one value, so 8×8 gives
// 192 bytes.
std::string JpegImage(int w, int h) { return Text(fixtures::Jpeg(w, h, 3, Bytes(size_t(w * h * 3), 0x80))); }

// Renders each parsed shader as "name=editorImage", so a whole parse can be compared with one
// EXPECT_EQ; stage images are left out of this form.
std::vector<std::string> Names(const std::vector<CQuake3Pak::ParsedShader>& shaders)
{
    std::vector<std::string> out;
    for (const auto& s : shaders)
        out.push_back(std::string(s.name.c_str()) + "=" + s.editorImage.c_str());
    return out;
}

// ParseShaderScript keeps a shader only if it yields an image: qer_editorimage comes first,
// otherwise the first map stage other than $lightmap. Shaders with no image, with a keyword in
// other letter case, cut off by the end of the text, or with an unnamed editor image are dropped.
TEST(Quake3Shaders, ScriptsListShadersWithAnImageToShow)
{
    // Each case labels its failure with name and lists the expected "name=image" pairs in script
    // order.
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> want;
    } const cases[] = {
        {"map and editor image",
         "a { qer_editorimage ed.tga { map $lightmap } { map st.tga } }\nb { { map first.tga } { map second.tga } }",
         {"a=ed.tga", "b=first.tga"}},
        {"a shader without an image is passed over",
         "a { { map a.tga } }\nnone { surfaceparm nodraw }\nc { { map c.tga } }", {"a=a.tga", "c=c.tga"}},
        {"the second of two without an image", "a { { map a.tga } }\nb { cull none }", {"a=a.tga"}},
        {"words are exact", "a { { Map a.tga } }\nb { qer_editorImage b.tga }\nc { { map c.tga } }", {"c=c.tga"}},
        {"a shader cut off by the end", "a { { map a.tga } }\nb { { map b.tga }", {"a=a.tga"}},
        {"an editor image with no name", "a { { map a.tga } }\nb { qer_editorimage", {"a=a.tga"}},
        {"comments and nested stages",
         "// shaders\na\n{\n  { /* stage */ map a.tga\n    blendfunc add }\n  { map $lightmap }\n}\n", {"a=a.tga"}},
    };
    // Each script is parsed with its strlen length, so the parser never sees a terminating zero.
    for (const Case& c : cases) {
        const auto shaders = CQuake3Pak::ParseShaderScript(c.script, std::strlen(c.script));
        EXPECT_EQ(c.want, Names(shaders)) << c.name;
    }
    // Stage images are collected even when an editor image is set, in script order and without
    // $lightmap, so this shader keeps exactly one.tga then two.jpg.
    const char* stages = "a { qer_editorimage ed.tga { map $lightmap } { map one.tga } { map two.jpg } }";
    const auto shaders = CQuake3Pak::ParseShaderScript(stages, std::strlen(stages));
    ASSERT_EQ(1u, shaders.size());
    ASSERT_EQ(2u, shaders[0].stageImages.size());
    EXPECT_STREQ("one.tga", shaders[0].stageImages[0].c_str());
}

// Builds pk3 archives in a temporary folder that lives as long as the test.
class Pk3 : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<Pk3Entry>& entries)
    {
        // Archives go under the fixture's folder, so names such as "pak0.pk3" never clash between
        // tests.
        const std::string path = dir.Path() + "/" + name;
        // A write failure is recorded but the path is still returned, so the Open that follows
        // fails loudly.
        EXPECT_TRUE(fixtures::WritePk3(path, entries));
        return path;
    }

    // Every shader of the opened and resolved sources, as display, name and image.
    static std::vector<std::string> Listing(const std::vector<CTextureFactory*>& sources)
    {
        std::vector<std::string> out;
        for (CTextureFactory* s : sources)
            for (int i = 0; i < s->GetCount(); ++i) {
                std::unique_ptr<CShader> t(s->NewTexture(i));
                auto* q3 = static_cast<CQuake3ShaderTex*>(t.get());
                CShader* image = q3->GetImage();
                out.push_back(std::string(t->GetDisplayName()) + "|" + t->GetName() + "|" +
                              (image ? image->GetName() : "-"));
            }
        return out;
    }

    // Holds every archive that Write makes for the test.
    fixtures::TempDir dir;
};

TEST_F(Pk3, ShadersBindToTheirEditorImagesAndUnnamedImagesBecomePlainShaders)
{
    const std::string script =
        "textures/base_wall/foo\n{\n qer_editorimage textures/base_wall/foo_ed.tga\n { map $lightmap }\n"
        " { map textures/base_wall/foo_stage.tga }\n}\n"
        "textures/base_wall/nomap\n{\n surfaceparm nodraw\n}\n"
        "textures/base_wall/third\n{\n { map textures/base_wall/third.tga }\n}\n"
        "textures/base_wall/lost\n{\n { map textures/base_wall/nowhere.tga }\n}\n";
    const std::string a = Write("pak0.pk3", {
                                                {"scripts/base.shader", script},
                                                {"textures/base_wall/foo_ed.jpg", JpegImage(8, 8)},
                                                {"textures/base_wall/foo.tga", TgaImage(4, 4)},
                                                {"textures/base_wall/bar.tga", TgaImage(4, 2)},
                                                {"textures/base_wall/foo_stage.jpg", JpegImage(4, 4)},
                                                {"README.txt", "not a texture"},
                                            });
    // The third shader's image comes from a second archive, as a TGA.
    const std::string b = Write("pak1.pk3", {{"textures/base_wall/third.tga", TgaImage(2, 2)}});
    // Both archives are opened before either resolves, because Resolve searches every source it is
    // given; this is how third finds its image in the second archive.
    CQuake3Pak first, second;
    ASSERT_TRUE(first.Open(a.c_str()));
    ASSERT_TRUE(second.Open(b.c_str()));
    const std::vector<CTextureFactory*> sources = {&first, &second};
    ASSERT_TRUE(first.Resolve(sources));
    ASSERT_TRUE(second.Resolve(sources));
    const std::vector<std::string> want = {
        "* base_wall/foo|base_wall/foo|textures/base_wall/foo_ed.jpg",
        "* base_wall/third|base_wall/third|textures/base_wall/third.tga",
        "base_wall/foo_ed|base_wall/foo_ed|textures/base_wall/foo_ed.jpg",
        "base_wall/bar|base_wall/bar|textures/base_wall/bar.tga",
        "base_wall/foo_stage|base_wall/foo_stage|textures/base_wall/foo_stage.jpg",
    };
    EXPECT_EQ(want, Listing(sources));
    // lost is still known to the archive even though it is absent from the listing.
    EXPECT_TRUE(first.HasShader("textures/base_wall/lost"));
    // The TGA binding rewrites the stage images to the forms that exist.
    const Q3ShaderRecord* third = first.GetShaderList()[1];
    EXPECT_STREQ("textures/base_wall/third.tga", third->editorImage.c_str());
    // scriptName is the script's file stem, and scriptPath is its full entry path inside the
    // archive.
    EXPECT_STREQ("base", third->scriptName.c_str());
    EXPECT_STREQ("scripts/base.shader", third->scriptPath.c_str());

    // Texture 0 is the shader foo. Its size comes from the 8×8 JPEG editor image rather than the
    // 4×4 foo.tga, giving 8*8*3 = 192 bytes.
    std::unique_ptr<CShader> foo(first.NewTexture(0));
    int w = 0, h = 0;
    foo->GetSize(&w, &h);
    EXPECT_EQ(8, w);
    EXPECT_EQ(8, h);
    EXPECT_EQ(8 * 8 * 3, foo->GetNumBytes());
}

// t names t_ed.jpg but the archive holds t_ed.tga, so t is bound to a TGA and its stages are
// rewritten to existing files. j names j_ed.tga but binds to j_ed.jpg, so its stages keep their
// written forms.
TEST_F(Pk3, AShaderBoundToATgaNamesItsStageImagesInTheFormsThatExist)
{
    // The scripts name every image as written by their authors; the archives
    // hold some in the other form, which is the file the extraction must take.
    const std::string script =
        "textures/w/t\n{\n qer_editorimage textures/w/t_ed.jpg\n { map textures/w/glow.tga }\n"
        " { map textures/w/rust.jpg }\n { map textures/w/both.tga }\n { map textures/w/gone.tga }\n}\n"
        "textures/w/j\n{\n qer_editorimage textures/w/j_ed.tga\n { map textures/w/glow.tga }\n}\n";
    // glow and both exist here only as JPEGs. rust and the TGA form of both exist only in the
    // second archive, and gone exists nowhere.
    const std::string a = Write("pak0.pk3", {
                                                {"scripts/w.shader", script},
                                                {"textures/w/t_ed.tga", TgaImage(2, 2)},
                                                {"textures/w/j_ed.jpg", JpegImage(2, 2)},
                                                {"textures/w/glow.jpg", JpegImage(2, 2)},
                                                {"textures/w/both.jpg", JpegImage(2, 2)},
                                            });
    // A stage's image may come from another archive.
    const std::string b = Write("pak1.pk3", {{"textures/w/rust.tga", TgaImage(2, 2)},
                                             {"textures/w/both.tga", TgaImage(2, 2)}});
    CQuake3Pak first, second;
    ASSERT_TRUE(first.Open(a.c_str()));
    ASSERT_TRUE(second.Open(b.c_str()));
    const std::vector<CTextureFactory*> sources = {&first, &second};
    ASSERT_TRUE(first.Resolve(sources));
    ASSERT_TRUE(second.Resolve(sources));
    // Guards the two indexed reads below.
    ASSERT_GE(first.GetShaderList().size(), 2u);
    const Q3ShaderRecord* t = first.GetShaderList()[0];
    // The editor image is recorded in the form that was found, not the form the script wrote.
    EXPECT_STREQ("textures/w/t_ed.tga", t->editorImage.c_str());
    std::vector<std::string> stages;
    for (const CString& stage : t->stageImages)
        stages.push_back(stage.c_str());
    // The JPEG form wins where both exist; a stage with neither stays as written.
    EXPECT_EQ((std::vector<std::string>{"textures/w/glow.jpg", "textures/w/rust.tga", "textures/w/both.jpg",
                                        "textures/w/gone.tga"}),
              stages);
    // A shader whose editor image is a JPEG keeps its stages as written.
    const Q3ShaderRecord* j = first.GetShaderList()[1];
    // j's image may be null, and "-" then makes the failure readable.
    EXPECT_STREQ("textures/w/j_ed.jpg", j->image ? j->image->GetName() : "-");
    ASSERT_EQ(1u, j->stageImages.size());
    // Only the JPEG form of glow exists, yet j keeps glow.tga because its editor image is a JPEG.
    EXPECT_STREQ("textures/w/glow.tga", j->stageImages[0].c_str());
}

// However many shaders lack an image, the archive gives one console line
// and nothing on standard error.
TEST_F(Pk3, ShadersWithoutAnImageGiveOneConsoleLine)
{
    // Three shaders whose images exist nowhere, plus one whose image is in the archive.
    std::string script;
    for (int i = 0; i < 3; ++i)
        script += "textures/lost/s" + std::to_string(i) + " { { map textures/lost/s" + std::to_string(i) + ".tga } }\n";
    script += "textures/found/f { { map textures/found/f.tga } }\n";
    const std::string path = Write("pak0.pk3", {{"scripts/lost.shader", script}, {"textures/found/f.tga", TgaImage(2, 2)}});
    CQuake3Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    // Records console lines from here on, so only Resolve's output is checked; stderr is captured
    // around the same call.
    fixtures::ConsoleRecorder console;
    ::testing::internal::CaptureStderr();
    const bool resolved = pak.Resolve({&pak});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(errors, "");
    // The single line gives the count 3 and the first missing image, s0.tga, in script order.
    EXPECT_EQ(console.Text(), "q3 missing: the images (tga/jpg) of 3 shader(s) in " + path +
                                  ", the first textures/lost/s0.tga; they are left out.\n");
    // The three lost shaders are gone, and only found/f is listed.
    EXPECT_EQ(std::vector<std::string>{"* found/f|found/f|textures/found/f.tga"}, Listing({&pak}));

    // An archive whose shaders all have their images says nothing.
    const std::string whole = Write("pak1.pk3", {{"scripts/found.shader", "textures/found/f { { map textures/found/f.tga } }\n"},
                                                 {"textures/found/f.tga", TgaImage(2, 2)}});
    // A second archive where every image exists, checked with a fresh recorder.
    CQuake3Pak other;
    ASSERT_TRUE(other.Open(whole.c_str()));
    fixtures::ConsoleRecorder quiet;
    ASSERT_TRUE(other.Resolve({&other}));
    EXPECT_EQ(quiet.Text(), "");
}

// The archive is written as PAK0.PK3 and opened by its lower-case name. On a case-sensitive file
// system, this works only if the lookup ignores case; the real name is printed on failure.
TEST_F(Pk3, ArchivesAreFoundWhateverTheirLetterCase)
{
    const std::string written = Write("PAK0.PK3", {{"textures/a/b.tga", TgaImage(2, 2)}});
    CQuake3Pak pak;
    ASSERT_TRUE(pak.Open((dir.Path() + "/pak0.pk3").c_str())) << written;
    EXPECT_TRUE(pak.Resolve({&pak}));
    // The archive holds one plain image and no script, so exactly one texture is listed.
    EXPECT_EQ(1, pak.GetCount());
}

// Archive keys are lower-cased. floor is found although its file is Textures/MyMap/Floor.TGA.
// wall's image name keeps its capitals in the lookup and so matches no key.
TEST_F(Pk3, CapitalLettersInScriptNamesAreFoundOnlyForExtraction)
{
    const std::string path = Write("mixed.pk3", {
                                                    {"scripts/MyMap.shader",
                                                     "textures/mymap/wall { { map textures/MyMap/Wall.tga } }\n"
                                                     "textures/mymap/floor { { map textures/mymap/floor.tga } }\n"},
                                                    {"textures/MyMap/Wall.tga", TgaImage(2, 2)},
                                                    {"Textures/MyMap/Floor.TGA", TgaImage(2, 2)},
                                                });
    CQuake3Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    ASSERT_TRUE(pak.Resolve({&pak}));
    // Keys are lower-cased, so the editor image named with capitals is not
    // found: that shader is not listed, and its image is not offered plain.
    const std::vector<std::string> want = {
        "* mymap/floor|mymap/floor|textures/mymap/floor.tga",
    };
    EXPECT_EQ(want, Listing({&pak}));
    fixtures::TempDir out;
    // Extraction looks entries up by the name as written, capitals included, and reports failure
    // for a name the archive lacks.
    EXPECT_TRUE(pak.ExtractFile(nullptr, out.Path().c_str(), "scripts/MyMap.shader"));
    EXPECT_TRUE(std::filesystem::exists(out.Path() + "/scripts/MyMap.shader"));
    EXPECT_FALSE(pak.ExtractFile(nullptr, out.Path().c_str(), "scripts/none.shader"));
}

// Entries with a parent-folder path, declared sizes that disagree with their data, or bodies that
// are no image must neither stop listing nor let extraction write outside the target folder.
TEST_F(Pk3, HostileEntriesNeverLeaveTheFolderOrBreakTheListing)
{
    // A 2×2 TGA built with other header values and a four-byte pixel block, expected to give no
    // size.
    const std::string greyTga = Text(fixtures::Tga(3, 8, 0, 2, 2, Bytes(4, 1)));
    // The third field sets a declared size that is far from the real data length.
    const std::string path = Write("bad.pk3", {
                                                  {"textures/../../../evil.tga", TgaImage(2, 2)},
                                                  {"scripts/lie.shader", "a { { map textures/a.tga } }", 1u << 20},
                                                  {"textures/short.tga", TgaImage(4, 4), 1u << 30},
                                                  {"textures/noise.jpg", "not an image at all"},
                                                  {"textures/grey.tga", greyTga},
                                                  {"textures/ok.tga", TgaImage(2, 2)},
                                              });
    CQuake3Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    ASSERT_TRUE(pak.Resolve({&pak}));
    // The script whose recorded size does not match is not parsed, so shader a never exists.
    EXPECT_FALSE(pak.HasShader("a")) << "a script whose size lies is not read";
    // The five image entries are all listed as plain textures; the script is not among them.
    ASSERT_EQ(5, pak.GetCount());
    for (int i = 0; i < pak.GetCount(); ++i) {
        std::unique_ptr<CShader> t(pak.NewTexture(i));
        auto* image = static_cast<CQuake3Pak::CQuake3PakTex*>(static_cast<CQuake3ShaderTex*>(t.get())->GetImage());
        int w = -1, h = -1, b = -1;
        // ReadInfo succeeds only for the two well-formed TGAs: ok and the entry with the
        // parent-folder name. The short, noise and grey entries report no size and get no GL
        // texture.
        const bool sized = pak.ReadInfo(image, image->GetIndex(), &w, &h, &b);
        const std::string name = t->GetName();
        EXPECT_EQ(name == "ok" || name == "../../../evil", sized) << name;
        if (name == "noise" || name == "grey" || name == "short") {
            EXPECT_EQ(nullptr, t->GetGLTexture()) << name;
        }
    }
    fixtures::TempDir out;
    const std::string target = out.Path() + "/baseq3";
    std::filesystem::create_directories(target);
    // The parent-folder name is refused outright, and neither the target's parent nor its
    // grandparent receives evil.tga.
    EXPECT_FALSE(pak.ExtractFile(nullptr, target.c_str(), "textures/../../../evil.tga"));
    for (const char* name : {"/evil.tga", "/../evil.tga"})
        EXPECT_FALSE(std::filesystem::exists(out.Path() + name)) << name;
    // Absolute paths, drive paths, backslash parent steps and the empty name are all refused.
    for (const char* name : {"/etc/passwd", "C:\\evil.tga", "..\\evil.tga", ""})
        EXPECT_FALSE(pak.ExtractFile(nullptr, target.c_str(), name)) << name;
    // A backslash separator is accepted and written as a real subfolder.
    EXPECT_TRUE(pak.ExtractFile(nullptr, target.c_str(), "textures\\ok.tga"));
    EXPECT_TRUE(std::filesystem::exists(target + "/textures/ok.tga"));
}

// Collects all compile-window text into a string owned by the caller. That string must outlive the
// document that owns the window.
class RecordingWindow : public ICompileWindow {
public:
    explicit RecordingWindow(std::string* text) : m_text(text) {}
    void AppendText(const char* text) override { *m_text += text; }

private:
    std::string* m_text;
};

// Global because the dialog runner is a plain function pointer with no context. Each test points
// it at its own local settings before Configure.
CQuakeGameSettings* g_settings = nullptr;
// Installed as the config dialog runner: it copies the prepared settings into the game's and
// reports success, ignoring the other two arguments.
bool ApplySettings(CQuakeGameSettings* settings, const char*, const char*)
{
    *settings = *g_settings;
    return true;
}

// One brush plane in map text: three points, the texture, then x and y offset, rotation, and x and
// y scale.
std::string Face(const std::string& a, const std::string& b, const std::string& c, const std::string& texture)
{
    return "( " + a + " ) ( " + b + " ) ( " + c + " ) " + texture + " 0 0 0 1 1\n";
}

// A cube from 0 to 64 on each axis. t[0] to t[5] texture the x=64, x=0, y=64, y=0, z=64 and z=0
// faces, and t must hold at least six names.
std::string Box(const std::vector<std::string>& t)
{
    return "{\n" + Face("64 0 0", "64 0 1", "64 1 0", t[0]) + Face("0 0 0", "0 1 0", "0 0 1", t[1]) +
           Face("0 64 0", "1 64 0", "0 64 1", t[2]) + Face("0 0 0", "0 0 1", "1 0 0", t[3]) +
           Face("0 0 64", "0 1 64", "1 0 64", t[4]) + Face("0 0 0", "1 0 0", "0 1 0", t[5]) + "}\n";
}

// Two shaders share common.tga and the map uses walls/a, walls/b and plain/p. Each file must be
// written once, and a second run must skip what already exists.
TEST(Quake3Game, ExtractionWritesEachScriptAndImageOnce)
{
    QuakeDocFixture fixture(2);
    const std::string pk3 = fixture.folder.Native("pak0.pk3");
    ASSERT_TRUE(fixtures::WritePk3(
        pk3, {
                 {"scripts/walls.shader",
                  "textures/walls/a { { map textures/walls/a.tga } { map textures/walls/common.tga } }\n"
                  "textures/walls/b { { map textures/walls/b.tga } { map textures/walls/common.tga } }\n"},
                 {"textures/walls/a.tga", TgaImage(2, 2)},
                 {"textures/walls/b.tga", TgaImage(2, 2)},
                 {"textures/walls/common.tga", TgaImage(2, 2)},
                 {"textures/plain/p.tga", TgaImage(2, 2)},
             }));
    const std::string game = fixture.folder.Native("q3");
    // The game folder and the single archive are set here, and the tools come from the fixture's
    // own game.
    CQuakeGameSettings settings{"", "", game.c_str(), fixture.Game()->GetTools(), {pk3.c_str()}};
    g_settings = &settings;
    // The runner is installed only for Configure and cleared at once, so no later test reuses it.
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    CQuake3Map format;
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" +
                            Box({"walls/a", "walls/b", "walls/a", "plain/p", "walls/b", "walls/a"}) + "}\n";
    ASSERT_TRUE(format.Import(fixture.WriteFile("in.map", map).c_str(), doc.get()));

    auto* q3 = static_cast<CQuake3Game*>(fixture.Game());
    q3->ExtractPakFiles(doc.get());
    // Extraction writes into baseq3 under the game folder.
    const std::string base = game + "/baseq3";
    // The list gains "walls", the stem of the only script the map's shaders come from.
    EXPECT_EQ("walls\n", QuakeDocFixture::ReadFile(base + "/scripts/shaderlist.txt"));
    for (const char* file : {"/scripts/walls.shader", "/textures/walls/a.tga", "/textures/walls/b.tga",
                             "/textures/walls/common.tga", "/textures/plain/p.tga"})
        EXPECT_TRUE(std::filesystem::exists(base + file)) << file;
    // After the header and export folder, the script is written, then each shader's images in use:
    // a, then common, then b. common is not repeated, and the plain texture p comes last.
    EXPECT_EQ("***************************\nExtracting PAK files\n***************************\n"
              "export dir: " + game + "/baseq3\n"
              "scripts/walls.shader\ntextures/walls/a.tga\ntextures/walls/common.tga\ntextures/walls/b.tga\n"
              "textures/plain/p.tga\n",
              window);

    // The second run goes to the same folder, so every file already exists.
    window.clear();
    q3->ExtractPakFiles(doc.get());
    EXPECT_EQ("walls\n", QuakeDocFixture::ReadFile(base + "/scripts/shaderlist.txt"));
    EXPECT_NE(std::string::npos, window.find("(exists, skipping) scripts/walls.shader\n"));
    EXPECT_NE(std::string::npos, window.find("(exists, skipping) textures/walls/common.tga\n"));
    // a.tga is only reported with the skipping prefix and never written again as a bare line.
    EXPECT_EQ(std::string::npos, window.find("\ntextures/walls/a.tga\n"));
}

// The game's list names the scripts of every map and mod it loads: an
// extraction adds the names this map needs and keeps every other line.
TEST(Quake3Game, ExtractionAddsTheMapsScriptsToTheGamesListAndKeepsEveryLine)
{
    QuakeDocFixture fixture(2);
    const std::string pk3 = fixture.folder.Native("pak0.pk3");
    ASSERT_TRUE(fixtures::WritePk3(
        pk3, {
                 {"scripts/walls.shader", "textures/walls/a { { map textures/walls/a.tga } }\n"},
                 {"scripts/sky.shader", "textures/sky/s { { map textures/sky/s.tga } }\n"},
                 {"textures/walls/a.tga", TgaImage(2, 2)},
                 {"textures/sky/s.tga", TgaImage(2, 2)},
             }));
    const std::string game = fixture.folder.Native("q3");
    CQuakeGameSettings settings{"", "", game.c_str(), fixture.Game()->GetTools(), {pk3.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    auto* q3 = static_cast<CQuake3Game*>(fixture.Game());
    // The game's list lives under baseq3/scripts in the game folder.
    const std::string list = game + "/baseq3/scripts/shaderlist.txt";
    std::string window;

    struct Case {
        const char* what;
        // A null before means no list file exists when extraction starts.
        const char* before;  // nullptr: no list yet
        std::vector<std::string> map;
        // A null after means extraction must not create a list.
        const char* after;   // nullptr: still no list
    };
    const Case cases[] = {
        {"other games' scripts stay, the map's are added", "base_floor\nctf\r\n  gothic_block\nsky\n",
         {"walls/a", "sky/s"}, "base_floor\nctf\r\n  gothic_block\nsky\nwalls\n"},
        {"a list without a last line end", "base_floor\r\nctf", {"walls/a"}, "base_floor\r\nctf\r\nwalls\n"},
        {"a name already listed changes nothing", "walls \n// my notes\n\n", {"walls/a"}, "walls \n// my notes\n\n"},
        {"an empty map leaves the list alone", "base_floor\nctf\n", {}, "base_floor\nctf\n"},
        {"an empty map makes no list", nullptr, {}, nullptr},
        {"a new list holds the map's names", nullptr, {"walls/a", "sky/s"}, "walls\nsky\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no game folder, so no extracted file or list carries over from the
        // last case.
        std::filesystem::remove_all(game);
        if (c.before) {
            std::filesystem::create_directories(game + "/baseq3/scripts");
            fixture.folder.Write("q3/baseq3/scripts/shaderlist.txt", c.before);
        }
        auto doc = fixture.NewDoc();
        doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
        // An empty case imports no map, so the document uses no shaders.
        if (!c.map.empty()) {
            std::vector<std::string> faces = c.map;
            // Box reads six names, so a shorter list is padded with its first name.
            while (faces.size() < 6)
                faces.push_back(c.map[0]);
            CQuake3Map format;
            ASSERT_TRUE(format.Import(
                fixture.WriteFile("in.map", "{\n\"classname\" \"worldspawn\"\n" + Box(faces) + "}\n").c_str(),
                doc.get()));
        }
        q3->ExtractPakFiles(doc.get());
        if (c.after)
            EXPECT_EQ(QuakeDocFixture::ReadFile(list), c.after);
        else
            EXPECT_FALSE(std::filesystem::exists(list));
        // Nothing is left beside the list.
        if (std::filesystem::exists(game + "/baseq3/scripts")) {
            for (const auto& entry : std::filesystem::directory_iterator(game + "/baseq3/scripts"))
                EXPECT_NE(entry.path().extension(), ".saving") << entry.path();
        }
    }
}

}  // namespace

namespace {
// A list the editor cannot read is the game's all the same: it is left as
// it is, and the compile window says so.
TEST(Quake3Game, AShaderListThatCannotBeReadIsLeftAlone)
{
    // With the list unreadable, extraction reports it in the compile window and leaves both the
    // list and the scripts folder as they were.
    QuakeDocFixture fixture(2);
    const std::string pk3 = fixture.folder.Native("pak0.pk3");
    ASSERT_TRUE(fixtures::WritePk3(pk3, {{"scripts/walls.shader", "textures/walls/a { { map textures/walls/a.tga } }\n"},
                                         {"textures/walls/a.tga", TgaImage(2, 2)}}));
    const std::string game = fixture.folder.Native("q3");
    CQuakeGameSettings settings{"", "", game.c_str(), fixture.Game()->GetTools(), {pk3.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    // A folder where the list belongs opens but reads nothing, whoever runs
    // the editor (root reads files of any mode).
    const std::string scripts = game + "/baseq3/scripts";
    const std::string list = scripts + "/shaderlist.txt";
    // Makes the list's own path a folder, which opens but yields nothing to read.
    std::filesystem::create_directories(list);
    // A file inside that folder shows afterwards whether the folder was touched.
    fixture.folder.Write("q3/baseq3/scripts/shaderlist.txt/inside", "kept");

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    CQuake3Map format;
    ASSERT_TRUE(format.Import(
        fixture.WriteFile("in.map", "{\n\"classname\" \"worldspawn\"\n" + Box(std::vector<std::string>(6, "walls/a")) + "}\n")
            .c_str(),
        doc.get()));
    static_cast<CQuake3Game*>(fixture.Game())->ExtractPakFiles(doc.get());
    EXPECT_NE(std::string::npos, window.find("Unable to read " + list + ": the map's scripts are not added to it.\n"))
        << window;
    EXPECT_TRUE(std::filesystem::is_directory(list));
    EXPECT_EQ("kept", QuakeDocFixture::ReadFile(list + "/inside"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scripts))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the list folder and the extracted script are present, so no temporary file was left
    // behind.
    EXPECT_EQ(names, (std::vector<std::string>{"shaderlist.txt", "walls.shader"}));
}

// A read-only list is refused as a read-only map is: it stays as it was,
// and a box and the compile window say so.
TEST(Quake3Game, AReadOnlyShaderListIsLeftAlone)
{
    // With the list read-only, one error box and the compile window carry the same text, and the
    // list keeps its content.
    QuakeDocFixture fixture(2);
    ScriptedPrompts prompts;
    const std::string pk3 = fixture.folder.Native("pak0.pk3");
    ASSERT_TRUE(fixtures::WritePk3(pk3, {{"scripts/walls.shader", "textures/walls/a { { map textures/walls/a.tga } }\n"},
                                         {"textures/walls/a.tga", TgaImage(2, 2)}}));
    const std::string game = fixture.folder.Native("q3");
    CQuakeGameSettings settings{"", "", game.c_str(), fixture.Game()->GetTools(), {pk3.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&ApplySettings);
    ASSERT_TRUE(fixture.Game()->Configure());
    CQuakeGame::SetConfigDialogRunner(nullptr);
    const std::string list = game + "/baseq3/scripts/shaderlist.txt";
    fixture.folder.Write("q3/baseq3/scripts/shaderlist.txt", "base_floor\n");
    // Write permission is removed from the list before extraction.
    ASSERT_EQ(::chmod(list.c_str(), 0444), 0);

    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    CQuake3Map format;
    ASSERT_TRUE(format.Import(
        fixture.WriteFile("in.map", "{\n\"classname\" \"worldspawn\"\n" + Box(std::vector<std::string>(6, "walls/a")) + "}\n")
            .c_str(),
        doc.get()));
    // The scripted prompt answers the single expected box with IDOK.
    prompts.ExpectBox(IDOK);
    static_cast<CQuake3Game*>(fixture.Game())->ExtractPakFiles(doc.get());
    const std::string text = "'" + list + "' is read only: the map's scripts are not added to it.\n";
    ASSERT_EQ(prompts.Shown().size(), 1u);
    // The box's title and text are recorded together as "Error|" plus the message.
    EXPECT_EQ(prompts.Shown()[0], "Error|" + text);
    EXPECT_NE(std::string::npos, window.find(text)) << window;
    ::chmod(list.c_str(), 0644);
    EXPECT_EQ(QuakeDocFixture::ReadFile(list), "base_floor\n");
}

// Configure is never run, so the game has no folder. The compile window reports that nothing was
// extracted, and no list is written at the root.
TEST(Quake3Game, WithoutAGameFolderNothingIsExtracted)
{
    QuakeDocFixture fixture(2);
    auto doc = fixture.NewDoc();
    std::string window;
    doc->SetCompileWindow(std::make_unique<RecordingWindow>(&window));
    static_cast<CQuake3Game*>(fixture.Game())->ExtractPakFiles(doc.get());
    EXPECT_NE(std::string::npos, window.find("not extracted"));
    EXPECT_FALSE(std::filesystem::exists("/baseq3/scripts/shaderlist.txt"));
}
}  // namespace
