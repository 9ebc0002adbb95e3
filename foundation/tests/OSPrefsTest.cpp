/*
 * Tests the settings document. OS_PrefsParse turns text into a circular doubly linked list hanging
 * off a root node, with one node per section, entry or raw line. OS_PrefsLoad reads a prefixed
 * path into such a list, and OS_PrefsSave writes it back, replacing the target only after a full
 * write. Describe flattens a list to one string per node and checks every back link. Doc owns one
 * root and frees it. OSPrefsFiles gives each test a fresh temporary folder whose plugins.ini is
 * the target. The tests pin how lines are classified, trimmed and split, what a save normalizes,
 * and that a failed save keeps the old file and leaves no other file behind.
 */
#include "foundation/OSPrefs.h"

#include "foundation/OSPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// "S:name", "E:name=value" or "R:text" per node, in list order.
Lines Describe(const OSPrefsNode* root)
{
    Lines out;
    // The list is circular, so the walk starts after the root and stops on reaching it again.
    for (const OSPrefsNode* n = root->next; n != root; n = n->next) {
        // Each node's successor must link back to it, which checks the prev chain along the way.
        EXPECT_EQ(n->next->prev, n) << "broken back link";
        switch (n->kind) {
        case kPrefsSection: out.push_back(std::string("S:") + static_cast<const OSPrefsSection*>(n)->name); break;
        case kPrefsEntry: {
            const OSPrefsEntry* e = static_cast<const OSPrefsEntry*>(n);
            out.push_back(std::string("E:") + e->name + "=" + e->value);
            break;
        }
        case kPrefsRawLine: out.push_back(std::string("R:") + static_cast<const OSPrefsRawLine*>(n)->text); break;
        // An unknown kind shows as "?", so it can never match an expected line.
        default: out.push_back("?"); break;
        }
    }
    return out;
}

struct Doc {
    explicit Doc(OSPrefsNode* r) : root(r) {}
    // The size is passed, so NULs and all the bytes after them are parsed.
    explicit Doc(const std::string& text) : root(OS_PrefsParse(text.data(), unsigned(text.size()))) {}
    // Copying is deleted, so each root is freed exactly once.
    ~Doc() { OS_PrefsFree(root); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    OSPrefsNode* root;
};

std::string ReadFile(const std::string& path)
{
    // Binary mode, so CR bytes read back exactly as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The prefixed form of a native path, as the prefs services take it.
std::string P(const std::string& native) { return OS_NativeToPathString(native.c_str()); }

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class OSPrefsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, which is why the template is a writable array.
        char tmpl[] = "/tmp/orvex-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/plugins.ini";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload does not throw, so a cleanup failure cannot abort the test.
        std::filesystem::remove_all(dir, ignored);
    }

