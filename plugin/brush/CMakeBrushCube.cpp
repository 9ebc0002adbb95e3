#include "plugin/brush/CMakeBrushCube.h"

#include "plugin/brush/CQBrush.h"

const char* CMakeBrushCube::GetMenuName() { return "Brushes\nCube"; }

CMapObject* CMakeBrushCube::Create(COrvexDoc* doc) { return CQBrush::MakeCube(doc); }
