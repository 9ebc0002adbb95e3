#include "plugin/quake/CQuake2Map.h"

CQuake2Map::~CQuake2Map() = default;

void CQuake2Map::WriteBrush(CQBrush* brush, COrvexDoc*) { WriteBrushFaces(brush, FaceSyntax::kQuake2); }

// Quake 2 textures are listed by the last component of their path.
CShader* CQuake2Map::LookupShader(const CString& lowerName, COrvexDoc* doc)
{
    int cut = lowerName.ReverseFind('/');
    if (cut < 0)
        cut = lowerName.ReverseFind('\\');
    return CachedShader(cut < 0 ? lowerName : lowerName.Mid(cut + 1), doc, true);
}
