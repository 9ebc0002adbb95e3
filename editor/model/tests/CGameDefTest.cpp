/*
 * Drives the game-type loader end to end: each fixture test writes a definition file into a
 * temporary start folder, loads it through CGameDef::LoadFromFile, and inspects what it returns.
 * The checks cover the definitions, their attributes, keys, inheritance results and creator menu
 * paths, along with what the loader printed. Console text is captured by swapping in a recording
 * shell for the life of each fixture and putting the previous one back afterwards. Syntax errors
 * end the process, so those cases run as death tests that first detach the recorder and the prompt
 * service so the messages reach standard error. Separate tests load the game-type files shipped in
 * the run tree, and check the value conversions and cloning of CEntKey.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntityObjectCreator.h"
#include "editor/model/CGameDef.h"
#include "foundation/CPromptService.h"
#include "foundation/FileSystem.h"
#include "foundation/tests/TestFolder.h"

// Exact comparisons: every value here is read from short decimal text.
bool operator==(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Same exact comparison for the two-component vector that icon sizes use.
bool operator==(const vec2& a, const vec2& b) { return a.x == b.x && a.y == b.y; }
// These PrintTo overloads let gtest show vectors as readable coordinates in failure messages
// instead of raw bytes.
void PrintTo(const vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
void PrintTo(const vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

namespace {

// Keeps what the loader prints to the console.
class ConsoleRecorder : public ISysShell {
public:
    // Sys_SetShell returns the shell it replaces; keeping it lets the destructor put it back, so
    // text reaches the recorder only while the recorder lives.
    ConsoleRecorder() { m_previous = Sys_SetShell(this); }
    ~ConsoleRecorder() override { Sys_SetShell(m_previous); }
    // Appends rather than replaces, so text_ holds every line printed since construction; tests
    // that load several files search it with find instead of comparing it whole.
    void AppendConsoleText(const char* text) override { text_ += text; }
    void RedrawWindows(int) override {}
    std::string text_;

private:
    ISysShell* m_previous;
};

// Gives each test its own temporary start folder. Members are built in declaration order, so guard
// is built first and destroyed last, around the folder and the console recorder.
class GameTypeFiles : public ::testing::Test {
protected:
    // Makes the temporary folder the start folder before any Load, so that the path /base/<name>
    // handed to the loader reaches the file written under base/<name>.
    void SetUp() override { folder.UseAsStartFolder(); }

    // Writes the text as base/<name> and loads it.
    CGameDef* Load(const std::string& text, const std::string& name = "test.txt")
    {
        folder.Write("base/" + name, text);
        // The caller owns the returned definition set, which is why the tests hold it in
        // unique_ptr. The result is null when the file holds no token at all.
        return CGameDef::LoadFromFile(("/base/" + name).c_str());
    }

    static std::vector<std::string> KeyNames(CEntDef* def)
    {
        std::vector<std::string> names;
        // Keys form an intrusive list whose next pointer has the base type, hence the cast. The
        // result keeps list order, which the tests compare against the order the keys were written
        // in.
        for (CObjProp* key = def->GetKeys()->head; key; key = static_cast<CObjProp*>(key->next))
            names.push_back(key->GetName());
        return names;
    }

    PrefixGuard guard;
    TestFolder folder;
    ConsoleRecorder console;
};

// The first two tokens are the game name and the plugin game, and a line comment after them is
// skipped. With no definitions, the list and the worldspawn stay empty, while the loader still
// reports parsing zero definitions.
TEST_F(GameTypeFiles, TheTwoNamesAloneGiveAnEmptyGameType)
{
    std::unique_ptr<CGameDef> game(Load("MyGame MyPlugin // nothing else\n"));
    ASSERT_NE(nullptr, game);
    EXPECT_STREQ("MyGame", game->Name());
    EXPECT_STREQ("MyPlugin", game->PluginGame());
    EXPECT_EQ(nullptr, game->EntDefList()->head);
    EXPECT_EQ(nullptr, game->Worldspawn());
    EXPECT_EQ("Parsing entity definitions from /base/test.txt...\nparsed 0 definition(s)\n", console.text_);
}

TEST_F(GameTypeFiles, BodiesDisplayNamesAndLookups)
{
    std::unique_ptr<CGameDef> game(Load(
        "G P\n"
        "@worldspawn : \"World\" { $key message : \"Level name\" = \"\" : string }\n"
        "@base Basic {}\n"
        "open_close { }\n"
        "one_token {}\n"
        "named : \"Nice Name\" {}\n"));
    ASSERT_NE(nullptr, game);
    // All five headers count, including @worldspawn and @base, whether the body is {} or { } and
    // whether or not a display name is given.
    EXPECT_NE(std::string::npos, console.text_.find("parsed 5 definition(s)\n"));
    CEntDef* world = game->Worldspawn();
    ASSERT_NE(nullptr, world);
    // The worldspawn is also the first entry of the definition list, and IsBaseClass is true for
    // it, as for an @base class.
    EXPECT_EQ(world, game->EntDefList()->head);
    EXPECT_STREQ("@worldspawn", world->GetClassNameA());
    EXPECT_STREQ("World", world->GetDisplayName());
    EXPECT_TRUE(world->IsBaseClass());
    ASSERT_NE(nullptr, world->FindKey("message"));
    EXPECT_STREQ("Level name", world->FindKey("message")->GetDisplayName());
    EXPECT_EQ(nullptr, world->FindKey("Message"));  // keys are found case-sensitively

    // Class-name lookups ignore case (OPEN_CLOSE finds open_close, Named finds named), while the
    // stored class name keeps its written case. A definition with no quoted display name shows its
    // class name, and an empty or null lookup finds nothing.
    const struct {
        const char* lookup;
        const char* className;  // null: no definition
        const char* displayName;
        bool base;
    } cases[] = {
        {"basic", "Basic", "Basic", true},
        {"OPEN_CLOSE", "open_close", "open_close", false},
        {"one_token", "one_token", "one_token", false},
        {"Named", "named", "Nice Name", false},
        {"missing", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        CEntDef* def = game->EntDefForName(c.lookup);
        if (!c.className) {
            EXPECT_EQ(nullptr, def) << (c.lookup ? c.lookup : "null");
            continue;
        }
        ASSERT_NE(nullptr, def) << c.lookup;
        EXPECT_STREQ(c.className, def->GetClassNameA());
        EXPECT_STREQ(c.displayName, def->GetDisplayName());
        EXPECT_STREQ(c.displayName, def->GetTreeDisplayName());
        EXPECT_EQ(c.base, def->IsBaseClass());
        // None of these bodies declares a key, so each key list is empty.
        EXPECT_EQ(nullptr, def->GetKeys()->head) << c.lookup;
    }
    // Defaults of a definition that sets nothing.
    CEntDef* plain = game->EntDefForName("one_token");
    vec3 mins, maxs, colour;
    plain->GetBoxInfo(&mins, &maxs, &colour);
    // With no box attribute, a definition gets a 16-unit cube centred on its origin, from -8 to 8
    // on each axis, drawn as a box in colour (0, 0, 1), with no icon, no model and no attribute
    // flag.
    EXPECT_EQ(vec3(-8, -8, -8), mins);
    EXPECT_EQ(vec3(8, 8, 8), maxs);
    EXPECT_EQ(vec3(0, 0, 1), colour);
    EXPECT_EQ(CEntDef::DRAW_BOX, plain->GetDrawStyle());
    EXPECT_EQ(nullptr, plain->GetIcon());
    EXPECT_EQ(nullptr, plain->GetModel());
    EXPECT_EQ(0u, plain->GetAttributeFlags());
}

TEST_F(GameTypeFiles, EveryAttributeIsReadWithItsFlag)
{
    // GetAttributeFlags reports only the attributes written in the body: tinted still has the
    // default size, yet only its colour flag is set.
    std::unique_ptr<CGameDef> game(Load(
        "G P\n"
        "boxed { $att box size \"-16 -16 -24 16 16 32\" colori \"255 0 51\" }\n"
        "tinted { $att box color \"0.5 0.25 1\" }\n"
        "sized { $att box size \"-1 -2 -3 4 5 6\" }\n"
        "iconic { $att icon \"icons/lamp\" = \"32 16\" $att category \"Lights\" }\n"
        "linked { $att target_src target $att target_dst targetname $att repaint \"common/trigger\" }\n"
        "brushy { $att owner true }\n"
        "skeletal { $att modeltype skel \"mdl_key\" from_key = true = \"idle\" = \"1 2 3\" = = rot_key = = true }\n"
        "skeletal2 { $att modeltype skel \"m.skl\" = \"walk\" from_key = true = \"0 0 0\" = = angles = = false }\n"
        "iconAfterModel { $att modeltype skel m = a = \"0 0 0\" = = r = = false $att icon i = \"8 8\" }\n"));
    ASSERT_NE(nullptr, game);
    vec3 mins, maxs, colour;
    CEntDef* boxed = game->EntDefForName("boxed");
    boxed->GetBoxInfo(&mins, &maxs, &colour);
    EXPECT_EQ(vec3(-16, -16, -24), mins);
    EXPECT_EQ(vec3(16, 16, 32), maxs);
    // colori takes integers from 0 to 255 and scales them to 0..1. Here 255 gives 1, 0 gives 0,
    // and 51 gives 51/255 = 0.2, hence the float comparison.
    EXPECT_FLOAT_EQ(1.0f, colour.x);
    EXPECT_FLOAT_EQ(0.0f, colour.y);
    EXPECT_FLOAT_EQ(0.2f, colour.z);
    EXPECT_EQ(CEntDef::ATT_BOX_SIZE | CEntDef::ATT_BOX_COLOR, boxed->GetAttributeFlags());
    // color takes floats directly and leaves the size at its default mins of -8.
    game->EntDefForName("tinted")->GetBoxInfo(&mins, &maxs, &colour);
    EXPECT_EQ(vec3(0.5f, 0.25f, 1), colour);
    EXPECT_EQ(vec3(-8, -8, -8), mins);
    EXPECT_EQ(CEntDef::ATT_BOX_COLOR, game->EntDefForName("tinted")->GetAttributeFlags());
    EXPECT_EQ(CEntDef::ATT_BOX_SIZE, game->EntDefForName("sized")->GetAttributeFlags());

    CEntDef* iconic = game->EntDefForName("iconic");
    EXPECT_STREQ("icons/lamp", iconic->GetIcon());
    vec2 size;
    // The icon size follows an = after the icon path and is read as x then y.
    iconic->GetIconSize(&size);
    EXPECT_EQ(vec2(32, 16), size);
    EXPECT_EQ(CEntDef::DRAW_ICON, iconic->GetDrawStyle());
    EXPECT_STREQ("Lights", iconic->GetCategory());
    // A category becomes the first line of the tree display name, joined to the display name with
    // a newline.
    EXPECT_STREQ("Lights\niconic", iconic->GetTreeDisplayName());
    EXPECT_EQ(CEntDef::ATT_ICON | CEntDef::ATT_CATEGORY, iconic->GetAttributeFlags());

    CEntDef* linked = game->EntDefForName("linked");
    EXPECT_STREQ("target", linked->GetTargetSrcKey());
    EXPECT_STREQ("targetname", linked->GetTargetDstKey());
    EXPECT_STREQ("common/trigger", linked->GetRepaint());
    // target_src and target_dst each name a key, and repaint takes a path; each of the three sets
    // its own flag.
    EXPECT_EQ(CEntDef::ATT_TARGET_SRC | CEntDef::ATT_TARGET_DST | CEntDef::ATT_REPAINT, linked->GetAttributeFlags());

    CEntDef* brushy = game->EntDefForName("brushy");
    EXPECT_TRUE(brushy->IsOwner());
    EXPECT_EQ(CEntDef::ATT_OWNER, brushy->GetAttributeFlags());

    CEntDef* skel = game->EntDefForName("skeletal");
    EXPECT_EQ(CEntDef::DRAW_SKEL, skel->GetDrawStyle());
    EXPECT_STREQ("mdl_key", skel->GetModel());
    // A from_key after a skel value marks that value as coming from a key rather than being a
    // literal. skeletal marks the model this way and skeletal2 marks the animation, and each has
    // its own getter.
    EXPECT_TRUE(skel->ModelFromKey());
    EXPECT_STREQ("idle", skel->GetAnimName());
    EXPECT_FALSE(skel->AnimFromKey());
    vec3 offset;
    skel->GetSkelOfs(&offset);
    EXPECT_EQ(vec3(1, 2, 3), offset);
    EXPECT_STREQ("rot_key", skel->GetRotationKey());
    EXPECT_TRUE(skel->IsSkelFixedOffset());
    // modeltype sets only ATT_MODEL, even though it also fills the draw style, animation, offset
    // and rotation key.
    EXPECT_EQ(CEntDef::ATT_MODEL, skel->GetAttributeFlags());
    CEntDef* skel2 = game->EntDefForName("skeletal2");
    EXPECT_FALSE(skel2->ModelFromKey());
    EXPECT_TRUE(skel2->AnimFromKey());
    EXPECT_STREQ("walk", skel2->GetAnimName());
    // The last token of the modeltype line, true or false, is what IsSkelFixedOffset reports.
    EXPECT_FALSE(skel2->IsSkelFixedOffset());
    // An icon does not take the place of a model already chosen.
    EXPECT_EQ(CEntDef::DRAW_SKEL, game->EntDefForName("iconAfterModel")->GetDrawStyle());
}

TEST_F(GameTypeFiles, KeysCarryTypesListsChoicesAndLinks)
{
    // A key reads as $key and a name, an optional colon and display name, = and a default, a colon
    // and a type, then an optional flags or choices block and an optional for clause. Without a
    // display name, the key name is shown.
    std::unique_ptr<CGameDef> game(Load(
        "G P\n"
        "keyed {\n"
        "  $key s = \"text\" : string\n"
        "  $key i = \"3\" : integer\n"
        "  $key c = \"1 1 1\" : color\n"
        "  $key f = \"90\" : facing\n"
        "  $key x = \"0.5\" : float\n"
        "  $key v = \"1 2 3\" : vector\n"
        "  $key sc = \"go\" : script\n"
        "  $key spawnflags : \"Flags\" = \"0\" : integer flags { \"Crucified\" = \"1\" \"Ambush\" = \"2\" \"Again\" = \"1\" }\n"
        "  $key style : \"Style\" = \"0\" : integer choices { \"Normal\" = \"0\" \"Flicker\" = \"1\" }\n"
        "  $key target : \"Target\" = \"\" : string for target_src\n"
        "  $key targetname = \"\" : string for target_dst\n"
        "  $key killtarget = \"\" : string for something_else\n"
        "}\n"));
    ASSERT_NE(nullptr, game);
    CEntDef* def = game->EntDefForName("keyed");
    const struct {
        const char* name;
        int type;
        const char* value;
        const char* displayName;
    } cases[] = {
        {"s", CObjProp::string, "text", "s"},
        {"i", CObjProp::integer, "3", "i"},
        {"c", CObjProp::color, "1 1 1", "c"},
        {"f", CObjProp::facing, "90", "f"},
        {"x", CObjProp::floatnum, "0.5", "x"},
        {"v", CObjProp::vector, "1 2 3", "v"},
        {"sc", CObjProp::script, "go", "sc"},
        {"spawnflags", CObjProp::integer, "0", "Flags"},
        {"style", CObjProp::integer, "0", "Style"},
        {"target", CObjProp::string, "", "Target"},
        {"targetname", CObjProp::string, "", "targetname"},
        {"killtarget", CObjProp::string, "", "killtarget"},
    };
    std::vector<std::string> order;
    // Keys keep the order they were written in, which KeyNames checks against the order of this
    // table.
    for (const auto& c : cases) {
        order.push_back(c.name);
        CObjProp* key = def->FindKey(c.name);
        ASSERT_NE(nullptr, key) << c.name;
        EXPECT_EQ(c.type, key->GetType()) << c.name;
        EXPECT_STREQ(c.value, key->GetString()) << c.name;
        EXPECT_STREQ(c.displayName, key->GetDisplayName()) << c.name;
    }
    EXPECT_EQ(order, KeyNames(def));
    CObjProp* flags = def->FindKey("spawnflags");
    // A flags block and a choices block both yield a choice list; GetSubType tells them apart,
    // false for flags and true for choices.
    EXPECT_FALSE(flags->GetSubType());
    std::vector<std::pair<std::string, std::string>> choices;
    for (CObjProp* c = flags->GetChoices()->head; c; c = static_cast<CObjProp*>(c->next))
        choices.push_back({c->GetName(), c->GetString()});
    // A choice with a value already given replaces the earlier one.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Again", "1"}, {"Ambush", "2"}}), choices);
    EXPECT_TRUE(def->FindKey("style")->GetSubType());
    EXPECT_STREQ("target", def->GetTargetSrcKey());
    EXPECT_STREQ("targetname", def->GetTargetDstKey());
    // for something_else is accepted but sets no attribute, so only the two link flags appear.
    EXPECT_EQ(CEntDef::ATT_TARGET_SRC | CEntDef::ATT_TARGET_DST, def->GetAttributeFlags());
}

TEST_F(GameTypeFiles, InheritanceMergesBasesInOrderAndKeepsKeyPlaces)
{
    // Bases named after extends are found case-insensitively (first, SECOND) and merged left to
    // right. A later base overrides an attribute both set, like colour here, and an attribute set
    // by only one base survives, like the first base's size.
    std::unique_ptr<CGameDef> game(Load(
        "G P\n"
        "@base First { $att box size \"-1 -1 -1 1 1 1\" color \"1 0 0\" $att category \"Cat\"\n"
        "  $key a : \"A from first\" = \"1\" : integer $key shared = \"first\" : string }\n"
        "@base Second { $att box color \"0 1 0\" $att icon \"second\" = \"4 4\" $att owner true\n"
        "  $key shared : \"Shared\" = \"second\" : string $key b = \"2\" : integer }\n"
        "@base Linker { $att target_src target $att target_dst targetname $att repaint \"paint\" }\n"
        "@base Skel { $att modeltype skel m = a = \"1 1 1\" = = r = = true }\n"
        "both extends first SECOND { $key a = \"9\" : integer }\n"
        "renamed extends First { $key a : \"New A\" = \"1\" : integer $key own = \"\" : string }\n"
        "linkedChild : \"Child:Leaf\" extends Linker { $att category \"Group\" }\n"
        "stillOwner extends Second { $att owner false }\n"
        "skelChild extends Skel {}\n"));
    ASSERT_NE(nullptr, game);

    CEntDef* both = game->EntDefForName("both");
    vec3 mins, maxs, colour;
    both->GetBoxInfo(&mins, &maxs, &colour);
    EXPECT_EQ(vec3(-1, -1, -1), mins);  // only the first sets a size
    EXPECT_EQ(vec3(0, 1, 0), colour);   // the second's colour wins
    EXPECT_STREQ("second", both->GetIcon());
    EXPECT_EQ(CEntDef::DRAW_ICON, both->GetDrawStyle());
    EXPECT_TRUE(both->IsOwner());
    EXPECT_STREQ("Cat", both->GetCategory());
    EXPECT_STREQ("Cat\nboth", both->GetTreeDisplayName());
    EXPECT_EQ(CEntDef::ATT_BOX_SIZE | CEntDef::ATT_BOX_COLOR | CEntDef::ATT_CATEGORY | CEntDef::ATT_ICON |
                  CEntDef::ATT_OWNER,
              both->GetAttributeFlags());
    // Inherited keys come first in base order, then new ones. A child key with a base key's name
    // keeps the base's place and takes the child's default, while a display name the child leaves
    // out stays the base's.
    EXPECT_EQ((std::vector<std::string>{"a", "shared", "b"}), KeyNames(both));
    EXPECT_STREQ("9", both->FindKey("a")->GetString());
    EXPECT_STREQ("A from first", both->FindKey("a")->GetDisplayName());
    EXPECT_STREQ("second", both->FindKey("shared")->GetString());
    EXPECT_STREQ("Shared", both->FindKey("shared")->GetDisplayName());
    EXPECT_FALSE(both->IsBaseClass());

    CEntDef* renamed = game->EntDefForName("renamed");
    // renamed replaces a's display name and appends own after the inherited keys.
    EXPECT_EQ((std::vector<std::string>{"a", "shared", "own"}), KeyNames(renamed));
    EXPECT_STREQ("New A", renamed->FindKey("a")->GetDisplayName());
    // The base keeps its own keys.
    EXPECT_STREQ("A from first", game->EntDefForName("First")->FindKey("a")->GetDisplayName());

    CEntDef* child = game->EntDefForName("linkedChild");
    EXPECT_STREQ("target", child->GetTargetSrcKey());
    EXPECT_STREQ("targetname", child->GetTargetDstKey());
    EXPECT_STREQ("paint", child->GetRepaint());
    // Colons in a display name split it into further tree levels after the category, giving Group,
    // Child, Leaf.
    EXPECT_STREQ("Group\nChild\nLeaf", child->GetTreeDisplayName());

    // The child's owner false does not clear the owner flag inherited from Second.
    EXPECT_TRUE(game->EntDefForName("stillOwner")->IsOwner());
    // A model is never taken over from a base; only the flag is.
    CEntDef* skelChild = game->EntDefForName("skelChild");
    EXPECT_EQ(CEntDef::DRAW_BOX, skelChild->GetDrawStyle());
    EXPECT_EQ(nullptr, skelChild->GetModel());
    EXPECT_EQ(CEntDef::ATT_MODEL, skelChild->GetAttributeFlags());
}

TEST_F(GameTypeFiles, OnlyPlaceableClassesOfferACreatorMenuPath)
{
    // MakeObjectFactory returns null for the worldspawn, @base classes and owner classes. For
    // every other class, the menu path starts with Entities and continues with the category and
    // the colon-split display name.
    std::unique_ptr<CGameDef> game(Load(
        "G P\n@worldspawn {}\n@base B {}\nbrushes { $att owner true }\nplaced {}\n"
        "grouped : \"Lamp:Red\" { $att category \"Lights\" }\n"));
    ASSERT_NE(nullptr, game);
    for (const char* name : {"@worldspawn", "B", "brushes"})
        EXPECT_EQ(nullptr, game->EntDefForName(name)->MakeObjectFactory()) << name;
    const struct {
        const char* name;
        const char* menu;
    } placeable[] = {{"placed", "Entities\nplaced"}, {"grouped", "Entities\nLights\nLamp\nRed"}};
    for (const auto& p : placeable) {
        CObjectCreator* creator = game->EntDefForName(p.name)->MakeObjectFactory();
        ASSERT_NE(nullptr, creator) << p.name;
        EXPECT_STREQ(p.menu, creator->GetMenuName());
        // The creator points back at the very definition object the game holds; the cast relies on
        // MakeObjectFactory returning a CEntityObjectCreator.
        EXPECT_EQ(game->EntDefForName(p.name), static_cast<CEntityObjectCreator*>(creator)->GetEntDef());
        // The test owns each creator it gets back and frees it through Release.
        creator->Release();
    }
}

TEST_F(GameTypeFiles, AFileWithoutATokenGivesNoGameTypeAndNoExit)
{
    // A file with no token returns null without ending the program. The message tells a
    // zero-length file apart from one holding only whitespace, line comments or block comments.
    const struct {
        const char* name;
        const char* text;
        const char* line;
    } cases[] = {
        {"empty.txt", "", "/base/empty.txt is empty, no game type read\n"},
        {"newline.txt", "\n", "/base/newline.txt holds only blanks and comments, no game type read\n"},
        {"comment.txt", "// only a comment\n\n", "/base/comment.txt holds only blanks and comments, no game type read\n"},
        {"block.txt", " /* a note\n  */ \t\r\n", "/base/block.txt holds only blanks and comments, no game type read\n"},
    };
    for (const auto& c : cases) {
        // Each case is written under its own name, so the messages name different paths; console
        // text accumulates across cases, hence find.
        EXPECT_EQ(nullptr, Load(c.text, c.name)) << c.name;
        EXPECT_NE(std::string::npos, console.text_.find(c.line)) << console.text_;
    }
}

