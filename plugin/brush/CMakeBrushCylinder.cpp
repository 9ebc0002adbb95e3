#include "plugin/brush/CMakeBrushCylinder.h"

#include "plugin/brush/CQBrush.h"

const char* CMakeBrushCylinder::GetMenuName() { return "Brushes\nCylinder"; }

CMapObject* CMakeBrushCylinder::Create(COrvexDoc* doc) { return CQBrush::MakeCylinder(doc); }
