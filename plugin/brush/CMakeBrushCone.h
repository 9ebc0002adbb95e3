#pragma once
// The creation tree's "Brushes" entry for a cone.
#include "plugin/brush/CMakeBrushCreator.h"

class CMakeBrushCone : public CMakeBrushCreator {
public:
    const char* GetMenuName() override;
    CMapObject* Create(COrvexDoc* doc) override;
};
