// A Quake texture uploaded for real on a headless context: the renderer's
// first bind decodes the miptex through the palette into the GL texture.
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/QuakeResources.h"
#include "plugin/tests/TextureFixtures.h"

#include <GL/gl.h>

#include <cstring>
#include <memory>

using fixtures::Bytes;

class QuakeTexUpload : public RendererTest {};

TEST_F(QuakeTexUpload, FirstBindUploadsThePaletteExpandedPixels)
{
    fixtures::TempDir dir;
    const std::string path = dir.Write("gfx.wad", fixtures::Wad2({{"brick", 'D', fixtures::Miptex("brick", 64, 32, 9)}}));
    CQuakePak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    std::unique_ptr<CShader> tex(pak.NewTexture(0));
    RTex_s* rtex = tex->GetGLTexture();
    ASSERT_NE(rtex, nullptr);
    EXPECT_EQ(rtex->glName, 0u);

    R_glBindTexture(rtex);
    ASSERT_NE(rtex->glName, 0u);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    Bytes got(size_t(w * h * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, got.data());
    const unsigned char* pal = Quake_Palette();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* want = pal + 3 * fixtures::MiptexIndex(x, y, 9);
            wrong += std::memcmp(&got[size_t(3 * (y * w + x))], want, 3) != 0;
        }
    EXPECT_EQ(wrong, 0);
    tex.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
