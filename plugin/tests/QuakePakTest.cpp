// Quake PACK and WAD2 texture sources: listing, decoding and bad archives.
#include "editor/sdk/SysServices.h"
#include "plugin/quake/CBuffReader.h"
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/ImageDecoding.h"
#include "plugin/quake/QuakeResources.h"
#include "plugin/tests/TextureFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using fixtures::Bytes;
using fixtures::Miptex;

namespace {

std::vector<std::string> Names(const CQuakePak& pak)
{
    std::vector<std::string> names;
    for (const CQuakePak::Entry& e : pak.GetEntries()) {
        EXPECT_EQ(e.name, e.displayName);
        names.push_back(e.name.str());
    }
    return names;
}

// The RGB block a miptex fixture of this size and seed decodes to.
Bytes ExpectedRgb(int w, int h, int seed)
{
    Bytes rgb;
    const unsigned char* pal = Quake_Palette();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* c = pal + 3 * fixtures::MiptexIndex(x, y, seed);
            rgb.insert(rgb.end(), c, c + 3);
        }
    return rgb;
}

struct Decoded {
    bool ok = false;
    Bytes rgb;
    int w = 0, h = 0, b = 0;
};

Decoded Decode(CQuakePak& pak, int i)
{
    Decoded d;
    unsigned char* p = nullptr;
    d.ok = pak.ReadPixels(nullptr, i, &p, &d.w, &d.h, &d.b);
    if (p) {
        d.rgb.assign(p, p + size_t(d.w) * size_t(d.h) * size_t(d.b));
        pak.FreePixels(nullptr, p);
    }
    return d;
}

Bytes SamplePack()
{
    return fixtures::Pack({
        {"progs.dat", Bytes(100, 7)},
        {"maps/e1m1.bsp", fixtures::Bsp({Miptex("WALL1", 64, 32, 1), {}, Miptex("+0button", 16, 16, 2),
                                         Miptex("+1button", 16, 16, 3), Miptex("+abutton", 16, 16, 4),
                                         Miptex("sky4", 32, 16, 5)})},
        {"maps/E1M3.BSP", fixtures::Bsp({Miptex("hidden", 16, 16)})}, // the name match is case-sensitive
        {"maps/e1m2.bsp", fixtures::Bsp({Miptex("wall1", 64, 32, 6), Miptex("Odd", 24, 8, 7), Miptex("odd2", 20, 12, 8)})},
    });
}

} // namespace

TEST(QuakePak, PackListsTheMiptexOfItsMapsInArchiveOrder)
{
    fixtures::TempDir dir;
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("pak0.pak", SamplePack()).c_str()));
    EXPECT_FALSE(pak.IsWad());
    // -1 is skipped, later animation frames too, duplicates across maps stay.
    const std::vector<std::string> expected = {"wall1", "+0button", "sky4", "wall1", "odd", "odd2"};
    EXPECT_EQ(Names(pak), expected);
    ASSERT_EQ(pak.GetCount(), 6);
    // The stored form runs to the end of the smallest mip level; for 20 x 12
    // that rule passes the end of the lump by a byte, and the entry ends with it.
    const int sizes[] = {int(Miptex("", 64, 32).size()), int(Miptex("", 16, 16).size()),
                         int(Miptex("", 32, 16).size()), int(Miptex("", 64, 32).size()),
                         int(Miptex("", 24, 8).size()), int(Miptex("", 20, 12).size())};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pak.GetEntrySize(i), sizes[i]) << i;
    EXPECT_EQ(pak.GetEntrySize(6), 0);
    EXPECT_EQ(pak.OpenEntry(-1), nullptr);
}

TEST(QuakePak, TexturesDecodeThroughTheQuakePalette)
{
    fixtures::TempDir dir;
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("pak0.pak", SamplePack()).c_str()));
    struct Case {
        int entry, w, h, seed;
    } cases[] = {{0, 64, 32, 1}, {2, 32, 16, 5}, {3, 64, 32, 6}, {4, 24, 8, 7}, {5, 20, 12, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry);
        int w = 0, h = 0, b = 0;
        ASSERT_TRUE(pak.ReadInfo(nullptr, c.entry, &w, &h, &b));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(b, 3);
        Decoded d = Decode(pak, c.entry);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.w, c.w);
        EXPECT_EQ(d.h, c.h);
        EXPECT_EQ(d.b, 3);
        EXPECT_TRUE(d.rgb == ExpectedRgb(c.w, c.h, c.seed));
    }
}

