// The texture cache against a private start folder of generated images.
#include "editor/sdk/TexCache.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"
#include "foundation/tests/ImageFixtures.h"
#include "foundation/tests/TestFolder.h"

namespace {

class Console : public ISysShell {
public:
    Console() : m_previous(Sys_SetShell(this)) {}
    ~Console() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { m_text += text; }
    void RedrawWindows(int) override {}
    const std::string& Text() const { return m_text; }

private:
    ISysShell* m_previous;
    std::string m_text;
};

std::string Grey(unsigned w, unsigned h) { return MakeTGA(3, 8, w, h, true); }
std::string RgbImage(unsigned w, unsigned h) { return MakeTGA(2, 24, w, h, true); }

class TexCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.UseAsStartFolder();
        TC_Init();
    }
    void TearDown() override { TC_PurgeAll(); }

    TCImageInfo Load(const char* name, int* index = nullptr, int* lock = nullptr)
    {
        int i = -1, l = -1;
        TC_LoadTexture(&i, &l, name);
        if (index)
            *index = i;
        if (lock)
            *lock = l;
        TCImageInfo info{};
        EXPECT_TRUE(TC_GetImageInfo(i, &info)) << name;
        return info;
    }

    PrefixGuard m_prefixes;
    TestFolder m_folder;
    Console m_console;
};

