#pragma once
// Shared by the view tests: a host that records what the view asks of it
// (and makes a headless context current when given one), a box object whose
// render mesh is six faces like a brush's, a handle that draws a square, and
// a started renderer on an EGL pbuffer of a fixed size.
#include <memory>
#include <vector>

#include "editor/model/CManipulator.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/IDocViews.h"
#include "editor/render/tests/EglContext.h"
#include "editor/views/CMapView.h"
#include "editor/views/IMapViewHost.h"

#include <gtest/gtest.h>

class FakeViewHost : public IMapViewHost {
public:
    FakeViewHost(int w, int h, IGLContextBinding* gl = nullptr) : width(w), height(h), m_gl(gl) {}
    void GetClientSize(int* w, int* h) override
    {
        *w = width;
        *h = height;
    }
    void RepaintNow() override { ++repaints; }
    bool MakeCurrent() override
    {
        ++makeCurrents;
        return m_gl && m_gl->MakeCurrent();
    }
    void DoneCurrent() override
    {
        ++doneCurrents;
        if (m_gl)
            m_gl->DoneCurrent();
    }
    void SetCursorPos(int x, int y) override
    {
        cursorX = x;
        cursorY = y;
    }
    void ShowArrowCursor() override { ++arrows; }
    void ReleaseCapture() override { ++releases; }

    int width, height;
    int repaints = 0, makeCurrents = 0, doneCurrents = 0, arrows = 0, releases = 0;
    int cursorX = -1, cursorY = -1;

private:
    IGLContextBinding* m_gl;
};

// One face of a ViewBox: picked as itself, selecting its box.
class ViewFace : public CPickObject {};

// An axis box drawn as six quads over 24 corners, each face its own polygon
// under its own pick name, as a brush draws; class 1, or 2 for an entity.
class ViewBox : public CMapObject {
public:
    ViewBox(const vec3& mins, const vec3& maxs, int objectClass = kClassBrush);
    ~ViewBox() override;
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return (m_mins + m_maxs) * 0.5f; }
    int GetClass() override { return m_class; }
    CMapObject* Clone() override { return new ViewBox(m_mins, m_maxs, m_class); }
    int GetNumRenderMeshes(CMapView*) override { return 1; }
    CRenderMesh* GetRenderMesh(int, CMapView*) override { return &m_mesh; }
    // Moves the box and refills its mesh in place, as a drag does.
    void MoveBy(const vec3& d);
    void Fill();

    vec3 m_mins, m_maxs;
    int m_class;
    CRenderMesh m_mesh;
    ViewFace m_faces[6];
};

// A square handle of the given half size around a point, drawn and picked
// in the views of its view flags.
class ViewHandle : public CManipulator {
public:
    ViewHandle(const vec3& at, float half, int viewFlags) : m_at(at), m_half(half) { SetViewFlags(viewFlags); }
    void OnDraw(CMapView* view) override;
    vec3 m_at;
    float m_half;
    bool m_drawUnderNameZero = false;
};

// Four panes for WinXYToVec3's look at the other views.
class ViewPanes : public IDocViews {
public:
    CMapView* panes[kViewCount] = {nullptr, nullptr, nullptr, nullptr};
    int killed = 0;
    int GetViewKind(int i) override { return panes[i] ? panes[i]->GetViewType() : 0; }
    void GetViewAxes(int, vec3*, vec3*) override {}
    void SetCamera(int, const vec3&, const vec3&) override {}
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int) override {}
    int GetActiveView() override { return -1; }
    void KillTrackPicks(CPickObject*) override { ++killed; }
    CMapView* GetMapView(int i) override { return panes[i]; }
};

// A started renderer on a W x H pbuffer, a document and a view factory.
class ViewGLTest : public ::testing::Test {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A view of the kind on the pbuffer, its size calculated.
    std::unique_ptr<CMapView> MakeView(int kind);
    // Draws the view as a paint would, then reads the whole frame.
    std::vector<uint32_t> Draw(CMapView* view);
    uint32_t Pixel(const std::vector<uint32_t>& frame, int x, int yDown) const;
    ViewBox* AddBox(const vec3& mins, const vec3& maxs, bool selected, int objectClass = CMapObject::kClassBrush);

    EglContext m_context{kWidth, kHeight};
    FakeViewHost m_host{kWidth, kHeight, &m_context};
    COrvexDoc m_doc;
};

// RGBA bytes of a pixel word.
inline uint32_t Rgb(uint32_t px) { return px & 0x00ffffffu; }
inline int Red(uint32_t px) { return int(px & 0xff); }
inline int Green(uint32_t px) { return int((px >> 8) & 0xff); }
inline int Blue(uint32_t px) { return int((px >> 16) & 0xff); }
