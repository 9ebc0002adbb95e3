#include "plugin/quake/CQuake3Map.h"

CQuake3Map::~CQuake3Map() = default;

void CQuake3Map::WriteBrush(CQBrush* brush, COrvexDoc*) { WriteBrushFaces(brush, FaceSyntax::kQuake3); }
