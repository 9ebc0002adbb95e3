/*
 * Sets up a headless document bound to one of three Quake games. The constructor writes a
 * game-type file into the test folder, either a small generated one or a copy of the game's data
 * file. It loads that file as a game definition and registers it, with a WorldspawnGame of the
 * matching kind, in the global lists; the destructor removes both. NewDoc names the fixture's game
 * before the document is set up. The free helpers walk a document's map and selection lists,
 * round-trip a document through the native format in memory, and write axial box brushes as map
 * text.
 */
#include "plugin/tests/QuakeDocFixture.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/model/CGameDef.h"
#include "editor/model/OrvexMap.h"
#include "editor/sdk/SysGlobals.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"

namespace {
const char* const kGameNames[] = {"Quake", "Quake2", "Quake3"};

// Gives each of the three games one file that declares worldspawn, light and func_door, each with
// a single key and its default.
std::string GameTypeText(int gameIndex)
{
    const std::string name = kGameNames[gameIndex];
    return name + " " + name + "\n" +
           "@worldspawn : \"World\" { $key message : \"Level name\" = \"\" : string }\n"
           "light : \"Light\" { $key light : \"Brightness\" = \"300\" : integer }\n"
           "func_door : \"Door\" { $att owner true $key speed : \"Speed\" = \"100\" : integer }\n";
}

template <class G>
std::unique_ptr<CQuakeGame> MakeGame(std::function<void(const char*, const char*)>* add,
                                     std::function<CShader*(const char*, const char*)>* addTexture)
{
    // The lambdas keep a raw pointer into the game the fixture owns, so they are only valid while
    // m_game still holds it.
    auto game = std::make_unique<WorldspawnGame<G>>();
    WorldspawnGame<G>* raw = game.get();
    *add = [raw](const char* name, const char* value) { raw->AddProp(name, value); };
    *addTexture = [raw](const char* name, const char* displayName) {
        CShader* shader = new NamedShader(name, displayName);
        raw->textures.AddItem(shader);
        return shader;
    };
    return game;
}

// The game's file as shipped, under the name the fixture's game binds.
std::string ShippedGameTypeText(int gameIndex)
{
    std::string lower = kGameNames[gameIndex];
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    // If no file by that name exists, the stream reads nothing and the result is an empty string.
    std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + lower + ".txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

QuakeDocFixture::QuakeDocFixture(int gameIndex, bool shippedGameType)
{
    // This comes first so that the write and the load below both use this folder.
    folder.UseAsStartFolder();
    const std::string file = std::string("base/") + kGameNames[gameIndex] + ".txt";
    folder.Write(file, shippedGameType ? ShippedGameTypeText(gameIndex) : GameTypeText(gameIndex));
    m_gameDef = CGameDef::LoadFromFile(("/" + file).c_str());
    sysGameDefList.AddItem(m_gameDef);
    // Index 0 gives Quake, 1 gives Quake 2, and any other value gives Quake 3.
    if (gameIndex == 0)
        m_game = MakeGame<CQuakeGame>(&m_addProp, &m_addTexture);
    else if (gameIndex == 1)
        m_game = MakeGame<CQuake2Game>(&m_addProp, &m_addTexture);
    else
        m_game = MakeGame<CQuake3Game>(&m_addProp, &m_addTexture);
    sysPluginGameList.AddItem(m_game.get());
}

// Removes the two registrations the constructor made, so that one fixture can follow another.
QuakeDocFixture::~QuakeDocFixture()
{
    sysPluginGameList.RemoveItem(m_game.get());
    sysGameDefList.DeleteItem(m_gameDef);
}

std::unique_ptr<COrvexDoc> QuakeDocFixture::NewDoc()
{
    auto doc = std::make_unique<COrvexDoc>();
    // The document takes its game type from this global, so it must be set before SetupGameDef; a
    // failed setup returns null.
    sysNewGameType = m_game->GetName();
    if (!doc->SetupGameDef(false))
        return nullptr;
    return doc;
}

void QuakeDocFixture::AddWorldspawnProp(const char* name, const char* value) { m_addProp(name, value); }

CShader* QuakeDocFixture::AddTexture(const char* name, const char* displayName)
{
    return m_addTexture(name, displayName);
}

std::string QuakeDocFixture::WriteFile(const std::string& name, const std::string& text)
{
    folder.Write(name, text);
    return folder.Native(name);
}

std::string QuakeDocFixture::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<CQBrush*> BrushesOf(COrvexDoc* doc)
{
    std::vector<CQBrush*> out;
    // Map objects come first, then the selection, each in list order.
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            if (CQBrush* b = dynamic_cast<CQBrush*>(o))
                out.push_back(b);
    return out;
}

int CountClass(COrvexDoc* doc, int classId)
{
    int n = 0;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            if (o->GetClass() == classId)
                ++n;
    return n;
}

std::vector<uint8_t> SaveNative(COrvexDoc* doc)
{
    CMemFile file;
    // A failed write is reported as a test failure, but whatever bytes were written are still
    // returned.
    EXPECT_TRUE(WriteOrvexMap(&file, doc));
    return file.Data();
}

std::unique_ptr<COrvexDoc> LoadNative(const std::vector<uint8_t>& bytes)
{
    auto doc = std::make_unique<COrvexDoc>();
    CMemFile file(bytes);
    CString error;
    // The reader's error text goes into the failure message, and the document is returned either
    // way.
    EXPECT_TRUE(ReadOrvexMap(&file, doc.get(), &error)) << error.c_str();
    return doc;
}

std::string BoxBrushText(int game, const int lo[3], const int hi[3])
{
    // Index 2 picks Quake 3's tail and texture, 1 picks Quake 2's, and any other value picks
    // Quake's.
    const char* tail = game == 2 ? " 0 0 0 0.5 0.5 0 0 0\n" : game == 1 ? " 0 0 0 1 1 0 0 0\n" : " 0 0 0 1 1\n";
    const char* texture = game == 2 ? "base_wall/metal" : game == 1 ? "e1u1/metal1_1" : "metal1_1";
    std::ostringstream out;
    out << "{\n";
    for (int axis = 0; axis < 3; ++axis)
        for (int high = 0; high < 2; ++high) {
            // For example, with lo = (0,0,0) the low x face has u = 1 and v = 2, giving the line (
            // 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ), whose normal is -x.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            int base[3] = {lo[0], lo[1], lo[2]};
            // Each face lies in the plane of lo or hi along its axis.
            base[axis] = high ? hi[axis] : lo[axis];
            int a[3] = {base[0], base[1], base[2]}, c[3] = {base[0], base[1], base[2]};
            // The third point minus the first, crossed with the second minus
            // the first, faces out of the box.
            (high ? a : c)[u] += 64;
            (high ? c : a)[v] += 64;
            out << "( " << a[0] << ' ' << a[1] << ' ' << a[2] << " ) ( " << base[0] << ' ' << base[1] << ' '
                << base[2] << " ) ( " << c[0] << ' ' << c[1] << ' ' << c[2] << " ) " << texture << tail;
        }
    out << "}\n";
    return out.str();
}
