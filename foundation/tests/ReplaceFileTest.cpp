// Replacing a file on save: links are written through, the temporary lives in
// the target's folder under a short name, only regular files are ever
// replaced, and a replaced file keeps its owner and all its names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ReplaceFile.h"
#include "foundation/tests/KilledSave.h"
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
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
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

// The temporary's name does not grow with the file's: a name at the
// system's limit is saved like any other.
TEST(ReplaceFile, NamesUpToTheSystemsLimitAreSaved)
{
    TestFolder folder;
    for (size_t length : {size_t(244), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'm') + ".ovx";
        const std::string path = folder.Native(name);
        std::string error;
        ASSERT_TRUE(Replace(path, "first", &error)) << error;
        ASSERT_TRUE(Replace(path, "second", &error)) << error;
        EXPECT_EQ("second", ReadAll(path));
        EXPECT_EQ(std::vector<std::string>{name}, FilesIn(folder.Path()));
        ::unlink(path.c_str());
    }
}

// A save by root keeps a user's file theirs; a user who may not give the
// file back to its owner still saves it.
TEST(ReplaceFile, TheOwnerAndGroupStayWhereTheyMayBeGiven)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of other users";
    TestFolder folder;
    const std::string path = folder.Native("level.ovx");
    folder.Write("level.ovx", "old");
    ASSERT_EQ(0, ::chown(path.c_str(), 12345, 12346));
    ASSERT_EQ(0, ::chmod(path.c_str(), 02640));
    ASSERT_TRUE(Replace(path, "by root"));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(12345u, st.st_uid);
    EXPECT_EQ(12346u, st.st_gid);
    EXPECT_EQ(02640u, st.st_mode & 07777);
    EXPECT_EQ("by root", ReadAll(path));

    // Another user's file in a folder anyone may write to, saved by user 12345.
    ASSERT_EQ(0, ::chmod(folder.Path().c_str(), 0777));
    const std::string shared = folder.Native("shared.ovx");
    folder.Write("shared.ovx", "old");
    ASSERT_EQ(0, ::chown(shared.c_str(), 23456, 23456));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 0666));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const bool saved = ::setgroups(0, nullptr) == 0 && ::setgid(12345) == 0 && ::setuid(12345) == 0 &&
                           Replace(shared, "by a user");
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("by a user", ReadAll(shared));
    EXPECT_EQ((std::vector<std::string>{"level.ovx", "shared.ovx"}), FilesIn(folder.Path()));
}

TEST(ReplaceFile, AFileWithSeveralNamesKeepsThemAll)
{
    TestFolder folder;
    folder.Write("maps/level.ovx", "old bytes");
    folder.MakeFolder("backup");
    const std::string path = folder.Native("maps/level.ovx");
    const std::string other = folder.Native("backup/level.ovx");
    ASSERT_EQ(0, ::link(path.c_str(), other.c_str()));
    for (const char* text : {"new", "a longer content than before"}) {
        SCOPED_TRACE(text);
        std::string error;
        ASSERT_TRUE(Replace(path, text, &error)) << error;
        EXPECT_EQ(text, ReadAll(path));
        EXPECT_EQ(text, ReadAll(other));
        EXPECT_TRUE(SameFile(path, other));
    }
    EXPECT_EQ(std::vector<std::string>{"level.ovx"}, FilesIn(folder.Native("maps")));
}

// When the bytes cannot go over the file in place, its other names would
// lose them: the complete temporary stays and the message says where.
TEST(ReplaceFile, AFailedCopyInPlaceKeepsTheNewContentAndSaysWhere)
{
    TestFolder folder;
    // A running program cannot be written to, whoever asks.
    const std::string program = folder.Native("tool");
    const std::string other = folder.Native("tool-link");
    {
        std::ifstream in("/bin/sleep", std::ios::binary);
        std::ofstream out(program, std::ios::binary);
        out << in.rdbuf();
    }
    const std::string original = ReadAll(program);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(0, ::chmod(program.c_str(), 0755));
    ASSERT_EQ(0, ::link(program.c_str(), other.c_str()));
    char arg0[] = "tool", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ));
    const int probe = ::open(other.c_str(), O_WRONLY);
    const int probeError = errno;
    if (probe >= 0)
        ::close(probe);
    std::string error;
    const bool saved = probe < 0 && probeError == ETXTBSY ? Replace(other, "new content", &error) : true;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (probe >= 0)
        GTEST_SKIP() << "this system lets a running program be written";
    EXPECT_FALSE(saved);
    EXPECT_EQ(original, ReadAll(program));
    // The copy, the one new entry, found as the complete leftover of the file.
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(other.c_str());
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(left[0].complete);
    EXPECT_EQ(3u, FilesIn(folder.Path()).size());
    EXPECT_NE(std::string::npos, error.find("'" + left[0].path + "'")) << error;
    EXPECT_NE(std::string::npos, error.find("tool-link")) << error;
    EXPECT_EQ("new content", ReadAll(left[0].path));
}

