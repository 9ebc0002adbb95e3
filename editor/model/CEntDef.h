#pragma once
// One entity class of a game type: default keys, box, colour, icon or model,
// linking keys, read from a game-type file.
#include <cstddef>
#include <cstdint>

#include "editor/model/CObjProp.h"
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class C_Tokenizer;
class CGameDef;
class CObjectCreator;

class CEntDef : public CLLObject {
public:
    // Attribute groups a definition sets; a derived definition also gets its bases'.
    static constexpr uint32_t ATT_BOX_SIZE = 0x1;
    static constexpr uint32_t ATT_BOX_COLOR = 0x2;
    static constexpr uint32_t ATT_OWNER = 0x4;
    static constexpr uint32_t ATT_MODEL = 0x8;
    static constexpr uint32_t ATT_ICON = 0x10;
    static constexpr uint32_t ATT_TARGET_SRC = 0x20;
    static constexpr uint32_t ATT_TARGET_DST = 0x40;
    static constexpr uint32_t ATT_CATEGORY = 0x80;
    static constexpr uint32_t ATT_REPAINT = 0x100;

    // Draw styles.
    static constexpr int DRAW_BOX = 0;
    static constexpr int DRAW_ICON = 2;
    static constexpr int DRAW_SKEL = 3;

    CEntDef();
    ~CEntDef() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // Reads one definition; false on any syntax error or missing token.
    bool Parse(C_Tokenizer* tokenizer, CGameDef* gameDef);

    // The key with the property's name (appended empty when absent) inherits it.
    void InheritProp(CObjProp* prop);
    // The key with exactly that name, or null.
    CObjProp* FindKey(const char* name);
    // A new creator for a placeable, non-owner definition; null otherwise.
    CObjectCreator* MakeObjectFactory();

    const char* GetClassNameA() const { return m_className; }
    const char* GetDisplayName() const { return m_displayName; }
    const char* GetCategory() const { return m_category; }
    const char* GetTreeDisplayName() const { return m_treeDisplayName; }
    const char* GetIcon() const { return m_icon.IsEmpty() ? nullptr : m_icon.c_str(); }
    const char* GetModel() const { return m_model.IsEmpty() ? nullptr : m_model.c_str(); }
    const char* GetAnimName() const { return m_animName; }
    const char* GetRotationKey() const { return m_rotationKey; }
    const char* GetTargetSrcKey() const { return m_targetSrcKey; }
    const char* GetTargetDstKey() const { return m_targetDstKey; }
    const char* GetRepaint() const { return m_repaint; }
    CLinkedList<CObjProp>* GetKeys() { return &m_keys; }
    int GetDrawStyle() const { return m_drawStyle; }
    void GetBoxInfo(vec3* mins, vec3* maxs, vec3* colour) const;
    void GetIconSize(vec2* size) const;
    void GetSkelOfs(vec3* offset) const;
    bool IsOwner() const { return m_owner; }
    bool IsBaseClass() const { return m_baseClass; }
    bool IsSkelFixedOffset() const { return m_skelFixedOffset; }
    bool ModelFromKey() const { return m_modelFromKey; }
    bool AnimFromKey() const { return m_animFromKey; }
    uint32_t GetAttributeFlags() const { return m_attributes; }
    // The game type whose file holds the definition; null before Parse.
    CGameDef* GetGameDef() const { return m_gameDef; }

private:
    bool ParseKey(C_Tokenizer* tokenizer);
    bool ParseAtt(C_Tokenizer* tokenizer);
    bool ParseBox(C_Tokenizer* tokenizer);
    bool ParseModelType(C_Tokenizer* tokenizer);
    bool ParseChoices(C_Tokenizer* tokenizer, CObjProp* key);
    bool Inherit(CEntDef* base);
    void BuildTreeDisplayName();

    uint32_t m_attributes = 0;
    CGameDef* m_gameDef = nullptr;
    CString m_className;
    CString m_displayName;
    CString m_category;
    CString m_treeDisplayName;
    CString m_icon;
    CString m_model;
    CString m_animName;
    CString m_rotationKey;
    CString m_targetSrcKey;
    CString m_targetDstKey;
    CString m_repaint;
    vec3 m_boxColour;
    vec3 m_boxMins;
    vec3 m_boxMaxs;
    vec3 m_skelOffset;
    int m_drawStyle = DRAW_BOX;
    bool m_owner = false;
    vec2 m_iconSize;
    bool m_skelFixedOffset = false;
    bool m_modelFromKey = false;
    bool m_animFromKey = false;
    bool m_baseClass = false;
    CLinkedList<CObjProp> m_keys{true};
};