TEST(QuakePak, WadListsOnlyMiptexLumps)
{
    fixtures::TempDir dir;
    const Bytes wad = fixtures::Wad2({
        {"WALL1", 'D', Miptex("WALL1", 16, 16, 1)},
        {"palette", '@', Bytes(768, 1)},
        {"conchars", 'B', Bytes(128, 2)},
        {"+1frame", 'D', Miptex("+1frame", 16, 16)},
        {"sixteencharsname", 'D', Miptex("sixteencharsname", 8, 8, 2)},
        {"+0Frame", 'D', Miptex("+0Frame", 40, 24, 3)},
    });
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("gfx.wad", wad).c_str()));
    EXPECT_TRUE(pak.IsWad());
    const std::vector<std::string> expected = {"wall1", "sixteencharsname", "+0frame"};
    EXPECT_EQ(Names(pak), expected);
    EXPECT_EQ(pak.GetEntrySize(1), int(Miptex("", 8, 8).size()));
    Decoded d = Decode(pak, 2);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.rgb == ExpectedRgb(40, 24, 3));
}

TEST(QuakePak, EmptyArchivesOpenWithNoTextures)
{
    fixtures::TempDir dir;
    const Bytes files[] = {fixtures::Pack({}), fixtures::Wad2({}),
                           fixtures::Pack({{"maps/empty.bsp", fixtures::Bsp({})}})};
    for (const Bytes& f : files) {
        CQuakePak pak;
        EXPECT_TRUE(pak.Open(dir.Write("empty", f).c_str()));
        EXPECT_EQ(pak.GetCount(), 0);
    }
}

namespace {

// Offsets of the one map in a PACK built from a single BSP.
struct OnePack {
    Bytes file;
    size_t bsp = 12;    // where the map starts
    size_t lump = 0;    // where its texture lump starts
    size_t miptex = 0;  // where its first miptex starts
    size_t dirEntry = 0;
};

OnePack MakeOnePack()
{
    OnePack p;
    Bytes bsp = fixtures::Bsp({Miptex("first", 16, 16), Miptex("second", 16, 16)});
    p.file = fixtures::Pack({{"maps/m.bsp", bsp}});
    p.lump = p.bsp + 124;
    p.miptex = p.lump + 12;
    p.dirEntry = 12 + bsp.size();
    return p;
}

Bytes Patched(Bytes b, size_t at, int32_t v)
{
    fixtures::PutLe32(b, at, v);
    return b;
}

Bytes Cut(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

} // namespace

TEST(QuakePak, TruncatedAndLyingArchivesFailCleanly)
{
    const OnePack p = MakeOnePack();
    const Bytes wad = fixtures::Wad2({{"a", 'D', Miptex("a", 16, 16)}, {"b", 'D', Miptex("b", 16, 16)}});
    const size_t wadDir = 12 + 2 * Miptex("a", 16, 16).size();
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"identifier only", Cut(p.file, 4)},
        {"unknown identifier", Bytes{'P', 'A', 'C', 'X', 12, 0, 0, 0, 0, 0, 0, 0}},
        {"pack header cut", Cut(p.file, 10)},
        {"pack directory past the end", Patched(p.file, 4, int32_t(p.file.size()))},
        {"pack directory offset negative", Patched(p.file, 4, -64)},
        {"pack directory longer than the file", Patched(p.file, 8, 0x7FFFFFC0)},
        {"pack file cut inside its directory", Cut(p.file, p.file.size() - 10)},
        {"pack entry past the end", Patched(p.file, p.dirEntry + 56, 0x7FFFFF00)},
        {"pack entry length past the end", Patched(p.file, p.dirEntry + 60, 0x7FFFFFFF)},
        {"map shorter than its header", Patched(p.file, p.dirEntry + 60, 20)},
        {"texture lump past the map", Patched(p.file, p.bsp + 20, 0x40000000)},
        {"texture lump offset negative", Patched(p.file, p.bsp + 20, -8)},
        {"texture lump longer than the map", Patched(p.file, p.bsp + 24, 0x10000)},
        {"miptex count huge", Patched(p.file, p.lump, 0x7FFFFFFF)},
        {"miptex count negative", Patched(p.file, p.lump, -2)},
        {"miptex count beyond its lump", Patched(p.file, p.lump, 200)},
        {"wad header cut", Cut(wad, 8)},
        {"wad lump count huge", Patched(wad, 4, 0x7FFFFFFF)},
        {"wad lump count negative", Patched(wad, 4, -1)},
        {"wad directory past the end", Patched(wad, 8, int32_t(wad.size()))},
        {"wad directory offset negative", Patched(wad, 8, -32)},
        {"wad file cut inside its directory", Cut(wad, wadDir + 40)},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("bad.pak", c.file);
        fixtures::ConsoleRecorder console;
        CQuakePak pak;
        EXPECT_FALSE(pak.Open(path.c_str()));
        EXPECT_EQ(pak.GetCount(), 0);
        EXPECT_EQ(pak.OpenEntry(0), nullptr);
        EXPECT_NE(console.Text().find(path), std::string::npos) << console.Text();
    }
    CQuakePak missing;
    EXPECT_FALSE(missing.Open((dir.Path() + "/none.pak").c_str()));
}

