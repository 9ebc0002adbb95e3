#include "plugin/brush/CMakeBrushCone.h"

#include "plugin/brush/CQBrush.h"

const char* CMakeBrushCone::GetMenuName() { return "Brushes\nCone"; }

CMapObject* CMakeBrushCone::Create(COrvexDoc* doc) { return CQBrush::MakeCone(doc); }
