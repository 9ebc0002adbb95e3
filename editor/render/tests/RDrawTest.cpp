#include "editor/model/CRenderMesh.h"
#include "editor/render/RDraw.h"
#include "editor/render/RFontBitmaps.h"
#include "editor/sdk/RGeometry.h"
#include "editor/render/tests/RenderTestSupport.h"

#include <QFont>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct FeedbackVertex {
    float x, y, z;
};

struct FeedbackItem {
    GLenum token;
    std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode (window coordinates) and parses what came back.
template <typename Draw>
std::vector<FeedbackItem> Feedback(Draw draw)
{
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<FeedbackItem> items;
    for (GLint i = 0; i < n;) {
        FeedbackItem item{GLenum(buffer[size_t(i++)]), {}};
        int count = 0;
        switch (item.token) {
        case GL_POLYGON_TOKEN: count = int(buffer[size_t(i++)]); break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN: count = 2; break;
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: count = 1; break;
        case GL_PASS_THROUGH_TOKEN: ++i; break;
        default: ADD_FAILURE() << "unknown token " << item.token; return items;
        }
        for (int k = 0; k < count; ++k, i += 3)
            item.vertices.push_back({buffer[size_t(i)], buffer[size_t(i + 1)], buffer[size_t(i + 2)]});
        items.push_back(item);
    }
    return items;
}

// Window coordinates equal object x and y on the 64 x 64 surface.
class DrawTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 64, 0, 64, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(DrawTest, BoxDrawsSixQuadsOverItsExtents)
{
    const auto items = Feedback([] { R_DrawBox(vec3(10, 20, -5), vec3(30, 40, 5)); });
    ASSERT_EQ(items.size(), 12u);  // each quad comes back as two triangles
    for (const FeedbackItem& it : items) {
        EXPECT_EQ(it.token, GLenum(GL_POLYGON_TOKEN));
        ASSERT_EQ(it.vertices.size(), 3u);
        for (const FeedbackVertex& v : it.vertices) {
            EXPECT_TRUE(v.x == 10 || v.x == 30) << v.x;
            EXPECT_TRUE(v.y == 20 || v.y == 40) << v.y;
        }
    }
}

TEST_F(DrawTest, BoxFacesAreWoundOutward)
{
    // Seen from +z with back faces culled, only the top face has area left,
    // at the depth of max z.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    const auto top = Feedback([] { R_DrawBox(vec3(10, 20, -5), vec3(30, 40, 5)); });
    const auto topOnly = Feedback([] {
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 5);
        glEnd();
    });
    ASSERT_EQ(topOnly.size(), 1u);
    const float topDepth = topOnly[0].vertices[0].z;
    int withArea = 0;
    for (const FeedbackItem& it : top) {
        const auto& v = it.vertices;
        const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        if (std::fabs(area) < 1e-3f) continue;
        ++withArea;
        EXPECT_GT(area, 0);
        for (const FeedbackVertex& p : v) EXPECT_FLOAT_EQ(p.z, topDepth);
    }
    EXPECT_EQ(withArea, 2);
    glDisable(GL_CULL_FACE);
}

// A font of blank glyphs 8 pixels wide, one list per byte.
void MakeBlankFont(int listBase)
{
    for (int c = 0; c < 256; ++c) {
        glNewList(GLuint(listBase + c), GL_COMPILE);
        static const GLubyte none = 0;
        glBitmap(0, 0, 0, 0, 8, 0, &none);
        glEndList();
    }
}

