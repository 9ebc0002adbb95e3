#include "plugin/quake/CQuake2Map.h"

CQuake2Map::~CQuake2Map() = default;

void CQuake2Map::WriteBrush(CQBrush* brush, COrvexDoc*) { WriteBrushFaces(brush, FaceSyntax::kQuake2); }

// A face takes the texture its map names, by its whole path; a name no
// texture has whole is taken as the last component of a listed one's.
CShader* CQuake2Map::LookupShader(const CString& lowerName, COrvexDoc* doc)
{
    if (CShader* named = CachedShader(lowerName, doc, false))
        return named;
    int cut = lowerName.ReverseFind('/');
    if (cut < 0)
        cut = lowerName.ReverseFind('\\');
    return CachedShader(cut < 0 ? lowerName : lowerName.Mid(cut + 1), doc, true);
}
