#include "plugin/brush/CQBrushHandle_Manipulator.h"

CQBrushHandle_Manipulator::CQBrushHandle_Manipulator(CQBrush* brush) : m_brush(brush)
{
    SetViewFlags(kViewMask);
}

CQBrushHandle_Manipulator::~CQBrushHandle_Manipulator() = default;