TEST_F(DrawTest, StringsDrawOneGlyphPerByteFromTheirPosition)
{
    MakeBlankFont(R_FONT_OVERLAY);
    const struct {
        const char* text;
        float x, y, z;
        bool xy;
    } cases[] = {
        {"abc", 5, 14, 0, true},
        {"x", 20, 30, 0, true},
        {"\xe9t\xe9", 3, 4, 2, false},  // bytes, not characters
        {"name with spaces", 1, 50, -1, false},
    };
    for (const auto& c : cases) {
        const auto items = Feedback([&] {
            if (c.xy)
                R_DrawStringXY(c.x, c.y, R_FONT_OVERLAY, c.text);
            else
                R_DrawStringXYZ(vec3(c.x, c.y, c.z), R_FONT_OVERLAY, c.text);
        });
        ASSERT_EQ(items.size(), std::strlen(c.text)) << c.text;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].token, GLenum(GL_BITMAP_TOKEN));
            EXPECT_FLOAT_EQ(items[i].vertices[0].x, c.x + 8.0f * float(i)) << c.text << " glyph " << i;
            EXPECT_FLOAT_EQ(items[i].vertices[0].y, c.y) << c.text;
        }
        GLint base = 0;
        glGetIntegerv(GL_LIST_BASE, &base);
        EXPECT_EQ(base, R_FONT_OVERLAY);
    }
}

