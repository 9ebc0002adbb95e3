/*
 * Reads one entity class definition from a game-type token stream and keeps its defaults: names,
 * box, icon or skeletal model, link keys, category and keys. Parse reads a header (@base,
 * @worldspawn or a plain class name), an optional ": display name", an optional "extends" list of
 * bases, then a braced body of $key and $att entries that it hands to ParseKey and ParseAtt. Each
 * attribute group that is read sets a bit in m_attributes. Inherit copies from a base only the
 * groups whose bits the base holds, and merges keys by name. MakeObjectFactory then gives creators
 * only for placeable definitions.
 */
#include "editor/model/CEntDef.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntityObjectCreator.h"
#include "editor/model/CGameDef.h"
#include "editor/model/SdkAllocation.h"
#include "foundation/C_Tokenizer.h"

ORVEX_SDK_ALLOCATION(CEntDef)

namespace {

// The type words of a key and their property type codes.
struct KeyType {
    const char* word;
    int type;
};
constexpr KeyType kKeyTypes[] = {
    {"string", CObjProp::string}, {"integer", CObjProp::integer}, {"color", CObjProp::color},
    {"facing", CObjProp::facing}, {"float", CObjProp::floatnum}, {"vector", CObjProp::vector},
    {"script", CObjProp::script},
};

// A word not in the table gives -1, which ParseKey treats as a syntax error.
int TypeForWord(const CString& word)
{
    for (const KeyType& t : kKeyTypes)
        if (word == t.word)
            return t.type;
    return -1;
}

// Reads an optional word: true (consumed) when the next token is word,
// otherwise the token stays for the next read.
bool NextIs(C_Tokenizer* t, const char* word)
{
    CString token;
    // At the end of the tokens this answers false with nothing to put back.
    if (!t->GetToken(token))
        return false;
    if (token == word)
        return true;
    t->UngetToken();
    return false;
}

// Any token other than "true" reads as false; only a missing token fails.
bool ReadBool(C_Tokenizer* t, bool* out)
{
    CString token;
    if (!t->GetToken(token))
        return false;
    *out = token == "true";
    return true;
}

// Consumes one token without looking at it, so any text is accepted in the places the grammar
// reads this way.
bool SkipOne(C_Tokenizer* t)
{
    CString token;
    return t->GetToken(token);
}

}  // namespace

// The same 16-unit blue cube that an entity without a definition gets.
CEntDef::CEntDef() : m_boxColour(0, 0, 1), m_boxMins(-8, -8, -8), m_boxMaxs(8, 8, 8) {}

CEntDef::~CEntDef() = default;

void CEntDef::GetBoxInfo(vec3* mins, vec3* maxs, vec3* colour) const
{
    if (mins)
        *mins = m_boxMins;
    if (maxs)
        *maxs = m_boxMaxs;
    if (colour)
        *colour = m_boxColour;
}

void CEntDef::GetIconSize(vec2* size) const
{
    if (size)
        *size = m_iconSize;
}

void CEntDef::GetSkelOfs(vec3* offset) const
{
    if (offset)
        *offset = m_skelOffset;
}

CObjProp* CEntDef::FindKey(const char* name)
{
    if (!name)
        return nullptr;
    for (CObjProp* key = m_keys.head; key; key = static_cast<CObjProp*>(key->next))
        if (std::strcmp(key->GetName(), name) == 0)
            return key;
    return nullptr;
}

// A missing key is appended empty before it inherits, so keys new to this definition follow its
// own keys in the base's order.
void CEntDef::InheritProp(CObjProp* prop)
{
    if (!prop)
        return;
    CObjProp* key = FindKey(prop->GetName());
    if (!key) {
        key = new CObjProp;
        m_keys.AddItem(key);
    }
    key->Inherit(*prop);
}

// The base's bits include those it inherited. With several bases, a later one overrides an earlier
// one only for the groups it sets.
bool CEntDef::Inherit(CEntDef* base)
{
    uint32_t bits = base->m_attributes;
    if (bits & ATT_BOX_SIZE) {
        m_boxMins = base->m_boxMins;
        m_boxMaxs = base->m_boxMaxs;
    }
    if (bits & ATT_BOX_COLOR)
        m_boxColour = base->m_boxColour;
    if (bits & ATT_OWNER)
        m_owner = base->m_owner;
    if (bits & ATT_ICON) {
        m_icon = base->m_icon;
        m_iconSize = base->m_iconSize;
        m_drawStyle = base->m_drawStyle;
    }
    if (bits & ATT_TARGET_SRC)
        m_targetSrcKey = base->m_targetSrcKey;
    if (bits & ATT_TARGET_DST)
        m_targetDstKey = base->m_targetDstKey;
    if (bits & ATT_CATEGORY)
        m_category = base->m_category;
    if (bits & ATT_REPAINT)
        m_repaint = base->m_repaint;
    m_attributes |= bits;
    for (CObjProp* key = base->m_keys.head; key; key = static_cast<CObjProp*>(key->next))
        InheritProp(key);
    return true;
}

