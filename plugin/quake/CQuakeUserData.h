#pragma once
// The data a Quake game keeps with each open document: the document's
// choices for the compile tools, the world's properties (the worldspawn
// keys), the brush context menu of the document and the centre the
// vertex-drag handles turn about. The document holds it as an untyped
// pointer; the game makes, saves, reads and deletes it.
#include <cstddef>
#include <vector>

#include "editor/model/CObjProp.h"
#include "foundation/CLinkedList.h"
#include "foundation/Math.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/quake/CQuakeTool.h"

class CEntDef;
class CFile;
class COrvexDoc;

class CQuakeUserData {
public:
    // The version word's data version that adds the world's properties.
    static constexpr int kPropertiesVersion = 0x1FFFF;

    explicit CQuakeUserData(const std::vector<CQuakeTool>& tools) : m_tools(tools) {}
    virtual ~CQuakeUserData();
    CQuakeUserData(const CQuakeUserData&) = delete;
    CQuakeUserData& operator=(const CQuakeUserData&) = delete;

    // Fills the brush menu the first time it is needed.
    virtual void BuildObjectMenu(COrvexDoc* doc);
    // Null empties the world's properties; otherwise they become copies of
    // the definition's keys, in order.
    virtual void SetWorldspawnDef(CEntDef* definition);
    // The game block of the native map file.
    virtual void Write(CFile* file, COrvexDoc* doc, int version);
    // Stored tools and properties the document does not know are passed
    // over; a count the data cannot hold or a short read ends the block
    // with the file marked damaged.
    virtual bool Read(CFile* file, COrvexDoc* doc, int version);
    // Null when there are none.
    virtual CLinkedList<CObjProp>* GetWorldspawnProps();

    // Sets the property of that name in list (ignoring case), or adds it
    // as a string property at the end, so that keys the game type does not
    // define are kept too.
    static void SetWorldspawnKey(CLinkedList<CObjProp>* list, const char* name, const char* value);

    // The same for many keys in a row: the list's names are tabled once, so
    // a world of many keys is not walked for each.
    class KeySetter {
    public:
        // expected: how many keys are about to be set, when known.
        explicit KeySetter(CLinkedList<CObjProp>* list, size_t expected = 0);
        void Set(const char* name, const char* value);

    private:
        // An open table of the keys by folded name: the keys' own names are
        // the entries, so tabling a key allocates nothing.
        void Insert(CObjProp* key);
        void Grow(size_t atLeast);
        CLinkedList<CObjProp>* m_list;
        std::vector<CObjProp*> m_slots;  // a power of two long, at most half full
        size_t m_count = 0;
    };

    std::vector<CQuakeTool>& GetTools() { return m_tools; }
    CLinkedList<CObjProp>* GetPropertyList() { return &m_properties; }
    CQBrush::CQBrushParmsMenu* GetBrushMenu() { return &m_brushMenu; }
    bool IsMenuBuilt() const { return m_menuBuilt; }
    vec3 m_vertDragCentre;

protected:
    // Quake 2 and Quake 3 brushes select by contents and surface values.
    virtual bool HasSurfaceItems() const { return false; }

private:
    CQBrush::CQBrushParmsMenu m_brushMenu;
    std::vector<CQuakeTool> m_tools;
    bool m_menuBuilt = false;
    CLinkedList<CObjProp> m_properties{true};
};