    Lines DirEntries() const
    {
        Lines names;
        if (DIR* d = opendir(dir.c_str())) {
            // "." and ".." are skipped, and the names are sorted so the checks do not depend on
            // readdir order.
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // What a document of text saves as.
    std::string Saved(const std::string& text)
    {
        // The document is freed on return, after the save.
        Doc doc(text);
        EXPECT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
        return ReadFile(path);
    }

    std::string dir;
    std::string path;
};

}  // namespace

TEST(OSPrefsParse, LineClassification)
{
    struct Case {
        const char* what;
        std::string line;
        Lines nodes;
    };
    // Names and values lose blanks and tabs around them, and the value keeps every '=' after the
    // first. A section needs '[' in the first column and a ']'. An unclosed '[' line with '=' is
    // an entry. "//" and ";" lines are raw. A name that trims to nothing drops the whole line.
    const Case cases[] = {
        {"entry trimmed of blanks and tabs", "  Name\t=\tvalue  ", {"E:Name=value"}},
        {"value keeps later equals signs", "cmd = a=b = c", {"E:cmd=a=b = c"}},
        {"empty value", "Name=", {"E:Name="}},
        {"section", "[Quake]", {"S:Quake"}},
        {"text after the bracket is dropped", "[Quake] extra", {"S:Quake"}},
        {"section name is not trimmed", "[ Quake 2 ]x]", {"S: Quake 2 "}},
        {"empty section name", "[]", {"S:"}},
        {"bracket without a close is an entry when it has =", "[a=b", {"E:[a=b"}},
        {"bracket without a close and no = is raw", "[open", {"R:[open"}},
        {"blank before a bracket: not a section", " [Quake]", {"R: [Quake]"}},
        {"double-slash comment with =", "// a = b", {"R:// a = b"}},
        {"semicolon comment", "; x = 1", {"R:; x = 1"}},
        {"leading equals is raw", "=value", {"R:=value"}},
        {"single slash is not a comment", "/a = b", {"E:/a=b"}},
        {"empty name after trimming is dropped", "   \t = v", {}},
        {"blank line is raw", "", {"R:"}},
        {"blanks only are raw", "  \t ", {"R:  \t "}},
        {"other text is raw", "just words", {"R:just words"}},
    };
    for (const Case& c : cases) {
        // The "\n" makes each case one complete line, so the blank-line cases give a single node.
        Doc doc(c.line + "\n");
        EXPECT_EQ(Describe(doc.root), c.nodes) << c.what;
    }
}

TEST(OSPrefsParse, LineEnds)
{
    const Lines want = {"S:Quake", "E:a=1", "R:", "R:// note", "E:b=2"};
    // LF, CR, CRLF, a mix of them and NUL all end a line, and each text must give the same five
    // nodes.
    const std::string bodies[] = {
        "[Quake]\na=1\n\n// note\nb=2\n",
        "[Quake]\ra=1\r\r// note\rb=2\r",
        "[Quake]\r\na=1\r\n\r\n// note\r\nb=2\r\n",
        "[Quake]\r\na=1\n\r// note\rb=2",  // mixed; the last line needs no end
        std::string("[Quake]\0a=1\0\0// note\0b=2", sizeof "[Quake]\0a=1\0\0// note\0b=2" - 1),
    };
    for (const std::string& text : bodies) {
        Doc doc(text);
        EXPECT_EQ(Describe(doc.root), want) << "text of " << text.size() << " bytes";
    }
    // LF then CR is two line ends, CR then LF one.
    Doc lfcr("a=1\n\rb=2");
    // "\n\r" counts as two ends, so an empty raw line appears between the entries.
    EXPECT_EQ(Describe(lfcr.root), (Lines{"E:a=1", "R:", "E:b=2"}));
}

TEST(OSPrefsParse, LengthBoundsAndLongLines)
{
    Doc empty(OS_PrefsParse("", 0));
    EXPECT_EQ(empty.root->next, empty.root);
    EXPECT_EQ(empty.root->prev, empty.root);
    EXPECT_EQ(empty.root->kind, kPrefsRoot);
    // Null text with a non-zero length gives an empty document instead of reading.
    Doc null(OS_PrefsParse(nullptr, 10));
    EXPECT_TRUE(Describe(null.root).empty());

    Doc part(OS_PrefsParse("a=1\nb=2", 5));  // only the bytes given
    // Five bytes cover "a=1\nb", and the lone "b" has no '=', so it is raw.
    EXPECT_EQ(Describe(part.root), (Lines{"E:a=1", "R:b"}));

    // Lines of any length are kept whole, whatever their kind.
    const std::string raw(2000, 'x');
    Doc longRaw(raw + "\nnext=1");
    EXPECT_EQ(Describe(longRaw.root), (Lines{"R:" + raw, "E:next=1"}));
    Doc longName(std::string(1500, 'y') + "=v");
    EXPECT_EQ(Describe(longName.root), (Lines{"E:" + std::string(1500, 'y') + "=v"}));
    const std::string value(1500, 'v');
    Doc longValue("[Quake]\r\npak_0 = \"" + value + "\"\r\n[" + std::string(1200, 's') + "]\r\n");
    EXPECT_EQ(Describe(longValue.root),
              (Lines{"S:Quake", "E:pak_0=\"" + value + "\"", "S:" + std::string(1200, 's')}));
}

TEST_F(OSPrefsFiles, RoundTripKeepsCommentsAndOrder)
{
    // After a round, CRLF becomes LF and entries read "name = value". Text after a section's
    // bracket is dropped, the line with an empty name disappears, and the last line gains an LF.
    const std::string text =
        "; Orvex plug-in settings\r\n"
        "\r\n"
        "[Quake]\r\n"
        "EXEPath\t=  \"/games/quake/quake\"\r\n"
        "// tools follow\r\n"
        "qbsp_path=\"/t/qbsp\"\r\n"
        "[Quake2] trailing\r\n"
        "  pak_0 =\"a.pak\"  \r\n"
        "=odd line\r\n"
        "   = dropped\r\n"
        "free text";
    WriteFile(path, text);
    Doc doc(OS_PrefsLoad(P(path).c_str()));
    ASSERT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
    EXPECT_EQ(ReadFile(path),
              "; Orvex plug-in settings\n"
              "\n"
              "[Quake]\n"
              "EXEPath = \"/games/quake/quake\"\n"
              "// tools follow\n"
              "qbsp_path = \"/t/qbsp\"\n"
              "[Quake2]\n"
              "pak_0 = \"a.pak\"\n"
              "=odd line\n"
              "free text\n");
    // A second round changes nothing.
    const std::string once = ReadFile(path);
    Doc again(OS_PrefsLoad(P(path).c_str()));
    ASSERT_EQ(OS_PrefsSave(again.root, P(path).c_str()), 0);
    EXPECT_EQ(ReadFile(path), once);
    // The save must leave no temporary file next to the target.
    EXPECT_EQ(DirEntries(), Lines{"plugins.ini"}) << "no temporary file is left";
}

TEST_F(OSPrefsFiles, EveryLineReadsBackAsWhatItWasAfterTwoRounds)
{
    // An entry whose name starts as a section or a comment would, read from
    // an indented line, keeps the entries after it in their section.
    struct Case {
        const char* what;
        std::string line;
        std::string written;
    };
    // Entry names that start with '[', ';' or "//" are written with one leading blank, so they
    // read back as entries and not as a section or comment. Names that would read back correctly
    // get no blank.
    const Case cases[] = {
        {"bracketed name", "  [note] = value", " [note] = value"},
        {"tab before it", "\t[note]=value", " [note] = value"},
        {"close only in the value", "  [a = b]", " [a = b]"},
        {"semicolon name", "  ; x = 1", " ; x = 1"},
        {"double-slash name", "  // y = 2", " // y = 2"},
        {"bracket without a close needs nothing", "  [open = 1", "[open = 1"},
        {"single slash needs nothing", " /a = b", "/a = b"},
    };
    for (const Case& c : cases) {
        const std::string text = "[Quake]\n" + c.line + "\nGameDir = \"/games/quake\"\nEXEPath = \"/games/quake/quake\"\n";
        // The freshly parsed text is the reference that both load rounds must match.
        const Lines want = Describe(Doc(text).root);
        ASSERT_EQ(want.size(), 4u) << c.what;
        WriteFile(path, text);
        for (int round = 1; round <= 2; ++round) {
            Doc doc(OS_PrefsLoad(P(path).c_str()));
            EXPECT_EQ(Describe(doc.root), want) << c.what << ", start " << round;
            ASSERT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
            EXPECT_EQ(ReadFile(path), "[Quake]\n" + c.written + "\nGameDir = \"/games/quake\"\nEXEPath = \"/games/quake/quake\"\n")
                << c.what << ", save " << round;
        }
        Doc last(OS_PrefsLoad(P(path).c_str()));
        // GameDir is still found under Quake, so the indented line did not become a section
        // boundary.
        const OSPrefsEntry* gameDir = OS_PrefsFindEntry(OS_PrefsFindSection(last.root, "Quake"), "GameDir");
        ASSERT_NE(gameDir, nullptr) << c.what;
        EXPECT_STREQ(gameDir->value, "\"/games/quake\"") << c.what;
    }
}

TEST_F(OSPrefsFiles, ALongValueComesBackWholeAfterALoadAndASave)
{
    const std::string value = "\"/games/" + std::string(1500, 'p') + ".pak\"";
    WriteFile(path, "[Quake]\npak_0 = " + value + "\nEXEPath = \"q\"\n");
    Doc doc(OS_PrefsLoad(P(path).c_str()));
    ASSERT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
    EXPECT_EQ(ReadFile(path), "[Quake]\npak_0 = " + value + "\nEXEPath = \"q\"\n");
    Doc again(OS_PrefsLoad(P(path).c_str()));
    EXPECT_EQ(Describe(again.root), (Lines{"S:Quake", "E:pak_0=" + value, "E:EXEPath=\"q\""}));
}

TEST_F(OSPrefsFiles, UnreadableFilesGiveEmptyDocuments)
{
    WriteFile(dir + "/empty.ini", "");
    mkdir((dir + "/folder.ini").c_str(), 0755);
    // A missing file, an empty file and a folder each give a non-null, empty document.
    for (const std::string& p : {dir + "/missing.ini", dir + "/empty.ini", dir + "/folder.ini"}) {
        Doc doc(OS_PrefsLoad(P(p).c_str()));
        ASSERT_NE(doc.root, nullptr) << p;
        EXPECT_TRUE(Describe(doc.root).empty()) << p;
    }
    Doc none(OS_PrefsLoad(nullptr));
    EXPECT_TRUE(Describe(none.root).empty());
    // Freeing null is accepted.
    OS_PrefsFree(nullptr);
}

TEST_F(OSPrefsFiles, SectionsFoundCreatedAndDeleted)
{
    Doc doc("top comment\n[Quake]\na=1\n; about quake2\n\n[Quake2]\nb=2\n[Quake3]\nc=3\n; tail");
    // Lookup ignores case and returns the stored name's node.
    OSPrefsSection* q = OS_PrefsFindSection(doc.root, "quake");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->name, "Quake");
    EXPECT_EQ(OS_PrefsFindSection(doc.root, "QUAKE2"), OS_PrefsFindSection(doc.root, "Quake2"));

