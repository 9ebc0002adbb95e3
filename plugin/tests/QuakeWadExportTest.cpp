// The WAD2 written next to a map for the compile tools, read back by the
// WAD2 reader, and never left half written over the old one.
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/CQuakeWadExport.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using fixtures::Bytes;
using fixtures::Miptex;

namespace {

// A texture of another kind, which gives no lump.
class OtherShader : public CShader {
public:
    RTex_s* GetGLTexture() override { return nullptr; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return true; }
    const char* GetName() override { return "other"; }
    const char* GetDisplayName() override { return "other"; }
    void GetSize(int* w, int* h) override { *w = *h = 16; }
    int GetNumBytes() override { return 0; }
};

struct Source {
    fixtures::TempDir dir;
    CQuakePak pak;
    std::vector<std::unique_ptr<CShader>> textures;
    std::vector<Bytes> miptex;

    Source()
    {
        miptex = {Miptex("WALL1", 32, 16, 1), Miptex("sky4", 16, 16, 2), Miptex("+0lever", 24, 8, 3)};
        const std::string path = dir.Write("pak0.pak", fixtures::Pack({{"maps/a.bsp", fixtures::Bsp(miptex)}}));
        EXPECT_TRUE(pak.Open(path.c_str()));
        for (int i = 0; i < pak.GetCount(); ++i)
            textures.emplace_back(pak.NewTexture(i));
    }
};

struct Lines {
    std::vector<std::string> text;
    CQuakeWadExport::CompileWindow Sink()
    {
        return [this](const char* t) { text.emplace_back(t); };
    }
};

Bytes Lump(const Bytes& file, const CQuakePak::Entry& e)
{
    return Bytes(file.begin() + e.position, file.begin() + e.position + e.size);
}

} // namespace

TEST(QuakeWadExport, WadPathReplacesTheMapExtension)
{
    const char* cases[][2] = {
        {"/maps/e1m1.map", "/maps/e1m1.wad"},
        {"/maps/E1M1.MAP", "/maps/E1M1.wad"},
        {"/maps.d/start", "/maps.d/start.wad"},
        {"/maps/two.dots.map", "/maps/two.dots.wad"},
        {"relative.map", "relative.wad"},
    };
    for (auto& c : cases)
        EXPECT_EQ(CQuakeWadExport::WadPathForMap(c[0]), c[1]) << c[0];
}

TEST(QuakeWadExport, WritesEachQuakeTextureOnceAndReadsBack)
{
    Source src;
    ASSERT_EQ(src.textures.size(), 3u);
    Lines lines;
    CQuakeWadExport wad(lines.Sink());
    const std::string map = src.dir.Path() + "/e1m1.map";
    ASSERT_TRUE(wad.Begin(map.c_str()));
    OtherShader other;
    wad.AddFace("wall1", src.textures[0].get());
    wad.AddFace("other", &other);
    wad.AddFace("wall1", src.textures[0].get());
    wad.AddFace("a_name_longer_than_sixteen", src.textures[2].get());
    wad.AddFace("sky4", src.textures[1].get());
    wad.AddFace("sky4", src.textures[1].get());
    EXPECT_EQ(wad.GetLumpCount(), 3);
    ASSERT_TRUE(wad.Finish());
    const std::string wadPath = src.dir.Path() + "/e1m1.wad";
    EXPECT_EQ(lines.text, std::vector<std::string>{"exporting '" + wadPath + "'...\n"});

    CQuakePak back;
    ASSERT_TRUE(back.Open(wadPath.c_str()));
    ASSERT_TRUE(back.IsWad());
    ASSERT_EQ(back.GetCount(), 3);
    const Bytes file = fixtures::ReadFile(wadPath);
    const char* names[] = {"wall1", "a_name_longer_th", "sky4"};
    const int source[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetEntries()[size_t(i)].name, names[i]);
        // The lump is the stored miptex, unchanged.
        EXPECT_TRUE(Lump(file, back.GetEntries()[size_t(i)]) == src.miptex[size_t(source[i])]) << names[i];
    }
}

