// Writes the seed corpus of every fuzz target, one folder per target under
// the output folder, from the project's own writers and the fixture
// builders of the tests: native maps saved from imported map text, archives,
// images, prefs files, and copies of the shipped game types and tool options
// and of the hand-written text seeds.
//   make_seeds <hand-written seeds folder> <shipped data/base folder> <output folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/OSPrefs.h"
#include "foundation/tests/ImageFixtures.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/QuakePrefs.h"
#include "plugin/tests/Pk3Fixtures.h"
#include "plugin/tests/TextureFixtures.h"

namespace fs = std::filesystem;
using fixtures::Bytes;

namespace {
const char* const kGameSuffix[FuzzHost::kGameCount] = {"quake", "quake2", "quake3"};

class SeedWriter {
public:
    explicit SeedWriter(fs::path out) : m_out(std::move(out)) {}

    void Write(const std::string& target, const std::string& name, const void* data, size_t size)
    {
        fs::create_directories(m_out / target);
        std::ofstream file(m_out / target / name, std::ios::binary | std::ios::trunc);
        file.write(static_cast<const char*>(data), std::streamsize(size));
        if (!file)
            Fail("cannot write " + (m_out / target / name).string());
        ++m_count;
    }
    void Write(const std::string& target, const std::string& name, const Bytes& b)
    {
        Write(target, name, b.data(), b.size());
    }
    void Write(const std::string& target, const std::string& name, const std::string& s)
    {
        Write(target, name, s.data(), s.size());
    }
    // Every regular file of folder, under its own name.
    void CopyFolder(const std::string& target, const fs::path& folder, const std::string& extension = "")
    {
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension))
                Write(target, e.path().filename().string(), ReadText(e.path()));
    }
    int Count() const { return m_count; }

    static std::string ReadText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    [[noreturn]] static void Fail(const std::string& why)
    {
        std::fprintf(stderr, "make_seeds: %s\n", why.c_str());
        std::exit(1);
    }

private:
    fs::path m_out;
    int m_count = 0;
};

