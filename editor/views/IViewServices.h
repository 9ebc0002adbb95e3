#pragma once
// What the views' mouse handling and the selection handles need from the
// shell beyond the Sys_ services every build has: turning and scaling
// objects, the cursor and the mouse capture, the object menu, creating an
// object at a view point, the coordinate pane, the copy step of a
// Shift-drag, the object tree and the click clock. The application installs
// its own (the shell's Sys_ services); without one a headless default does
// what those services do for the selection and the view's window.
#include <cstdint>

#include "foundation/Math.h"
#include "foundation/dvec3.h"

class CMapObject;
class CMapView;
class CObjectMenu;
class COrvexDoc;
class CPickObject;

// The scale record handed to Scale: A0 the fixed point, A1 the factors, A2
// and A3 the old minimum and maximum, A4 and A5 the new ones, then the
// document. The object's ScaleObject receives A1, A0, A2, A3, A4, A5.
struct ViewScaleRecord {
    vec3 a[6];
    COrvexDoc* doc;
};
// The rotate record: the rotation, its centre and the document.
struct ViewRotateRecord {
    mat3x3 rotation;
    vec3 centre;
    COrvexDoc* doc;
};

class IViewServices {
public:
    virtual ~IViewServices() = default;
    // Walk callbacks over the selection (a record*, unused); return 0.
    virtual int Rotate(CMapObject* object, void* record, void* unused);
    virtual int Scale(CMapObject* object, void* record, void* unused);
    // Shows or hides the cursor (repeated until the display count is >= 0
    // or < 0); view is the view asking, so that its window can follow.
    virtual void ShowCursor(CMapView* view, bool show);
    // Captures the mouse to the view; null releases the capture.
    virtual void SetMouseCapture(CMapView* view);
    // -1: the view forgets its cursor and shows the arrow; 1..9 a cursor of
    // the standard table becomes the view's cursor.
    virtual void SetCursor(CMapView* view, int index);
    virtual void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu);
    // The view's own popup menu (null when there is none).
    virtual CObjectMenu* ViewMenu(CMapView* view);
    virtual void CreateObjectAtCursor(CMapView* view, int x, int y);
    // The view-coordinate pane of the status bar.
    virtual void CoordText(const char* text);
    // Copies the selection in place and selects the copies (one "Clone"
    // undo step); false when nothing was copied.
    virtual bool CloneSelectionInPlace(COrvexDoc* doc);
    // Selects an object's or a group's item in the object tree.
    virtual void SelectObjectItem(int uid);
    // The document of the active child frame's view; without a shell every
    // document counts as active.
    virtual bool IsActiveDocument(COrvexDoc* doc);
    // True for a spline track (the one pick that keeps its menu in
    // track-animation mode).
    virtual bool IsSplineTrack(CPickObject* pick);
    // Makes the view the active view of its frame.
    virtual void SetActiveView(CMapView* view);
    // Milliseconds of a steady clock (the double-click window).
    virtual uint32_t TimeMs();
    // How far apart, in pixels, the two clicks of a double click may lie
    // (the platform's setting).
    virtual int DoubleClickDistance();
    // The cursor's display count (0 shown; below 0 hidden).
    int CursorCount() const { return m_nCursorCount; }

protected:
    int m_nCursorCount = 0;
};

// The installed services (never null: the default when none is installed).
IViewServices* View_Services();
// Installs services (null restores the default); returns the previous ones.
IViewServices* View_SetServices(IViewServices* services);

// Walk callbacks of CLinkedList<CMapObject>::WalkList through the services.
int View_Rotate(CMapObject* object, void* record, void* unused);
int View_Scale(CMapObject* object, void* record, void* unused);
// One applied step of a handle's scale: the first step of a drag opens the
// "Scale" undo action (and sets *undoStarted); each scales the selection
// exactly by factors about centre onto the new bounds (ScaleObjectAbout),
// rebuilds the bounds and redraws the editing views.
void View_ScaleSelectionAbout(COrvexDoc* doc, bool* undoStarted, const dvec3& scale, const dvec3& centre,
                              const dvec3& newMins, const dvec3& newMaxs);
