// Per-document game data of the Quake games with the shipped game types: the
// game block of the native file, the world's keys through import, save,
// load and export, and the brush menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/tests/TestFolder.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakeUserData.h"

namespace {

const char* const kTypeFiles[] = {"quake", "quake2", "quake3"};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document of one of the shipped game types, served by the real game.
class ShippedGame {
public:
    explicit ShippedGame(int gameIndex)
    {
        folder.UseAsStartFolder();
        const std::string name = kTypeFiles[gameIndex];
        for (const char* ext : {".txt", ".opts"})
            folder.Write("base/" + name + ext, ReadText(std::string(ORVEX_DATA_BASE) + "/" + name + ext));
        gameDef = CGameDef::LoadFromFile(("/base/" + name + ".txt").c_str());
        sysGameDefList.AddItem(gameDef);
        if (gameIndex == 0)
            game = std::make_unique<CQuakeGame>();
        else if (gameIndex == 1)
            game = std::make_unique<CQuake2Game>();
        else
            game = std::make_unique<CQuake3Game>();
        game->LoadSettings(nullptr);
        sysPluginGameList.AddItem(game.get());
    }
    ~ShippedGame()
    {
        sysPluginGameList.RemoveItem(game.get());
        sysGameDefList.DeleteItem(gameDef);
    }

    std::unique_ptr<COrvexDoc> NewDoc()
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = gameDef->Name();
        EXPECT_TRUE(doc->SetupGameDef(false));
        return doc;
    }

    PrefixGuard guard;
    TestFolder folder;
    CGameDef* gameDef = nullptr;
    std::unique_ptr<CQuakeGame> game;
};