    // A missing section is created at the end of the list, just before the root.
    OSPrefsSection* added = OS_PrefsFindSection(doc.root, "New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(doc.root->prev, added);
    EXPECT_EQ(OS_PrefsFindSection(doc.root, "new"), added);

    // Deleting a section takes its entries and the comments up to the next section.
    OS_PrefsDeleteSection(doc.root, "QUAKE");
    EXPECT_EQ(Describe(doc.root), (Lines{"R:top comment", "S:Quake2", "E:b=2", "S:Quake3", "E:c=3", "R:; tail", "S:New"}));
    OS_PrefsDeleteSection(doc.root, "quake3");
    OS_PrefsDeleteSection(doc.root, "absent");
    EXPECT_EQ(Describe(doc.root), (Lines{"R:top comment", "S:Quake2", "E:b=2", "S:New"}));
    OS_PrefsDeleteSection(doc.root, "new");  // the last section runs up to the root
    EXPECT_EQ(Describe(doc.root), (Lines{"R:top comment", "S:Quake2", "E:b=2"}));

    // Delete and re-create moves the section to the end, as after a configuration.
    OS_PrefsDeleteSection(doc.root, "Quake2");
    // Called only for its effect of creating the section at the end.
    OS_PrefsFindSection(doc.root, "Quake2");
    ASSERT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
    EXPECT_EQ(ReadFile(path), "top comment\n[Quake2]\n");
}

TEST(OSPrefsEntries, FindSetAndAdd)
{
    Doc doc("[Quake]\nEXEPath = a\n; note\nGameDir = id1\n[Quake2]\nEXEPath = b\n");
    OSPrefsSection* q1 = OS_PrefsFindSection(doc.root, "Quake");
    OSPrefsSection* q2 = OS_PrefsFindSection(doc.root, "Quake2");

    // The search ignores case, skips raw lines, and ends at the next section.
    OSPrefsEntry* gameDir = OS_PrefsFindEntry(q1, "gamedir");  // across the raw line
    ASSERT_NE(gameDir, nullptr);
    EXPECT_STREQ(gameDir->value, "id1");
    EXPECT_EQ(OS_PrefsFindEntry(q2, "GameDir"), nullptr) << "the search stops at the next section";
    EXPECT_STREQ(OS_PrefsFindEntry(q2, "exepath")->value, "b");

    OS_PrefsSetEntryValue(gameDir, "\"hipnotic\"");
    // A new entry goes after the section's last entry, before the next section. An empty name is
    // refused with null.
    OS_PrefsAddEntry(q1, "pak_0", "\"x.pak\"");
    OS_PrefsAddEntry(q2, "pak_0", "\"y.pak\"");
    EXPECT_EQ(OS_PrefsAddEntry(q2, "", "v"), nullptr);
    EXPECT_EQ(Describe(doc.root), (Lines{"S:Quake", "E:EXEPath=a", "R:; note", "E:GameDir=\"hipnotic\"", "E:pak_0=\"x.pak\"",
                                         "S:Quake2", "E:EXEPath=b", "E:pak_0=\"y.pak\""}));
    // An empty section takes its first entry right after its bracket line.
    OSPrefsSection* fresh = OS_PrefsFindSection(doc.root, "Quake3");
    // A null value is stored as an empty one.
    OS_PrefsAddEntry(fresh, "EXEPath", nullptr);
    EXPECT_EQ(Describe(doc.root).back(), "E:EXEPath=");
    // The first entry of an empty section follows its bracket line directly.
    EXPECT_EQ(doc.root->prev->prev, fresh);
}

TEST_F(OSPrefsFiles, LineBreaksInsideTextsCannotSplitLines)
{
    Doc doc(OS_PrefsParse("", 0));
    OSPrefsSection* s = OS_PrefsFindSection(doc.root, "Quake");
    // On save, each CR and LF in the value becomes a space, so "evil\r\"" is written as "evil \""
    // and no new line or section appears.
    OS_PrefsAddEntry(s, "EXECmdLine", "\"-game x\n[Quake2]\nEXEPath = evil\r\"");
    ASSERT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), 0);
    EXPECT_EQ(ReadFile(path), "[Quake]\nEXECmdLine = \"-game x [Quake2] EXEPath = evil \"\n");
    Doc back(OS_PrefsLoad(P(path).c_str()));
    EXPECT_EQ(Describe(back.root), (Lines{"S:Quake", "E:EXECmdLine=\"-game x [Quake2] EXEPath = evil \""}));
}