TEST_F(TexCache, TheSameNameInOtherCaseIsOneRecordWithANewLock)
{
    m_folder.Write("icons/light.tga", RgbImage(8, 8));
    int a = -1, lockA = -1, b = -1, lockB = -1;
    TC_LoadTexture(&a, &lockA, "/icons/light.tga");
    TC_LoadTexture(&b, &lockB, "/ICONS/Light.TGA");
    EXPECT_EQ(0, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(0, lockA);
    EXPECT_EQ(1, lockB);
    EXPECT_EQ(1, sysNumUsedTextures);
    EXPECT_EQ(2, TC_LockTexture(a));
    EXPECT_EQ(-1, TC_LockTexture(5));
}

TEST_F(TexCache, MipChainsFollowTheImageSize)
{
    struct Case {
        unsigned w, h;
        int levels, lastW, lastH;
    } const cases[] = {
        {64, 64, 7, 1, 1},   // six levels below the base
        {64, 16, 5, 4, 1},   // stops where the height reaches 1
        {8, 1, 0, 0, 0},     // one pixel high: no mips
        {1, 8, 1, 1, 8},     // one pixel wide: the base alone
    };
    for (const Case& c : cases) {
        const std::string file = "img" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".tga";
        m_folder.Write(file, RgbImage(c.w, c.h));
        const TCImageInfo info = Load(("/" + file).c_str());
        EXPECT_EQ(c.levels, info.levelCount) << file;
        if (c.levels < 1 || info.levelCount != c.levels)
            continue;
        // Each level is the box filter of the one above at that level's
        // size: a level made at any other size holds other texels.
        int w = int(c.w), h = int(c.h);
        for (int i = 1; i < c.levels; ++i) {
            unsigned char* expected = TC_BoxFilterMip(h, w, 3, info.levels[i - 1]);
            w /= 2, h /= 2;
            EXPECT_EQ(0, std::memcmp(expected, info.levels[i], size_t(w) * size_t(h) * 3)) << file << " level " << i;
            std::free(expected);
        }
        EXPECT_EQ(c.lastW, w) << file;
        EXPECT_EQ(c.lastH, h) << file;
    }
}

TEST_F(TexCache, TheBoxFilterSumsEachBlockAndTruncates)
{
    const unsigned char source[4 * 2 * 2] = {
        // row 0: texels (1,2) (3,4) | (10,0) (10,0)
        1, 2, 3, 4, 10, 0, 10, 0,
        // row 1: texels (5,6) (7,9) | (10,0) (11,3)
        5, 6, 7, 9, 10, 0, 11, 3,
    };
    unsigned char* out = TC_BoxFilterMip(2, 4, 2, source);
    EXPECT_EQ((1 + 3 + 5 + 7) >> 2, out[0]);
    EXPECT_EQ((2 + 4 + 6 + 9) >> 2, out[1]);  // 21 / 4 truncates to 5
    EXPECT_EQ((10 + 10 + 10 + 11) >> 2, out[2]);
    EXPECT_EQ(3 >> 2, out[3]);
    std::free(out);
}

TEST_F(TexCache, GeneratedLevelsAreBoxFiltersOfTheLevelAbove)
{
    m_folder.Write("rgba.tga", MakeTGA(2, 32, 4, 4, true));
    const TCImageInfo info = Load("/rgba.tga");
    ASSERT_EQ(3, info.levelCount);
    EXPECT_EQ(4, info.components);
    unsigned char* expected = TC_BoxFilterMip(4, 4, 4, info.levels[0]);
    EXPECT_EQ(0, std::memcmp(expected, info.levels[1], 2 * 2 * 4));
    std::free(expected);
}

TEST_F(TexCache, LargeImagesAreScaledAndThenIgnorePremadeMips)
{
    m_folder.Write("big.tga", RgbImage(300, 100));
    // A complete set of the right sizes and depth for the scaled 256 x 128
    // base, which an image at its own size would use: scaled, it must not be.
    for (unsigned level = 0, w = 128, h = 64; level < 7; ++level, w /= 2, h /= 2)
        m_folder.Write("mipmaps/big_mip" + std::to_string(level) + ".tga", RgbImage(w, h));
    const TCImageInfo info = Load("/big.tga");
    EXPECT_EQ(256, info.width);
    EXPECT_EQ(128, info.height);
    EXPECT_EQ(300, info.sourceWidth);
    EXPECT_EQ(100, info.sourceHeight);
    ASSERT_EQ(8, info.levelCount);
    int w = 256, h = 128;
    for (int i = 1; i < info.levelCount; ++i) {
        unsigned char* expected = TC_BoxFilterMip(h, w, 3, info.levels[i - 1]);
        w /= 2, h /= 2;
        EXPECT_EQ(0, std::memcmp(expected, info.levels[i], size_t(w) * size_t(h) * 3)) << "level " << i;
        std::free(expected);
    }
    EXPECT_EQ(std::string::npos, m_console.Text().find("mipmap image")) << m_console.Text();

    // The same set beside an image of the scaled size is taken as it is.
    m_folder.Write("fits.tga", RgbImage(256, 128));
    for (unsigned level = 0, w2 = 128, h2 = 64; level < 7; ++level, w2 /= 2, h2 /= 2)
        m_folder.Write("mipmaps/fits_mip" + std::to_string(level) + ".tga", RgbImage(w2, h2));
    const TCImageInfo fits = Load("/fits.tga");
    ASSERT_EQ(8, fits.levelCount);
    unsigned char* filtered = TC_BoxFilterMip(128, 256, 3, fits.levels[0]);
    EXPECT_NE(0, std::memcmp(filtered, fits.levels[1], 128 * 64 * 3));
    std::free(filtered);
}

TEST_F(TexCache, ACompletePremadeSetIsUsed)
{
    m_folder.Write("p.tga", RgbImage(4, 4));
    m_folder.Write("mipmaps/p_mip0.tga", Grey(2, 2));  // wrong depth first: fallback
    m_folder.Write("mipmaps/p_mip1.tga", MakeTGA(2, 24, 1, 1, false));
    Load("/p.tga");
    EXPECT_NE(std::string::npos, m_console.Text().find("does not match the source image bitdepth"));
    TC_PurgeAll();
    TC_Init();

    m_folder.Write("mipmaps/p_mip0.tga", MakeTGA(2, 24, 2, 2, false));
    m_folder.Write("mipmaps/p_mip1.tga", MakeTGA(2, 24, 1, 1, false));
    const TCImageInfo info = Load("/p.tga");
    ASSERT_EQ(3, info.levelCount);
    // The file's own texels, not a filtered base.
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 2; ++x) {
            const ::Rgb want = FixtureColour(x, y);
            const unsigned char* texel = info.levels[1] + 3 * (2 * y + x);
            EXPECT_EQ(want.r, texel[0]);
            EXPECT_EQ(want.g, texel[1]);
            EXPECT_EQ(want.b, texel[2]);
        }
}

