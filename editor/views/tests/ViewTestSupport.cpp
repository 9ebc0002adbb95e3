#include "editor/views/tests/ViewTestSupport.h"

#include <GL/gl.h>

#include "editor/render/RGL.h"
#include "editor/render/RPick.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"

namespace {
// Corners of each face, wound clockwise as seen from outside (the front
// faces of the 3D drawing).
const int kFaceCorners[6][4] = {
    {1, 5, 7, 3},  // +x
    {0, 2, 6, 4},  // -x
    {2, 3, 7, 6},  // +y
    {0, 4, 5, 1},  // -y
    {4, 6, 7, 5},  // +z
    {0, 1, 3, 2},  // -z
};
const vec3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
}  // namespace

ViewBox::ViewBox(const vec3& mins, const vec3& maxs, int objectClass)
    : m_mins(mins), m_maxs(maxs), m_class(objectClass)
{
    m_mesh.AllocMesh(24, 0);
    for (int f = 0; f < 6; ++f) {
        m_faces[f].SetParent(this);
        auto* poly = new CRenderMesh::poly_s;
        poly->m_indexCount = 4;
        poly->m_indices = new uint16_t[4];
        for (int k = 0; k < 4; ++k)
            poly->m_indices[k] = uint16_t(f * 4 + k);
        poly->m_pickName = &m_faces[f];
        m_mesh.m_polys.AddItem(poly);
    }
    m_mesh.m_color2DWire = 0xff000000u;  // black outlines
    m_mesh.m_color3DShaded = 0xffffffffu;
    m_mesh.m_color3DWire = 0xff00ff00u;
    Fill();
}

ViewBox::~ViewBox() { m_mesh.FreeMesh(); }

void ViewBox::Fill()
{
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const int c = kFaceCorners[f][k];
            m_mesh.m_positions[f * 4 + k] =
                vec3((c & 1) ? m_maxs.x : m_mins.x, (c & 2) ? m_maxs.y : m_mins.y, (c & 4) ? m_maxs.z : m_mins.z);
            m_mesh.m_normals[f * 4 + k] = kNormals[f];
            m_mesh.m_texCoords[f * 4 + k] = vec2(0, 0);
            m_mesh.m_colors[f * 4 + k] = 0xffffffffu;
        }
    m_mesh.Changed();
}

void ViewBox::MoveBy(const vec3& d)
{
    m_mins = m_mins + d;
    m_maxs = m_maxs + d;
    Fill();
}

void ViewHandle::OnDraw(CMapView* view)
{
    if (m_drawUnderNameZero)
        glLoadName(0);
    const vec3& l = view->Left();
    const vec3& u = view->Up();
    glColor4f(0, 0, 1, 1);
    glBegin(GL_QUADS);
    for (const auto& [a, b] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{-1, -1}, std::pair{1, -1}}) {
        const vec3 p = m_at + l * (float(a) * m_half) + u * (float(b) * m_half);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

void ViewGLTest::SetUp()
{
    ASSERT_TRUE(m_context.IsValid()) << "no EGL pbuffer context";
    ASSERT_TRUE(m_context.MakeCurrent());
    DeleteAllTextures();
    ASSERT_FALSE(R_glStartup());
}

void ViewGLTest::TearDown()
{
    m_context.MakeCurrent();
    while (CMapObject* o = m_doc.GetObjectList()->head) {
        m_doc.DetachObject(o);
        delete o;
    }
    while (CMapObject* o = m_doc.GetSelectedObjectList()->head) {
        m_doc.DetachObject(o);
        delete o;
    }
    DeleteAllTextures();
    m_context.DoneCurrent();
}

std::unique_ptr<CMapView> ViewGLTest::MakeView(int kind)
{
    auto view = std::make_unique<CMapView>(&m_doc, kind, m_host);
    view->CalcSize();
    return view;
}

std::vector<uint32_t> ViewGLTest::Draw(CMapView* view)
{
    m_context.MakeCurrent();
    view->OnDraw();
    std::vector<uint32_t> frame(size_t(kWidth * kHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

uint32_t ViewGLTest::Pixel(const std::vector<uint32_t>& frame, int x, int yDown) const
{
    return frame[size_t((kHeight - 1 - yDown) * kWidth + x)];
}

ViewBox* ViewGLTest::AddBox(const vec3& mins, const vec3& maxs, bool selected, int objectClass)
{
    auto* box = new ViewBox(mins, maxs, objectClass);
    if (selected)
        m_doc.AddObjectToSelection(box);
    else
        m_doc.AddObjectToMap(box);
    m_doc.BuildSelectionBounds();
    return box;
}
