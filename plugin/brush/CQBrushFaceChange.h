#pragma once
// A texture change applied to the selected faces of brushes: deltas of the
// five alignment values and, when not empty, a new texture name.
#include "foundation/CString.h"
#include "plugin/brush/CQBrush.h"

class CQBrush::BrushFaceChange_t {
public:
    BrushFaceChange_t() = default;
    virtual ~BrushFaceChange_t() = default;

    float m_xShift = 0.0f;
    float m_yShift = 0.0f;
    float m_xScale = 0.0f;
    float m_yScale = 0.0f;
    float m_rotation = 0.0f;
    CString m_textureName;  // empty: each face keeps its texture
};
