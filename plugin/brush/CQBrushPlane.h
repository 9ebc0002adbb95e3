#pragma once
// One half-space handed to the brush builder, with the texture attributes of
// the face it becomes. The brush lies on the side normal . p <= d.
#include "foundation/CString.h"
#include "foundation/Math.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

class CShader;

struct CQBrush::BrushPlane_t {
    plane3 m_plane;
    CString m_textureName;
    CShader* m_shader = nullptr;  // not owned
    int m_surfaceFlags = 0;
    int m_contents = 0;
    int m_value = 0;
    // Fillers set these; they start as a face with no alignment so that a
    // record nobody filled still projects a texture sensibly.
    float m_rotation = 0.0f;
    float m_xShift = 0.0f;
    float m_yShift = 0.0f;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    // What the face the record was taken from holds of its face line (its
    // points while it keeps its plane, its alignment numbers), which the
    // face built on the record takes over: a carve or hollow piece lying on
    // a face of the brush it was cut from then writes that face's line.
    CQBrush::BrushFace_t::LinePoints_t m_linePoints;
    CQBrush::BrushFace_t::LineAlignment_t m_lineAlignment;
    CQBrush::BrushFace_t::LineNumbers_t m_lineNumbers;
};