namespace {

struct SeamReset {
    ~SeamReset() { OS_SetReplaceFileSeam(nullptr, nullptr); }
};

std::string RecordFolder() { return std::string(std::getenv("XDG_STATE_HOME")) + "/orvex/saves"; }

// The record a stopped save through path left.
std::string RecordOf(const std::string& path)
{
    for (const std::string& name : FilesIn(RecordFolder()))
        if (name.ends_with(".save") && ReadAll(RecordFolder() + "/" + name).find("\ntarget " + path + "\n") !=
                                           std::string::npos)
            return RecordFolder() + "/" + name;
    return std::string();
}

// The record of a save through path whose text holds mark; empty when none.
std::string RecordWith(const std::string& path, const std::string& mark)
{
    for (const std::string& name : FilesIn(RecordFolder())) {
        const std::string record = RecordFolder() + "/" + name;
        const std::string text = ReadAll(record);
        if (name.ends_with(".save") && text.find("\ntarget " + path + "\n") != std::string::npos &&
            text.find(mark) != std::string::npos)
            return record;
    }
    return std::string();
}

// Gives the record's line key the value (or takes the line out for an
// empty one); false when the record has no such line.
bool SetRecordLine(std::string& text, const std::string& key, const std::string& value)
{
    const size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos)
        return false;
    const size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at, value.empty() ? std::string() : key + " " + value + "\n");
    return true;
}

// Edits the one record of a save through path whose text holds mark.
bool EditRecord(const std::string& path, const std::string& mark, const std::function<bool(std::string&)>& edit)
{
    const std::string record = RecordWith(path, mark);
    if (record.empty())
        return false;
    std::string text = ReadAll(record);
    if (!edit(text))
        return false;
    std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
    return true;
}

}  // namespace

// Whenever a save over a file with several names is killed, the old or the
// new content is whole: in the file, or in the copy that each of its names
// finds, whichever folder the save went through.
TEST(ReplaceFile, ASaveKilledAtAnyStepOverAFileWithSeveralNamesLeavesAWholeCopyEveryNameFinds)
{
    std::string longStem;
    for (int i = 0; i < 124; ++i)
        longStem += "\xc3\xa9";  // two bytes each
    struct Case {
        ReplaceStep at;
        bool fileIsOld, fileIsNew;  // neither: a mix of both
        bool copy;                  // a complete copy with the new content
        bool temporary;             // an unfinished temporary
    };
    const Case cases[] = {
        {ReplaceStep::TempCreated, true, false, false, true},
        {ReplaceStep::TempHalfWritten, true, false, false, true},
        {ReplaceStep::TempWritten, true, false, true, false},
        {ReplaceStep::CopyNamed, true, false, true, false},
        {ReplaceStep::InPlaceHalfWritten, false, false, true, false},
        {ReplaceStep::InPlaceWritten, false, true, true, false},
    };
    struct Names {
        std::string through, other;  // the save goes through the first
        size_t namesBeside;          // of the file, in the first's folder
    };
    const Names layouts[] = {
        {"maps/level.ovx", "backup/level.ovx", 1},
        {"maps/" + longStem + ".ovx", "backup/level.ovx", 1},
        {"maps/backup.ovx", "maps/level.ovx", 2},
    };
    const std::string oldText(3000, 'o'), newText = std::string(2000, 'n') + std::string(2000, 'N');
    for (const Names& names : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(ReplaceStepName(c.at));
            SCOPED_TRACE(names.through.size());
            SCOPED_TRACE(names.other);
            TestFolder folder;
            folder.Write(names.through, oldText);
            folder.MakeFolder("backup");
            const std::string path = folder.Native(names.through);
            const std::string other = folder.Native(names.other);
            ASSERT_EQ(0, ::link(path.c_str(), other.c_str()));
            ASSERT_TRUE(SaveKilledAt(c.at, [&] { Replace(path, newText); }));

            const std::string now = ReadAll(path);
            EXPECT_EQ(now, ReadAll(other)) << "the names part";
            EXPECT_EQ(c.fileIsOld, now == oldText);
            EXPECT_EQ(c.fileIsNew, now == newText);
            // The other name first: it has nothing beside it to go by.
            for (const std::string& by : {other, path}) {
                SCOPED_TRACE(by);
                const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(by.c_str());
                std::vector<std::string> copies, temps;
                for (const SaveLeftover& l : left) {
                    EXPECT_EQ(l.path.rfind(folder.Native("maps/"), 0), 0u) << l.path;
                    EXPECT_EQ(l.savedAs, path);
                    EXPECT_TRUE(l.known);
                    (l.complete ? copies : temps).push_back(l.path);
                }
                ASSERT_EQ(c.copy ? 1u : 0u, copies.size());
                ASSERT_EQ(c.temporary ? 1u : 0u, temps.size());
                if (c.copy) {
                    EXPECT_EQ(newText, ReadAll(copies[0]));
                    EXPECT_LE(copies[0].size() - folder.Native("maps/").size(), 255u);
                    EXPECT_TRUE(copies[0].ends_with(").ovx")) << copies[0];
                }
                EXPECT_EQ(FilesIn(folder.Native("maps")).size(), names.namesBeside + left.size())
                    << "nothing else is left";
            }
            // The next save takes the file as it is now and finishes.
            ASSERT_TRUE(Replace(path, "again"));
            EXPECT_EQ("again", ReadAll(other));
        }
    }
}