bool CEntDef::Parse(C_Tokenizer* t, CGameDef* gameDef)
{
    m_gameDef = gameDef;
    CString token;
    if (!t->GetToken(token))
        return false;
    if (token == "@base") {
        m_baseClass = true;
        if (!t->GetToken(m_className))
            return false;
    } else if (token == "@worldspawn") {
        // A game type holds one worldspawn; a second one fails the parse.
        if (gameDef->m_worldspawn) {
            Sys_printf("multiple worldspawns!\n");
            return false;
        }
        m_baseClass = true;
        gameDef->m_worldspawn = this;
        // The class name is the literal token "@worldspawn".
        m_className = token;
    } else {
        m_className = token;
    }

    if (NextIs(t, ":")) {
        if (!t->GetToken(m_displayName))
            return false;
    } else {
        m_displayName = m_className;
    }
    // Cleared before the bases are read, so the category comes from a base that sets one or from
    // this definition's own $att category.
    m_category.Empty();

    // The list ends at the body's "{" or "{}", which is put back for the body read. A base the
    // game type cannot resolve, or this definition itself, fails the parse.
    if (NextIs(t, "extends")) {
        for (;;) {
            if (!t->GetToken(token))
                return false;
            if (token == "{" || token == "{}") {
                t->UngetToken();
                break;
            }
            CEntDef* base = gameDef->EntDefForName(token);
            if (!base || base == this)
                return false;
            Inherit(base);
        }
    }

    if (!t->GetToken(token))
        return false;
    // "{}" is one token for an empty body; any entry other than $key or $att fails.
    if (token == "{") {
        for (;;) {
            if (!t->GetToken(token))
                return false;
            if (token == "}")
                break;
            bool ok = false;
            if (token == "$key")
                ok = ParseKey(t);
            else if (token == "$att")
                ok = ParseAtt(t);
            if (!ok)
                return false;
        }
    } else if (token != "{}") {
        return false;
    }
    // Built after the body, since $att category can change the category.
    BuildTreeDisplayName();
    return true;
}

// For example, category "lights" and display name "lamp:red" give the lines "lights", "lamp" and
// "red".
void CEntDef::BuildTreeDisplayName()
{
    if (!m_category.IsEmpty())
        m_treeDisplayName.Format("%s\n%s", m_category.c_str(), m_displayName.c_str());
    else
        m_treeDisplayName = m_displayName;
    m_treeDisplayName.Replace(':', '\n');
}

// Reads the name, an optional ": display name", one unchecked token, the default value, one
// unchecked token and the type word. It then reads optional "flags" or "choices", an optional
// "for" link, and for a list an unchecked token followed by its choices.
bool CEntDef::ParseKey(C_Tokenizer* t)
{
    CString name, displayName, value, typeWord;
    if (!t->GetToken(name))
        return false;
    bool hasDisplayName = NextIs(t, ":");
    if (hasDisplayName && !t->GetToken(displayName))
        return false;
    if (!SkipOne(t) || !t->GetToken(value) || !SkipOne(t) || !t->GetToken(typeWord))
        return false;
    int type = TypeForWord(typeWord);
    if (type < 0)
        return false;

    // A key of the same name (from a base) keeps its place in the list.
    CObjProp* key = FindKey(name);
    // A new key is held here until the whole entry has parsed. An inherited key is edited in
    // place, so a later failure leaves its new value and type set.
    std::unique_ptr<CObjProp> added;
    if (!key) {
        added = std::make_unique<CObjProp>();
        key = added.get();
        key->SetName(name);
    }
    // Without its own display name, a key keeps the inherited one; only a new, empty one takes the
    // key's name.
    if (hasDisplayName)
        key->SetDisplayName(displayName);
    else if (!key->GetDisplayName()[0])
        key->SetDisplayName(name);
    key->SetString(value);
    key->SetType(type);

    bool list = false;
    if (NextIs(t, "flags")) {
        list = true;
        key->SetSubType(false);
    } else if (NextIs(t, "choices")) {
        list = true;
        key->SetSubType(true);
    }
    if (NextIs(t, "for")) {
        CString link;
        if (!t->GetToken(link))
            return false;
        // Other link words are read and ignored.
        if (link == "target_dst") {
            m_targetDstKey = name;
            m_attributes |= ATT_TARGET_DST;
        } else if (link == "target_src") {
            m_targetSrcKey = name;
            m_attributes |= ATT_TARGET_SRC;
        }
    }
    if (list && (!SkipOne(t) || !ParseChoices(t, key)))
        return false;
    if (added)
        m_keys.AddItem(added.release());
    return true;
}

