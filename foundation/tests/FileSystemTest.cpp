/*
 * Tests the file layer against a temporary folder made the start folder: path conversion to colon
 * separators, lookup of files and of images by base name and extension, loading of files and
 * images, and folder searches shaped by a filter and flags. Each test writes its own files through
 * TestFolder. The Search helper opens a search, gathers every returned path into a set and closes
 * it, failing the test on any path returned twice.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "foundation/FileSystem.h"
#include "foundation/ImageRecord.h"
#include "foundation/tests/ImageFixtures.h"
#include "foundation/tests/TestFolder.h"

namespace {

class FileSystemLayer : public ::testing::Test {
protected:
    // Relative names used by the tests resolve into the test folder.
    void SetUp() override { folder.UseAsStartFolder(); }

    // Returns the single entry "<not opened>" when FS_OpenSearch fails, so a search that could not
    // open differs from one that found nothing. A set makes the comparison independent of listing
    // order.
    std::set<std::string> Search(const char* filter, const char* dir, int flags)
    {
        std::set<std::string> paths;
        FSSearch search;
        if (FS_OpenSearch(filter, dir, &search, flags) != 0) {
            paths.insert("<not opened>");
            return paths;
        }
        FSSearchEntry entry;
        while (FS_SearchNext(&search, &entry) == 0)
            EXPECT_TRUE(paths.insert(entry.path).second) << "returned twice: " << entry.path;
        FS_CloseSearch(&search);
        return paths;
    }

    PrefixGuard guard;
    TestFolder folder;
};

// Slashes and backslashes both become colons, existing colons stay, and an empty path stays empty.
// Each case is also run with the same buffer as input and output, so the conversion must work in
// place.
TEST_F(FileSystemLayer, ConvertPathTurnsBothSeparatorsIntoColons)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/textures/missing_texture.jpg", ":textures:missing_texture.jpg"},
        {"base\\plugins", "base:plugins"},
        {"base:plugins", "base:plugins"},
        {"a/b\\c:d", "a:b:c:d"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        FS_ConvertPath(c.in, out);
        EXPECT_STREQ(c.out, out);
        std::string inPlace = c.in;
        FS_ConvertPath(inPlace.data(), inPlace.data());
        EXPECT_EQ(c.out, inPlace);
    }
}

TEST_F(FileSystemLayer, FindFileAndImageLookupUseTheBaseAndTheExtensionOrder)
{
    folder.Write("icons/both.tga", "t");
    folder.Write("icons/both.jpg", "j");
    folder.Write("icons/only.gif", "g");
    folder.Write("icons/bmp.BMP", "b");
    // A leading slash and a backslash separator both resolve on disk. A search of archives only
    // finds nothing, and a folder name does not count as a file.
    EXPECT_EQ(0, FS_FindFile("/icons/both.tga", FS_SEARCH_DISK));
    EXPECT_EQ(0, FS_FindFile("icons\\both.tga", FS_SEARCH_DISK));
    EXPECT_EQ(-1, FS_FindFile("icons/both.tga", FS_SEARCH_PAKS));
    EXPECT_EQ(-1, FS_FindFile("icons/none.tga", FS_SEARCH_DISK));
    EXPECT_EQ(-1, FS_FindFile("icons", FS_SEARCH_DISK));
    // With both .tga and .jpg present the .jpg is reported, and "bmp.BMP" is found but reported
    // with a lowercase extension. When nothing is found the output buffer is left as it was.
    const struct {
        const char* name;
        const char* found;  // null: none
    } cases[] = {
        {"icons/both", "icons/both.jpg"},
        {"icons/only", "icons/only.gif"},
        {"icons/bmp", "icons/bmp.bmp"},  // found without regard to case
        {"icons/none", nullptr},
    };
    for (const auto& c : cases) {
        char found[256] = "untouched";
        EXPECT_EQ(c.found != nullptr, FS_ImageExists(c.name, found)) << c.name;
        EXPECT_STREQ(c.found ? c.found : "untouched", found) << c.name;
    }
    // A null output buffer is accepted when only existence matters.
    EXPECT_TRUE(FS_ImageExists("icons/both", nullptr));
}

TEST_F(FileSystemLayer, LoadFileResolvesNamesAndRefusesOverLongOnes)
{
    folder.Write("base/quake.txt", "Quake quake");
    unsigned length = 0;
    // The data comes back with its length, and the caller frees it with free.
    void* data = FS_LoadFile("/base/quake.txt", &length);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("Quake quake", std::string(static_cast<char*>(data), length));
    std::free(data);
    // The name is 5 + 251 = 256 characters. Length is preset to 9 to check that a refused load
    // sets it to 0.
    std::string longName = "base/" + std::string(251, 'n');  // 256 characters
    length = 9;
    EXPECT_EQ(nullptr, FS_LoadFile(longName.c_str(), &length));  // no fatal exit
    EXPECT_EQ(0u, length);
    EXPECT_EQ(nullptr, FS_LoadFile(nullptr, &length));
}

TEST_F(FileSystemLayer, LoadImageChoosesTheReaderByExtension)
{
    // The reader is chosen by extension, and the match ignores case: ".JPG" reads. A PNG holding
    // only its signature, a file without an extension, a truncated TGA, TGA bytes named ".jpg", a
    // missing file and an empty extension each give null.
    folder.Write("img/a.JPG", MakeJPEG(8, 8));
    folder.Write("img/b.tga", MakeTGA(2, 24, 3, 2, false));
    folder.Write("img/c.bmp", MakeBMP(24, 3, 2, false));
    folder.Write("img/d.gif", MakeGIF(3, 2, false));
    folder.Write("img/e.png", "\x89PNG");
    folder.Write("img/noext", MakeTGA(2, 24, 3, 2, false));
    folder.Write("img/bad.tga", MakeTGA(2, 24, 3, 2, false).substr(0, 20));
    folder.Write("img/tga.jpg", MakeTGA(2, 24, 3, 2, false));
    const struct {
        const char* name;
        unsigned width;  // 0: null expected
    } cases[] = {
        {"img/a.JPG", 8}, {"img/b.tga", 3}, {"img/c.bmp", 3}, {"img/d.gif", 3},  {"img/e.png", 0},
        {"img/noext", 0}, {"img/bad.tga", 0}, {"img/tga.jpg", 0}, {"img/missing.tga", 0}, {"img/b.", 0},
    };
    for (const auto& c : cases) {
        ImageRecord* image = FS_LoadImage(c.name);
        EXPECT_EQ(c.width != 0, image != nullptr) << c.name;
        if (image) {
            EXPECT_EQ(c.width, image->width) << c.name;
            ImageDestroy(image);
        }
    }
}

TEST_F(FileSystemLayer, SearchesListFilesAndFoldersAsTheFlagsAsk)
{
    folder.Write("base/a.txt", "x");
    folder.Write("base/b.TXT", "x");
    folder.Write("base/c.dat", "x");
    folder.Write("base/sub/d.txt", "x");
    folder.Write("base/sub/deep/e.txt", "x");
    folder.MakeFolder("base/emptysub");
    const std::string overLongFilter(33, 't');
    // By the expected sets: 2 lists one folder's files and subfolders, 3 lists files in every
    // subfolder below, +8 leaves folders out, and +0x10 keeps the "9:" prefix of the folder given.
    // 0 fails to open, and 4 opens but lists nothing. A filter matches the extension without
    // regard to case, and the 33-character filter behaves like the empty one.
    const struct {
        const char* filter;
        const char* dir;
        int flags;
        std::set<std::string> paths;
    } cases[] = {
        {nullptr, "base", 2, {":base:a.txt", ":base:b.TXT", ":base:c.dat", ":base:sub", ":base:emptysub"}},
        {"txt", "base", 2, {":base:a.txt", ":base:b.TXT", ":base:sub", ":base:emptysub"}},
        {"", "base", 2 + 8, {":base:a.txt", ":base:b.TXT", ":base:c.dat"}},
        {nullptr, "base", 3, {":base:a.txt", ":base:b.TXT", ":base:c.dat", ":base:sub:d.txt", ":base:sub:deep:e.txt"}},
        {"dat", "/base", 3, {":base:c.dat"}},
        {"TXT", "base/sub", 3, {":base:sub:d.txt", ":base:sub:deep:e.txt"}},
        {nullptr, "9:base:sub", 2 + 0x10, {"9:base:sub:d.txt", "9:base:sub:deep"}},
        {nullptr, "9:base:sub", 3 + 0x10, {"9:base:sub:d.txt", "9:base:sub:deep:e.txt"}},
        {nullptr, "missing", 2, {"<not opened>"}},
        {nullptr, "base", 0, {"<not opened>"}},
        {nullptr, "base", 4, {}},  // there are no archives
        {overLongFilter.c_str(), "base", 2 + 8, {":base:a.txt", ":base:b.TXT", ":base:c.dat"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.paths, Search(c.filter, c.dir, c.flags)) << (c.dir ? c.dir : "") << " flags " << c.flags;
    // No folder, or one too long, is the base itself: entries are bare names.
    std::set<std::string> top = Search(nullptr, nullptr, 2);
    EXPECT_EQ((std::set<std::string>{"base"}), top);
    // A folder name of 1025 characters gives the same result as no folder.
    EXPECT_EQ(top, Search(nullptr, std::string(1025, 'x').c_str(), 2));
}

// A link back to the folder being searched and a relative link to its parent are not descended
// into. A link to a folder elsewhere is followed, so c.tga appears under "side", and a dangling
// link is listed as an entry itself.
TEST_F(FileSystemLayer, RecursiveSearchDoesNotFollowALinkBackUp)
{
    folder.Write("editor/icons/a.tga", "x");
    folder.Write("editor/icons/set/b.tga", "x");
    folder.Write("other/c.tga", "x");
    ASSERT_EQ(0, symlink(folder.Native("editor/icons").c_str(), folder.Native("editor/icons/set/loop").c_str()));
    ASSERT_EQ(0, symlink("..", folder.Native("editor/icons/set/up").c_str()));
    ASSERT_EQ(0, symlink(folder.Native("other").c_str(), folder.Native("editor/icons/side").c_str()));
    ASSERT_EQ(0, symlink(folder.Native("nowhere").c_str(), folder.Native("editor/icons/dangling").c_str()));
    EXPECT_EQ((std::set<std::string>{":editor:icons:a.tga", ":editor:icons:set:b.tga", ":editor:icons:side:c.tga",
                                     ":editor:icons:dangling"}),
              Search(nullptr, "editor:icons", 3));
}

TEST_F(FileSystemLayer, EntriesTooLongForTheirPathArePassedOver)
{
    folder.Write("base/short.txt", "x");
    // ":base:" is 6 characters, so this name makes 256, one over the 255 limit, and is passed
    // over; the 249-character name makes exactly 255 and is kept.
    folder.Write("base/" + std::string(250, 'L'), "x");  // ":base:" + 250 > 255
    folder.Write("base/" + std::string(249, 'l'), "x");  // exactly 255
    // ":base:" + 200 + ":" + 60 is 267 characters, so the file inside this folder does not appear.
    folder.Write("base/" + std::string(200, 'd') + "/" + std::string(60, 'f'), "x");
    std::set<std::string> paths = Search(nullptr, "base", 3);
    EXPECT_EQ((std::set<std::string>{":base:short.txt", ":base:" + std::string(249, 'l')}), paths);
}

}  // namespace