// A save stopped before its temporary was renamed over the file: a whole
// temporary holds the newest content and takes a copy's name that an open
// of the file finds; a half one is incomplete and stays what it is; one
// that no record describes is neither. Another file's open lists none of
// them, and a save still running has left nothing.
TEST(ReplaceFile, AWholeTemporaryIsToldFromAHalfOneAndNamedAsACopy)
{
    struct Case {
        ReplaceStep at;
        bool whole;
        bool altered;  // its bytes changed afterwards, keeping its size
    };
    const Case cases[] = {
        {ReplaceStep::TempCreated, false, false},
        {ReplaceStep::TempHalfWritten, false, false},
        {ReplaceStep::TempWritten, true, false},
        {ReplaceStep::TempWritten, false, true},
    };
    const std::string oldText(3000, 'o'), newText(4000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(ReplaceStepName(c.at));
        SCOPED_TRACE(c.altered ? "altered" : "as left");
        TestFolder folder;
        folder.Write("maps/level.ovx", oldText);
        folder.Write("maps/other.ovx", "other");
        const std::string path = folder.Native("maps/level.ovx");
        ASSERT_TRUE(SaveKilledAt(c.at, [&] { Replace(path, newText); }));
        if (c.altered) {
            for (const std::string& name : FilesIn(folder.Native("maps")))
                if (name.ends_with(".saving"))
                    folder.Write("maps/" + name, std::string(newText.size() - 1, 'n') + "m");
        }
        EXPECT_EQ(oldText, ReadAll(path));
        EXPECT_TRUE(OS_FindSaveLeftovers(folder.Native("maps/other.ovx").c_str()).empty());
        const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
        ASSERT_EQ(1u, left.size());
        EXPECT_EQ(c.whole, left[0].complete);
        EXPECT_EQ(c.whole, left[0].newest);
        EXPECT_TRUE(left[0].known);
        EXPECT_EQ(path, left[0].savedAs);
        const std::string name = left[0].path.substr(folder.Native("maps/").size());
        if (c.whole) {
            EXPECT_TRUE(name.starts_with("level (saved copy ") && name.ends_with(").ovx")) << name;
            EXPECT_EQ(newText, ReadAll(left[0].path));
        } else {
            EXPECT_TRUE(name.starts_with(".orvex-") && name.ends_with(".saving")) << name;
        }
        EXPECT_EQ(FilesIn(folder.Native("maps")), (std::vector<std::string>{name, "level.ovx", "other.ovx"}));
        // Found again the same, the copy now by its own name too.
        const std::vector<SaveLeftover> again = OS_FindSaveLeftovers(path.c_str());
        ASSERT_EQ(1u, again.size());
        EXPECT_EQ(left[0].path, again[0].path);
        EXPECT_EQ(left[0].complete, again[0].complete);
    }

    TestFolder folder;
    folder.Write("maps/level.ovx", oldText);
    folder.Write("maps/.orvex-abc123.saving", "someone's");
    const std::string path = folder.Native("maps/level.ovx");
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(folder.Native("maps/.orvex-abc123.saving"), left[0].path);
    EXPECT_FALSE(left[0].complete);
    EXPECT_FALSE(left[0].known);
    EXPECT_EQ("someone's", ReadAll(left[0].path));

    // While a save runs, its temporary is its own: not listed, not renamed.
    SeamReset reset;
    std::vector<std::string> seen;
    OS_SetReplaceFileSeam(
        [&](ReplaceStep step) {
            if (step == ReplaceStep::TempWritten)
                for (const SaveLeftover& l : OS_FindSaveLeftovers(path.c_str()))
                    seen.push_back(l.path);
        },
        nullptr);
    ASSERT_TRUE(Replace(path, newText));
    EXPECT_EQ(std::vector<std::string>{folder.Native("maps/.orvex-abc123.saving")}, seen);
    EXPECT_EQ(newText, ReadAll(path));
    EXPECT_EQ((std::vector<std::string>{".orvex-abc123.saving", "level.ovx"}), FilesIn(folder.Native("maps")));
}