// The block as the format gives it, built field by field.
class Block {
public:
    Block& Int(int v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Block& Str(const std::string& s)
    {
        Int(int(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Block& Tool(const std::string& name, const std::string& args, int mask, int enabled)
    {
        return Str(name).Str(args).Int(mask).Int(enabled);
    }
    std::vector<uint8_t> bytes;
};

std::string Value(CQuakeUserData* data, const char* name)
{
    CObjProp* p = CObjProp::FindProp(data->GetPropertyList(), name);
    return p ? p->GetString() : "<none>";
}

CQuakeTool* ToolNamed(CQuakeUserData* data, const char* name)
{
    for (CQuakeTool& tool : data->GetTools())
        if (tool.m_name == name)
            return &tool;
    return nullptr;
}

TEST(QuakeUserData, TheGameBlockIsWrittenFieldByField)
{
    ShippedGame shipped(0);
    auto doc = shipped.NewDoc();
    CQuakeUserData* data = CQuakeGame::UserDataOf(doc.get());
    ASSERT_NE(nullptr, data);
    std::vector<CQuakeTool>& tools = data->GetTools();
    ASSERT_EQ(3u, tools.size());
    tools[1].m_extraArgs = "-level 4";
    tools[1].m_optionMask = 5;
    tools[2].m_enabled = false;
    CQuakeUserData::SetWorldspawnKey(data->GetPropertyList(), "message", "The Slipgate");

    CMemFile file;
    ASSERT_TRUE(shipped.game->WriteUserData(&file, doc.get(), 0x20001));
    Block want;
    want.Int(3);
    for (const CQuakeTool& t : tools)
        want.Tool(t.m_name.c_str(), t.m_extraArgs.c_str(), t.m_optionMask, t.m_enabled ? 1 : 0);
    int count = 0;
    for (CObjProp* p = data->GetPropertyList()->head; p; p = static_cast<CObjProp*>(p->next))
        ++count;
    want.Int(count);
    for (CObjProp* p = data->GetPropertyList()->head; p; p = static_cast<CObjProp*>(p->next))
        want.Str(p->GetName()).Str(p->GetString());
    EXPECT_EQ(want.bytes, file.Data());

    auto back = shipped.NewDoc();
    file.Seek(0);
    ASSERT_TRUE(shipped.game->ReadUserData(&file, back.get(), 0x20001));
    EXPECT_EQ(file.GetLength(), file.GetPosition());
    CQuakeUserData* read = CQuakeGame::UserDataOf(back.get());
    EXPECT_EQ("-level 4", std::string(read->GetTools()[1].m_extraArgs.c_str()));
    EXPECT_EQ(5, read->GetTools()[1].m_optionMask);
    EXPECT_FALSE(read->GetTools()[2].m_enabled);
    EXPECT_EQ("The Slipgate", Value(read, "message"));
}

TEST(QuakeUserData, ReadingSkipsWhatTheDocumentLacksAndStopsAtDamage)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        int version;
        const char* qvisArgs;
        bool qvisEnabled;
        const char* message;
        const char* extra;  // a key the definition lacks, kept
        bool damaged;
    };
    const Case cases[] = {
        {"data version 1 ends after the tools",
         Block().Int(1).Tool("QVis", "-fast", 1, 0).Int(1).Str("message").Str("x").bytes, 0x10001, "-fast", false,
         "", "<none>", false},
        {"unknown and foreign tools are dropped",
         Block().Int(3).Tool("Foo", "a", 7, 1).Tool("Bots", "b", 7, 1).Tool("QVis", "-v", 0, 2).Int(0).bytes,
         0x20001, "-v", true, "", "<none>", false},
        {"names differing in case match; others are kept",
         Block().Int(0).Int(2).Str("MESSAGE").Str("Castle").Str("_sunlight").Str("200").bytes, 0x20001, "", true,
         "Castle", "200", false},
        {"a hostile tool count ends the block",
         Block().Int(0x7FFFFFFF).Tool("QVis", "-fast", 1, 0).bytes, 0x20001, "", true, "", "<none>", true},
        {"a hostile property count ends the block",
         Block().Int(1).Tool("QVis", "-fast", 1, 0).Int(-5).Str("message").Str("x").bytes, 0x20001, "-fast",
         false, "", "<none>", true},
        {"a block cut short ends where it breaks",
         Block().Int(2).Tool("QVis", "-fast", 1, 0).Str("QLight").bytes, 0x20001, "-fast", false, "", "<none>",
         true},
    };
    ShippedGame shipped(0);
    for (const Case& c : cases) {
        auto doc = shipped.NewDoc();
        CMemFile file(c.block);
        EXPECT_TRUE(shipped.game->ReadUserData(&file, doc.get(), c.version)) << c.name;
        EXPECT_EQ(c.damaged, MAP_ReadFailed(&file)) << c.name;
        CQuakeUserData* data = CQuakeGame::UserDataOf(doc.get());
        CQuakeTool* qvis = ToolNamed(data, "QVis");
        ASSERT_NE(nullptr, qvis) << c.name;
        EXPECT_STREQ(c.qvisArgs, qvis->m_extraArgs.c_str()) << c.name;
        EXPECT_EQ(c.qvisEnabled, qvis->m_enabled) << c.name;
        EXPECT_EQ(c.message, Value(data, "message")) << c.name;
        EXPECT_EQ(c.extra, Value(data, "_sunlight")) << c.name;
        EXPECT_EQ(nullptr, ToolNamed(data, "Bots")) << c.name;
    }
}

// A closed box of six faces from lo to hi.
std::string Box(int lo, int hi, const char* texture)
{
    const std::string l = std::to_string(lo), h = std::to_string(hi), t = std::string(" ") + texture + " 0 0 0 1 1\n";
    return "{\n"
           "( " + h + " 0 0 ) ( " + h + " 0 1 ) ( " + h + " 1 0 )" + t +
           "( " + l + " 0 0 ) ( " + l + " 1 0 ) ( " + l + " 0 1 )" + t +
           "( 0 " + h + " 0 ) ( 1 " + h + " 0 ) ( 0 " + h + " 1 )" + t +
           "( 0 " + l + " 0 ) ( 0 " + l + " 1 ) ( 1 " + l + " 0 )" + t +
           "( 0 0 " + h + " ) ( 0 1 " + h + " ) ( 1 0 " + h + " )" + t +
           "( 0 0 " + l + " ) ( 1 0 " + l + " ) ( 0 1 " + l + " )" + t + "}\n";
}

std::vector<uint8_t> Save(COrvexDoc* doc)
{
    CMemFile file;
    EXPECT_TRUE(WriteOrvexMap(&file, doc));
    return file.Data();
}

std::unique_ptr<COrvexDoc> Load(const std::vector<uint8_t>& bytes)
{
    CMemFile file(bytes);
    auto doc = std::make_unique<COrvexDoc>();
    CString error;
    if (!ReadOrvexMap(&file, doc.get(), &error)) {
        ADD_FAILURE() << error.c_str();
        return nullptr;
    }
    return doc;
}

// The key lines of the first entity of an exported text, in order.
std::vector<std::string> WorldKeys(const std::string& text)
{
    std::vector<std::string> keys;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] == '"')
        keys.push_back(line);
    return keys;
}