TEST_F(OSPrefsFiles, FailedSaveLeavesTheOldFile)
{
    const std::string old = "[Quake]\nEXEPath = \"keep me\"\n";
    WriteFile(path, old);
    std::string big = "[Quake]\n";
    for (int i = 0; i < 200; ++i)
        big += "pak_" + std::to_string(i) + " = \"some/long/path/to/a/pak/file.pak\"\n";
    Doc doc(big);

    // The disk fills up part-way through the write.
    struct sigaction ignore = {}, previous = {};
    // SIGXFSZ is ignored, so going past the file-size limit makes the write fail instead of ending
    // the process.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The 200-line document is well over 1000 bytes, so the write fails part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = OS_PrefsSave(doc.root, P(path).c_str());
    // Limits and the handler are restored before any check, so a failing check cannot leave them
    // in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_NE(result, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(DirEntries(), Lines{"plugins.ini"}) << "the partial file is removed";

    // Target that cannot be replaced, and a folder that does not exist.
    const std::string folderTarget = dir + "/folder";
    mkdir(folderTarget.c_str(), 0755);
    // A folder target, a missing folder, an empty path and a null document all fail without
    // creating files.
    EXPECT_NE(OS_PrefsSave(doc.root, P(folderTarget).c_str()), 0);
    EXPECT_NE(OS_PrefsSave(doc.root, P((dir + "/no/such/plugins.ini")).c_str()), 0);
    EXPECT_NE(OS_PrefsSave(doc.root, ""), 0);
    EXPECT_NE(OS_PrefsSave(nullptr, P(path).c_str()), 0);
    EXPECT_EQ(DirEntries(), (Lines{"folder", "plugins.ini"}));
    EXPECT_EQ(ReadFile(path), old);

    // A read-only file stays, also for a user its permissions would not stop.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The target is made writable again before its contents are compared.
    EXPECT_EQ(OS_PrefsSave(doc.root, P(path).c_str()), kPrefsSaveReadOnly);
    chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(DirEntries(), (Lines{"folder", "plugins.ini"}));
}

