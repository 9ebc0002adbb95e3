#pragma once
// Makes the drag, rotate and scale handles of a selection. The document
// decides which handles exist and how they are set up; the handle classes
// that draw and react (drag/rotate arrows, scale boxes, scale arrows) come
// from the views' handle code, which installs a factory in
// sysSelectionHandleFactory. Without one the document makes plain handles
// that carry the set-up and draw nothing.
#include <cstdint>

#include "foundation/Math.h"

class CManipulator;
class COrvexDoc;

struct SelectionHandleSetup {
    enum Kind { kDragRotate = 0, kScaleBox = 1, kScaleArrow = 2 };

    Kind kind = kDragRotate;
    const char* label = "";
    // Drag/rotate and scale arrows: the axis; scale boxes: the direction
    // (each component -1, 0 or +1).
    vec3 axis;
    float arrowLength = 0.0f;
    float boxSize = 0.0f;
    bool boxScreenSize = false;
    uint32_t colour = 0;
    uint32_t hoverColour = 0;
    int viewMask = 0;
    // Where each origin coordinate is read from: pointers into the document,
    // so the handle follows rebuilt bounds without being re-created.
    const vec3* originX = nullptr;
    const vec3* originY = nullptr;
    const vec3* originZ = nullptr;
};

class ISelectionHandleFactory {
public:
    virtual ~ISelectionHandleFactory() = default;
    // A new handle on the editor's heap, in no list.
    virtual CManipulator* MakeHandle(COrvexDoc* doc, const SelectionHandleSetup& setup) = 0;
};
