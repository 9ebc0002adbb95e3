// The plug-in's root object and its registry, called directly and through
// the built modules as the host loads them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/model/CMapObject.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuakeGames.h"

namespace {
// One importer as the host sees it, compared field by field so whole lists can be checked with a
// single EXPECT_EQ.
struct Importer {
    std::string type, extension, game;
    bool operator==(const Importer& o) const { return type == o.type && extension == o.extension && game == o.game; }
};

// What a host learns from one plug-in library, walking every enumeration to
// its null and giving everything back.
struct Walked {
    // What PluginAPIVersion returned.
    int version = 0;
    // How many roots PluginCreate handed out before its first null.
    int roots = 0;
    std::vector<std::string> games;
    std::vector<Importer> importers;
    // Class and root name of what each game's NewObject made for the class id.
    std::vector<std::pair<int, std::string>> made;
};

// Walks a plug-in as a host does. It asks for the version, then calls create with 0, 1, 2 and so
// on until null. In each root it walks games and file importers by index until null, giving each
// one back with Release. Every game is asked for one object of objectClass; a null answer records
// nothing.
Walked Walk(PluginAPIVersionProc version, PluginCreateProc create, int objectClass)
{
    Walked w;
    w.version = version();
    for (int r = 0; CPlugin* root = create(r); ++r) {
        ++w.roots;
        for (int g = 0; CPluginGame* game = root->GetGame(g); ++g) {
            w.games.push_back(game->GetName());
            if (CMapObject* object = game->NewObject(objectClass, 1)) {
                w.made.push_back({object->GetClass(), object->GetRootName()});
                delete object;  // made on the editor's heap: either module may free it
            }
            game->Release();
        }
        for (int i = 0; CPluginFileImport* importer = root->GetFileImport(i); ++i) {
            w.importers.push_back({importer->GetTypeName(), importer->GetExtension(), importer->GetGameName()});
            importer->Release();
        }
        // Every root is expected to offer no object creator at index 0.
        EXPECT_EQ(root->NewObjectCreator(0), nullptr);
        // The root is released only after all its games and importers have been given back.
        root->Release();
    }
    return w;
}

// Owns one dlopen handle and closes it on destruction. Copying is deleted so the handle is closed
// exactly once.
class Module {
public:
    // RTLD_NOW resolves every symbol at load, so a module with an unresolved symbol fails here and
    // dlerror says why. RTLD_LOCAL keeps its symbols out of the resolution of libraries loaded
    // later.
    explicit Module(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool Loaded() const { return m_handle != nullptr; }
    template <class F>
    F Find(const char* name) const
    {
        // A missing symbol gives null, which every test checks before calling the result.
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

// Games in index order, shared by the direct test and the tests on loaded modules.
const std::vector<std::string> kGameNames = {"Quake", "Quake2", "Quake3"};
const std::vector<Importer> kImporters = {
    {"Quake Map", "map", "Quake"}, {"Quake2 Map", "map", "Quake2"}, {"Quake3 Map", "map", "Quake3"}};
}  // namespace

// Uses the registry object directly, with no module loaded. Each in-range index gives a game with
// data version 5 that makes brushes but no entities, and an importer of the same index.
TEST(PluginRegistry, GamesAndImportersByIndex)
{
    CQuakeGames root;
    for (int i = 0; i < CQuakeGames::kGameCount; ++i) {
        CPluginGame* game = root.GetGame(i);
        ASSERT_NE(game, nullptr);
        EXPECT_STREQ(game->GetName(), kGameNames[size_t(i)].c_str());
        EXPECT_EQ(game->GetDataVersion(), 5);
        CMapObject* brush = game->NewObject(CMapObject::kClassBrush, 2);
        ASSERT_NE(dynamic_cast<CQBrush*>(brush), nullptr);
        // The brush records which game made it: its m_gameKind equals that game's index.
        EXPECT_EQ(static_cast<CQBrush*>(brush)->m_gameKind, i);
        delete brush;
        EXPECT_EQ(game->NewObject(CMapObject::kClassEntity, 1), nullptr);
        game->Release();
        CPluginFileImport* importer = root.GetFileImport(i);
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ((Importer{importer->GetTypeName(), importer->GetExtension(), importer->GetGameName()}),
                  kImporters[size_t(i)]);
        importer->Release();
    }
    // Indexes past the last game and negative ones both give null, for games and importers alike.
    for (int index : {3, 4, -1, 1000}) {
        EXPECT_EQ(root.GetGame(index), nullptr) << index;
        EXPECT_EQ(root.GetFileImport(index), nullptr) << index;
    }
    EXPECT_EQ(root.NewObjectCreator(0), nullptr);
    EXPECT_EQ(root.Reserved(0, 0), nullptr);
    // Each GetGame call hands out a distinct object, so each one is released on its own.
    CPluginGame* a = root.GetGame(0);
    CPluginGame* b = root.GetGame(0);
    EXPECT_NE(a, b);
    a->Release();
    b->Release();
}

// Loads the module at VARMEL_MODULE_PATH. Only index 0 gives a root, and that root's three games
// each make a brush that reports class 1 and root name brush.
TEST(PluginModule, BuiltVarmelHandsOutOneRootWithThreeGamesAndImporters)
{
    Module module(VARMEL_MODULE_PATH);
    ASSERT_TRUE(module.Loaded()) << dlerror();
    auto version = module.Find<PluginAPIVersionProc>("PluginAPIVersion");
    auto create = module.Find<PluginCreateProc>("PluginCreate");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(create, nullptr);
    // Index 1 and a negative index give no root, matching the walk below stopping after one root.
    EXPECT_EQ(create(1), nullptr);
    EXPECT_EQ(create(-1), nullptr);
    const Walked w = Walk(version, create, CMapObject::kClassBrush);
    EXPECT_EQ(w.version, 1);
    EXPECT_EQ(w.roots, 1);
    EXPECT_EQ(w.games, kGameNames);
    EXPECT_EQ(w.importers, kImporters);
    ASSERT_EQ(w.made.size(), 3u);
    for (const auto& made : w.made)
        EXPECT_EQ(made, (std::pair<int, std::string>{1, "brush"}));
}

// Loads the plug-in at FAKE_PLUGIN_PATH. It gives two roots with one game each and no importers,
// and every game answers class id 77 with an object named fake.
TEST(PluginModule, FakePluginFromTheTestTreeEnumeratesAndSharesObjects)
{
    Module module(FAKE_PLUGIN_PATH);
    ASSERT_TRUE(module.Loaded()) << dlerror();
    auto version = module.Find<PluginAPIVersionProc>("PluginAPIVersion");
    auto create = module.Find<PluginCreateProc>("PluginCreate");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(create, nullptr);
    const Walked w = Walk(version, create, 77);
    EXPECT_EQ(w.version, 1);
    EXPECT_EQ(w.roots, 2);
    EXPECT_EQ(w.games, (std::vector<std::string>{"Fake0", "Fake1"}));
    EXPECT_TRUE(w.importers.empty());
    EXPECT_EQ(w.made, (std::vector<std::pair<int, std::string>>{{77, "fake"}, {77, "fake"}}));

    // An object of the module's own class is a map object to the editor: its
    // type is known across the boundary and the editor's base record writes it.
    CPlugin* root = create(0);
    CPluginGame* game = root->GetGame(0);
    // The game returns a CPickObject. The dynamic_cast to CMapObject succeeds only if both sides
    // agree on the type across the module boundary.
    CPickObject* pick = game->NewObject(77, 0);
    CMapObject* object = dynamic_cast<CMapObject*>(pick);
    ASSERT_NE(object, nullptr);
    object->SetName("shared");
    CMemFile file;
    EXPECT_TRUE(object->WriteToFile(&file, nullptr, 1));
    // The editor's base record for this object comes to 26 bytes in all.
    EXPECT_EQ(file.Data().size(), 4u + 6u + 16u);
    CMapObject* copy = object->Clone();
    EXPECT_EQ(copy->GetObjectWorldPos().z, 3.0f);
    delete copy;
    // The clone and the object are freed before the game and root that made them are released.
    delete object;
    game->Release();
    root->Release();
}