TEST_F(TexCache, APremadeLevelOfTheWrongSizeFallsBackToGeneratedMips)
{
    m_folder.Write("q.tga", RgbImage(8, 8));
    m_folder.Write("mipmaps/q_mip0.tga", RgbImage(4, 4));
    m_folder.Write("mipmaps/q_mip1.tga", RgbImage(3, 2));
    m_folder.Write("mipmaps/q_mip2.tga", RgbImage(1, 1));
    const TCImageInfo info = Load("/q.tga");
    EXPECT_NE(std::string::npos,
              m_console.Text().find("the size of mipmap image '/mipmaps/q_mip1.tga' is not correct, it should be "
                                    "2x2, but is 3x2"));
    ASSERT_EQ(4, info.levelCount);
    unsigned char* expected = TC_BoxFilterMip(8, 8, 3, info.levels[0]);
    EXPECT_EQ(0, std::memcmp(expected, info.levels[1], 4 * 4 * 3));
    std::free(expected);
}

TEST_F(TexCache, GreyImagesStayOneComponent)
{
    m_folder.Write("grey.tga", Grey(16, 16));
    m_folder.Write("greybig.tga", Grey(512, 8));
    for (const char* name : {"/grey.tga", "/greybig.tga"}) {
        const TCImageInfo info = Load(name);
        EXPECT_EQ(1, info.components) << name;
        EXPECT_EQ(GL_LUMINANCE, info.glFormat) << name;
        EXPECT_GT(info.levelCount, 1) << name;
    }
    const TCImageInfo big = Load("/greybig.tga");
    EXPECT_EQ(256, big.width);
    EXPECT_EQ(8, big.height);
}

TEST_F(TexCache, AMissingImageFallsBackToTheMissingTexture)
{
    int index = 0, lock = 0;
    TC_LoadTexture(&index, &lock, "/icons/none.tga");
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1, lock);
    EXPECT_EQ(0, sysNumUsedTextures);
    EXPECT_NE(std::string::npos, m_console.Text().find("ERROR: TexCache: unable to load '/icons/none.tga'"));

    m_folder.Write("textures/missing_texture.jpg", MakeJPEG(16, 16));
    const TCImageInfo info = Load("/icons/none.tga", &index, &lock);
    EXPECT_EQ(16, info.width);
    EXPECT_EQ(3, info.components);
    EXPECT_EQ(1, sysNumUsedTextures);
}

TEST_F(TexCache, OneRenderTextureAndPurgeFreesEverything)
{
    m_folder.Write("a.tga", RgbImage(8, 8));
    int index = -1, lock = -1;
    TC_LoadTexture(&index, &lock, "/a.tga");
    RTex_s* texture = TC_AllocRTex(lock, index);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, TC_AllocRTex(lock, index));
    EXPECT_EQ(index, texture->cacheIndex);
    EXPECT_EQ(lock, texture->cacheLockId);
    EXPECT_STREQ("icon", texture->name);
    EXPECT_EQ(nullptr, TC_AllocRTex(lock, index + 1));
    EXPECT_TRUE(TC_UploadTexture(index + 1, texture));

    TC_PurgeAll();
    EXPECT_EQ(0, sysNumUsedTextures);
    EXPECT_NE(std::string::npos, m_console.Text().find("TexCache: purged '/a.tga'"));
    TCImageInfo info;
    EXPECT_FALSE(TC_GetImageInfo(index, &info));
}