TEST(QuakeUserData, EveryWorldKeySurvivesImportSaveLoadAndExport)
{
    for (int gameIndex = 0; gameIndex < 3; ++gameIndex) {
        SCOPED_TRACE(kTypeFiles[gameIndex]);
        ShippedGame shipped(gameIndex);
        auto doc = shipped.NewDoc();
        const std::string map = "{\n\"classname\" \"worldspawn\"\n\"_sunlight\" \"250\"\n\"message\" \"Ruins\"\n"
                                "\"nextmap\" \"e1m2\"\n\"sounds\" \"4\"\n\"worldtype\" \"2\"\n\"sky\" \"space1_\"\n" +
                                Box(0, 64, "base") + "}\n{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n}\n";
        const std::string in = shipped.folder.Native("in.map");
        shipped.folder.Write("in.map", map);
        std::unique_ptr<CQuakeMap> format(shipped.game->NewMapFormat());
        ASSERT_TRUE(format->Import(in.c_str(), doc.get()));

        auto back = Load(Save(doc.get()));
        ASSERT_NE(nullptr, back);
        const std::string out = shipped.folder.Native("out.map");
        ASSERT_TRUE(format->Export(out.c_str(), false, back.get()));
        const std::vector<std::string> keys = WorldKeys(ReadText(out));
        auto position = [&](const std::string& line) {
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] == line)
                    return int(i);
            return -1;
        };
        for (const char* line : {"\"_sunlight\" \"250\"", "\"message\" \"Ruins\"", "\"nextmap\" \"e1m2\"",
                                 "\"sounds\" \"4\"", "\"worldtype\" \"2\"", "\"sky\" \"space1_\""})
            EXPECT_NE(-1, position(line)) << line << "\n" << ReadText(out);
        // Keys the type defines come first, in its order; the others keep
        // the map's order after them.
        EXPECT_LT(position("\"message\" \"Ruins\""), position("\"_sunlight\" \"250\""));
        CQuakeUserData* data = CQuakeGame::UserDataOf(back.get());
        CObjProp* sunlight = CObjProp::FindProp(data->GetPropertyList(), "_sunlight");
        ASSERT_NE(nullptr, sunlight);
        EXPECT_EQ(CObjProp::string, sunlight->GetType());
        EXPECT_EQ(1, int(std::count(keys.begin(), keys.end(), "\"classname\" \"worldspawn\"")));
    }
}

