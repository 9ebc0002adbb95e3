#include "editor/render/CGLContextScope.h"
#include "editor/render/CQtGLBinding.h"
#include "editor/render/RGL.h"
#include "editor/render/RGLContext.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Qt contexts need a display (xcb); the offscreen platform has no OpenGL.
class QtContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GuiHasDisplay()) GTEST_SKIP() << "no X display for Qt contexts";
        ASSERT_TRUE(EnsureGuiApplication());
        // Made only once the application object exists.
        m_offscreen = std::make_unique<QOffscreenSurface>();
        m_offscreen->setFormat(R_glSurfaceFormat());
        m_offscreen->create();
        ASSERT_TRUE(m_offscreen->isValid());
    }
    void TearDown() override { DeleteAllTextures(); }
    std::unique_ptr<QOffscreenSurface> m_offscreen;
};

TEST_F(QtContextTest, ContextsAreMadeOnTheFixedFormatAndShareWithTheApplicationContext)
{
    std::unique_ptr<QOpenGLContext> app = R_glCreateContext(m_offscreen.get());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);  // checked, then left not current
    const QSurfaceFormat f = app->format();
    EXPECT_NE(f.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_GE(f.depthBufferSize(), 24);
    EXPECT_GE(f.stencilBufferSize(), 8);
    EXPECT_GE(f.alphaBufferSize(), 8);

    std::unique_ptr<QOpenGLContext> view = R_glCreateContext(m_offscreen.get(), app.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QOpenGLContext::areSharing(app.get(), view.get()));

    EXPECT_EQ(R_glCreateContext(nullptr), nullptr);
}

TEST_F(QtContextTest, StartUpOnTheApplicationContextServesTexturesToTheViews)
{
    std::unique_ptr<QOpenGLContext> app = R_glCreateContext(m_offscreen.get());
    std::unique_ptr<QOpenGLContext> view = R_glCreateContext(m_offscreen.get(), app.get());
    ASSERT_TRUE(app && view);
    CQtGLBinding appBinding(app.get(), m_offscreen.get()), viewBinding(view.get(), m_offscreen.get());
    glState_s appState, viewState;
    R_glInitState(appState);
    R_glInitState(viewState);

    RTex_s* tex = nullptr;
    {
        CGLContextScope scope(appBinding, appState);
        ASSERT_TRUE(scope.IsCurrent());
        ASSERT_FALSE(R_glStartup());
        EXPECT_NE(r_glCaps.glActiveTextureARB, nullptr);
        appState = r_glCurrent;  // start-up set this context's state
        tex = R_glCreateTexture("shared", 4, 4, 1, 4, [](RTex_s* t) {
            std::vector<unsigned char> pixels(4 * 4 * 4, 0x40);
            R_glUploadTexture(t, 4, 4, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, pixels.data(), nullptr);
            return true;
        }, nullptr, nullptr);
        r_glWanted.units[0].texture = tex;
        R_glCommitState();
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_NE(tex->glName, 0u);
    {
        CGLContextScope scope(viewBinding, viewState);
        ASSERT_TRUE(scope.IsCurrent());
        EXPECT_TRUE(glIsTexture(tex->glName));
        r_glWanted.units[0].texture = tex;
        R_glCommitState();
        r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB);
        unsigned char texels[4 * 4 * 4] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        EXPECT_EQ(texels[0], 0x40);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(viewState.units[0].texture, nullptr);  // every unit is left empty
    {
        CGLContextScope scope(appBinding, appState);
        R_glDeleteTexture(tex);
    }
}

} // namespace