// Of two stopped saves of one file the later holds the newer map, also
// when the clock stepped back between them: the time a record says its
// save began does not decide.
TEST(ReplaceFile, TheLaterOfTwoStoppedSavesIsTheNewestWhateverTheClockSaid)
{
    TestFolder folder;
    folder.Write("maps/level.ovx", std::string(3000, 'o'));
    const std::string path = folder.Native("maps/level.ovx");
    ASSERT_EQ(0, ::link(path.c_str(), folder.Native("maps/other name.ovx").c_str()));
    const std::string first(4000, '1'), second(5000, '2');
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::CopyNamed, [&] { Replace(path, first); }));
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::CopyNamed, [&] { Replace(path, second); }));
    // The second save's record says it began before the first (still after
    // the file it saved over was made, which it claims only so).
    ASSERT_TRUE(EditRecord(path, "\ncontent 5000 ", [&](std::string& text) {
        const std::string first = ReadAll(RecordWith(path, "\ncontent 4000 "));
        long long seconds = 0, nanoseconds = 0;
        const size_t at = first.find("\nbegun ");
        if (at == std::string::npos || std::sscanf(first.c_str() + at, "\nbegun %lld %lld", &seconds, &nanoseconds) != 2)
            return false;
        if (nanoseconds == 0) {
            --seconds;
            nanoseconds = 1000000000;
        }
        return SetRecordLine(text, "begun", std::to_string(seconds) + " " + std::to_string(nanoseconds - 1));
    }));
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
    ASSERT_EQ(2u, left.size());
    EXPECT_TRUE(left[0].newest);
    EXPECT_EQ(second, ReadAll(left[0].path));
    EXPECT_FALSE(left[1].newest);
    EXPECT_TRUE(left[1].complete);
    EXPECT_EQ(first, ReadAll(left[1].path));
}

// A stopped save's record claims only the file its save was for: a file
// another program puts at its name later (after a first save, or in place
// of the file saved over) is not that save's, so what the save left is not
// named the newest map beside it, nor a save of it through another name.
TEST(ReplaceFile, AFileAnotherProgramPutsAtAStoppedSavesNameIsNotThatSaves)
{
    for (bool firstSave : {true, false}) {
        SCOPED_TRACE(firstSave ? "a first save" : "a save over a file");
        TestFolder folder;
        const std::string path = folder.Native("maps/level.ovx");
        folder.MakeFolder("maps");
        if (!firstSave)
            folder.Write("maps/level.ovx", std::string(3000, 'o'));
        ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, std::string(4000, 'n')); }));
        // Another program's file takes the name, as a program that writes
        // a new file and renames it over the old one does.
        folder.Write("maps/elsewhere.tmp", "another program's map");
        ASSERT_EQ(0, ::rename(folder.Native("maps/elsewhere.tmp").c_str(), path.c_str()));
        const std::string other = folder.Native("maps/other name.ovx");
        ASSERT_EQ(0, ::link(path.c_str(), other.c_str()));
        for (const std::string& by : {path, other}) {
            SCOPED_TRACE(by);
            const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(by.c_str());
            ASSERT_EQ(1u, left.size());
            EXPECT_FALSE(left[0].newest);
            EXPECT_FALSE(left[0].known);
            EXPECT_TRUE(left[0].temporary) << "nothing is renamed on its account";
            EXPECT_EQ(left[0].savedAs, by == path ? path : other);
        }
        EXPECT_EQ("another program's map", ReadAll(path));
    }
}

// A temporary far larger than its save's content is no whole content, told
// by its size before a byte of it is read: a sparse 1 GiB one is not read
// at all.
TEST(ReplaceFile, ATemporaryOfAnotherSizeIsToldWithoutReadingIt)
{
    TestFolder folder;
    folder.Write("maps/level.ovx", std::string(3000, 'o'));
    const std::string path = folder.Native("maps/level.ovx");
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempCreated, [&] { Replace(path, std::string(4000, 'n')); }));
    std::string temp;
    for (const std::string& name : FilesIn(folder.Native("maps")))
        if (name.ends_with(".saving"))
            temp = folder.Native("maps/" + name);
    ASSERT_FALSE(temp.empty());
    ASSERT_EQ(0, ::truncate(temp.c_str(), off_t(1) << 30));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, temp.c_str(), IN_ACCESS), 0);
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    EXPECT_LT(got, 0) << "the temporary was read";
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(temp, left[0].path);
    EXPECT_FALSE(left[0].complete);
    EXPECT_TRUE(left[0].known);
}

