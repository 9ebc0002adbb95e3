#include "editor/dialogs/CSelectionColorPreview.h"

#include <unordered_set>

#include "editor/sdk/SysServices.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"

namespace {
constexpr int kPerspectiveViews = 1;
}

CSelectionColorPreview::CSelectionColorPreview(COrvexDoc* doc, const CObjProp* prop)
    : m_doc(doc), m_name(prop ? prop->GetName() : ""), m_displayName(prop ? prop->GetDisplayName() : ""),
      m_type(prop ? prop->GetType() : CObjProp::color)
{
    if (!m_doc)
        return;
    CLinkedList<CMapObject>* selection = m_doc->GetSelectedObjectList();
    for (CMapObject* o = selection->head; o; o = static_cast<CMapObject*>(o->next)) {
        CObjProp* own = CObjProp::FindProp(o->GetPropList(m_doc), m_name);
        m_saved.push_back({o, own != nullptr, own ? CString(own->GetString()) : CString()});
    }
}

void CSelectionColorPreview::WriteTo(CMapObject* object, const char* valueText)
{
    CObjProp temp;
    temp.SetName(m_name);
    temp.SetDisplayName(m_displayName);
    temp.SetType(m_type);
    temp.SetString(valueText);
    object->SetPropA(m_doc, &temp);
}

void CSelectionColorPreview::Redraw()
{
    if (m_doc->GetViewLightingFlag())
        Sys_RedrawWindows(kPerspectiveViews);
}

void CSelectionColorPreview::Apply(const char* valueText)
{
    if (!m_doc)
        return;
    CLinkedList<CMapObject>* selection = m_doc->GetSelectedObjectList();
    for (CMapObject* o = selection->head; o; o = static_cast<CMapObject*>(o->next))
        WriteTo(o, valueText);
    m_applied = true;
    Redraw();
}

void CSelectionColorPreview::Restore()
{
    if (!m_doc || !m_applied)
        return;
    // Only objects still selected (found by address, never read before):
    // the preview wrote to no others, and one gone meanwhile is skipped.
    std::unordered_set<CMapObject*> selected;
    CLinkedList<CMapObject>* selection = m_doc->GetSelectedObjectList();
    for (CMapObject* o = selection->head; o; o = static_cast<CMapObject*>(o->next))
        selected.insert(o);
    for (const Saved& saved : m_saved)
        if (saved.had && selected.count(saved.object))
            WriteTo(saved.object, saved.value);
    m_applied = false;
    Redraw();
}
