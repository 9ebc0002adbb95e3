/*
 * Default handlers and dispatch for pickable objects. Each public dispatcher chooses a receiver
 * with DispatchTarget: either the object itself or, with toTop and a parent, its top-most ancestor
 * from GetParent(false). It then calls the matching virtual On handler. The pick passed on
 * defaults to the object the call started on. The base handlers do nothing and report false, so
 * only subclasses that override them react.
 */
#include "editor/model/CPickObject.h"

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CPickObject)

CPickObject::~CPickObject() = default;

bool CPickObject::OnSelect(COrvexDoc*, CPickObject*) { return false; }
bool CPickObject::OnDeselect(COrvexDoc*, CPickObject*) { return false; }
void CPickObject::OnMouseDown(CMapView*, int, int, int, CPickObject*) {}
void CPickObject::OnMouseUp(CMapView*, int, int, int, CPickObject*) {}
void CPickObject::OnMouseMove(CMapView*, int, int, int, CPickObject*) {}
void CPickObject::OnMouseEnter(CMapView*, int, int, int, CPickObject*) {}
void CPickObject::OnMouseLeave(CMapView*, int, int, int, CPickObject*) {}
bool CPickObject::OnPopupMenu(CMapView*, int, int, int, CPickObject*) { return false; }

// Follows m_parent links up to the object that has none. For a face whose parent is a brush whose
// parent is an entity, GetParent(true) gives the brush and GetParent(false) gives the entity.
CPickObject* CPickObject::GetParent(bool direct) const
{
    if (direct || !m_parent)
        return m_parent;
    CPickObject* top = m_parent;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

// With toTop but no parent, the object is already the top, so it handles the event itself.
CPickObject* CPickObject::DispatchTarget(bool toTop)
{
    if (toTop && m_parent)
        return GetParent(false);
    return this;
}

bool CPickObject::Select(COrvexDoc* doc, CPickObject* pick, bool toTop)
{
    return DispatchTarget(toTop)->OnSelect(doc, pick ? pick : this);
}

bool CPickObject::Deselect(COrvexDoc* doc, CPickObject* pick, bool toTop)
{
    return DispatchTarget(toTop)->OnDeselect(doc, pick ? pick : this);
}

void CPickObject::MouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    DispatchTarget(toTop)->OnMouseDown(view, x, y, flags, pick ? pick : this);
}

void CPickObject::MouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    DispatchTarget(toTop)->OnMouseMove(view, x, y, flags, pick ? pick : this);
}

void CPickObject::MouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    DispatchTarget(toTop)->OnMouseUp(view, x, y, flags, pick ? pick : this);
}

void CPickObject::MouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    DispatchTarget(toTop)->OnMouseEnter(view, x, y, flags, pick ? pick : this);
}

void CPickObject::MouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    DispatchTarget(toTop)->OnMouseLeave(view, x, y, flags, pick ? pick : this);
}

bool CPickObject::PopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop)
{
    return DispatchTarget(toTop)->OnPopupMenu(view, x, y, flags, pick ? pick : this);
}