TEST_F(DrawTest, EmptyOrNullTextMakesNoOpenGLCall)
{
    MakeBlankFont(R_FONT_NAMES);
    glListBase(7);
    glRasterPos2f(1, 2);
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        const auto items = Feedback([&] {
            R_DrawStringXY(30, 30, R_FONT_NAMES, text);
            R_DrawStringXYZ(30, 30, 1, R_FONT_NAMES, text);
            R_DrawStringXYZ(vec3(30, 30, 1), R_FONT_NAMES, text);
        });
        EXPECT_TRUE(items.empty());
        GLint base = 0;
        glGetIntegerv(GL_LIST_BASE, &base);
        EXPECT_EQ(base, 7);
        GLfloat raster[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        EXPECT_FLOAT_EQ(raster[0], 1);
        EXPECT_FLOAT_EQ(raster[1], 2);
    }
    glListBase(0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Lit pixels in a window of the read-back colour buffer.
int LitPixels(int x0, int y0, int w, int h)
{
    std::vector<unsigned char> pixels(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 127;
    return lit;
}

TEST_F(DrawTest, QtFontGlyphsBecomeBitmapListsThatDraw)
{
    ASSERT_TRUE(EnsureGuiApplication());
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    ASSERT_TRUE(R_glUseFontBitmaps(font, 0, 255, R_FONT_NAMES));
    EXPECT_TRUE(glIsList(R_FONT_NAMES + 'H'));
    EXPECT_TRUE(glIsList(R_FONT_NAMES + 254));
    EXPECT_FALSE(glIsList(R_FONT_NAMES + 255));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // the pixel store is put back

    const struct {
        const char* text;
        bool ink;
        bool advances;
    } cases[] = {
        {"H", true, true},
        {"HH", true, true},
        {" ", false, true},
        {"\x80", true, true},  // the euro sign of the Windows code page
        {"\x01", false, false},
    };
    int singleH = 0;
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        R_DrawStringXY(10, 20, R_FONT_NAMES, c.text);
        GLfloat raster[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        const int lit = LitPixels(0, 0, 64, 64);
        EXPECT_EQ(lit > 0, c.ink) << c.text;
        EXPECT_EQ(raster[0] > 10, c.advances) << c.text;
        // Ink sits above the baseline, from the raster position rightward.
        if (c.ink) {
            EXPECT_EQ(LitPixels(0, 0, 64, 20) + LitPixels(0, 20, 10, 44), 0) << c.text;
        }
        if (std::strcmp(c.text, "H") == 0) singleH = lit;
        if (std::strcmp(c.text, "HH") == 0) {
            EXPECT_EQ(lit, 2 * singleH);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(BoxMesh, SolidAndOutlineIndexLists)
{
    static const uint16_t kFront[36] = {0, 1, 2, 2, 3, 0, 6, 5, 4, 4, 7, 6, 5, 1, 0, 0, 4, 5,
                                        3, 2, 6, 6, 7, 3, 0, 3, 7, 7, 4, 0, 6, 2, 1, 1, 5, 6};
    static const uint16_t kBack[36] = {2, 1, 0, 0, 3, 2, 4, 5, 6, 6, 7, 4, 0, 1, 5, 5, 4, 0,
                                       6, 2, 3, 3, 7, 6, 7, 3, 0, 0, 4, 7, 1, 2, 6, 6, 5, 1};
    const uint16_t E = 0xFFFF;
    static const uint16_t kLines[60] = {0, 1, 2, 0, E, 2, 3, 0, 2, E, 6, 5, 4, 6, E, 4, 7, 6, 4, E,
                                        5, 1, 0, 5, E, 0, 4, 5, 0, E, 3, 2, 6, 3, E, 6, 7, 3, 6, E,
                                        0, 3, 7, 0, E, 7, 4, 0, 7, E, 6, 2, 1, 6, E, 1, 5, 6, 1, E};
    const struct {
        bool solid, bothSides;
        int kind, primitives;
        std::vector<uint16_t> indices;
    } cases[] = {
        {true, false, CRenderMesh::kTriangles, 12, std::vector<uint16_t>(kFront, kFront + 36)},
        {true, true, CRenderMesh::kTriangles, 24, [] {
             std::vector<uint16_t> v(kFront, kFront + 36);
             v.insert(v.end(), kBack, kBack + 36);
             return v;
         }()},
        {false, false, CRenderMesh::kLineStrips, 60, std::vector<uint16_t>(kLines, kLines + 60)},
        {false, true, CRenderMesh::kLineStrips, 60, std::vector<uint16_t>(kLines, kLines + 60)},
    };
    for (const auto& c : cases) {
        CRenderMesh mesh;
        // Whatever the mesh held before is replaced.
        mesh.AllocMesh(3, 1);
        mesh.m_shader = reinterpret_cast<CShader*>(&mesh);
        mesh.m_texture = reinterpret_cast<RTex_s*>(&mesh);
        mesh.m_color2DWire = 0x11223344;
        R_MakeBoxMeshCmds(&mesh, vec3(-1, -2, -3), vec3(4, 5, 6), c.solid, c.bothSides);
        EXPECT_EQ(mesh.m_kind, c.kind);
        EXPECT_EQ(mesh.m_primitiveCount, c.primitives);
        const size_t n = c.kind == CRenderMesh::kTriangles ? size_t(c.primitives) * 3 : size_t(c.primitives);
        ASSERT_EQ(n, c.indices.size());
        EXPECT_EQ(std::vector<uint16_t>(mesh.m_indices, mesh.m_indices + n), c.indices)
            << "solid " << c.solid << " both " << c.bothSides;
        EXPECT_EQ(mesh.m_vertexCount, 8);
        vec3 corners[8];
        R_ExtractBBoxPoints(vec3(-1, -2, -3), vec3(4, 5, 6), corners);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(mesh.m_positions[i].x, corners[i].x);
            EXPECT_EQ(mesh.m_positions[i].y, corners[i].y);
            EXPECT_EQ(mesh.m_positions[i].z, corners[i].z);
            EXPECT_NEAR(mesh.m_normals[i].x, 0.70710678f, 1e-6f);
            EXPECT_NEAR(mesh.m_normals[i].y, 0.70710678f, 1e-6f);
            EXPECT_EQ(mesh.m_normals[i].z, 0.0f);
        }
        EXPECT_EQ(mesh.m_shader, nullptr);
        EXPECT_EQ(mesh.m_texture, nullptr);
        EXPECT_EQ(mesh.m_texCoords, nullptr);  // the old arrays went with FreeMesh
        EXPECT_EQ(mesh.m_color2DWire, 0x11223344u);
        mesh.FreeMesh();
    }
}

TEST(BoxMesh, RebuildingReleasesThePreviousBox)
{
    CRenderMesh mesh;
    for (int i = 0; i < 3; ++i) R_MakeBoxMeshCmds(&mesh, vec3(0, 0, 0), vec3(1, 1, 1), i % 2 == 0, true);
    EXPECT_EQ(mesh.m_primitiveCount, 24);
    mesh.FreeMesh();
    EXPECT_EQ(mesh.m_positions, nullptr);
    EXPECT_EQ(mesh.m_indices, nullptr);
}

} // namespace