// An unprivileged save keeps the set-user-ID and set-group-ID bits, by
// rename and by a copy in place (a plain write clears them).
TEST(ReplaceFile, ASaveKeepsTheSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the files are given to a user of their own";
    for (mode_t mode : {mode_t(04755), mode_t(02750), mode_t(06755)}) {
        for (bool linked : {false, true}) {
            SCOPED_TRACE(linked ? "several names" : "one name");
            SCOPED_TRACE(mode);
            TestFolder folder;
            ASSERT_EQ(0, ::chown(folder.Path().c_str(), 12345, 12345));
            const std::string path = folder.Native("tool");
            folder.Write("tool", "old");
            if (linked) {
                ASSERT_EQ(0, ::link(path.c_str(), folder.Native("tool-link").c_str()));
            }
            ASSERT_EQ(0, ::chown(path.c_str(), 12345, 12345));
            ASSERT_EQ(0, ::chmod(path.c_str(), mode));
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                const bool saved = ::setgroups(0, nullptr) == 0 && ::setgid(12345) == 0 && ::setuid(12345) == 0 &&
                                   Replace(path, "new");
                ::_exit(saved ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(child, ::waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            struct stat st;
            ASSERT_EQ(0, ::stat(path.c_str(), &st));
            EXPECT_EQ(mode, st.st_mode & 07777);
            EXPECT_EQ("new", ReadAll(path));
        }
    }
}

// The temporary and the copy are made only under names nobody has: a file
// or link already there is neither opened nor replaced.
TEST(ReplaceFile, TheTemporaryAndTheCopyTakeOnlyNewNames)
{
    SeamReset reset;
    for (const char* kind : {"file", "link", "dangling link"}) {
        SCOPED_TRACE(kind);
        TestFolder folder;
        folder.Write("maps/level.ovx", "old");
        folder.Write("victim", "the victim");
        const std::string path = folder.Native("maps/level.ovx");
        ASSERT_EQ(0, ::link(path.c_str(), folder.Native("level-link.ovx").c_str()));
        const std::string takenTemp = folder.Native("maps/.orvex-aaaaaa.saving");
        const std::string takenCopy = folder.Native("maps/level (saved copy aaaaaa).ovx");
        for (const std::string& taken : {takenTemp, takenCopy}) {
            if (std::string(kind) == "file")
                folder.Write(taken.substr(folder.Path().size() + 1), "someone else's");
            else
                ASSERT_EQ(0, ::symlink(std::string(kind) == "link" ? folder.Native("victim").c_str() : "nowhere",
                                       taken.c_str()));
        }
        // Each name is asked for twice before another comes.
        std::vector<std::string> tags = {"aaaaaa", "aaaaaa", "bbbbbb", "aaaaaa", "aaaaaa", "cccccc"};
        OS_SetReplaceFileSeam(nullptr, [&tags] {
            std::string tag = tags.empty() ? "zzzzzz" : tags.front();
            if (!tags.empty())
                tags.erase(tags.begin());
            return tag;
        });
        std::string error;
        ASSERT_TRUE(Replace(path, "new", &error)) << error;
        EXPECT_TRUE(tags.empty());
        EXPECT_EQ("new", ReadAll(path));
        EXPECT_EQ("new", ReadAll(folder.Native("level-link.ovx")));
        EXPECT_EQ("the victim", ReadAll(folder.Native("victim")));
        for (const std::string& taken : {takenTemp, takenCopy}) {
            if (std::string(kind) == "file")
                EXPECT_EQ("someone else's", ReadAll(taken));
            else
                EXPECT_TRUE(IsLink(taken));
        }
        EXPECT_EQ(FilesIn(folder.Native("maps")),
                  (std::vector<std::string>{".orvex-aaaaaa.saving", "level (saved copy aaaaaa).ovx", "level.ovx"}));
    }
}

namespace {

// Writes a whole small text to a /proc file of this process.
bool WriteProc(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

}  // namespace

// Every file system numbers its own files: two of them mounted afresh give
// their first files the same inode number, and those are two files, as are
// two new names in their folders (whose numbers are the same too).
TEST(ReplaceFile, FilesWithTheSameInodeNumberOnTwoFileSystemsAreNotTheSameFile)
{
    TestFolder folder;
    folder.MakeFolder("one");
    folder.MakeFolder("two");
    const std::string one = folder.Native("one"), two = folder.Native("two");
    const std::string link = folder.Native("link.ovx");
    enum { kAsked = 0, kNoNamespace = 90, kNoMount, kOtherNumbers };
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // Mounts of our own, gone with this process: as root, or in a user
        // namespace of our own where that is allowed.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(kNoNamespace);
            if (!WriteProc("/proc/self/setgroups", "deny") ||
                !WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(kNoNamespace);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("orvex-one", one.c_str(), "tmpfs", 0, "size=64k") != 0 ||
            ::mount("orvex-two", two.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(kNoMount);
        const std::string a = one + "/level.ovx", b = two + "/level.ovx";
        for (const std::string& file : {a, b}) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                ::_exit(kNoMount);
            ::close(fd);
        }
        struct stat sa, sb, fa, fb;
        if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || ::stat(one.c_str(), &fa) != 0 ||
            ::stat(two.c_str(), &fb) != 0 || sa.st_ino != sb.st_ino || fa.st_ino != fb.st_ino ||
            sa.st_dev == sb.st_dev || ::symlink(a.c_str(), link.c_str()) != 0)
            ::_exit(kOtherNumbers);
        struct Case {
            std::string first, second;
            bool same;
        };
        const Case cases[] = {
            {a, b, false},
            {link, b, false},
            {one + "/new.ovx", two + "/new.ovx", false},
            {link, a, true},
        };
        int asked = 0;
        for (const Case& c : cases) {
            ++asked;
            if (OS_SameNativeFile(c.first.c_str(), c.second.c_str()) != c.same)
                ::_exit(asked);
        }
        ::_exit(kAsked);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    switch (WEXITSTATUS(status)) {
    case kNoNamespace: GTEST_SKIP() << "this system gives a test no mount namespace, as root or in a user namespace";
    case kNoMount: GTEST_SKIP() << "this system lets a test mount no file system of its own";
    case kOtherNumbers: GTEST_SKIP() << "this system's fresh file systems do not number their files alike";
    default: EXPECT_EQ(int(kAsked), WEXITSTATUS(status)) << "the case that failed, counted from 1";
    }
}

// A record that names a file of the user's as its temporary or as its copy
// (a record damaged or edited by hand) neither moves that file nor calls it
// the new map, even where it holds the very bytes the record describes:
// only a temporary of the save's own name pattern, in the folder of the
// file the save was for, is ever renamed.
TEST(ReplaceFile, ARecordThatNamesAUsersFileMovesNothing)
{
    struct Case {
        const char* what;
        const char* victim;  // where the user's file is
        const char* key;     // the record line that names it
    };
    const Case cases[] = {
        {"temporary: another name in the folder", "maps/mine.ovx", "temporary"},
        {"temporary: the pattern in another folder", "other/.orvex-zzzzzz.saving", "temporary"},
        {"copy: a file of the user's", "other/mine.ovx", "copy"},
    };
    const std::string oldText(3000, 'o'), newText(4000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        folder.Write("maps/level.ovx", oldText);
        folder.MakeFolder("other");
        const std::string path = folder.Native("maps/level.ovx");
        ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, newText); }));
        const std::string record = RecordOf(path);
        ASSERT_FALSE(record.empty());
        std::string temp;
        for (const std::string& name : FilesIn(folder.Native("maps")))
            if (name.ends_with(".saving"))
                temp = folder.Native("maps/" + name);
        ASSERT_FALSE(temp.empty());
        // The whole new content under the user's name; the record names it.
        const std::string victim = folder.Native(c.victim);
        ASSERT_EQ(0, ::rename(temp.c_str(), victim.c_str()));
        std::string text = ReadAll(record);
        if (std::string(c.key) == "temporary") {
            const size_t at = text.find("\ntemporary ") + 1;
            text.replace(at, text.find('\n', at) - at, "temporary " + victim);
        } else {
            text += "copy " + victim + "\n";
        }
        {
            std::ofstream(record, std::ios::binary) << text;
        }
        const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
        EXPECT_TRUE(left.empty()) << left.front().path;
        EXPECT_EQ(newText, ReadAll(victim));
        EXPECT_EQ(FilesIn(folder.Native("maps")).size() + FilesIn(folder.Native("other")).size(), 2u);
    }
}