// message is a regular expression that EXPECT_EXIT matches against what the dying process writes
// to standard error.
struct BadFile {
    const char* name;
    const char* text;
    const char* message;  // what the exit box says
};

// Reuses the file fixture, so each parameter gets its own temporary start folder and recorder.
class GameTypeErrors : public GameTypeFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(GameTypeErrors, SyntaxErrorsEndTheProgramNamingFileAndLine)
{
    CPromptService::Install(nullptr);  // the box goes to standard error
    ISysShell* recorder = Sys_SetShell(nullptr);  // and so does the console
    const BadFile& bad = GetParam();
    // A null text writes nothing, so the missing case fails to open its file at all.
    if (bad.text)
        folder.Write(std::string("base/") + bad.name, bad.text);
    std::string path = std::string("/base/") + bad.name;
    // The load runs in a child process that must exit with code 255 and print the message; the
    // parent only checks that, so it builds no definition set.
    EXPECT_EXIT(CGameDef::LoadFromFile(path.c_str()), ::testing::ExitedWithCode(255), bad.message);
    // Putting the recorder back before the fixture ends lets the recorder's destructor restore the
    // shell it replaced.
    Sys_SetShell(recorder);
}

INSTANTIATE_TEST_SUITE_P(
    EachMessage, GameTypeErrors,
    ::testing::Values(
        BadFile{"one_name.txt", "Game\n", "Entity Script Parsing Error: file /base/one_name.txt line 2"},
        BadFile{"no_body.txt", "G P\nthing", "Entity Script Parsing Error: file /base/no_body.txt line 2"},
        BadFile{"bad_body.txt", "G P\nthing [ ]\n", "Entity Script Parsing Error: file /base/bad_body.txt line 2"},
        BadFile{"open_body.txt", "G P\nthing {\n$key a = \"\" : string\n", "Parsing Error: file /base/open_body.txt line 4"},
        BadFile{"stray.txt", "G P\nthing {\n  oops\n}\n", "Parsing Error: file /base/stray.txt line 3"},
        BadFile{"base_missing.txt", "G P\nthing extends Nobody {}\n", "Parsing Error: file /base/base_missing.txt line 2"},
        BadFile{"type.txt", "G P\nthing {\n$key a = \"\" : text\n}\n", "Parsing Error: file /base/type.txt line 3"},
        BadFile{"att.txt", "G P\nthing {\n\n$att colour \"1 1 1\"\n}\n", "Parsing Error: file /base/att.txt line 4"},
        BadFile{"model.txt", "G P\nthing { $att modeltype md3 x }\n", "Parsing Error: file /base/model.txt line 2"},
        BadFile{"choices.txt", "G P\nthing { $key f = \"0\" : integer flags { \"A\" = ", "Parsing Error: file /base/choices.txt line 2"},
        BadFile{"worlds.txt", "G P\n@worldspawn {}\n@worldspawn {}\n", "multiple worldspawns!\n(.|\n)*Parsing Error: file /base/worlds.txt line 3"},
        BadFile{"missing.txt", nullptr, "OS_Exit: Unable to load /base/missing.txt"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
        // Parameter values become test names with the extension cut off, because gtest names
        // cannot hold a dot; one_name.txt gives one_name.
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// The tokenizer takes an int length: a file of 2 GiB or more is refused as
// unloadable (a sparse file, so nothing that large is written).
TEST_F(GameTypeFiles, AFileTooLargeToParseIsUnloadable)
{
    // As in the death tests, prompts and console output go to standard error so that the exit
    // message can be matched.
    CPromptService::Install(nullptr);
    ISysShell* recorder = Sys_SetShell(nullptr);
    folder.Write("base/huge.txt", "Game Plugin\nthing { }\n");
    // 0x80000000 + 64 is 2147483712 bytes, past the largest int, 2147483647. truncate only sets
    // the length, so the file's first bytes stay the short text written above.
    ASSERT_EQ(0, truncate(folder.Native("base/huge.txt").c_str(), off_t(0x80000000) + 64));
    EXPECT_EXIT(CGameDef::LoadFromFile("/base/huge.txt"), ::testing::ExitedWithCode(255),
                "OS_Exit: Unable to load /base/huge.txt");
    Sys_SetShell(recorder);
}

// The game-type files shipped in the run tree.
TEST(ShippedGameTypes, EachLoadsWithoutAMessage)
{
    // Uses the run tree as the start folder rather than a temporary one, so this test needs no
    // fixture; guard is declared first so it is destroyed last.
    PrefixGuard guard;
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(ORVEX_RUN_TREE_DIR).c_str());
    FS_SetBase("9:");
    ConsoleRecorder console;
    const struct {
        const char* file;
        const char* name;
        std::vector<const char*> classes;
    } games[] = {
        {"/base/quake.txt", "Quake",
         {"info_player_start", "info_player_deathmatch", "light", "weapon_rocketlauncher", "item_health",
          "monster_ogre", "func_door", "trigger_multiple", "path_corner", "info_null"}},
        {"/base/quake2.txt", "Quake2",
         {"info_player_start", "info_player_deathmatch", "light", "weapon_railgun", "item_health",
          "monster_tank", "func_door", "trigger_multiple", "path_corner", "target_speaker"}},
        {"/base/quake3.txt", "Quake3",
         {"info_player_start", "info_player_deathmatch", "light", "weapon_railgun", "item_health",
          "func_door", "trigger_multiple", "path_corner", "target_position", "team_CTF_redflag"}},
    };
    for (const auto& g : games) {
        std::unique_ptr<CGameDef> game(CGameDef::LoadFromFile(g.file));
        ASSERT_NE(nullptr, game) << g.file;
        EXPECT_STREQ(g.name, game->Name());
        EXPECT_STREQ(g.name, game->PluginGame());
        ASSERT_NE(nullptr, game->Worldspawn()) << g.file;
        // Every listed class must exist, keep its written case and be placeable rather than an
        // @base.
        for (const char* className : g.classes) {
            CEntDef* def = game->EntDefForName(className);
            ASSERT_NE(nullptr, def) << g.file << " " << className;
            EXPECT_STREQ(className, def->GetClassNameA());
            EXPECT_FALSE(def->IsBaseClass()) << className;
        }
        // In each game, func_door is an owner class and info_player_start is not.
        EXPECT_TRUE(game->EntDefForName("func_door")->IsOwner()) << g.file;
        EXPECT_FALSE(game->EntDefForName("info_player_start")->IsOwner()) << g.file;
    }
    // None of the shipped files may print the multiple worldspawns warning that the worlds.txt
    // error case produces.
    EXPECT_EQ(std::string::npos, console.text_.find("multiple")) << console.text_;
}

TEST(EntKeys, ValuesNamesAndClones)
{
    CEntKey key;
    EXPECT_STREQ("", key.GetName());
    // SetName and SetDisplayName ignore a null argument and keep the earlier value.
    key.SetName("origin");
    key.SetName(nullptr);
    key.SetDisplayName("Origin");
    key.SetDisplayName(nullptr);
    EXPECT_STREQ("origin", key.GetName());
    EXPECT_STREQ("Origin", key.GetDisplayName());
    // Numbers are read from the start of the value. 12 -4 8.5 gives int 12, float 12 and vector
    // (12, -4, 8.5), while 0.25 gives int 0 and vector (0.25, 0, 0). Missing components are zero,
    // and text that is not a number gives zeros.
    const struct {
        const char* value;
        const char* text;
        int i;
        float f;
        vec3 v;
    } cases[] = {
        {"12 -4 8.5", "12 -4 8.5", 12, 12, vec3(12, -4, 8.5f)},
        {"0.25", "0.25", 0, 0.25f, vec3(0.25f, 0, 0)},
        {"word", "word", 0, 0, vec3()},
        {"", "", 0, 0, vec3()},
        {nullptr, "", 0, 0, vec3()},
    };
    for (const auto& c : cases) {
        // Setting previous first shows that a null value replaces the old text with an empty
        // string rather than keeping it.
        key.SetKeyValue("previous");
        key.SetKeyValue(c.value);
        EXPECT_STREQ(c.text, key.StringForKey());
        EXPECT_EQ(c.i, key.IntForKey()) << c.text;
        EXPECT_FLOAT_EQ(c.f, key.FloatForKey()) << c.text;
        EXPECT_EQ(c.v, key.VecForKey()) << c.text;
    }
    key.SetKeyValue("1 2 3");
    // Clone copies the name, display name and value, but the copy is not linked into any list:
    // next is null.
    std::unique_ptr<CEntKey> copy(key.Clone());
    EXPECT_STREQ("origin", copy->GetName());
    EXPECT_STREQ("Origin", copy->GetDisplayName());
    EXPECT_STREQ("1 2 3", copy->StringForKey());
    EXPECT_EQ(nullptr, copy->next);
    CLinkedList<CEntKey> list;  // lists own their keys
    // release hands the copy to the list, which deletes it; leaving it in the unique_ptr as well
    // would free it twice.
    list.AddItem(copy.release());
}

}  // namespace