// Names the table cannot take (too long to keep, or new once every record is
// in use) get the missing texture from the record kept for them, with a
// console line naming the name and where it came from.
TEST_F(TexCache, ANameTooLongOrPastAFullTableGetsTheMissingTextureAndALine)
{
    m_folder.Write("textures/missing_texture.jpg", MakeJPEG(4, 4));
    m_folder.Write("a.tga", RgbImage(2, 2));
    const std::string longName = "/" + std::string(299, 'a');
    int index = -1, lock = -1;
    TC_LoadTextureFrom(&index, &lock, longName.c_str(), "/base/icons.txt");
    EXPECT_EQ(MAX_CACHED_TEXTURES, index);
    EXPECT_EQ(0, lock);
    EXPECT_EQ(0, sysNumUsedTextures);
    TCImageInfo info{};
    ASSERT_TRUE(TC_GetImageInfo(index, &info));
    EXPECT_EQ(4, info.sourceWidth);
    EXPECT_NE(std::string::npos, m_console.Text().find("ERROR: TexCache: the image name '" + longName +
                                                       "' in /base/icons.txt is longer than 255 characters: "
                                                       "the missing texture is shown for it\n"))
        << m_console.Text();
    ASSERT_NE(nullptr, TC_AllocRTex(lock, index));

    // Missing names all fall back to one image and take a record each,
    // until the table is full; names cached before still find theirs.
    int a = -1, lockA = -1;
    TC_LoadTexture(&a, &lockA, "/a.tga");
    for (int i = 1; i < MAX_CACHED_TEXTURES; ++i) {
        int ix = -1, lk = -1;
        TC_LoadTexture(&ix, &lk, ("/none" + std::to_string(i) + ".tga").c_str());
        ASSERT_GE(ix, 0) << i;
    }
    EXPECT_EQ(MAX_CACHED_TEXTURES, sysNumUsedTextures);
    int past = -1, pastLock = -1;
    TC_LoadTextureFrom(&past, &pastLock, "/one_too_many.tga", "/base/icons.txt");
    EXPECT_EQ(MAX_CACHED_TEXTURES, past);
    EXPECT_EQ(1, pastLock);
    EXPECT_EQ(MAX_CACHED_TEXTURES, sysNumUsedTextures);
    EXPECT_NE(std::string::npos, m_console.Text().find("ERROR: TexCache: out of texture handles for "
                                                       "'/one_too_many.tga' in /base/icons.txt: the missing "
                                                       "texture is shown for it\n"))
        << m_console.Text();
    int again = -1, againLock = -1;
    TC_LoadTexture(&again, &againLock, "/A.TGA");
    EXPECT_EQ(a, again);

    TC_PurgeAll();
    EXPECT_FALSE(TC_GetImageInfo(MAX_CACHED_TEXTURES, &info));
    EXPECT_EQ(0, sysNumUsedTextures);
}

using TexCacheDeathTest = TexCache;

TEST_F(TexCacheDeathTest, FatalMisuseEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_folder.Write("a.tga", RgbImage(2, 2));
    int index = -1, lock = -1;
    TC_LoadTexture(&index, &lock, "/a.tga");
    EXPECT_DEATH(TC_AllocRTex(lock + 7, index), "attempted to rtex an unlocked texture");
}

class TexCacheGL : public RendererTest {
protected:
    PrefixGuard m_prefixes;
    TestFolder m_folder;
};

TEST_F(TexCacheGL, BindingUploadsTheWholeChainCompressed)
{
    m_folder.UseAsStartFolder();
    m_folder.Write("icon.tga", RgbImage(256, 256));
    TC_Init();
    int index = -1, lock = -1;
    TC_LoadTexture(&index, &lock, "/icon.tga");
    RTex_s* texture = TC_AllocRTex(lock, index);
    ASSERT_NE(nullptr, texture);
    r_glWanted.units[0].texture = texture;
    R_glCommitState();
    ASSERT_TRUE(texture->resident);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    GLint compressed = 0, level7 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 7, GL_TEXTURE_WIDTH, &level7);
    EXPECT_TRUE(compressed);
    EXPECT_EQ(2, level7);
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
    TC_PurgeAll();
}

}  // namespace
