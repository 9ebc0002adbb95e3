/*
 * Runs the file services over a fresh TestFolder that each test makes the start folder, so a
 * prefixed path such as "9:name" resolves inside it. Prefixed names use ':' between components,
 * while native names are handed to the system as they are. The tests pin which lookups retry
 * without regard to case, or take '\' as a separator: these are reads of game data. They also pin
 * which services use the exact bytes of a name: native services, deletes, creates, folder creation
 * and settings. Decoy files with near-miss names sit beside the targets, so a service that touched
 * the wrong name changes a file that is checked afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/OSPrefs.h"
#include "foundation/tests/TestFolder.h"

namespace {

class FileServices : public ::testing::Test {
protected:
    // Runs before every test, so "9:" names this test's own folder.
    void SetUp() override { folder.UseAsStartFolder(); }
    // Uses stat, so a link to a folder also counts. The result is true only when the path exists
    // and is a directory.
    bool IsFolder(const std::string& relative) const
    {
        struct stat st;
        return stat(folder.Native(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Declared before folder, so guard is constructed first and destroyed last.
    PrefixGuard guard;
    TestFolder folder;
};

TEST_F(FileServices, LoadFileGivesExactBlocksAndNullForNothingToRead)
{
    folder.Write("empty.txt", "");
    folder.Write("one.txt", "x");
    // Built with an explicit length of 10 so the embedded NUL stays; the literal alone would end
    // at the NUL.
    folder.Write("ten.bin", std::string("0123\0" "56789", 10));
    folder.MakeFolder("dir");
    // A zero length marks the inputs that must give null: an empty file, a missing file and a
    // folder.
    const struct {
        const char* path;
        unsigned length;  // 0: null expected
    } cases[] = {
        {"9:empty.txt", 0}, {"9:one.txt", 1}, {"9:ten.bin", 10}, {"9:missing.txt", 0}, {"9:dir", 0},
    };
    for (const auto& c : cases) {
        // 77 is a sentinel, so the check shows that the length is overwritten, with 0 on failure
        // too.
        unsigned length = 77;
        void* block = OS_LoadFile(c.path, &length);
        EXPECT_EQ(c.length, length) << c.path;
        // A block is returned exactly when there was at least one byte to read.
        EXPECT_EQ(c.length != 0, block != nullptr) << c.path;
        std::free(block);
    }
    unsigned length = 0;
    auto* ten = static_cast<char*>(OS_LoadFile("9:ten.bin", &length));
    ASSERT_NE(nullptr, ten);
    // memcmp is used because the data holds a NUL that a string compare would stop at.
    EXPECT_EQ(0, std::memcmp(ten, std::string("0123\0" "56789", 10).data(), 10));
    std::free(ten);
    void* block = OS_LoadFile("9:one.txt", nullptr);  // the length may be left out
    EXPECT_NE(nullptr, block);
    std::free(block);
}

// A native path is used as it is: a ':' in a name is part of the name.
TEST_F(FileServices, NativeServicesKeepEveryByteOfTheirNames)
{
    // Both the colon name and the split path exist. A service that took ':' as a separator would
    // read "the wrong file".
    folder.Write("e1:m1/Leak:Trace.lin", "0 0 0");
    folder.Write("e1/m1/Leak/Trace.lin", "the wrong file");
    // A single-element loop, so that SCOPED_TRACE labels any failure with the native path.
    for (const std::string& native : {folder.Native("e1:m1/Leak:Trace.lin")}) {
        SCOPED_TRACE(native);
        EXPECT_TRUE(OS_IsNativeFile(native.c_str()));
        unsigned length = 0;
        void* block = OS_LoadNativeFile(native.c_str(), &length);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ("0 0 0", std::string(static_cast<char*>(block), length));
        std::free(block);
    }
    EXPECT_FALSE(OS_IsNativeFile(folder.Native("e1:m1").c_str()));
    // OS_DeleteNativeFile gives 1 for a file that is not there and 0 after a delete.
    EXPECT_EQ(1, OS_DeleteNativeFile(folder.Native("e1:m1/none.lin").c_str()));
    EXPECT_EQ(0, OS_DeleteNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str()));
    EXPECT_FALSE(OS_IsNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str()));
    // Deleting the colon-named file must leave the split-path file alone.
    EXPECT_TRUE(OS_IsNativeFile(folder.Native("e1/m1/Leak/Trace.lin").c_str()));
    // The sentinel 7 must be reset to 0 when the load fails.
    unsigned length = 7;
    EXPECT_EQ(nullptr, OS_LoadNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str(), &length));
    EXPECT_EQ(0u, length);
}

TEST_F(FileServices, LookupsFallBackToAMatchWithoutRegardToCase)
{
    folder.Write("Base/Quake.TXT", "q1");
    folder.Write("exact/a.txt", "lower");
    folder.Write("exact/A.txt", "upper");
    // Only Base/Quake.TXT exists, so these lookups succeed only through the case-insensitive
    // fallback.
    EXPECT_TRUE(OS_IsFile("9:base:quake.txt"));
    EXPECT_TRUE(OS_IsFile("9:BASE:QUAKE.txt"));
    EXPECT_FALSE(OS_IsFile("9:base:quake.txt2"));
    EXPECT_FALSE(OS_IsFile("9:base"));  // a folder is not a file
    unsigned length = 0;
    // Both a.txt and A.txt exist, so the exact name has to be tried before any case fallback.
    void* block = OS_LoadFile("9:exact:A.txt", &length);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("upper", std::string(static_cast<char*>(block), length));  // the exact name wins
    std::free(block);
    // A path that matches nothing comes back unchanged.
    EXPECT_EQ("/no/such/Folder", OS_ResolveNativeCase("/no/such/Folder"));
}

// What the user named and what the editor deletes, creates or replaces is
// the exact name: a '\' is a byte of it and letter case counts. Nothing of
// another name is touched, read or found.
TEST_F(FileServices, DeletesCreatesAndUserPathsUseTheExactName)
{
    // Each case is run in its own folder. done is the expected result of call, and made is a path
    // that must exist afterwards.
    const struct {
        const char* what;
        std::function<bool(const TestFolder&)> call;  // true: the service did it
        bool done;
        const char* made;  // the file or folder it made, relative, or null
    } cases[] = {
        {"native delete of another case", [](const TestFolder& f) { return OS_DeleteNativeFile(f.Native("maps/DM1.lin").c_str()) == 0; }, false, nullptr},
        {"native delete through '\\'", [](const TestFolder& f) { return OS_DeleteNativeFile(f.Native("maps/le\\vel.lin").c_str()) == 0; }, false, nullptr},
        {"prefixed delete of another case", [](const TestFolder&) { return OS_DeleteFile("9:maps:DM1.lin") == 0; }, false, nullptr},
        {"prefixed delete through '\\'", [](const TestFolder&) { return OS_DeleteFile("9:maps:le\\vel.lin") == 0; }, false, nullptr},
        {"native test of another case", [](const TestFolder& f) { return OS_IsNativeFile(f.Native("maps/DM1.lin").c_str()); }, false, nullptr},
        {"native test through '\\'", [](const TestFolder& f) { return OS_IsNativeFile(f.Native("maps/le\\vel.lin").c_str()); }, false, nullptr},
        {"native load through '\\'",
         [](const TestFolder& f) {
             void* block = OS_LoadNativeFile(f.Native("maps/le\\vel.lin").c_str(), nullptr);
             std::free(block);
             return block != nullptr;
         },
         false, nullptr},
        {"create in a folder of another case",
         [](const TestFolder&) {
             // Only "maps" exists, so an exact-name create in "MAPS" must fail rather than land in
             // maps/new.txt.
             FILE* file = OS_FOpen("9:MAPS:new.txt", "wb");
             if (file)
                 std::fclose(file);
             return file != nullptr;
         },
         false, nullptr},
        {"create beside a file of another case",
         [](const TestFolder&) {
             // Creating DM1.lin beside dm1.lin must make a second file; the loop below checks that
             // dm1.lin keeps its text.
             FILE* file = OS_FOpen("9:maps:DM1.lin", "wb");
             if (file)
                 std::fclose(file);
             return file != nullptr;
         },
         true, "maps/DM1.lin"},
        {"a folder holding '\\'", [](const TestFolder& f) { return OS_MakeDirectory(f.Native("my\\quake/id1").c_str()) == 0; }, true, "my\\quake/id1"},
        {"a folder of another case", [](const TestFolder& f) { return OS_MakeDirectory(f.Native("MAPS/sub").c_str()) == 0; }, true, "MAPS/sub"},
        {"settings of another case",
         [](const TestFolder&) {
             const char* text = "[Quake]\nGameDir = \"x\"\n";
             OSPrefsNode* prefs = OS_PrefsParse(text, unsigned(std::strlen(text)));
             // Saving to Plugins.ini must create that name, while plugins.ini keeps "the
             // settings".
             const bool saved = OS_PrefsSave(prefs, "9:Plugins.ini") == 0;
             OS_PrefsFree(prefs);
             return saved;
         },
         true, "Plugins.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so the files one case made or changed cannot affect the next.
        TestFolder f;
        f.UseAsStartFolder();
        f.Write("maps/dm1.lin", "another map's");
        f.Write("maps/le/vel.lin", "another map's");
        f.Write("plugins.ini", "the settings");
        EXPECT_EQ(c.done, c.call(f));
        // Every decoy must still hold its original text, whatever the case did.
        for (const char* other : {"maps/dm1.lin", "maps/le/vel.lin", "plugins.ini"}) {
            std::ifstream in(f.Native(other));
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, std::string(other) == "plugins.ini" ? "the settings" : "another map's") << other;
        }
        if (c.made) {
            EXPECT_EQ(0, access(f.Native(c.made).c_str(), F_OK)) << c.made;
        }
        // "my" must be absent, so the '\' case made one folder named "my\quake" and not my/quake.
        // maps/new.txt must be absent, so the MAPS create did not fall back to maps.
        EXPECT_NE(0, access(f.Native("my").c_str(), F_OK));
        EXPECT_NE(0, access(f.Native("maps/new.txt").c_str(), F_OK));
    }
    // The settings are read from their exact name only.
    TestFolder f;
    f.UseAsStartFolder();
    f.Write("Plugins.ini", "[Quake]\nGameDir = \"other\"\n");
    // Only Plugins.ini exists, so the load finds nothing and gives a non-null empty document whose
    // root links to itself.
    OSPrefsNode* prefs = OS_PrefsLoad("9:plugins.ini");
    ASSERT_NE(nullptr, prefs);
    EXPECT_EQ(prefs->next, prefs) << "an empty document";
    OS_PrefsFree(prefs);
}

// Names from the games' data are found as a Windows copy of the game holds
// them: the exact path first, then letter case and '\' as a separator, below
// a folder of the user's whose own '\' stays a byte of its name.
TEST_F(FileServices, ReadsOfGameDataFallBackToCaseAndBackslashes)
{
    folder.Write("Base/Quake.TXT", "other case");
    folder.Write("pak/Textures/Wall.wal", "split");
    // Both the backslash name and the split path exist, to show that the exact name is tried
    // before '\' is taken as a separator.
    folder.Write("exact/textures\\wall.wal", "exact");
    folder.Write("exact/textures/wall.wal", "split");
    // The user's folder "my\q2" keeps its '\' as a byte, while case is matched loosely below it.
    folder.Write("my\\q2/BaseQ2/Pics/Colormap.PCX", "colormap");
    const struct {
        std::string asked;
        std::string found;  // relative to the folder
    } cases[] = {
        {folder.Native("base/quake.txt"), "Base/Quake.TXT"},
        {folder.Native("BASE\\QUAKE.txt"), "Base/Quake.TXT"},
        {folder.Native("exact/textures\\wall.wal"), "exact/textures\\wall.wal"},  // the exact name wins
        {folder.Native("pak/TEXTURES\\WALL.wal"), "pak/Textures/Wall.wal"},
        {folder.Native("my\\q2/baseq2/pics/colormap.pcx"), "my\\q2/BaseQ2/Pics/Colormap.PCX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(folder.Native(c.found), OS_ResolveNativeCase(c.asked));
    }
    // The prefixed readers: the game-type, tool-option and texture files.
    EXPECT_TRUE(OS_IsFile("9:base:quake.txt"));
    // "TEXTURES\WALL.wal" is one prefixed component. It is found by splitting on '\' and ignoring
    // case, giving pak/Textures/Wall.wal.
    EXPECT_TRUE(OS_IsFile("9:pak:TEXTURES\\WALL.wal"));
    FILE* file = OS_FOpen("9:BASE:QUAKE.TXT", "rb");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    unsigned length = 0;
    // "my\q2" is a single component naming the user's folder; the components below it match
    // Colormap.PCX without regard to case.
    void* block = OS_LoadFile("9:my\\q2:baseq2:pics:colormap.pcx", &length);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("colormap", std::string(static_cast<char*>(block), length));
    std::free(block);
    // A name that matches nothing is given back as it was.
    EXPECT_EQ(folder.Native("my\\q2/none\\x"), OS_ResolveNativeCase(folder.Native("my\\q2/none\\x")));
}

TEST_F(FileServices, DeleteRemovesFilesAndEmptyFoldersOnly)
{
    folder.Write("f.txt", "x");
    folder.MakeFolder("empty");
    folder.Write("full/inside.txt", "x");
    // A file and an empty folder delete with 0. A folder with contents and a missing name give 1,
    // and the folder stays.
    EXPECT_EQ(0, OS_DeleteFile("9:f.txt"));
    EXPECT_FALSE(OS_IsFile("9:f.txt"));
    EXPECT_EQ(0, OS_DeleteFile("9:empty"));
    EXPECT_FALSE(IsFolder("empty"));
    EXPECT_EQ(1, OS_DeleteFile("9:full"));
    EXPECT_TRUE(IsFolder("full"));
    EXPECT_EQ(1, OS_DeleteFile("9:missing"));
}

TEST_F(FileServices, MakeDirectoryCreatesEveryMissingParent)
{
    folder.Write("file", "x");
    // A repeated call and a trailing '/' succeed. A path through a file and the empty path give 1.
    const struct {
        std::string path;
        int result;
    } cases[] = {
        {folder.Native("a/b/c"), 0},
        {folder.Native("a/b/c"), 0},  // already there
        {folder.Native("a/b/c/"), 0},
        {folder.Native("w\\x"), 0},
        {folder.Native("file/sub"), 1},
        {folder.Native("file"), 1},
        {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, OS_MakeDirectory(c.path.c_str())) << c.path;
    EXPECT_TRUE(IsFolder("a/b/c"));
    // "w\x" is created as one folder, so no folder "w" appears.
    EXPECT_TRUE(IsFolder("w\\x"));
    EXPECT_FALSE(IsFolder("w"));
    EXPECT_EQ(1, OS_MakeDirectory(nullptr));
    const char* literal = "/tmp";  // read-only text is never written to
    // "/tmp" already exists, so the call only has to report success.
    EXPECT_EQ(0, OS_MakeDirectory(literal));
}

TEST_F(FileServices, DirectoryScansSkipDotEntriesAndReportFlags)
{
    folder.Write("scan/plain.txt", "x");
    folder.Write("scan/.hidden", "x");
    folder.MakeFolder("scan/sub");
    // state is 1 after a successful open, 2 while entries are being returned, and 0 after a close.
    OSDirectoryScan scan;
    ASSERT_EQ(0, OS_OpenDirectory(&scan, "9:scan"));
    EXPECT_EQ(1, scan.state);
    std::set<std::string> names;
    while (OS_NextDirectoryEntry(&scan) == 0) {
        names.insert(scan.name);
        EXPECT_EQ(std::string(scan.name) == "sub", scan.directory) << scan.name;
        // Dot entries other than "." and ".." are returned and marked hidden.
        EXPECT_EQ(scan.name[0] == '.', scan.hidden) << scan.name;
        EXPECT_EQ(2, scan.state);
    }
    EXPECT_EQ((std::set<std::string>{"plain.txt", ".hidden", "sub"}), names);
    // A call after the last entry still returns 1.
    EXPECT_EQ(1, OS_NextDirectoryEntry(&scan));
    OS_CloseDirectory(&scan);
    EXPECT_EQ(0, scan.state);
    OS_CloseDirectory(&scan);  // closing twice does nothing
    EXPECT_EQ(1, OS_OpenDirectory(&scan, "9:missing"));
    // Opening a file as a folder fails. A next-entry call on that scan then returns 1.
    EXPECT_EQ(1, OS_OpenDirectory(&scan, "9:scan:plain.txt"));
    EXPECT_EQ(1, OS_NextDirectoryEntry(&scan));
}

TEST_F(FileServices, LibrariesLoadByNativeOrPrefixedName)
{
    // A bare library name is passed to the system loader as it is; cos(0) equals 1.0.
    OSModule byName = OS_LoadLibrary("libm.so.6");
    ASSERT_NE(nullptr, byName);
    auto cosine = reinterpret_cast<double (*)(double)>(OS_GetProcAddress(byName, "cos"));
    ASSERT_NE(nullptr, cosine);
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, OS_GetProcAddress(byName, "no_such_function_here"));
    OS_FreeLibrary(byName);

    // The test module's native path is turned into prefixed form, so this load has to convert it
    // back before opening it.
    OSModule prefixed = OS_LoadLibrary(OS_NativeToPathString(ORVEX_TEST_MODULE).c_str());
    ASSERT_NE(nullptr, prefixed);
    auto answer = reinterpret_cast<int (*)()>(OS_GetProcAddress(prefixed, "orvex_test_module_answer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    OS_FreeLibrary(prefixed);

    // A missing library and an empty name give null. A null module is accepted both by
    // OS_GetProcAddress, which gives null, and by OS_FreeLibrary.
    EXPECT_EQ(nullptr, OS_LoadLibrary("9:no_such_library.so"));
    EXPECT_EQ(nullptr, OS_LoadLibrary(""));
    EXPECT_EQ(nullptr, OS_GetProcAddress(nullptr, "cos"));
    OS_FreeLibrary(nullptr);
}

}  // namespace
