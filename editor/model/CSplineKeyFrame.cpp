/*
 * Out-of-line destructor of a spline key; nothing is released by hand.
 */
#include "editor/model/CSplineKeyFrame.h"

CSplineKeyFrame::~CSplineKeyFrame() = default;
