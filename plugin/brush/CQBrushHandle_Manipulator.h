#pragma once
// The small cross at a brush's centre in the 2D views, by which an unselected
// brush is picked. The brush makes it when it is added to the map or shown;
// the document's handle lists own it.
#include "editor/model/CManipulator.h"

class CQBrush;

class CQBrushHandle_Manipulator : public CManipulator {
public:
    // Every view kind but the perspective and texture views.
    static constexpr int kViewMask = -130;

    explicit CQBrushHandle_Manipulator(CQBrush* brush);
    ~CQBrushHandle_Manipulator() override;

    CQBrush* m_brush = nullptr;
    bool m_hover = false;
    bool m_armed = false;  // a press started a selection drag on it
    bool m_moved = false;  // that drag moved the selection
};
