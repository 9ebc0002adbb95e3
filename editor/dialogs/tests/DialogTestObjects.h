/*
 * TestObject reports a fixed 8-unit box at the origin and fails its check while `faulty` is set,
 * writing "fault <UID>" as the message. It counts each CheckObject and SetPropA call in `checks`
 * and `writes`. SetPropA copies a passed property's string into its own property of the same name,
 * found in the list GetPropList returns. AddTestObject gives a new object its UID from the
 * document before adding it to the selection or to the map.
 */
#pragma once
// A small map object for the dialog tests: a box that can be made faulty,
// counts its checks, and holds one colour property "_color".
#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"

class TestObject : public CMapObject {
public:
    TestObject()
    {
        m_color = new CObjProp;
        m_color->SetName("_color");
        m_color->SetDisplayName("Colour");
        m_color->SetType(CObjProp::color);
        m_color->SetString("1.000000 1.000000 1.000000");
        m_props.AddItem(m_color);
    }
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = vec3(0, 0, 0);
        *maxs = vec3(8, 8, 8);
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return vec3(4, 4, 4); }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return nullptr; }
    bool CheckObject(CString& message, COrvexDoc*) override
    {
        ++checks;
        if (faulty)
            message = CStringFormat("fault %d", GetUID());
        return faulty;
    }
    CLinkedList<CObjProp>* GetPropList(COrvexDoc*) override { return &m_props; }
    void SetPropA(COrvexDoc*, CObjProp* prop) override
    {
        ++writes;
        // A property whose name the object lacks is still counted in writes but changes nothing.
        if (CObjProp* own = CObjProp::FindProp(&m_props, prop->GetName()))
            own->SetString(prop->GetString());
    }
    const char* Color() const { return m_color->GetString(); }
    void SetColor(const char* text) { m_color->SetString(text); }

    bool faulty = false;
    int checks = 0;
    int writes = 0;

private:
    CLinkedList<CObjProp> m_props{true};
    CObjProp* m_color;
};

inline TestObject* AddTestObject(COrvexDoc* doc, bool selected)
{
    TestObject* object = new TestObject;
    // The UID comes before the object joins the document, so a fault message and a tree item can
    // already name it.
    doc->AssignUID(object);
    if (selected)
        doc->AddObjectToSelection(object);
    else
        doc->AddObjectToMap(object);
    return object;
}
