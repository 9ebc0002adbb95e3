#pragma once
// Headless documents bound to one of the Quake games, through a small
// game-type file written for the test, for the map-text tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "foundation/CLinkedList.h"
#include "foundation/tests/TestFolder.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeGame.h"

class CGameDef;
class CQBrush;

// A texture with only its names, for lookups by the map reader.
class NamedShader : public CShader {
public:
    NamedShader(const char* name, const char* displayName) : m_name(name), m_displayName(displayName) {}
    RTex_s* GetGLTexture() override { return nullptr; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return true; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_displayName.c_str(); }
    void GetSize(int* width, int* height) override { *width = *height = 64; }
    int GetNumBytes() override { return 0; }

private:
    std::string m_name, m_displayName;
};

// A game of kind G whose worldspawn properties and textures are fixed lists
// the test fills (the per-document data and archives that normally hold
// them are not needed here).
template <class G>
class WorldspawnGame : public G {
public:
    CLinkedList<CObjProp>* GetWorldspawnProps(COrvexDoc*) override { return props.head ? &props : nullptr; }
    CLinkedList<CObjProp>* WorldspawnPropertyList(COrvexDoc*) override { return &props; }
    CLinkedList<CShader>* GetTextureList() override { return textures.head ? &textures : G::GetTextureList(); }
    CLinkedList<CShader> textures{true};
    void AddProp(const char* name, const char* value)
    {
        CObjProp* p = new CObjProp();
        p->SetName(name);
        p->SetString(value);
        props.AddItem(p);
    }
    CLinkedList<CObjProp> props{true};
};

class QuakeDocFixture {
public:
    // gameIndex: 0 Quake, 1 Quake 2, 2 Quake 3. With shippedGameType the
    // game's entity classes are those of its file in data/base.
    explicit QuakeDocFixture(int gameIndex, bool shippedGameType = false);
    ~QuakeDocFixture();
    QuakeDocFixture(const QuakeDocFixture&) = delete;
    QuakeDocFixture& operator=(const QuakeDocFixture&) = delete;

    std::unique_ptr<COrvexDoc> NewDoc();
    CQuakeGame* Game() { return m_game.get(); }
    CGameDef* GameDef() { return m_gameDef; }
    void AddWorldspawnProp(const char* name, const char* value);
    // Before NewDoc: a texture of the game's list.
    CShader* AddTexture(const char* name, const char* displayName);
    // Writes text to a file of the test folder and gives its native path.
    std::string WriteFile(const std::string& name, const std::string& text);
    static std::string ReadFile(const std::string& path);

    PrefixGuard guard;
    TestFolder folder;

private:
    std::unique_ptr<CQuakeGame> m_game;
    std::function<void(const char*, const char*)> m_addProp;
    std::function<CShader*(const char*, const char*)> m_addTexture;
    CGameDef* m_gameDef = nullptr;
};

// A box brush from lo to hi as map text of the game (0 Quake, 1 Quake 2,
// 2 Quake 3), its faces facing out.
std::string BoxBrushText(int gameIndex, const int lo[3], const int hi[3]);
// Every brush of the document, map and selection.
std::vector<CQBrush*> BrushesOf(COrvexDoc* doc);
// Counts of the document's objects by class.
int CountClass(COrvexDoc* doc, int classId);
// The document as a native file, and a new document read from one.
std::vector<uint8_t> SaveNative(COrvexDoc* doc);
std::unique_ptr<COrvexDoc> LoadNative(const std::vector<uint8_t>& bytes);
