#pragma once
// Base of the handles drawn in the map views. The document keeps selected and
// unselected handles in two lists; the holder is the list that has it now.
#include <cstdint>

#include "editor/model/CPickObject.h"
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/Math.h"

class CMapObject;

class CManipulator : public CPickObject, public CLLObject {
public:
    CManipulator() = default;
    // A copy keeps parent, view flags, selected flag and holder and starts
    // unlinked (the list part never copies membership).
    CManipulator(const CManipulator& src) = default;
    CManipulator& operator=(const CManipulator&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    ~CManipulator() override;
    // slot 9: draws the handle in the given view; the base draws nothing.
    virtual void OnDraw(CMapView* view);

    // What a handle draws in a view, in the view's world coordinates (under
    // the matrices OnDraw draws with), in one colour: line segments at the
    // line width OnDraw leaves as it is, then, when hasBox, a solid axis box
    // as R_DrawBox draws it.
    struct DrawnShape {
        static constexpr int kMaxSegments = 8;
        int segmentCount = 0;
        vec3 ends[kMaxSegments * 2];
        bool hasBox = false;
        vec3 boxMins, boxMaxs;
        uint32_t colour = 0;  // RGBA bytes in memory order
    };
    // Fills *out with exactly what OnDraw would draw in the view and
    // returns true; then the view may pick the handle on the processor and
    // draw handles of lines only together. The base returns false: not
    // known, so the handle is drawn by OnDraw and picked through the
    // selection buffer.
    virtual bool GetDrawnShape(CMapView* view, DrawnShape* out);
    // The map object the handle stands for where a press selects instead of
    // reaching the handle (track-animation mode): a brush's centre cross
    // stands for its brush. The base stands for none.
    virtual CMapObject* GetSelectTarget();

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    CLinkedList<CManipulator>* GetHolder() const { return m_holder; }
    void SetHolder(CLinkedList<CManipulator>* holder) { m_holder = holder; }

protected:
    bool m_selected = false;
    CLinkedList<CManipulator>* m_holder = nullptr;
};