TEST(QuakeWadExport, MapWithoutQuakeTexturesGetsAnEmptyWad)
{
    fixtures::TempDir dir;
    Lines lines;
    CQuakeWadExport wad(lines.Sink());
    const std::string map = dir.Path() + "/empty.map";
    ASSERT_TRUE(wad.Begin(map.c_str()));
    OtherShader other;
    wad.AddFace("other", &other);
    wad.AddFace("none", nullptr);
    ASSERT_TRUE(wad.Finish());
    const Bytes expected = {'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(fixtures::ReadFile(dir.Path() + "/empty.wad") == expected);
}

TEST(QuakeWadExport, FileThatCannotBeCreatedFailsTheExport)
{
    fixtures::TempDir dir;
    Lines lines;
    CQuakeWadExport wad(lines.Sink());
    const std::string map = dir.Path() + "/missing/folder/e1m1.map";
    EXPECT_FALSE(wad.Begin(map.c_str()));
    ASSERT_EQ(lines.text.size(), 2u);
    EXPECT_EQ(lines.text[1], "error opening wad file!\n");
    EXPECT_FALSE(wad.Finish());
}

// A read-only WAD is refused as File > Export refuses a read-only map.
TEST(QuakeWadExport, AReadOnlyWadFailsTheExportAndStays)
{
    fixtures::TempDir dir;
    ScriptedPrompts prompts;
    Lines lines;
    CQuakeWadExport wad(lines.Sink());
    const std::string map = dir.Path() + "/e1m1.map";
    const Bytes before = {'o', 'l', 'd'};
    const std::string old = dir.Write("e1m1.wad", before);
    ASSERT_EQ(::chmod(old.c_str(), 0444), 0);
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(wad.Begin(map.c_str()));
    const std::string text = "Export file: '" + old + "' is read only!\n";
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Error|" + text);
    ASSERT_EQ(lines.text.size(), 2u);
    EXPECT_EQ(lines.text[1], text);
    EXPECT_FALSE(wad.Finish());
    ::chmod(old.c_str(), 0644);
    EXPECT_TRUE(fixtures::ReadFile(old) == before);
}

TEST(QuakeWadExport, TextureWhoseSourceShrankWritesNoLump)
{
    Source src;
    // The archive loses its tail after it was indexed: the last texture cannot be read whole.
    const std::string pakPath = src.dir.Path() + "/pak0.pak";
    const CQuakePak::Entry last = src.pak.GetEntries().back();
    std::filesystem::resize_file(pakPath, uintmax_t(last.position + last.size / 2));
    Lines lines;
    CQuakeWadExport wad(lines.Sink());
    const std::string map = src.dir.Path() + "/shrunk.map";
    ASSERT_TRUE(wad.Begin(map.c_str()));
    wad.AddFace("lever", src.textures[2].get());
    wad.AddFace("wall1", src.textures[0].get());
    ASSERT_TRUE(wad.Finish());
    CQuakePak back;
    ASSERT_TRUE(back.Open((src.dir.Path() + "/shrunk.wad").c_str()));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetEntries()[0].name, "wall1");
    EXPECT_EQ(back.GetEntries()[0].position, 12);
    int w = 0, h = 0, b = 0;
    EXPECT_TRUE(back.ReadInfo(nullptr, 0, &w, &h, &b));
    EXPECT_EQ(w, 32);
}

// A disk that takes no more than a hundred bytes of any file, as a full one
// would: the export fails and the old WAD stays as it was.
TEST(QuakeWadExport, AWadThatCannotBeWrittenWholeLeavesTheOldOne)
{
    Source src;
    const std::string map = src.dir.Path() + "/e1m1.map";
    const std::string wadPath = src.dir.Path() + "/e1m1.wad";
    const Bytes old(200000, 'w');
    src.dir.Write("e1m1.wad", old);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        Lines lines;
        CQuakeWadExport wad(lines.Sink());
        const bool begun = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && wad.Begin(map.c_str());
        wad.AddFace("wall1", src.textures[0].get());
        const bool failed = begun && !wad.Finish() && !lines.text.empty() &&
                            lines.text.back().rfind("error writing wad file!", 0) == 0;
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fixtures::ReadFile(wadPath) == old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(src.dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"e1m1.wad", "pak0.pak"}));
}
