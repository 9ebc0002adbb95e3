#pragma once
// One key of a spline track's rotation, field-of-view or event list.
#include "foundation/CLLObject.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CSplineKeyFrame : public CLLObject {
public:
    CSplineKeyFrame() = default;
    ~CSplineKeyFrame() override;

    // Euler angles in degrees (rotation), x = field of view in degrees
    // (field of view), zero for events.
    vec3 m_vValue;
    // The event's script text; empty for the other kinds.
    CString m_strText;
    // Milliseconds.
    int m_nTime = 0;
};
