#pragma once
// Stand-ins for the properties panel and tree tests: a map object with a
// prepared property list (or none) that records what is written to it, and
// a game with worldspawn properties registered for one test.
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/tests/TestFolder.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/StubPluginGame.h"

inline CObjProp* NewProp(const char* name, int type, const char* value)
{
    CObjProp* p = new CObjProp;
    p->SetName(name);
    p->SetDisplayName(name);
    p->SetType(type);
    p->SetString(value);
    return p;
}

class PropObject : public CMapObject {
public:
    explicit PropObject(bool hasList = true) : m_hasList(hasList) {}
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = vec3(0, 0, 0);
        *maxs = vec3(8, 8, 8);
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return vec3(4, 4, 4); }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return nullptr; }
    CLinkedList<CObjProp>* GetPropList(COrvexDoc*) override
    {
        ++asked;
        return m_hasList ? &props : nullptr;
    }
    void SetPropA(COrvexDoc* doc, CObjProp* prop) override
    {
        writes.push_back(std::string(prop->GetName()) + "=" + prop->GetString());
        if (CObjProp* own = CObjProp::FindProp(&props, prop->GetName()))
            own->SetString(prop->GetString());
        // As entities do: the panel hears of the change at once.
        if (tellsPanel && doc)
            doc->Prop_PropChange(prop->GetName());
    }
    bool CanAddToTree() override { return inTree; }
    PropObject* With(const char* name, int type, const char* value)
    {
        props.AddItem(NewProp(name, type, value));
        return this;
    }
    std::string Value(const char* name)
    {
        CObjProp* p = CObjProp::FindProp(&props, name);
        return p ? p->GetString() : "<none>";
    }

    CLinkedList<CObjProp> props{true};
    std::vector<std::string> writes;
    bool inTree = true;
    bool tellsPanel = false;
    // How often the property list was asked for.
    int asked = 0;

private:
    bool m_hasList;
};

inline PropObject* AddPropObject(COrvexDoc* doc, bool selected, bool hasList = true)
{
    PropObject* o = new PropObject(hasList);
    doc->AssignUID(o);
    o->SetName(CStringFormat("object %d", o->GetUID()));
    if (selected)
        doc->AddObjectToSelection(o);
    else
        doc->AddObjectToMap(o);
    // As a creation does: the tree of the document gets the object's item.
    doc->Prop_AddObject(o);
    return o;
}

class WorldGame : public StubPluginGame {
public:
    WorldGame() : StubPluginGame("PanelGame") {}
    CLinkedList<CObjProp>* GetWorldspawnProps(COrvexDoc*) override { return props.head ? &props : nullptr; }
    CLinkedList<CObjProp> props{true};
};

// Registers WorldGame and a game type it serves; NewDoc binds a document to it.
class WorldGameGuard {
public:
    WorldGameGuard()
    {
        folder.UseAsStartFolder();
        folder.Write("base/panelgame.txt", "PanelType PanelGame\n");
        gameDef = CGameDef::LoadFromFile("/base/panelgame.txt");
        sysGameDefList.AddItem(gameDef);
        sysPluginGameList.AddItem(&game);
    }
    ~WorldGameGuard()
    {
        sysPluginGameList.RemoveItem(&game);
        sysGameDefList.DeleteItem(gameDef);
        sysNewGameType = "";
    }
    std::unique_ptr<COrvexDoc> NewDoc()
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = "PanelType";
        if (!doc->SetupGameDef(false))
            return nullptr;
        return doc;
    }

    PrefixGuard prefixes;
    TestFolder folder;
    WorldGame game;
    CGameDef* gameDef = nullptr;
};

// The first member of a widget fixture: the application exists before any widget.
struct AppFirst {
    AppFirst() { TestApp(); }
};
