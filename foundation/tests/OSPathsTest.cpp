/*
 * Tests the prefixed path scheme. A path starts with a prefix number, one of '$', '*' or '@', a
 * ':'-rooted absolute form or a ".D<n>:" drive form, and its components are separated by ':'. The
 * fixture clears every prefix and installs a fixed table, so the results do not depend on the
 * host. OS_ExpandPath gives a ':'-terminated expansion, and OS_PathToNative maps it to a '/' path,
 * with drives and volumes at the root. OS_NativeToPath goes back, swapping ':' and '/' inside
 * names so that no byte is lost. Other tests cover setting and clearing prefixes, start-up values,
 * length limits and the check on names that come from outside.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/OSPaths.h"
#include "foundation/tests/TestFolder.h"

namespace {

// A fixed table: start folder on "drive" 2, a current folder, and the
// system and root analogues, so that expansions do not depend on the host.
class PrefixedPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears every slot, so no prefix left by another test leaks into the expansions.
        for (unsigned n = 0; n < OS_PREFIX_COUNT; ++n)
            OS_SetPrefix(n, nullptr);
        OS_SetPrefix(9, ".D2:games:ed:");
        OS_SetPrefix(8, ":cur:dir:");
        OS_SetPrefix(32, ":");
        OS_SetPrefix(33, ":home:u:.config:");
        OS_SetPrefix(34, ":usr:lib:");
    }
    PrefixGuard guard;
};

struct ExpandCase {
    const char* path;
    const char* expanded;
};

TEST_F(PrefixedPaths, ExpansionFollowsDesignatorsDotsAndAbsoluteForms)
{
    // From "9" (".D2:games:ed:"), ".." climbs one level to ".D2:games:" and "..." climbs two to
    // ".D2:". "...." drops the drive too, leaving "x:". Numbers 35 and up, digits followed by
    // other text, and words are relative to prefix 8. "009" reads as 9. "$", "*" and "@" stand for
    // prefixes 34, 32 and 33.
    const ExpandCase cases[] = {
        {"9:base:plugins", ".D2:games:ed:base:plugins:"},
        {"9:", ".D2:games:ed:"},
        {"9", ".D2:games:ed:"},
        {"9:..:x", ".D2:games:x:"},
        {"9:.:x", ".D2:games:ed:x:"},
        {"9:...:x", ".D2:x:"},
        {"9:....:x", "x:"},  // climbing above the first component keeps no folder
        {"9:......:x", "x:"},
        {"9:..x", ".D2:games:x:"},  // the ':' after the dots is optional
        {"9:a::b", ".D2:games:ed:a::b:"},  // an empty component is kept
        {"$foo", ":usr:lib:foo:"},
        {"$:foo", ":usr:lib:foo:"},
        {"$", ":usr:lib:"},
        {"*x", ":x:"},
        {"@:cfg", ":home:u:.config:cfg:"},
        {"35:foo", ":cur:dir:35:foo:"},  // no prefix 35: a relative path
        {"9abc", ":cur:dir:9abc:"},
        {"99999999999:x", ":cur:dir:99999999999:x:"},
        {"009:x", ".D2:games:ed:x:"},
        {"12:x", "x:"},  // an unset prefix leaves the bare text
        {"0:", ""},
        {"foo:bar", ":cur:dir:foo:bar:"},
        {"..:up", ":cur:up:"},
        {"", ":cur:dir:"},
        {":abs:path", ":abs:path:"},
        {":abs:path:", ":abs:path:"},
        {".D3:", ".D3:"},
        {".d1:x", ".d1:x:"},
    };
    char out[OS_PATH_BUFFER];
    for (const ExpandCase& c : cases) {
        // The returned length must equal the length of the text written.
        int length = OS_ExpandPath(out, c.path);
        EXPECT_STREQ(c.expanded, out) << c.path;
        EXPECT_EQ(int(std::string(c.expanded).size()), length) << c.path;
    }
    // A null path expands like the empty path, to the current folder ":cur:dir:", which is 9
    // characters long.
    EXPECT_EQ(9, OS_ExpandPath(out, nullptr));
    EXPECT_STREQ(":cur:dir:", out);
}

struct NativeCase {
    const char* path;
    const char* native;
};

TEST_F(PrefixedPaths, ConversionToNativeMapsDrivesAndVolumesToTheRoot)
{
    // A ".D<n>:" drive becomes "/". The trailing ':' is dropped, and an empty component gives
    // "//".
    const NativeCase cases[] = {
        {"9:base:plugins", "/games/ed/base/plugins"},
        {"9:", "/games/ed"},
        {".D3:", "/"},
        {".D12:a:b", "/a/b"},
        {".d0:a", "/a"},
        {".Dx:foo", ".Dx/foo"},  // not a drive number: converted unchanged
        {":a:b:", "/a/b"},
        {":vol:rest", "/vol/rest"},
        {":", "/"},
        {"*", "/"},
        {"12:x:y", "x/y"},
        {"9:a::b", "/games/ed/a//b"},
    };
    char out[OS_PATH_BUFFER];
    for (const NativeCase& c : cases) {
        EXPECT_EQ(0, OS_PathToNative(out, c.path)) << c.path;
        EXPECT_STREQ(c.native, out) << c.path;
    }
}

TEST_F(PrefixedPaths, NativePathsBecomeAbsolutePrefixedPaths)
{
    // Absolute native paths are normalized: "." and repeated '/' vanish, ".." removes a component,
    // and ".." at the root stays at the root.
    const NativeCase cases[] = {
        {":a:b:", "/a/b"},
        {":a:b:", "/a/b/"},
        {":", "/"},
        {":a:c:", "/a/./b/../c"},
        {":a:", "//a//"},
        {":", "/.."},
    };
    for (const NativeCase& c : cases) {
        char* path = OS_NativeToPath(c.native);
        ASSERT_NE(nullptr, path) << c.native;
        EXPECT_STREQ(c.path, path) << c.native;
        std::free(path);
    }
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    std::string here = OS_NativeToPathString(cwd);
    // An empty native path means the current folder, and a relative one is joined below it.
    EXPECT_EQ(here, OS_NativeToPathString(""));
    EXPECT_EQ(here + "rel:x:", OS_NativeToPathString("rel/x"));
    // Back and forth gives the native path again.
    EXPECT_EQ(std::string(cwd), OS_PathToNativeString(here.c_str()));
}

TEST_F(PrefixedPaths, SettingPrefixesValidatesNumbersAndClears)
{
    // Only 0 to 34 are valid slots; a larger number gives -1 and stores nothing.
    EXPECT_EQ(-1, OS_SetPrefix(35, ":x:"));
    EXPECT_EQ(-1, OS_SetPrefix(1000, ":x:"));
    EXPECT_EQ(nullptr, OS_GetPrefix(35));
    // Given against the table, so "9:base" may be used.
    EXPECT_EQ(0, OS_SetPrefix(3, "9:base"));
    EXPECT_STREQ(".D2:games:ed:base:", OS_GetPrefix(3));
    EXPECT_EQ(0, OS_SetPrefix(3, ""));
    EXPECT_EQ(nullptr, OS_GetPrefix(3));
    EXPECT_EQ(0, OS_SetPrefix(4, ":y:"));
    EXPECT_EQ(0, OS_SetPrefix(4, nullptr));
    EXPECT_EQ(nullptr, OS_GetPrefix(4));
    // An empty string, null, or text that expands to nothing all clear the slot.
    EXPECT_EQ(0, OS_SetPrefix(5, "0:"));  // expands to nothing
    EXPECT_EQ(nullptr, OS_GetPrefix(5));
}

TEST_F(PrefixedPaths, ParentDropsTheLastComponentAndClearsARoot)
{
    // The last component is dropped. A prefix with only a drive or the root left is cleared, and
    // so is "rel:", which has nothing above it.
    const struct {
        const char* prefix;
        const char* parent;  // null: cleared
    } cases[] = {
        {".D2:games:ed:", ".D2:games:"},
        {".D2:", nullptr},
        {":a:b:", ":a:"},
        {":a:", ":"},
        {":", nullptr},
        {"12:rel:", nullptr},  // expands to "rel:"
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, OS_SetPrefix(6, c.prefix));
        OS_PrefixToParent(6);
        if (c.parent)
            EXPECT_STREQ(c.parent, OS_GetPrefix(6)) << c.prefix;
        else
            EXPECT_EQ(nullptr, OS_GetPrefix(6)) << c.prefix;
    }
    OS_PrefixToParent(6);  // an unset prefix stays unset
    EXPECT_EQ(nullptr, OS_GetPrefix(6));
    // An out-of-range number is ignored.
    OS_PrefixToParent(35);
}

TEST_F(PrefixedPaths, OverLongPathsFailTheCallInsteadOfOverflowing)
{
    char out[OS_PATH_BUFFER + 16];
    // With the ':' before and after, the expansion has OS_PATH_BUFFER - 1 characters, the most
    // that fits with its terminator.
    std::string fits = ":" + std::string(OS_PATH_BUFFER - 3, 'a');  // with the ':' added: 2047
    EXPECT_EQ(int(OS_PATH_BUFFER - 1), OS_ExpandPath(out, fits.c_str()));
    std::string tooLong = fits + "a";
    // The 'x' is a sentinel, so the checks show that a failing call leaves an empty string.
    out[0] = 'x';
    EXPECT_EQ(-1, OS_ExpandPath(out, tooLong.c_str()));
    EXPECT_STREQ("", out);
    out[0] = 'x';
    EXPECT_EQ(-1, OS_PathToNative(out, (tooLong + "bbbb").c_str()));
    EXPECT_STREQ("", out);
    // A failed set must keep the value the slot had before.
    EXPECT_EQ(-1, OS_SetPrefix(9, tooLong.c_str()));
    EXPECT_STREQ(".D2:games:ed:", OS_GetPrefix(9));
    // A native path of 5001 bytes is too long and gives null.
    EXPECT_EQ(nullptr, OS_NativeToPath(("/" + std::string(5000, 'n')).c_str()));
}

TEST(PrefixStartUp, InitSetsStartFolderRootConfigAndSystem)
{
    PrefixGuard guard;
    TestFolder folder;
    std::string program = folder.Path() + "/orvex";
    // Points the config prefix 33 into the test folder. It is unset right after the call, so no
    // later test sees it.
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/cfg").c_str(), 1);
    OS_InitPrefixes(program.c_str());
    unsetenv("XDG_CONFIG_HOME");
    // Prefix 9 is the folder that holds the program, not the program file.
    EXPECT_EQ(OS_NativeToPathString(folder.Path().c_str()), OS_GetPrefix(9));
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ(OS_NativeToPathString(cwd), OS_GetPrefix(8));
    EXPECT_STREQ(":", OS_GetPrefix(32));
    EXPECT_EQ(OS_NativeToPathString((folder.Path() + "/cfg").c_str()), OS_GetPrefix(33));
    EXPECT_STREQ(":usr:lib:", OS_GetPrefix(34));
}

// Every byte a native name may hold comes back from the prefixed form: a
// ':' inside a name is not a separator there.
TEST_F(PrefixedPaths, NativeNamesKeepEveryByteThroughThePrefixedForm)
{
    // For example, native "/maps/e1:m1.ovx" becomes ":maps:e1/m1.ovx:": '/' between names becomes
    // ':', and a ':' inside a name becomes '/'.
    const NativeCase cases[] = {
        {":maps:e1/m1.ovx:", "/maps/e1:m1.ovx"},
        {":a/:/b:c:", "/a:/:b/c"},
        {":x y:\xc3\xa9t\xc3\xa9:\x01\x7f;=%*?[]:", "/x y/\xc3\xa9t\xc3\xa9/\x01\x7f;=%*?[]"},
        {":/:", "/:"},
        // '\' is a byte of a name, never a separator.
        {":games:my\\quake:id1\\:", "/games/my\\quake/id1\\"},
        {":\\a\\b:", "/\\a\\b"},
    };
    for (const NativeCase& c : cases) {
        SCOPED_TRACE(c.native);
        EXPECT_EQ(c.path, OS_NativeToPathString(c.native));
        // Converting to prefixed form and back must give the native path byte for byte.
        EXPECT_EQ(c.native, OS_PathToNativeString(OS_NativeToPathString(c.native).c_str()));
    }
    // Below a prefix that holds such a name.
    ASSERT_EQ(0, OS_SetPrefix(9, OS_NativeToPathString("/opt/ed:1").c_str()));
    EXPECT_EQ("/opt/ed:1/base/plugins", OS_PathToNativeString("9:base:plugins"));
    // "ed:1" counts as one component, so ".." climbs from it to /opt.
    EXPECT_EQ("/opt/base", OS_PathToNativeString("9:..:base"));
    ASSERT_EQ(0, OS_SetPrefix(9, OS_NativeToPathString("/opt/ed\\1").c_str()));
    EXPECT_EQ("/opt/ed\\1/base/plugins", OS_PathToNativeString("9:base:plugins"));
}

// The program's folder with a ':' in its name is the start folder as it is.
TEST(PrefixStartUp, AProgramFolderWithAColonInItsNameIsTheStartFolder)
{
    PrefixGuard guard;
    TestFolder folder;
    folder.MakeFolder("ed:1/base");
    folder.Write("ed:1/base/quake.opts", "opts");
    // The program lies in a folder named "ed:1", and the start folder must keep that name whole.
    OS_InitPrefixes((folder.Path() + "/ed:1/orvex").c_str());
    EXPECT_EQ(folder.Path() + "/ed:1", OS_PathToNativeString("9:"));
    EXPECT_EQ(folder.Path() + "/ed:1/base/quake.opts", OS_PathToNativeString("9:base:quake.opts"));
}

TEST(SafeNames, NamesFromOutsideStayInsideTheirFolder)
{
    // Rejected names are the empty name, a leading '/' or '\', a drive letter, any ".." component
    // with either separator, and a NUL within the given length. A ".." that only starts a longer
    // component is allowed.
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"textures/wall.wal", true},
        {"a\\b\\c.tga", true},
        {"maps/..x/y", true},
        {"..foo", true},
        {"a//b", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"c:evil", false},
        {"C:\\evil", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a\\..\\x", false},
        {"a/..", false},
        {std::string("ok\0/../x", 8), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, OS_IsSafeRelativeName(c.name.data(), c.name.size())) << c.name;
    EXPECT_FALSE(OS_IsSafeRelativeName(nullptr, 3));
    std::string name = "sub\\x.tga";
    // '\' becomes '/', and the folder is joined with a single '/' whether or not it ends in one.
    EXPECT_EQ("/out/sub/x.tga", OS_JoinSafeName("/out", name.c_str(), name.size()));
    EXPECT_EQ("/out/sub/x.tga", OS_JoinSafeName("/out/", name.c_str(), name.size()));
    std::string bad = "../x";
    // An unsafe name gives an empty result.
    EXPECT_EQ("", OS_JoinSafeName("/out", bad.c_str(), bad.size()));
}

}  // namespace