std::unique_ptr<CQuakeMap> FormatFor(int game)
{
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

Bytes Save(COrvexDoc* doc)
{
    CMemFile file;
    if (!WriteOrvexMap(&file, doc))
        SeedWriter::Fail("a native map does not save");
    return file.Data();
}

// The native maps of every game: an empty one and one per map text seed of
// that game, imported by the game's own format.
void NativeMaps(SeedWriter& out, const fs::path& handWritten)
{
    FuzzHost& host = FuzzHost::Get();
    for (int game = 0; game < FuzzHost::kGameCount; ++game) {
        const std::string target = std::string("ovx_") + kGameSuffix[game];
        std::unique_ptr<COrvexDoc> empty = host.NewDoc(game);
        if (!empty)
            SeedWriter::Fail("no document for a game");
        const Bytes emptyMap = Save(empty.get());
        out.Write(target, "empty.ovx", emptyMap);
        out.Write("ovx_roundtrip", target + "_empty.ovx", emptyMap);
        for (const fs::directory_entry& e : fs::directory_iterator(handWritten / ("map_" + std::string(kGameSuffix[game])))) {
            std::unique_ptr<COrvexDoc> doc = host.NewDoc(game);
            if (!FormatFor(game)->Import(e.path().c_str(), doc.get()))
                SeedWriter::Fail("a map seed does not import: " + e.path().string());
            const Bytes map = Save(doc.get());
            const std::string name = e.path().stem().string() + ".ovx";
            out.Write(target, name, map);
            out.Write("ovx_roundtrip", target + "_" + name, map);
        }
    }
}

void Archives(SeedWriter& out)
{
    using fixtures::Miptex;
    out.Write("pak", "textures.pak",
              fixtures::Pack({{"maps/start.bsp", fixtures::Bsp({Miptex("wall1", 16, 16, 1), Miptex("+0button", 16, 8),
                                                                Miptex("+1button", 16, 8), Bytes(), Miptex("sky4", 32, 16)})},
                              {"progs/player.mdl", Bytes(40, 7)}}));
    out.Write("pak", "empty.pak", fixtures::Pack({}));
    out.Write("pak", "gfx.wad",
              fixtures::Wad2({{"WALL1", 'D', Miptex("WALL1", 16, 16, 1)},
                              {"+0Frame", 'D', Miptex("+0Frame", 24, 8, 3)},
                              {"conchars", 'B', Bytes(64, 3)}}));
    out.Write("pak", "empty.wad", fixtures::Wad2({}));
}

// A WAL file of w x h with its flags, contents and value; level 0 only, its
// other three levels pointing past it as a short file's do.
Bytes Wal(const std::string& name, int w, int h, int flags, int contents, int value)
{
    Bytes b;
    fixtures::AppendName(b, name, 32);
    fixtures::AppendLe32(b, w);
    fixtures::AppendLe32(b, h);
    fixtures::AppendLe32(b, 100);
    for (int i = 0; i < 3; ++i)
        fixtures::AppendLe32(b, 100 + w * h);
    fixtures::AppendName(b, "", 32);
    fixtures::AppendLe32(b, flags);
    fixtures::AppendLe32(b, contents);
    fixtures::AppendLe32(b, value);
    for (int i = 0; i < w * h; ++i)
        b.push_back(uint8_t(i * 7 + 1));
    return b;
}

void QuakeTwoTextures(SeedWriter& out)
{
    out.Write("wal", "floor.wal", Wal("e1u1/floor1_1", 16, 8, 0, 1, 0));
    out.Write("wal", "sky.wal", Wal("e1u1/sky1", 8, 8, 4, 0, 300));
    out.Write("wal", "empty.wal", Wal("e1u1/none", 0, 0, 0, 0, 0));
}

// pk3 archives as the Quake 3 tests make them: images under "textures/",
// a script whose shaders name them (one with no image, one by its stage
// only), mixed-case names and one stored entry that claims a wrong size.
void QuakeThreeArchives(SeedWriter& out, const fs::path& handWritten)
{
    FuzzHost& host = FuzzHost::Get();
    Bytes bgra;
    for (int i = 0; i < 4 * 4 * 4; ++i)
        bgra.push_back(uint8_t(i * 5));
    const Bytes tga = fixtures::Tga(2, 32, 8, 4, 4, bgra);
    const Bytes jpg = fixtures::Jpeg(8, 8, 3, Bytes(8 * 8 * 3, 120), 80);
    const std::string script = SeedWriter::ReadText(handWritten / "shader" / "base.shader");
    const struct {
        const char* name;
        std::vector<fixtures::Pk3Entry> entries;
    } archives[] = {
        {"textures.pk3",
         {{"textures/base/wall.tga", std::string(tga.begin(), tga.end())},
          {"textures/base/Floor.jpg", std::string(jpg.begin(), jpg.end())},
          {"scripts/Base.shader", script},
          {"scripts/shaderlist.txt", "base\n"}}},
        {"lying.pk3", {{"textures/base/wall.tga", std::string(tga.begin(), tga.end()), 64}}},
        {"empty.pk3", {}},
    };
    for (const auto& a : archives) {
        const std::string path = host.Folder() + "/" + a.name;
        if (!fixtures::WritePk3(path, a.entries))
            SeedWriter::Fail(std::string("a pk3 seed does not write: ") + a.name);
        out.Write("pk3", a.name, SeedWriter::ReadText(path));
    }
}

void Images(SeedWriter& out)
{
    const struct {
        unsigned type, bits;
    } tgas[] = {{1, 8}, {2, 16}, {2, 24}, {2, 32}, {3, 8}, {9, 8}, {10, 24}, {10, 32}, {11, 8}};
    for (const auto& t : tgas)
        for (bool topDown : {false, true})
            out.Write("image_tga", "type" + std::to_string(t.type) + "_" + std::to_string(t.bits) + (topDown ? "_top" : "") + ".tga",
                      MakeTGA(t.type, t.bits, 6, 4, topDown));
    Bytes bgra;
    for (int i = 0; i < 4 * 4 * 4; ++i)
        bgra.push_back(uint8_t(i * 9 < 128 ? 10 : 200));
    out.Write("image_tga", "runs32.tga", fixtures::Tga(10, 32, 8, 4, 4, bgra, 2));
    for (unsigned bits : {8u, 24u, 32u})
        for (bool topDown : {false, true})
            out.Write("image_bmp", std::to_string(bits) + (topDown ? "_top" : "") + ".bmp", MakeBMP(bits, 5, 3, topDown));
    out.Write("image_gif", "plain.gif", MakeGIF(7, 5, false));
    out.Write("image_gif", "transparent.gif", MakeGIF(4, 4, true));
    out.Write("image_jpeg", "rgb.jpg", MakeJPEG(16, 8));
    out.Write("image_jpeg", "grey.jpg", fixtures::Jpeg(8, 8, 1, Bytes(64, 90), 75));
}

// A prefs file as the editor writes one: each game's section with its
// settings, a section of another plug-in and a comment line kept raw.
void Prefs(SeedWriter& out)
{
    FuzzHost& host = FuzzHost::Get();
    const std::string text = "; settings\n[Other]\nvalue = 3\n";
    OSPrefsNode* root = OS_PrefsParse(text.data(), unsigned(text.size()));
    for (int game = 0; game < FuzzHost::kGameCount; ++game) {
        OSPrefsSection* section = OS_PrefsFindSection(root, host.Game(game)->GetName());
        host.Game(game)->LoadSettings(section);
        OS_PrefsPutString(section, "GameDir", "/games/quake \"main\"");
        OS_PrefsPutString(section, "pak_0", "/games/quake/id1/pak0.pak");
        host.Game(game)->SaveSettings(section);
    }
    if (OS_PrefsSave(root, "9:seed.ini") != 0)
        SeedWriter::Fail("the prefs seed does not save");
    OS_PrefsFree(root);
    out.Write("prefs", "plugins.ini", SeedWriter::ReadText(host.Folder() + "/seed.ini"));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_seeds <hand-written seeds> <data/base> <output folder>\n");
        return 2;
    }
    const fs::path handWritten = argv[1];
    const fs::path shipped = argv[2];
    SeedWriter out{fs::path(argv[3])};
    NativeMaps(out, handWritten);
    for (const char* game : kGameSuffix)
        out.CopyFolder(std::string("map_") + game, handWritten / (std::string("map_") + game));
    out.CopyFolder("pointfile", handWritten / "pointfile");
    out.CopyFolder("gametype", shipped, ".txt");
    out.CopyFolder("toolopts", shipped, ".opts");
    Archives(out);
    Images(out);
    Prefs(out);
    QuakeTwoTextures(out);
    out.CopyFolder("shader", handWritten / "shader");
    QuakeThreeArchives(out, handWritten);
    std::printf("make_seeds: %d seeds\n", out.Count());
    return 0;
}