TEST(QuakePak, BadTexturesAreSkippedAndTheRestList)
{
    const OnePack p = MakeOnePack();
    const Bytes a = Miptex("a", 16, 16), b = Miptex("b", 16, 16);
    const Bytes wad = fixtures::Wad2({{"a", 'D', a}, {"b", 'D', b}});
    const size_t wadDir = 12 + a.size() + b.size();
    struct Case {
        const char* what;
        Bytes file;
        const char* survivor;
    } cases[] = {
        {"miptex width negative", Patched(p.file, p.miptex + 16, -16), "second"},
        {"miptex height zero", Patched(p.file, p.miptex + 20, 0), "second"},
        {"miptex past its lump", Patched(p.file, p.lump + 4, 0x100000), "second"},
        {"wad lump past the end", Patched(wad, int32_t(wadDir), 0x7FFFFFF0), "b"},
        {"wad lump size past the end", Patched(wad, int32_t(wadDir + 4), 0x7FFFFFFF), "b"},
        {"wad lump smaller than a header", Patched(wad, int32_t(wadDir + 4), 39), "b"},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("odd.pak", c.file);
        fixtures::ConsoleRecorder console;
        CQuakePak pak;
        ASSERT_TRUE(pak.Open(path.c_str()));
        EXPECT_EQ(Names(pak), std::vector<std::string>{c.survivor});
        EXPECT_NE(console.Text().find(path), std::string::npos) << console.Text();
        EXPECT_TRUE(Decode(pak, 0).ok);
    }
}

TEST(QuakePak, MiptexClaimingMoreThanItsLumpEndsWithTheLump)
{
    const OnePack p = MakeOnePack();
    fixtures::TempDir dir;
    const std::string path = dir.Write("long.pak", Patched(p.file, p.miptex + 36, 0x7FFFFF00));
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    EXPECT_EQ(Names(pak), (std::vector<std::string>{"first", "second"}));
    const CQuakePak::Entry& e = pak.GetEntries()[0];
    EXPECT_EQ(size_t(e.position), p.miptex);
    EXPECT_EQ(size_t(e.position + e.size), p.dirEntry); // the map and its lump end there
    EXPECT_TRUE(Decode(pak, 0).ok);
}

TEST(QuakePak, DecodingReadsOnlyTheTexturesOwnLump)
{
    // Lump a claims 32 x 32 texels but holds 16 x 16; lump b follows it.
    Bytes a = Miptex("a", 16, 16), b = Miptex("b", 16, 16);
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"texels beyond the lump", 16, 32},
        {"level 0 beyond the lump", 24, int32_t(a.size())},
        {"level 0 inside the header", 24, 8},
        {"size overflowing 32 bits", 16, 0x10000},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes lying = Patched(a, c.at, c.value);
        if (c.at == 16)
            fixtures::PutLe32(lying, 20, c.value);
        CQuakePak pak;
        ASSERT_TRUE(pak.Open(dir.Write("two.wad", fixtures::Wad2({{"a", 'D', lying}, {"b", 'D', b}})).c_str()));
        ASSERT_EQ(pak.GetCount(), 2);
        int w = 0, h = 0, bpt = 0;
        EXPECT_FALSE(pak.ReadInfo(nullptr, 0, &w, &h, &bpt));
        EXPECT_FALSE(Decode(pak, 0).ok);
        EXPECT_TRUE(Decode(pak, 1).ok);
    }
}

TEST(QuakePak, EntryReaderCoversOnlyItsEntry)
{
    fixtures::TempDir dir;
    const Bytes a = Miptex("a", 8, 8), b = Miptex("b", 8, 8);
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("two.wad", fixtures::Wad2({{"a", 'D', a}, {"b", 'D', b}})).c_str()));
    CTexFile* r = pak.OpenEntry(1);
    ASSERT_NE(r, nullptr);
    const uint64_t first = 12 + a.size(), end = first + b.size();
    EXPECT_EQ(r->GetPosition(), first);
    EXPECT_EQ(r->GetLength(), end);
    EXPECT_EQ(r->Seek(-1000, CTexFile::current), first);
    EXPECT_EQ(r->SeekToEnd(), end);
    EXPECT_EQ(r->Seek(-4, CTexFile::end), end - 4);
    unsigned char buf[16];
    EXPECT_EQ(r->Read(buf, sizeof buf), 4u);
    EXPECT_EQ(r->Read(buf, sizeof buf), 0u);
    r->SeekToBegin();
    EXPECT_EQ(r->GetPosition(), first);
    EXPECT_EQ(r->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 'b');
    // A seek from the beginning takes the archive positions GetPosition gives.
    EXPECT_EQ(r->Seek(int64_t(first) + 2, CTexFile::begin), first + 2);
    EXPECT_EQ(r->GetPosition(), first + 2);
    EXPECT_EQ(r->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], b[2]);
    EXPECT_EQ(r->Seek(int64_t(end) + 100, CTexFile::begin), end);
    pak.CloseEntry(r);
}

