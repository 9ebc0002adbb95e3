#include "plugin/brush/CQBrushVertex_Manipulator.h"

CQBrushVertex_Manipulator::CQBrushVertex_Manipulator(CQBrush* brush, vec3* position)
    : m_position(position), m_brush(brush)
{
    SetViewFlags(kViewMask);
}

CQBrushVertex_Manipulator::~CQBrushVertex_Manipulator() = default;
