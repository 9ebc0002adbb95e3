#pragma once
// What a map view needs from the window that shows it: its client size, an
// immediate repaint, its rendering context made current and released, and
// the cursor. The Qt widget implements it; tests use a fake.
class IMapViewHost {
public:
    virtual ~IMapViewHost() = default;
    // Client area in device pixels (what OpenGL draws into).
    virtual void GetClientSize(int* width, int* height) = 0;
    // Device pixels to a logical pixel of the window.
    virtual float PixelRatio() { return 1.0f; }
    // Repaints the view at once (synchronously).
    virtual void RepaintNow() = 0;
    // Makes the view's context current on its window; false without one.
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    // Moves the system cursor to a window point.
    virtual void SetCursorPos(int x, int y) = 0;
    virtual void ShowArrowCursor() = 0;
    virtual void ReleaseCapture() = 0;
    // Mouse input: the capture, the hidden cursor of drags, a cursor of the
    // standard table (1..9) and the keyboard focus.
    virtual void SetCapture() {}
    virtual void SetCursorHidden(bool hidden) { (void)hidden; }
    virtual void SetCursorShape(int index) { (void)index; }
    virtual void TakeFocus() {}
};