// The rest of the file layer finds files without regard to letter case, and
// game data is often copied from systems that keep names in capitals.
TEST(QuakePak, ArchivesAreFoundWhateverTheirLetterCase)
{
    fixtures::TempDir dir;
    ASSERT_EQ(0, mkdir((dir.Path() + "/Case").c_str(), 0700));
    dir.Write("Case/START.WAD", fixtures::Wad2({{"a", 'D', Miptex("a", 8, 8)}}));
    CQuakePak pak;
    ASSERT_TRUE(pak.Open((dir.Path() + "/case/start.wad").c_str()));
    EXPECT_EQ(Names(pak), std::vector<std::string>{"a"});
    EXPECT_TRUE(Decode(pak, 0).ok);
}

// Only maps are read from a PACK, so a damaged entry of another kind leaves
// the archive's textures usable.
TEST(QuakePak, ABadEntryThatIsNotAMapIsPassedOver)
{
    Bytes file = fixtures::Pack({{"progs.dat", Bytes(100, 7)},
                                 {"maps/m.bsp", fixtures::Bsp({Miptex("first", 16, 16)})}});
    const size_t directory = size_t(file[4]) | size_t(file[5]) << 8 | size_t(file[6]) << 16;
    fixtures::PutLe32(file, directory + 56, 0x7FFFFF00);  // progs.dat's position
    fixtures::TempDir dir;
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("odd.pak", file).c_str()));
    EXPECT_EQ(Names(pak), std::vector<std::string>{"first"});
    EXPECT_TRUE(Decode(pak, 0).ok);
}

// A directory naming one map 20,000 times reads its textures once.
TEST(QuakePak, EntriesOfTheSameBytesAreReadOnce)
{
    Bytes file = fixtures::Pack({{"maps/m.bsp", fixtures::Bsp({Miptex("first", 16, 16), Miptex("second", 8, 8)})}});
    const size_t directory = file.size() - 64;
    const Bytes item(file.begin() + long(directory), file.end());
    for (int i = 1; i < 20000; ++i)
        file.insert(file.end(), item.begin(), item.end());
    fixtures::PutLe32(file, 8, 20000 * 64);
    fixtures::TempDir dir;
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(dir.Write("same.pak", file).c_str()));
    EXPECT_EQ(Names(pak), (std::vector<std::string>{"first", "second"}));
}

// A map whose offset table names one miptex again and again: the archive's
// list stops at its bound, with a console line.
TEST(QuakePak, TheTexturesOfOneArchiveAreBounded)
{
    const int n = CQuakePak::kMaxTextures + 100;
    Bytes bsp(4 + 15 * 8, 0);
    fixtures::PutLe32(bsp, 0, 29);
    Bytes lump;
    fixtures::AppendLe32(lump, n);
    for (int i = 0; i < n; ++i)
        fixtures::AppendLe32(lump, 4 + 4 * n);
    const Bytes m = Miptex("many", 16, 16);
    lump.insert(lump.end(), m.begin(), m.end());
    fixtures::PutLe32(bsp, 20, int32_t(bsp.size()));
    fixtures::PutLe32(bsp, 24, int32_t(lump.size()));
    bsp.insert(bsp.end(), lump.begin(), lump.end());
    fixtures::TempDir dir;
    const std::string path = dir.Write("many.pak", fixtures::Pack({{"maps/m.bsp", bsp}}));
    fixtures::ConsoleRecorder console;
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    EXPECT_EQ(pak.GetCount(), CQuakePak::kMaxTextures);
    EXPECT_NE(console.Text().find(path), std::string::npos) << console.Text();
    EXPECT_TRUE(Decode(pak, CQuakePak::kMaxTextures - 1).ok);
}

TEST(BuffReader, SeeksClampToTheBlock)
{
    CBuffReader r(Bytes{1, 2, 3, 4, 5});
    struct Case {
        int64_t offset;
        int origin;
        uint64_t expected;
    } cases[] = {
        {2, CTexFile::begin, 2},   {1, CTexFile::current, 3}, {-10, CTexFile::current, 0},
        {-1, CTexFile::end, 4},    {99, CTexFile::begin, 5},  {INT64_MIN, CTexFile::end, 0},
        {INT64_MAX, CTexFile::current, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
    r.Seek(3, CTexFile::begin);
    unsigned char buf[8] = {};
    EXPECT_EQ(r.Read(buf, 8), 2u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(r.Read(buf, 8), 0u);
    EXPECT_EQ(r.GetPosition(), 5u);
}
