#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/tests/TestFolder.h"

namespace {

class FileServices : public ::testing::Test {
protected:
    void SetUp() override { folder.UseAsStartFolder(); }
    bool IsFolder(const std::string& relative) const
    {
        struct stat st;
        return stat(folder.Native(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    PrefixGuard guard;
    TestFolder folder;
};

TEST_F(FileServices, LoadFileGivesExactBlocksAndNullForNothingToRead)
{
    folder.Write("empty.txt", "");
    folder.Write("one.txt", "x");
    folder.Write("ten.bin", std::string("0123\0" "56789", 10));
    folder.MakeFolder("dir");
    const struct {
        const char* path;
        unsigned length;  // 0: null expected
    } cases[] = {
        {"9:empty.txt", 0}, {"9:one.txt", 1}, {"9:ten.bin", 10}, {"9:missing.txt", 0}, {"9:dir", 0},
    };
    for (const auto& c : cases) {
        unsigned length = 77;
        void* block = OS_LoadFile(c.path, &length);
        EXPECT_EQ(c.length, length) << c.path;
        EXPECT_EQ(c.length != 0, block != nullptr) << c.path;
        std::free(block);
    }
    unsigned length = 0;
    auto* ten = static_cast<char*>(OS_LoadFile("9:ten.bin", &length));
    ASSERT_NE(nullptr, ten);
    EXPECT_EQ(0, std::memcmp(ten, std::string("0123\0" "56789", 10).data(), 10));
    std::free(ten);
    void* block = OS_LoadFile("9:one.txt", nullptr);  // the length may be left out
    EXPECT_NE(nullptr, block);
    std::free(block);
}

// A native path is used as it is: a ':' in a name is part of the name, and
// letter case is found like the prefixed services find it.
TEST_F(FileServices, NativeServicesKeepEveryByteOfTheirNames)
{
    folder.Write("e1:m1/Leak:Trace.lin", "0 0 0");
    folder.Write("e1/m1/Leak/Trace.lin", "the wrong file");
    for (const std::string& native : {folder.Native("e1:m1/Leak:Trace.lin"), folder.Native("E1:M1/leak:trace.lin")}) {
        SCOPED_TRACE(native);
        EXPECT_TRUE(OS_IsNativeFile(native.c_str()));
        unsigned length = 0;
        void* block = OS_LoadNativeFile(native.c_str(), &length);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ("0 0 0", std::string(static_cast<char*>(block), length));
        std::free(block);
    }
    EXPECT_FALSE(OS_IsNativeFile(folder.Native("e1:m1").c_str()));
    EXPECT_EQ(1, OS_DeleteNativeFile(folder.Native("e1:m1/none.lin").c_str()));
    EXPECT_EQ(0, OS_DeleteNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str()));
    EXPECT_FALSE(OS_IsNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str()));
    EXPECT_TRUE(OS_IsNativeFile(folder.Native("e1/m1/Leak/Trace.lin").c_str()));
    unsigned length = 7;
    EXPECT_EQ(nullptr, OS_LoadNativeFile(folder.Native("e1:m1/Leak:Trace.lin").c_str(), &length));
    EXPECT_EQ(0u, length);
}

TEST_F(FileServices, LookupsFallBackToAMatchWithoutRegardToCase)
{
    folder.Write("Base/Quake.TXT", "q1");
    folder.Write("exact/a.txt", "lower");
    folder.Write("exact/A.txt", "upper");
    EXPECT_TRUE(OS_IsFile("9:base:quake.txt"));
    EXPECT_TRUE(OS_IsFile("9:BASE:QUAKE.txt"));
    EXPECT_FALSE(OS_IsFile("9:base:quake.txt2"));
    EXPECT_FALSE(OS_IsFile("9:base"));  // a folder is not a file
    unsigned length = 0;
    void* block = OS_LoadFile("9:exact:A.txt", &length);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("upper", std::string(static_cast<char*>(block), length));  // the exact name wins
    std::free(block);
    // A new file goes into the existing folder of other letter case.
    FILE* file = OS_FOpen("9:BASE:new.txt", "wb");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    EXPECT_EQ(0, access(folder.Native("Base/new.txt").c_str(), F_OK));
    EXPECT_EQ("/no/such/Folder", OS_ResolveNativeCase("/no/such/Folder"));
}

TEST_F(FileServices, DeleteRemovesFilesAndEmptyFoldersOnly)
{
    folder.Write("f.txt", "x");
    folder.MakeFolder("empty");
    folder.Write("full/inside.txt", "x");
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
    const struct {
        std::string path;
        int result;
    } cases[] = {
        {folder.Native("a/b/c"), 0},
        {folder.Native("a/b/c"), 0},  // already there
        {folder.Native("a/b/c/"), 0},
        {folder.Path() + "\\w\\x", 0},
        {folder.Native("file/sub"), 1},
        {folder.Native("file"), 1},
        {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, OS_MakeDirectory(c.path.c_str())) << c.path;
    EXPECT_TRUE(IsFolder("a/b/c"));
    EXPECT_TRUE(IsFolder("w/x"));
    EXPECT_EQ(1, OS_MakeDirectory(nullptr));
    const char* literal = "/tmp";  // read-only text is never written to
    EXPECT_EQ(0, OS_MakeDirectory(literal));
}

TEST_F(FileServices, DirectoryScansSkipDotEntriesAndReportFlags)
{
    folder.Write("scan/plain.txt", "x");
    folder.Write("scan/.hidden", "x");
    folder.MakeFolder("scan/sub");
    OSDirectoryScan scan;
    ASSERT_EQ(0, OS_OpenDirectory(&scan, "9:scan"));
    EXPECT_EQ(1, scan.state);
    std::set<std::string> names;
    while (OS_NextDirectoryEntry(&scan) == 0) {
        names.insert(scan.name);
        EXPECT_EQ(std::string(scan.name) == "sub", scan.directory) << scan.name;
        EXPECT_EQ(scan.name[0] == '.', scan.hidden) << scan.name;
        EXPECT_EQ(2, scan.state);
    }
    EXPECT_EQ((std::set<std::string>{"plain.txt", ".hidden", "sub"}), names);
    EXPECT_EQ(1, OS_NextDirectoryEntry(&scan));
    OS_CloseDirectory(&scan);
    EXPECT_EQ(0, scan.state);
    OS_CloseDirectory(&scan);  // closing twice does nothing
    EXPECT_EQ(1, OS_OpenDirectory(&scan, "9:missing"));
    EXPECT_EQ(1, OS_OpenDirectory(&scan, "9:scan:plain.txt"));
    EXPECT_EQ(1, OS_NextDirectoryEntry(&scan));
}

TEST_F(FileServices, LibrariesLoadByNativeOrPrefixedName)
{
    OSModule byName = OS_LoadLibrary("libm.so.6");
    ASSERT_NE(nullptr, byName);
    auto cosine = reinterpret_cast<double (*)(double)>(OS_GetProcAddress(byName, "cos"));
    ASSERT_NE(nullptr, cosine);
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, OS_GetProcAddress(byName, "no_such_function_here"));
    OS_FreeLibrary(byName);

    OSModule prefixed = OS_LoadLibrary(OS_NativeToPathString(ORVEX_TEST_MODULE).c_str());
    ASSERT_NE(nullptr, prefixed);
    auto answer = reinterpret_cast<int (*)()>(OS_GetProcAddress(prefixed, "orvex_test_module_answer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    OS_FreeLibrary(prefixed);

    EXPECT_EQ(nullptr, OS_LoadLibrary("9:no_such_library.so"));
    EXPECT_EQ(nullptr, OS_LoadLibrary(""));
    EXPECT_EQ(nullptr, OS_GetProcAddress(nullptr, "cos"));
    OS_FreeLibrary(nullptr);
}

}  // namespace
