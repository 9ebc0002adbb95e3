#pragma once
// Anything a map view can pick with the mouse. Selection and mouse events go
// either to the object itself or to its top-most ancestor, so a click on a
// brush face reaches the brush (or the entity owning the brush) with the face
// as the pick.
#include <cstddef>

class COrvexDoc;
class CMapView;

class CPickObject {
public:
    // View-kind bits of the view flags: a handle is drawn and picked only in
    // views whose kind bit is set; map objects keep 0.
    enum ViewKindBits {
        kViewPerspective = 1,
        kViewFront = 2,
        kViewBack = 4,
        kViewLeft = 8,
        kViewRight = 16,
        kViewTop = 32,
        kViewBottom = 64,
        kViewTexture = 128,
    };

    CPickObject() = default;
    CPickObject(const CPickObject&) = default;
    CPickObject& operator=(const CPickObject&) = default;

    // Every SDK object is allocated and released on the editor's heap, so
    // either module may delete what the other created.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // slot 0
    virtual ~CPickObject();
    // slots 1-8
    virtual bool OnSelect(COrvexDoc* doc, CPickObject* pick);
    virtual bool OnDeselect(COrvexDoc* doc, CPickObject* pick);
    virtual void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick);
    virtual void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick);
    virtual void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick);
    virtual void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick);
    virtual void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick);
    virtual bool OnPopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick);

    void SetParent(CPickObject* parent) { m_parent = parent; }
    // direct: the parent itself; otherwise the top-most ancestor. Null
    // without a parent.
    CPickObject* GetParent(bool direct) const;
    void SetViewFlags(int flags) { m_viewFlags = flags; }
    int GetViewFlags() const { return m_viewFlags; }

    // Dispatchers: a null pick is the receiver; with toTop the receiver's
    // top-most ancestor handles the event.
    bool Select(COrvexDoc* doc, CPickObject* pick, bool toTop);
    bool Deselect(COrvexDoc* doc, CPickObject* pick, bool toTop);
    void MouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);
    void MouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);
    void MouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);
    void MouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);
    void MouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);
    bool PopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick, bool toTop);

protected:
    CPickObject* m_parent = nullptr;
    int m_viewFlags = 0;

private:
    CPickObject* DispatchTarget(bool toTop);
};