TEST(QuakeUserData, AMapSavedWithAnEmptyGameBlockStillLoads)
{
    ShippedGame shipped(2);
    auto doc = shipped.NewDoc();
    const std::string in = shipped.folder.Native("in.map");
    shipped.folder.Write("in.map", "{\n\"classname\" \"worldspawn\"\n" + Box(0, 64, "base") + Box(64, 128, "base") +
                                       "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"8 8 8\"\n}\n");
    std::unique_ptr<CQuakeMap> format(shipped.game->NewMapFormat());
    ASSERT_TRUE(format->Import(in.c_str(), doc.get()));
    int imported = 0;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        ++imported;
    ASSERT_EQ(3, imported);
    // Without its data the game writes no block, as maps were saved before.
    void* data = doc->UserData();
    doc->SetUserData(nullptr);
    const std::vector<uint8_t> bytes = Save(doc.get());
    doc->SetUserData(data);

    auto back = Load(bytes);
    ASSERT_NE(nullptr, back);
    int objects = 0;
    for (CMapObject* o = back->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        ++objects;
    EXPECT_EQ(3, objects);
    CQuakeUserData* fresh = CQuakeGame::UserDataOf(back.get());
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(shipped.game->GetTools().size(), fresh->GetTools().size());
}

TEST(QuakeUserData, AHostileCountInTheGameBlockFailsTheLoadAtOnce)
{
    ShippedGame shipped(0);
    auto doc = shipped.NewDoc();
    std::vector<uint8_t> bytes = Save(doc.get());
    const std::string start("\x03\0\0\0\x04\0\0\0QBsp", 12);
    const auto at = std::search(bytes.begin(), bytes.end(), start.begin(), start.end());
    ASSERT_NE(bytes.end(), at);
    at[0] = 0xFF, at[1] = 0xFF, at[2] = 0xFF, at[3] = 0x7F;
    CMemFile file(bytes);
    auto back = std::make_unique<COrvexDoc>();
    CString error;
    EXPECT_FALSE(ReadOrvexMap(&file, back.get(), &error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST(QuakeUserData, TheBrushMenuHasTheGamesItemsAndOneLinkPerOwnerClass)
{
    for (int gameIndex = 0; gameIndex < 3; ++gameIndex) {
        SCOPED_TRACE(kTypeFiles[gameIndex]);
        ShippedGame shipped(gameIndex);
        auto doc = shipped.NewDoc();
        CQuakeUserData* data = CQuakeGame::UserDataOf(doc.get());
        data->BuildObjectMenu(doc.get());
        data->BuildObjectMenu(doc.get());
        std::vector<std::string> texts;
        std::vector<int> ids;
        CObjectMenuItem* first = data->GetBrushMenu()->GetItems()->head;
        for (CObjectMenuItem* i = first; i; i = static_cast<CObjectMenuItem*>(i->next)) {
            texts.push_back(i->m_text.c_str());
            ids.push_back(i->m_id);
        }
        int owners = 0;
        for (CEntDef* d = shipped.gameDef->EntDefList()->head; d; d = static_cast<CEntDef*>(d->next))
            owners += d->IsOwner() && !d->IsBaseClass();
        ASSERT_GT(owners, 0);
        const bool surfaces = gameIndex > 0;
        const size_t fixed = surfaces ? 38 : 35;
        ASSERT_EQ(fixed + size_t(owners), texts.size());
        EXPECT_EQ("Edit Faces", texts.front());
        EXPECT_EQ(33001, ids.front());
        EXPECT_EQ(surfaces, std::find(texts.begin(), texts.end(), "Select Brushes With Same Contents") != texts.end());
        const size_t firstLink = std::find(ids.begin(), ids.end(), 33064) - ids.begin();
        ASSERT_LT(firstLink, texts.size());
        EXPECT_EQ(0u, texts[firstLink].find("Link To Entity\n"));
        EXPECT_EQ("Unlink From Entity", texts[firstLink + size_t(owners)]);
        EXPECT_EQ("Rotate 180\xC2\xBA", texts.back());
        EXPECT_EQ(35014, ids.back());
    }
    // No game type: no owners, the unlink item follows the checks.
    CQuakeUserData bare({});
    bare.BuildObjectMenu(nullptr);
    std::vector<std::string> texts;
    for (CObjectMenuItem* i = bare.GetBrushMenu()->GetItems()->head; i; i = static_cast<CObjectMenuItem*>(i->next))
        texts.push_back(i->m_text.c_str());
    const auto check = std::find(texts.begin(), texts.end(), "Check Selected Objects For Errors...");
    ASSERT_NE(texts.end(), check);
    EXPECT_EQ("@SEP@", *(check + 1));
    EXPECT_EQ("Unlink From Entity", *(check + 2));
}

}  // namespace

// Many keys set in a row give the list that setting them one at a time
// gives: defined names matched without regard to letter case, the first of
// equal names set, unknown names added in order once each.
TEST(QuakeUserData, KeysSetInARowMatchKeysSetOneAtATime)
{
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"MESSAGE", "loud"}, {"extra", "1"}, {"Extra", "2"}, {"", "dropped"}, {"sky", "unit1_"},
        {"other", "3"},      {"EXTRA", "4"}, {"message", "quiet"},
    };
    auto make = [] {
        auto list = std::make_unique<CLinkedList<CObjProp>>(true);
        for (const char* name : {"message", "sounds", "message"}) {
            auto* p = new CObjProp();
            p->SetName(name);
            p->SetType(CObjProp::string);
            p->SetString("start");
            list->AddItem(p);
        }
        return list;
    };
    auto text = [](CLinkedList<CObjProp>* list) {
        std::string out;
        for (CObjProp* p = list->head; p; p = static_cast<CObjProp*>(p->next))
            out += std::string(p->GetName()) + "=" + p->GetString() + ";";
        return out;
    };
    auto single = make(), batch = make();
    CQuakeUserData::KeySetter setter(batch.get());
    for (const auto& [name, value] : keys) {
        CQuakeUserData::SetWorldspawnKey(single.get(), name.c_str(), value.c_str());
        setter.Set(name.c_str(), value.c_str());
    }
    EXPECT_EQ("message=quiet;sounds=start;message=start;extra=4;sky=unit1_;other=3;", text(single.get()));
    EXPECT_EQ(text(single.get()), text(batch.get()));
}
