#pragma once
// A game type: its name, the plug-in game that serves it and its entity
// definitions, read from a game-type file in the editor's "base" folder.
#include <cstddef>

#include "editor/model/CEntDef.h"
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"

class CGameDef : public CLLObject {
public:
    ~CGameDef() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // A file that cannot be loaded or parsed ends the program. An empty file
    // yields no game type (null), so that a stray empty file in "base" is
    // passed over like any other file that yields none.
    static CGameDef* LoadFromFile(const char* path);

    const char* Name() const { return m_name; }
    const char* PluginGame() const { return m_pluginGame; }
    // The file it was read from, as it was given to LoadFromFile.
    const char* Path() const { return m_path; }
    CLinkedList<CEntDef>* EntDefList() { return &m_entDefs; }
    CEntDef* Worldspawn() const { return m_worldspawn; }
    // First definition whose class name equals name ignoring case.
    CEntDef* EntDefForName(const char* name);

private:
    friend class CEntDef;
    CGameDef() = default;
    CGameDef(const CGameDef&) = delete;
    CGameDef& operator=(const CGameDef&) = delete;

    CString m_name;
    CString m_pluginGame;
    CString m_path;
    CLinkedList<CEntDef> m_entDefs{true};
    CEntDef* m_worldspawn = nullptr;
};