namespace {

// Runs find in a child, after prepare, and waits for it to end: its exit
// status (0: find said yes), or -1 when it waits on something that never
// comes.
constexpr int kNotPrepared = 77;
int StatusWithoutWaiting(const std::function<bool()>& prepare, const std::function<bool()>& find)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(!prepare() ? kNotPrepared : find() ? 0 : 1);
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

// In a mount namespace of this process's own, the terminal's device is
// bound over the file at path: the name is then a terminal on the
// terminals' own file system, which opens as one.
bool BindTerminalOver(const std::string& path, const std::string& terminal)
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(terminal.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace

// A pipe or a terminal under a record's name is no record: reading either
// would wait for ever, so every open would hang. The open passes over them
// and still finds the whole map of a stopped save; so does a save, which
// looks at the records of earlier saves when it ends.
TEST(ReplaceFile, ARecordThatIsNoRegularFileIsPassedOver)
{
    // A terminal that nobody types into: a read of it waits.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeMaster{master};
    ASSERT_TRUE(::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname(master));
    const std::string terminal = ::ptsname(master);
    const std::string oldText(3000, 'o'), newText(4000, 'n');
    std::filesystem::create_directories(RecordFolder());
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a terminal");
        const std::string node = RecordFolder() + (pipe ? "/fifo01.save" : "/ttys01.save");
        if (pipe) {
            ASSERT_EQ(0, ::mkfifo(node.c_str(), 0600));
        } else {
            std::ofstream touch(node);
        }
        struct Remove {
            std::string path;
            ~Remove() { ::unlink(path.c_str()); }
        } remove{node};
        auto prepare = [&] { return pipe || BindTerminalOver(node, terminal); };
        TestFolder folder;
        folder.Write("maps/level.ovx", oldText);
        const std::string path = folder.Native("maps/level.ovx");
        ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, newText); }));
        const int found = StatusWithoutWaiting(prepare, [&] {
            const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
            return left.size() == 1 && left[0].complete && left[0].newest && ReadAll(left[0].path) == newText;
        });
        if (found == kNotPrepared)
            GTEST_SKIP() << "this system lets a test bind no file of its own";
        EXPECT_EQ(found, 0);
        EXPECT_EQ(StatusWithoutWaiting(prepare, [&] { return Replace(path, "again"); }), 0);
    }
}

// While the folder of a stopped save's file is away (an unplugged disk, an
// unmounted share), the opens of other files keep its record; once the
// folder is back, its whole map is found as before.
TEST(ReplaceFile, ARecordWaitsWhileTheFolderOfItsFileIsAway)
{
    TestFolder folder;
    const std::string oldText(3000, 'o'), newText(4000, 'n');
    folder.Write("disk/maps/level.ovx", oldText);
    folder.Write("home/other.ovx", "other");
    const std::string path = folder.Native("disk/maps/level.ovx");
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, newText); }));
    ASSERT_EQ(0, ::rename(folder.Native("disk").c_str(), folder.Native("away").c_str()));
    EXPECT_TRUE(OS_FindSaveLeftovers(folder.Native("home/other.ovx").c_str()).empty());
    EXPECT_TRUE(OS_FindSaveLeftovers(path.c_str()).empty());
    EXPECT_TRUE(Replace(folder.Native("home/other.ovx"), "saved meanwhile"));
    EXPECT_FALSE(RecordOf(path).empty());
    ASSERT_EQ(0, ::rename(folder.Native("away").c_str(), folder.Native("disk").c_str()));
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(left[0].complete);
    EXPECT_TRUE(left[0].known);
    EXPECT_TRUE(left[0].newest);
    EXPECT_EQ(newText, ReadAll(left[0].path));
    // Its leftovers gone with the folder there, the record is over.
    ::unlink(left[0].path.c_str());
    EXPECT_TRUE(OS_FindSaveLeftovers(path.c_str()).empty());
    EXPECT_TRUE(RecordOf(path).empty());
}

