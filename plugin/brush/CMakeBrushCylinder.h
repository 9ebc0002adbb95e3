#pragma once
// The creation tree's "Brushes" entry for a cylinder.
#include "plugin/brush/CMakeBrushCreator.h"

class CMakeBrushCylinder : public CMakeBrushCreator {
public:
    const char* GetMenuName() override;
    CMapObject* Create(COrvexDoc* doc) override;
};
