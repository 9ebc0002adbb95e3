#pragma once
// Merges the vertices of a brush that lie within a distance of each other and
// removes the faces that collapse. Runs silently on every brush read from map
// text, and after a vertex drag once the user agrees.
class CQBrush;
class COrvexDoc;

class CQBrushWeld {
public:
    // A face never keeps more corners than this through a weld.
    static constexpr int kMaxFaceCorners = 256;

    // eps: the distance on every axis within which positions merge. ask: the
    // "Weld Verts" question first; No leaves the brush exactly as it was. A
    // brush with more distinct positions than the vertex pool holds, or a face
    // with more than kMaxFaceCorners corners, is left as it is.
    static void WeldVerts(CQBrush& brush, COrvexDoc* doc, float eps, bool ask);
};