// Of two stopped saves the later is the newest whatever became of the
// counter that numbers the saves (removed, damaged, reset, not a file), and
// a save without a number beside one with a number is placed by its time.
TEST(ReplaceFile, TheOrderOfStoppedSavesComesFromTheirOwnRecords)
{
    struct Case {
        const char* what;
        std::function<void()> between;  // done to the counter between the saves
        const char* unnumbered;         // the save whose record loses its number, if any
    };
    const std::string counter = RecordFolder() + "/order";
    const Case cases[] = {
        {"the counter removed", [&] { ::unlink(counter.c_str()); }, nullptr},
        {"the counter damaged", [&] { std::ofstream(counter, std::ios::trunc) << "x7\n"; }, nullptr},
        {"the counter reset", [&] { std::ofstream(counter, std::ios::trunc) << "0\n"; }, nullptr},
        {"the counter a folder", [&] {
             ::unlink(counter.c_str());
             ::mkdir(counter.c_str(), 0700);
         }, nullptr},
        {"the later save without a number", [] {}, "\ncontent 5000 "},
        {"the earlier save without a number", [] {}, "\ncontent 4000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        folder.Write("maps/level.ovx", std::string(3000, 'o'));
        const std::string path = folder.Native("maps/level.ovx");
        ASSERT_EQ(0, ::link(path.c_str(), folder.Native("maps/other name.ovx").c_str()));
        const std::string first(4000, '1'), second(5000, '2');
        ASSERT_TRUE(SaveKilledAt(ReplaceStep::CopyNamed, [&] { Replace(path, first); }));
        c.between();
        ASSERT_TRUE(SaveKilledAt(ReplaceStep::CopyNamed, [&] { Replace(path, second); }));
        if (c.unnumbered) {
            ASSERT_TRUE(EditRecord(path, c.unnumbered, [](std::string& text) { return SetRecordLine(text, "order", ""); }));
        }
        const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
        ASSERT_EQ(2u, left.size());
        EXPECT_TRUE(left[0].newest);
        EXPECT_EQ(second, ReadAll(left[0].path));
        EXPECT_FALSE(left[1].newest);
        EXPECT_TRUE(left[1].complete);
        EXPECT_EQ(first, ReadAll(left[1].path));
        ::rmdir(counter.c_str());
    }
}

// A record claims a file only if its times fit: a file made after the save
// (a freed inode taken by a file made later, as ext4 hands them out) is not
// the one the save was for, whatever its device and inode, so what the
// save left is named as nothing tells.
TEST(ReplaceFile, ARecordWhoseTimesDoNotFitTheFileClaimsNothing)
{
    TestFolder folder;
    folder.Write("maps/level.ovx", std::string(3000, 'o'));
    const std::string path = folder.Native("maps/level.ovx");
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, std::string(4000, 'n')); }));
    // The record says its save began long before this file was made.
    ASSERT_TRUE(EditRecord(path, "\ncontent 4000 ", [](std::string& text) { return SetRecordLine(text, "begun", "1000 0"); }));
    const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
    ASSERT_EQ(1u, left.size());
    EXPECT_FALSE(left[0].known);
    EXPECT_FALSE(left[0].newest);
    EXPECT_TRUE(left[0].temporary) << "nothing is renamed on its account";
    EXPECT_EQ(std::string(3000, 'o'), ReadAll(path));
}

