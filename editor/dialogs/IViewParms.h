#pragma once
// What the view menu reads and changes of a map view: its kind, grid, field
// of view, clipping distance and display toggles, and the other views of its
// frame. The map view implements it.
class IViewParms {
public:
    // The display toggles of the menu.
    enum Toggle { kWireframe, kSelectedWireframe, kShaded, kIcons, kEntityNames };
    // View kinds (bit values).
    static constexpr int kPerspective = 1;
    static constexpr int kTexture = 128;
    static constexpr int kViewCount = 4;

    virtual ~IViewParms() = default;

    virtual int GetViewType() = 0;
    // Nothing when the kind is unchanged; otherwise the kind and the last
    // kind, the 2D axes, and the document's tracked picks dropped.
    virtual void SetViewType(int kind) = 0;
    // The kind and the last kind both become kind, tracked picks dropped.
    virtual void SetViewAndLastType(int kind) = 0;
    virtual void CalcSize() = 0;
    virtual void Repaint() = 0;

    virtual bool GetGridVisible() = 0;
    virtual void SetGridVisible(bool visible) = 0;
    virtual bool GetGridSnap() = 0;
    virtual void SetGridSnap(bool snap) = 0;
    virtual float GetGridSize() = 0;
    virtual void SetGridSize(float size) = 0;

    virtual bool GetToggle(Toggle which) = 0;
    virtual void SetToggle(Toggle which, bool on) = 0;

    virtual float GetFieldOfView() = 0;
    virtual void SetFieldOfView(float degrees) = 0;
    virtual float GetClipDistance() = 0;
    virtual void SetClipDistance(float distance) = 0;

    // The views of the active child frame (this one among them), in pane
    // order; returns how many were written (at most kViewCount).
    virtual int GetFrameViews(IViewParms* views[kViewCount]) = 0;

    // A 2D kind has a bit outside perspective and texture.
    static bool Is2D(int kind) { return (kind & ~(kPerspective | kTexture)) != 0; }
};
