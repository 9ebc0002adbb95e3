#pragma once
// The brush's popup menu: the game's per-document data fills its items and
// keeps it; whoever opens it sets the brush, face and view first.
#include "editor/model/CObjectMenu.h"
#include "plugin/brush/CQBrush.h"

class CCmdUI;
class CMapView;
class COrvexDoc;

class CQBrush::CQBrushParmsMenu : public CObjectMenu {
public:
    // Menu ids (the base adds kFirstId).
    enum {
        kEditFaces = 1,
        kEditVerts = 2,
        kLockTexture = 3,
        kGrabTexture = 4,
        kApplyTexture = 5,
        kSelectAllWithTexture = 6,
        kSnapToGrid = 7,
        kSelectSameContents = 8,
        kSelectSameSurface = 9,
        kUnlinkFromEntity = 10,
        kHollow = 11,
        kCarve = 12,
        kLinkToEntity = 64,  // 64 + n: the n-th brush-owning entity class
    };

    CQBrushParmsMenu() = default;
    ~CQBrushParmsMenu() override;

    void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override;
    void OnMenuItem(int id) override;

    CQBrush* m_brush = nullptr;
    BrushFace_t* m_face = nullptr;
    CMapView* m_view = nullptr;
    // The document of the view; null: the view's own, as the view services say.
    COrvexDoc* m_doc = nullptr;

private:
    COrvexDoc* Document() const;
    const char* FaceTextureName() const;
    void EditFaces(COrvexDoc* doc);
    void EditVerts(COrvexDoc* doc);
    void SnapToGrid(COrvexDoc* doc);
    void SelectByContents(COrvexDoc* doc, int contentsMask, int surfaceMask);
    void UnlinkFromEntity(COrvexDoc* doc);
    void LinkToEntity(COrvexDoc* doc, int n);
    bool CanUnlink(COrvexDoc* doc) const;
};
