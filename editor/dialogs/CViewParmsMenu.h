#pragma once
// The popup menu of a map view (a right click in its top-left corner): the
// grid, the view kind, the 3D display toggles, the field of view and the
// clipping distance. Its ids are menu-local; the document routes them back.
#include "editor/model/CObjectMenu.h"

class IViewParms;

class CViewParmsMenu : public CObjectMenu {
public:
    // Menu-local ids.
    enum : int {
        kGridVisible = 0,
        kGridSnap = 11,
        kGrid1 = 12,
        kTextures = 31,
        kTop = 32,
        kBottom = 33,
        kLeft = 34,
        kRight = 35,
        kFront = 36,
        kBack = 37,
        kPerspective = 38,
        kWireframe = 39,
        kSetFov = 40,
        kSetClip = 41,
        kShaded = 42,
        kEntityNames = 43,
        kSelectedWireframe = 44,
        kIcons = 45,
    };
    // The near plane of the perspective projection: the clipping distance
    // must lie well beyond it.
    static constexpr float kNearPlane = 4.0f;
    // What a view keeps: the dialogs take exactly these ranges and the view
    // holds anything else (a damaged file, a plug-in) to them.
    static constexpr float kMinFieldOfView = 1.0f;
    static constexpr float kMaxFieldOfView = 179.0f;
    static constexpr float kMinClipDistance = 16.0f;
    static constexpr float kMaxClipDistance = 1048576.0f;

    explicit CViewParmsMenu(IViewParms* view);

    void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override;
    void OnMenuItem(int id) override;

    // The value typed into the dialogs, or old when the text is no number
    // or out of the view's range (the limits above, both included).
    static float ReadFieldOfView(const char* text, float old);
    static float ReadClipDistance(const char* text, float old);
    // View kind of a kind item (31 to 38), 0 for other ids.
    static int KindOfItem(int id);
    // Grid size of a grid item (1 to 10, 12), 0 for other ids.
    static float GridOfItem(int id);

    IViewParms* m_pView;

private:
    void SetFieldOfView();
    void SetClipDistance();
};
