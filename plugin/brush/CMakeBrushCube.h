#pragma once
// The creation tree's "Brushes" entry for a cube.
#include "plugin/brush/CMakeBrushCreator.h"

class CMakeBrushCube : public CMakeBrushCreator {
public:
    const char* GetMenuName() override;
    CMapObject* Create(COrvexDoc* doc) override;
};