TEST_F(OSPrefsFiles, ReplacementKeepsPermissionsAndLinks)
{
    WriteFile(path, "a = 1\n");
    chmod(path.c_str(), 0640);
    // Replacing the file keeps its 0640 mode.
    EXPECT_EQ(Saved("a = 2"), "a = 2\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string link = dir + "/link.ini";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    Doc doc("b = 3");
    // A save through a symlink rewrites the file it points to and leaves the link a link.
    ASSERT_EQ(OS_PrefsSave(doc.root, P(link).c_str()), 0);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(path), "b = 3\n");

    // Only a regular file is replaced: a pipe standing in its place stays.
    const std::string pipe = dir + "/pipe.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_NE(OS_PrefsSave(doc.root, P(pipe).c_str()), 0);
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(OSPrefsFiles, PrefixedPathOfTheStartFolder)
{
    // The start prefix is global, so it is saved here and restored at the end; no assertion
    // between can return early.
    const char* before = OS_GetPrefix(OS_PREFIX_START);
    const std::string saved = before ? before : "";
    ASSERT_EQ(OS_SetPrefix(OS_PREFIX_START, P(dir).c_str()), 0);

    Doc doc("[Quake]\nGameDir = \"id1\"");
    EXPECT_EQ(OS_PrefsSave(doc.root, "9:plugins.ini"), 0);
    EXPECT_EQ(ReadFile(path), "[Quake]\nGameDir = \"id1\"\n");
    Doc back(OS_PrefsLoad("9:plugins.ini"));
    EXPECT_EQ(Describe(back.root), (Lines{"S:Quake", "E:GameDir=\"id1\""}));

    OS_SetPrefix(OS_PREFIX_START, saved.empty() ? nullptr : saved.c_str());
}
