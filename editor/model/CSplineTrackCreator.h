#pragma once
// The creation tree's spline track: one curved segment of two seconds,
// placed at the cursor like any other new object; split it for more.
#include "editor/model/CObjectCreator.h"

class CSplineTrackCreator : public CObjectCreator {
public:
    static constexpr const char* kMenuName = "Tracks\nSpline Track";
    static constexpr int kDuration = 2000;

    void Release() override { delete this; }
    const char* GetMenuName() override { return kMenuName; }
    CMapObject* Create(COrvexDoc* doc) override;
};
