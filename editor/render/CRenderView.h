#pragma once
// What drawing and picking read of one map view: its kind and size, grid,
// zoom, 2D centre, edges and axes, camera, field of view and clip, display
// toggles, browser scroll and thumbnail size, the drag box corners and the
// saved OpenGL state of its context. The map view (editor/views) builds on
// it and hands itself to the renderer as one; the renderer hands the map
// view on to the objects it draws and picks, which take it as CMapView.
//
// Coordinates are device pixels of the client area, y downward.
#include <cstdint>

#include "editor/model/COrientation.h"
#include "editor/render/RGL.h"
#include "foundation/Math.h"

class CMapView;
class COrvexDoc;
class CShader;
class CViewBatches;

class CRenderView {
public:
    // View kinds; also masks of handles and redraws.
    enum ViewKind {
        kPerspective = 1,
        kFront = 2,
        kBack = 4,
        kLeft = 8,
        kRight = 16,
        kTop = 32,
        kBottom = 64,
        kTexture = 128,
    };
    static bool Is2DKind(int kind) { return (kind & ~0x81) != 0; }
    static const char* ViewTypeString(int kind)
    {
        switch (kind) {
        case kPerspective: return "perspective";
        case kFront: return "front";
        case kBack: return "back";
        case kLeft: return "left";
        case kRight: return "right";
        case kTop: return "top";
        case kBottom: return "bottom";
        case kTexture: return "texture";
        default: return "none";
        }
    }

    CRenderView(const CRenderView&) = delete;
    CRenderView& operator=(const CRenderView&) = delete;

    // The map view itself, as the objects drawn or picked in it take it.
    CMapView* GetMapView() const { return m_pMapView; }
    COrvexDoc* GetDocument() const { return m_pDoc; }
    int GetViewType() const { return m_nViewType; }
    const char* GetViewTypeString() const { return ViewTypeString(m_nViewType); }
    float GetGridSize() const { return m_fGridSize; }
    bool GetGridSnap() const { return m_bGridSnap; }

    // The view's window and context, as the view keeps them: whether it has
    // a window, its context made current for work outside a paint and let
    // go again, and the frame shown (the window shows it when the paint
    // ends; false when nothing is current to show).
    virtual bool HasWindow() const = 0;
    virtual bool BindGL() = 0;
    virtual bool UnbindGL() = 0;
    virtual bool SwapBuffers() = 0;
    // Drawing data of the batched map drawing (kept per view).
    virtual CViewBatches* GetBatches() = 0;

    // ---- members read directly by the drawing, picking and mouse code ----
    float m_fGridSize = 16.0f;
    bool m_bGridSnap = true;
    int m_nViewType = 0;
    glState_s m_GLState;
    float m_fTextureScroll = 0.0f;
    float m_fThumbnailSize = 64.0f;
    CShader* m_pHoverShader = nullptr;
    float m_fWidth = 0, m_fHeight = 0, m_fHalfWidth = 0, m_fHalfHeight = 0;
    float m_fVisibleWidth = 0, m_fVisibleHeight = 0;
    float m_fCenterX = 0, m_fCenterY = 0;
    // centre x + a, centre x - a, centre y + b, centre y - b
    float m_fLeftEdge = 0, m_fRightEdge = 0, m_fTopEdge = 0, m_fBottomEdge = 0;
    float m_fMinX = 0, m_fMaxX = 0, m_fMinY = 0, m_fMaxY = 0;
    float m_fScale = 0.5f, m_fInvScale = 2.0f;
    bool m_bGridVisible = true, m_bWireframe = false, m_bSelectedWireframe = true, m_bEntityNames = true,
         m_bShaded = true, m_bDragBox = false, m_bIcons = true;
    int m_nPressX = 0, m_nPressY = 0, m_nLastX = 0, m_nLastY = 0;
    vec3 m_vCamera{0.0f, -1024.0f, 0.0f};
    float m_fFOV = 90.0f;
    float m_fClipDistance = 8000.0f;
    COrientation m_Axes2D;
    COrientation m_Camera;
    // Device pixels to a logical pixel of the window (the display's scale):
    // what the view's own text and the browser's sheet are sized by.
    float m_fPixelRatio = 1.0f;

    // The view's left, up and forward axes.
    const vec3& Left() const { return Is2DKind(m_nViewType) ? m_Axes2D.m_yAxis : m_Camera.m_yAxis; }
    const vec3& Up() const { return Is2DKind(m_nViewType) ? m_Axes2D.m_zAxis : m_Camera.m_zAxis; }
    const vec3& Forward() const { return Is2DKind(m_nViewType) ? m_Axes2D.m_xAxis : m_Camera.m_xAxis; }

protected:
    // mapView is the view being built on this (its own this).
    CRenderView(CMapView* mapView, COrvexDoc* doc) : m_pMapView(mapView), m_pDoc(doc) {}
    ~CRenderView() = default;

    CMapView* const m_pMapView;
    COrvexDoc* m_pDoc;
};