// Reads label, one unchecked token and value until "}" stands where a label would. Choices added
// before a failure stay on the key.
bool CEntDef::ParseChoices(C_Tokenizer* t, CObjProp* key)
{
    for (;;) {
        CString label, value;
        if (!t->GetToken(label))
            return false;
        if (label == "}")
            return true;
        if (!SkipOne(t) || !t->GetToken(value))
            return false;
        auto* choice = new CObjProp;
        choice->SetName(label);
        choice->SetDisplayName(label);
        choice->SetString(value);
        key->AddChoice(choice);
    }
}

bool CEntDef::ParseBox(C_Tokenizer* t)
{
    CString numbers;
    // The six numbers come in one token, mins then maxs. Fields sscanf cannot fill keep their
    // earlier values.
    if (NextIs(t, "size")) {
        if (!t->GetToken(numbers))
            return false;
        std::sscanf(numbers, "%f %f %f %f %f %f", &m_boxMins.x, &m_boxMins.y, &m_boxMins.z, &m_boxMaxs.x,
                    &m_boxMaxs.y, &m_boxMaxs.z);
        m_attributes |= ATT_BOX_SIZE;
    }
    bool colori = false;
    if (NextIs(t, "color") || (colori = NextIs(t, "colori"))) {
        if (!t->GetToken(numbers))
            return false;
        // The current colour is scaled to 0..255 first, so components the text lacks keep their
        // value. For example, the default (0,0,1) with "colori" text "255" gives (255,0,255),
        // which becomes (1,0,1).
        vec3 c = m_boxColour;
        if (colori)
            c = vec3(c.x * 255, c.y * 255, c.z * 255);
        std::sscanf(numbers, "%f %f %f", &c.x, &c.y, &c.z);
        m_boxColour = colori ? vec3(c.x / 255, c.y / 255, c.z / 255) : c;
        m_attributes |= ATT_BOX_COLOR;
    }
    return true;
}

// Only "skel" is accepted. The offset is one token of three numbers, and the unchecked tokens
// between fields are consumed unread. The draw style becomes skeletal whether or not an icon was
// set earlier.
bool CEntDef::ParseModelType(C_Tokenizer* t)
{
    CString token;
    if (!t->GetToken(token) || token != "skel")
        return false;
    if (!t->GetToken(m_model))
        return false;
    if (NextIs(t, "from_key") && (!SkipOne(t) || !ReadBool(t, &m_modelFromKey)))
        return false;
    if (!SkipOne(t) || !t->GetToken(m_animName))
        return false;
    if (NextIs(t, "from_key") && (!SkipOne(t) || !ReadBool(t, &m_animFromKey)))
        return false;
    if (!SkipOne(t) || !t->GetToken(token))
        return false;
    std::sscanf(token, "%f %f %f", &m_skelOffset.x, &m_skelOffset.y, &m_skelOffset.z);
    if (!SkipOne(t) || !SkipOne(t) || !t->GetToken(m_rotationKey))
        return false;
    if (!SkipOne(t) || !SkipOne(t) || !ReadBool(t, &m_skelFixedOffset))
        return false;
    m_drawStyle = DRAW_SKEL;
    m_attributes |= ATT_MODEL;
    return true;
}

bool CEntDef::ParseAtt(C_Tokenizer* t)
{
    CString word, text;
    if (!t->GetToken(word))
        return false;
    if (word == "category") {
        if (!t->GetToken(m_category))
            return false;
        m_attributes |= ATT_CATEGORY;
        return true;
    }
    if (word == "box")
        return ParseBox(t);
    if (word == "owner") {
        if (!t->GetToken(text))
            return false;
        // Text other than "true" leaves the owner flag as it was, yet still marks the group as
        // set.
        if (text == "true")
            m_owner = true;
        m_attributes |= ATT_OWNER;
        return true;
    }
    if (word == "modeltype")
        return ParseModelType(t);
    if (word == "icon") {
        if (!t->GetToken(m_icon) || !SkipOne(t) || !t->GetToken(text))
            return false;
        std::sscanf(text, "%f %f", &m_iconSize.x, &m_iconSize.y);
        // An icon replaces only the box style, so a skeletal style read earlier stays.
        if (m_drawStyle == DRAW_BOX)
            m_drawStyle = DRAW_ICON;
        m_attributes |= ATT_ICON;
        return true;
    }
    struct TextAttribute {
        const char* word;
        CString CEntDef::*field;
        uint32_t bit;
    };
    static const TextAttribute kTexts[] = {
        {"target_src", &CEntDef::m_targetSrcKey, ATT_TARGET_SRC},
        {"target_dst", &CEntDef::m_targetDstKey, ATT_TARGET_DST},
        {"repaint", &CEntDef::m_repaint, ATT_REPAINT},
    };
    for (const TextAttribute& a : kTexts) {
        if (word != a.word)
            continue;
        if (!t->GetToken(this->*a.field))
            return false;
        m_attributes |= a.bit;
        return true;
    }
    // An unknown attribute word fails the whole definition.
    return false;
}

CObjectCreator* CEntDef::MakeObjectFactory()
{
    if (m_baseClass || m_owner)
        return nullptr;
    return new CEntityObjectCreator(this);
}