// Where the file system gives no birth time, a record still claims its own
// file after a chmod, a touch, an access-time change, a hard link or a read,
// none of which changes what the file holds: the whole copy a stopped save
// left is known and named the newest, whatever step it stopped at. A file
// that holds neither the old content, nor the new, nor a copy in place
// stopped half-way (another file on the freed inode) is not claimed.
TEST(ReplaceFile, WithoutBirthTimesAMetadataChangeKeepsTheRecordsClaim)
{
    struct NoBirthTimes {
        NoBirthTimes() { OS_SetNoBirthTimesSeam(true); }
        ~NoBirthTimes() { OS_SetNoBirthTimesSeam(false); }
    } noBirthTimes;
    struct Change {
        const char* what;
        std::function<bool(const std::string&)> apply;
    };
    const Change changes[] = {
        {"chmod", [](const std::string& p) { return ::chmod(p.c_str(), 0600) == 0; }},
        {"touch", [](const std::string& p) { return ::utimensat(AT_FDCWD, p.c_str(), nullptr, 0) == 0; }},
        {"access time",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
             return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
         }},
        {"hard link", [](const std::string& p) { return ::link(p.c_str(), (p + ".link").c_str()) == 0; }},
        {"read", [](const std::string& p) { return !ReadAll(p).empty(); }},
        {"chmod and a touch",
         [](const std::string& p) {
             return ::chmod(p.c_str(), 0640) == 0 && ::utimensat(AT_FDCWD, p.c_str(), nullptr, 0) == 0;
         }},
    };
    struct Stop {
        ReplaceStep at;
        bool severalNames;
    };
    const Stop stops[] = {
        {ReplaceStep::TempWritten, false},       {ReplaceStep::TempWritten, true},
        {ReplaceStep::CopyNamed, true},          {ReplaceStep::InPlaceHalfWritten, true},
        {ReplaceStep::InPlaceWritten, true},
    };
    const std::string oldText(6000, 'o'), newText = std::string(2000, 'n') + std::string(2000, 'N');
    for (const Stop& stop : stops) {
        for (const Change& change : changes) {
            for (const bool otherFile : {false, true}) {
                SCOPED_TRACE(ReplaceStepName(stop.at));
                SCOPED_TRACE(stop.severalNames ? "several names" : "one name");
                SCOPED_TRACE(change.what);
                SCOPED_TRACE(otherFile ? "another file on its inode" : "its own file");
                TestFolder folder;
                folder.Write("maps/level.ovx", oldText);
                const std::string path = folder.Native("maps/level.ovx");
                if (stop.severalNames)
                    ASSERT_EQ(0, ::link(path.c_str(), folder.Native("maps/other.ovx").c_str()));
                ASSERT_TRUE(SaveKilledAt(stop.at, [&] { Replace(path, newText); }));
                const std::string held = ReadAll(path);
                if (otherFile) {
                    // Other bytes on the same inode, as a file made later on it holds.
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(held.size(), 'x');
                }
                ASSERT_TRUE(change.apply(path));
                const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(path.c_str());
                ASSERT_EQ(1u, left.size());
                // A temporary no record claims cannot be told whole.
                const bool unclaimedTemporary = otherFile && stop.at == ReplaceStep::TempWritten;
                EXPECT_EQ(!unclaimedTemporary, left[0].complete);
                EXPECT_EQ(newText, ReadAll(left[0].path));
                EXPECT_EQ(!otherFile, left[0].known);
                EXPECT_EQ(!otherFile, left[0].newest);
                EXPECT_EQ(unclaimedTemporary, left[0].temporary)
                    << "only a claimed temporary is renamed";
                if (!otherFile) {
                    EXPECT_EQ(held, ReadAll(path)) << "the file is as the stopped save left it";
                }
            }
        }
    }
}

// A record goes only when its temporary is known gone on the device it
// names: a folder of that name on another device (the empty mount point of
// a share that is away) keeps it; back on its own device, it goes.
TEST(ReplaceFile, ARecordGoesOnlyWhenItsTemporaryIsKnownGoneOnItsDevice)
{
    TestFolder folder;
    folder.Write("share/maps/level.ovx", std::string(3000, 'o'));
    folder.Write("home/other.ovx", "other");
    const std::string path = folder.Native("share/maps/level.ovx");
    ASSERT_TRUE(SaveKilledAt(ReplaceStep::TempWritten, [&] { Replace(path, std::string(4000, 'n')); }));
    struct stat st;
    ASSERT_EQ(0, ::stat(folder.Native("share/maps").c_str(), &st));
    const std::string device = std::to_string((unsigned long long)st.st_dev);
    const std::string elsewhere = std::to_string((unsigned long long)st.st_dev + 1);
    // The share is away: its folder stands empty, on another device than the record names.
    const std::string record = RecordOf(path);
    ASSERT_FALSE(record.empty());
    ASSERT_NE(ReadAll(record).find("\nfolder " + device + "\n"), std::string::npos);
    for (const std::string& name : FilesIn(folder.Native("share/maps")))
        if (name.ends_with(".saving"))
            ::unlink(folder.Native("share/maps/" + name).c_str());
    ASSERT_TRUE(EditRecord(path, "\ncontent 4000 ", [&](std::string& text) {
        return SetRecordLine(text, "folder", elsewhere) && SetRecordLine(text, "file", elsewhere + " 1");
    }));
    EXPECT_TRUE(OS_FindSaveLeftovers(folder.Native("home/other.ovx").c_str()).empty());
    EXPECT_TRUE(OS_FindSaveLeftovers(path.c_str()).empty());
    EXPECT_EQ(RecordOf(path), record) << "the record waits for its share";
    // Its own device again, with the temporary gone from it: the save is over.
    ASSERT_TRUE(EditRecord(path, "\ncontent 4000 ", [&](std::string& text) {
        return SetRecordLine(text, "folder", device);
    }));
    EXPECT_TRUE(OS_FindSaveLeftovers(folder.Native("home/other.ovx").c_str()).empty());
    EXPECT_TRUE(RecordOf(path).empty());
}
