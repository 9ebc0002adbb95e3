// An entity's icon drawn for real: the mesh it hands a view, textured with
// the texture cache's image through the renderer, on an EGL pbuffer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IMapViewServices.h"
#include "editor/render/RGL.h"
#include "editor/sdk/RTexture.h"
#include "editor/sdk/TexCache.h"
#include "editor/render/tests/RenderTestSupport.h"
#include "foundation/tests/ImageFixtures.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/StubPluginGame.h"

namespace {

// A 2D view looking down the Z axis: icons face it across X (right) and Y (up).
class FlatView : public IMapViewServices {
public:
    FlatView() : m_previous(MapView_SetServices(this)) {}
    ~FlatView() override { MapView_SetServices(m_previous); }
    int GetViewKind(CMapView*) override { return 32; }
    bool GetShowIcons(CMapView*) override { return true; }
    void GetFacingAxes(CMapView*, vec3* y, vec3* z) override
    {
        *y = vec3(1.0f, 0.0f, 0.0f);
        *z = vec3(0.0f, 1.0f, 0.0f);
    }
    COrvexDoc* GetDocument(CMapView*) override { return nullptr; }
    void BeginDragSel(CMapView*, int, int, int) override {}
    bool DragSel(CMapView*, int, int, int) override { return false; }
    void DisplayObjectMenu(CMapView*, int, int, CObjectMenu*) override {}
    void ReleaseMouseCapture(CMapView*) override {}

private:
    IMapViewServices* m_previous;
};

class EntityDraw : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_folder.UseAsStartFolder();
        // An 8 x 8 image shown 2 x 2 map units large.
        m_folder.Write("icons/red.bmp", MakeBMP(24, 8, 8, true));
        m_folder.Write("base/icons.txt",
                       "Icons IconGame\nmarker : \"Marker\" { $att icon \"/icons/red.bmp\" = \"2 2\" }\n");
        m_gameDef = CGameDef::LoadFromFile("/base/icons.txt");
        sysGameDefList.AddItem(m_gameDef);
        sysPluginGameList.AddItem(&m_game);
        TC_Init();
    }
    void TearDown() override
    {
        m_doc.reset();
        TC_PurgeAll();
        sysPluginGameList.RemoveItem(&m_game);
        sysGameDefList.DeleteItem(m_gameDef);
        sysNewGameType = "";
        RendererTest::TearDown();
    }

    PrefixGuard m_prefixes;
    TestFolder m_folder;
    StubPluginGame m_game{"IconGame"};
    CGameDef* m_gameDef = nullptr;
    std::unique_ptr<COrvexDoc> m_doc;
};

TEST_F(EntityDraw, TheIconQuadShowsTheCachedImageWhereTheEntityStands)
{
    m_doc = std::make_unique<COrvexDoc>();
    sysNewGameType = "Icons";
    ASSERT_TRUE(m_doc->SetupGameDef(false));
    CLinkedList<CEntKey> keys(true);
    auto* key = new CEntKey;
    key->SetName("classname");
    key->SetKeyValue("marker");
    keys.AddItem(key);
    std::unique_ptr<CEntity> marker(static_cast<CEntity*>(CEntity::MakeFromKeyList(m_doc.get(), &keys)));
    ASSERT_NE(nullptr, marker);
    marker->SetObjectWorldPos(vec3(0.5f, 0.0f, 0.0f), m_doc.get());

    FlatView view;
    CRenderMesh* mesh = marker->GetRenderMesh(0, nullptr);
    ASSERT_EQ(marker->GetIconMesh(), mesh);
    ASSERT_NE(nullptr, mesh->m_texture);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    r_glWanted.units[0].texture = mesh->m_texture;
    R_glCommitState();
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < mesh->m_primitiveCount * 3; ++i) {
        const int v = mesh->m_indices[i];
        glTexCoord2f(mesh->m_texCoords[v].x, mesh->m_texCoords[v].y);
        glVertex3f(mesh->m_positions[v].x, mesh->m_positions[v].y, mesh->m_positions[v].z);
    }
    glEnd();
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
    EXPECT_TRUE(mesh->m_texture->resident);

    // The quad spans x -0.5 .. 1.5 and y -1 .. 1 of the -2 .. 2 view.
    unsigned char inside[4] = {}, outside[4] = {};
    glReadPixels(40, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(8, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
    EXPECT_GT(int(inside[0]) + inside[1] + inside[2], 60) << "the image is drawn";
    EXPECT_EQ(0, int(outside[0]) + outside[1] + outside[2]) << "nothing left of the icon";
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

}  // namespace
