// Replacing a file on save: links are written through, the temporary lives in
// the target's folder, and only regular files are ever replaced.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ReplaceFile.h"
#include "foundation/tests/TestFolder.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool Replace(const std::string& path, const std::string& text, std::string* error = nullptr)
{
    return OS_ReplaceFile(path.c_str(), text.data(), text.size(), error);
}

}  // namespace

TEST(ReplaceFile, ANewOrPlainFileGetsTheBytesAndKeepsItsPermissions)
{
    TestFolder folder;
    const std::string path = folder.Native("level.ovx");
    ASSERT_TRUE(Replace(path, "first"));
    EXPECT_EQ("first", ReadAll(path));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(Replace(path, "second"));
    EXPECT_EQ("second", ReadAll(path));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"level.ovx"}, FilesIn(folder.Path()));
}

TEST(ReplaceFile, LinksAreWrittenThroughToTheirTarget)
{
    TestFolder folder;
    folder.Write("maps/real.ovx", "old");
    folder.MakeFolder("work");
    folder.MakeFolder("other");
    struct Case {
        const char* what;
        const char* link;
        const char* to;    // what the link says
        const char* file;  // the file that gets the bytes
    } cases[] = {
        {"absolute link", "work/abs.ovx", "", "maps/real.ovx"},
        {"relative link", "work/rel.ovx", "../maps/real.ovx", "maps/real.ovx"},
        {"link to a link", "other/chain.ovx", "../work/rel.ovx", "maps/real.ovx"},
        {"dangling link", "work/new.ovx", "../maps/new.ovx", "maps/new.ovx"},
    };
    for (const Case& c : cases) {
        const std::string link = folder.Native(c.link);
        const std::string to = *c.to ? std::string(c.to) : folder.Native("maps/real.ovx");
        ASSERT_EQ(0, ::symlink(to.c_str(), link.c_str())) << c.what;
        std::string error;
        ASSERT_TRUE(Replace(link, c.what, &error)) << c.what << ": " << error;
        EXPECT_TRUE(IsLink(link)) << c.what;
        EXPECT_EQ(c.what, ReadAll(folder.Native(c.file))) << c.what;
        EXPECT_TRUE(SameFile(folder.Native(c.file), OS_SaveTarget(link.c_str()))) << c.what;
    }
    // Nothing but the files and links themselves is left anywhere.
    EXPECT_EQ((std::vector<std::string>{"new.ovx", "real.ovx"}), FilesIn(folder.Native("maps")));
    EXPECT_EQ((std::vector<std::string>{"abs.ovx", "new.ovx", "rel.ovx"}), FilesIn(folder.Native("work")));
    EXPECT_EQ(std::vector<std::string>{"chain.ovx"}, FilesIn(folder.Native("other")));
}

// The temporary goes in the target's folder: renaming from the link's folder
// would fail when the two lie on different file systems.
TEST(ReplaceFile, TheTemporaryIsMadeInTheTargetsFolder)
{
    TestFolder here;
    char shm[] = "/dev/shm/orvex-replace-XXXXXX";
    if (!::mkdtemp(shm))
        GTEST_SKIP() << "no /dev/shm";
    const std::string there = shm;
    struct stat a, b;
    const bool apart = ::stat(here.Path().c_str(), &a) == 0 && ::stat(there.c_str(), &b) == 0 && a.st_dev != b.st_dev;
    const std::string target = there + "/level.ovx";
    const std::string link = here.Native("level.ovx");
    std::string error;
    bool ok = false;
    if (apart && ::symlink(target.c_str(), link.c_str()) == 0)
        ok = Replace(link, "across", &error);
    const std::string got = ReadAll(target);
    ::unlink(target.c_str());
    ::rmdir(there.c_str());
    if (!apart)
        GTEST_SKIP() << "/dev/shm is on the same file system";
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ("across", got);
    EXPECT_TRUE(IsLink(link));
}

TEST(ReplaceFile, TargetsThatAreNotRegularFilesAreRefused)
{
    TestFolder folder;
    folder.MakeFolder("folder.ovx");
    ASSERT_EQ(0, ::mkfifo(folder.Native("pipe.ovx").c_str(), 0600));
    ASSERT_EQ(0, ::symlink(folder.Native("pipe.ovx").c_str(), folder.Native("to-pipe.ovx").c_str()));
    ASSERT_EQ(0, ::symlink("loop-b.ovx", folder.Native("loop-a.ovx").c_str()));
    ASSERT_EQ(0, ::symlink("loop-a.ovx", folder.Native("loop-b.ovx").c_str()));
    struct Case {
        const char* what;
        std::string path;
        mode_t type;  // what must still stand there
    } cases[] = {
        {"folder", folder.Native("folder.ovx"), S_IFDIR},
        {"pipe", folder.Native("pipe.ovx"), S_IFIFO},
        {"link to a pipe", folder.Native("to-pipe.ovx"), S_IFLNK},
        {"links in a circle", folder.Native("loop-a.ovx"), S_IFLNK},
        {"empty name", "", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Replace(c.path, "data", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ("", OS_SaveTarget(c.path.c_str())) << c.what;
        struct stat st;
        if (c.type) {
            EXPECT_TRUE(::lstat(c.path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == c.type) << c.what;
        }
    }
    EXPECT_EQ((std::vector<std::string>{"folder.ovx", "loop-a.ovx", "loop-b.ovx", "pipe.ovx", "to-pipe.ovx"}),
              FilesIn(folder.Path()));
}

TEST(ReplaceFile, AFolderThatCannotTakeTheFileFailsAndLeavesNothing)
{
    TestFolder folder;
    folder.Write("plain", "x");
    std::string error;
    EXPECT_FALSE(Replace(folder.Native("plain/level.ovx"), "data", &error));
    EXPECT_NE(std::string::npos, error.find("plain/level.ovx")) << error;
    EXPECT_FALSE(Replace(folder.Native("missing/level.ovx"), "data", &error));
    EXPECT_EQ(std::vector<std::string>{"plain"}, FilesIn(folder.Path()));
}
