#include "editor/render/RGL.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"
#include "foundation/OSMemory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Every call of every callback, by texture name.
std::map<std::string, int> g_uploads, g_frees;

// Uploads the record's own size as RGBA bytes without mipmaps.
bool UploadPlain(RTex_s* t)
{
    ++g_uploads[t->name];
    std::vector<unsigned char> pixels(size_t(t->width) * t->height * 4, 0x80);
    R_glUploadTexture(t, t->width, t->height, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, pixels.data(), nullptr);
    return true;
}

// An upload that fails before handing over any pixels.
bool UploadFailing(RTex_s* t)
{
    ++g_uploads[t->name];
    return false;
}

bool CountFree(RTex_s* t)
{
    ++g_frees[t->name];
    return true;
}

class TextureTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        g_uploads.clear();
        g_frees.clear();
    }

    // Binds through the state cache, as drawing does.
    static void Bind(RTex_s* t)
    {
        r_glWanted.units[0].texture = t;
        R_glCommitState();
        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
    }

    // The commit leaves the last unit selected; queries look at unit 0.
    static void CommitOnUnit0(RTex_s* t)
    {
        r_glWanted.units[0].texture = t;
        R_glCommitState();
        r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB);
    }

    static std::vector<std::string> Resident()
    {
        std::vector<std::string> names;
        for (RTex_s* t = r_glTextures.residentHead; t; t = t->next) names.emplace_back(t->name);
        return names;
    }

    // The total is exactly what the resident textures hold.
    static void ExpectTotalIsSumOfCharges(const char* when)
    {
        int64_t sum = 0;
        for (RTex_s* t = r_glTextures.residentHead; t; t = t->next) sum += t->partitionBytes;
        for (RTex_s* t = r_glTextures.unloadedHead; t; t = t->next) EXPECT_EQ(t->partitionBytes, 0) << t->name;
        EXPECT_EQ(r_glTextures.partitionTotal, sum) << when;
        EXPECT_GE(r_glTextures.partitionTotal, 0) << when;
        EXPECT_LE(r_glTextures.partitionTotal, r_glTextures.partitionSize) << when;
    }
};

TEST_F(TextureTest, CreationFillsTheRecordAndLeavesItUnloaded)
{
    const struct {
        const char* name;
        int width, height, depth, bytesPerTexel;
        const char* stored;
        GLenum target;
        int32_t estimate;
    } cases[] = {
        {"wall", 64, 32, 1, 4, "wall", GL_TEXTURE_2D, 64 * 32 * 4},
        {"0123456789012345678901234567890123456789", 8, 8, 1, 3, "0123456789012345678901234567890", GL_TEXTURE_2D, 192},
        {nullptr, 16, 1, 1, 1, "", GL_TEXTURE_1D, 16},
        {"", 4, 4, 2, 4, "", GL_TEXTURE_3D, 64},
        {"row", 4, 0, 1, 4, "row", GL_TEXTURE_1D, 0},
    };
    for (const auto& c : cases) {
        RTex_s* t = R_glCreateTexture(c.name, c.width, c.height, c.depth, c.bytesPerTexel, UploadPlain, nullptr,
                                      nullptr);
        EXPECT_STREQ(t->name, c.stored);
        EXPECT_EQ(t->target, c.target) << c.stored;
        EXPECT_EQ(t->chargedSize, c.estimate) << c.stored;
        EXPECT_EQ(t->glName, 0u);
        EXPECT_EQ(t->frameMark, -1);
        EXPECT_EQ(t->cacheIndex, -1);
        EXPECT_EQ(t->cacheLockId, -1);
        EXPECT_EQ(r_glTextures.unloadedHead, t);
        // The estimate is not charged: nothing is resident yet.
        EXPECT_EQ(r_glTextures.partitionTotal, 0);
    }
    EXPECT_EQ(r_glTextures.residentHead, nullptr);
    EXPECT_TRUE(g_uploads.empty());
}

TEST_F(TextureTest, FirstBindUploadsOnceAndTheTexelsDraw)
{
    RTex_s* t = R_glCreateTexture("a", 8, 8, 1, 4, UploadPlain, nullptr, nullptr);
    r_glWanted.units[0].texture = t;
    R_glCommitState();
    R_glCommitState();
    EXPECT_EQ(g_uploads["a"], 1);
    ASSERT_NE(t->glName, 0u);
    EXPECT_TRUE(glIsTexture(t->glName));
    EXPECT_EQ(r_glTextures.residentHead, t);
    EXPECT_EQ(r_glTextures.unloadedHead, nullptr);
    EXPECT_EQ(r_glTextures.partitionTotal, 8 * 8 * 4);

    // The grey texels replace the white vertex colour.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    unsigned char pixel[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0x80);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
}

TEST_F(TextureTest, EvictionTakesTheLeastRecentlyBoundAndUploadsAgainOnDemand)
{
    const int32_t each = 16 * 16 * 4;
    r_glTextures.partitionSize = 3 * each;
    RTex_s* a = R_glCreateTexture("a", 16, 16, 1, 4, UploadPlain, nullptr, CountFree);
    RTex_s* b = R_glCreateTexture("b", 16, 16, 1, 4, UploadPlain, nullptr, CountFree);
    RTex_s* c = R_glCreateTexture("c", 16, 16, 1, 4, UploadPlain, nullptr, CountFree);
    RTex_s* d = R_glCreateTexture("d", 16, 16, 1, 4, UploadPlain, nullptr, CountFree);

    const struct {
        RTex_s* bind;
        std::vector<std::string> resident;  // most recent first
        const char* evicted;
    } steps[] = {
        {a, {"a"}, nullptr},
        {b, {"b", "a"}, nullptr},
        {c, {"c", "b", "a"}, nullptr},
        {a, {"a", "c", "b"}, nullptr},  // touched: now most recent
        {d, {"d", "a", "c"}, "b"},
        {b, {"b", "d", "a"}, "c"},
        {b, {"b", "d", "a"}, nullptr},  // already at the head
    };
    for (const auto& s : steps) {
        Bind(s.bind);
        EXPECT_EQ(Resident(), s.resident) << "after binding " << s.bind->name;
        if (s.evicted) {
            EXPECT_EQ(std::string(r_glTextures.unloadedHead->name), s.evicted);
            EXPECT_EQ(r_glTextures.unloadedHead->glName, 0u);
        }
        ExpectTotalIsSumOfCharges(s.bind->name);
    }
    EXPECT_EQ(r_glTextures.partitionTotal, 3 * each);
    EXPECT_EQ(g_uploads["a"], 1);
    EXPECT_EQ(g_uploads["b"], 2);
    EXPECT_EQ(g_uploads["c"], 1);
    EXPECT_EQ(g_frees["b"], 1);
    EXPECT_EQ(g_frees["c"], 1);
    EXPECT_EQ(c->glName, 0u);
    EXPECT_EQ(c->chargedSize, each);  // kept in the record
    EXPECT_EQ(c->partitionBytes, 0);
    EXPECT_EQ(r_glTextures.unloadedHead, c);
    EXPECT_EQ(d->partitionBytes, each);
}

TEST_F(TextureTest, LockedTexturesSurviveAnyPressure)
{
    const int32_t each = 16 * 16 * 4;
    r_glTextures.partitionSize = 2 * each;
    RTex_s* locked = R_glCreateTexture("locked", 16, 16, 1, 4, UploadPlain, nullptr, nullptr);
    locked->lockCount = 1;
    Bind(locked);
    for (const char* name : {"x", "y", "z", "w"}) {
        RTex_s* t = R_glCreateTexture(name, 16, 16, 1, 4, UploadPlain, nullptr, nullptr);
        Bind(t);
        EXPECT_EQ(Resident(), (std::vector<std::string>{name, "locked"}));
        ExpectTotalIsSumOfCharges(name);
    }
    EXPECT_EQ(g_uploads["locked"], 1);
}

using TextureDeathTest = TextureTest;

TEST_F(TextureDeathTest, OnlyLockedTexturesLeftEndsTheProgramWithTheNumbers)
{
    r_glTextures.partitionSize = 1000;
    RTex_s* locked = R_glCreateTexture("locked", 16, 8, 1, 4, UploadPlain, nullptr, nullptr);
    locked->lockCount = 1;
    Bind(locked);  // 512 bytes
    RTex_s* big = R_glCreateTexture("big", 16, 16, 1, 4, UploadPlain, nullptr, nullptr);
    EXPECT_EXIT(Bind(big), ::testing::ExitedWithCode(255),
                "ERROR: not enough memory to load 1024 more bytes in texture partition\\. 488 free, 536 needed\\.");
}

TEST_F(TextureDeathTest, AnUploadNeverEvictsItself)
{
    // The texture's creation estimate fits, its mip chain does not: nothing
    // else can be unloaded, so the upload stops with the partition message
    // instead of unloading the texture it is filling.
    r_glTextures.partitionSize = 16 * 16 * 4;
    RTex_s* t = R_glCreateTexture("self", 16, 16, 1, 4,
                                  [](RTex_s* tex) {
                                      std::vector<unsigned char> pixels(16 * 16 * 4);
                                      R_glUploadTexture(tex, 16, 16, 1, GL_UNSIGNED_BYTE, GL_RGBA, RTEX_MIPMAPS,
                                                        pixels.data(), nullptr);
                                      return true;
                                  },
                                  nullptr, nullptr);
    EXPECT_EXIT(Bind(t), ::testing::ExitedWithCode(255),
                "load 1366 more bytes in texture partition\\. 1024 free, 342 needed\\.");
}

TEST_F(TextureTest, ForcedAndFailedUploadsKeepTheTotalExact)
{
    const int32_t each = 8 * 8 * 4;
    r_glTextures.partitionSize = 2 * each;
    RTex_s* a = R_glCreateTexture("a", 8, 8, 1, 4, UploadPlain, nullptr, CountFree);
    RTex_s* failing = R_glCreateTexture("failing", 8, 8, 1, 4, UploadFailing, nullptr, CountFree);
    RTex_s* b = R_glCreateTexture("b", 8, 8, 1, 4, UploadPlain, nullptr, CountFree);

    Bind(a);
    ExpectTotalIsSumOfCharges("a bound");
    for (int i = 0; i < 3; ++i) {
        R_glForceTextureUpload(a);
        Bind(a);
        ExpectTotalIsSumOfCharges("a forced");
    }
    EXPECT_EQ(g_uploads["a"], 4);
    EXPECT_EQ(r_glTextures.partitionTotal, each);

    // A failed upload leaves the texture resident but charged nothing; the
    // total stays true when the others come and go around it.
    Bind(failing);
    ExpectTotalIsSumOfCharges("failing bound");
    EXPECT_EQ(r_glTextures.partitionTotal, each);
    Bind(b);
    ExpectTotalIsSumOfCharges("b bound");
    RTex_s* c = R_glCreateTexture("c", 8, 8, 1, 4, UploadPlain, nullptr, CountFree);
    Bind(c);  // evicts a, the oldest with bytes to give back
    ExpectTotalIsSumOfCharges("c bound");
    EXPECT_EQ(a->glName, 0u);
    EXPECT_EQ(r_glTextures.partitionTotal, 2 * each);
    R_glDeleteTexture(failing);
    ExpectTotalIsSumOfCharges("failing deleted");
    R_glDeleteTexture(b);
    ExpectTotalIsSumOfCharges("b deleted");
    EXPECT_EQ(r_glTextures.partitionTotal, each);
    EXPECT_EQ(g_frees["b"], 1);
}

TEST_F(TextureTest, MipArraysUploadUntilASideRunsOutAndTheMaximumLevelIsNeverNegative)
{
    const struct {
        int width, height;
        int levels;
        GLint maxLevel;
    } cases[] = {
        {64, 64, 7, 4}, {256, 256, 8, 6}, {512, 512, 8, 6}, {64, 16, 5, 2},
        {4, 4, 3, 0},   {2, 32, 2, 0},    {1, 64, 1, 0},
    };
    for (const auto& c : cases) {
        static int width, height;
        width = c.width;
        height = c.height;
        RTex_s* t = R_glCreateTexture("mips", c.width, c.height, 1, 4,
                                      [](RTex_s* tex) {
                                          std::vector<unsigned char> level(size_t(width) * height * 4, 0xff);
                                          void* mips[8];
                                          for (void*& m : mips) m = level.data();
                                          R_glUploadTexture(tex, width, height, 1, GL_UNSIGNED_BYTE, GL_RGBA,
                                                            RTEX_LINEAR | RTEX_MIPMAPS, level.data(), mips);
                                          return true;
                                      },
                                      nullptr, nullptr);
        CommitOnUnit0(t);
        GLint maxLevel = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        EXPECT_EQ(maxLevel, c.maxLevel) << c.width << "x" << c.height;
        int levels = 0;
        for (int i = 0; i < 12; ++i) {
            GLint w = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_WIDTH, &w);
            if (w > 0) ++levels;
        }
        EXPECT_EQ(levels, c.levels) << c.width << "x" << c.height;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.width << "x" << c.height;

        // The texture is complete under its mipmap filter: it draws textured.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(0, 0, 0);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(1, 0); glVertex2f(1, -1);
        glTexCoord2f(1, 1); glVertex2f(1, 1);
        glTexCoord2f(0, 1); glVertex2f(-1, 1);
        glEnd();
        unsigned char pixel[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0xff) << c.width << "x" << c.height;

        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
        R_glDeleteTexture(t);
    }
}

TEST_F(TextureTest, MipmapsWithoutAnArrayAreBuiltForEveryLevel)
{
    RTex_s* t = R_glCreateTexture("built", 16, 8, 1, 4,
                                  [](RTex_s* tex) {
                                      std::vector<unsigned char> pixels(16 * 8 * 4, 0xc0);
                                      R_glUploadTexture(tex, 16, 8, 1, GL_UNSIGNED_BYTE, GL_RGBA,
                                                        RTEX_LINEAR | RTEX_MIPMAPS, pixels.data(), nullptr);
                                      return true;
                                  },
                                  nullptr, nullptr);
    CommitOnUnit0(t);
    const GLint widths[] = {16, 8, 4, 2, 1};
    for (int level = 0; level < 5; ++level) {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, widths[level]) << "level " << level;
    }
    unsigned char texel[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 0xc0);
    EXPECT_EQ(t->chargedSize, 512 + 171);
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
}

TEST_F(TextureTest, FlagsChooseFiltersAndWrapping)
{
    const struct {
        int flags;
        GLint minFilter, magFilter, wrap;
    } cases[] = {
        {0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {RTEX_WRAP, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {RTEX_LINEAR, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {RTEX_MIPMAPS, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {RTEX_WRAP | RTEX_LINEAR | RTEX_MIPMAPS, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT},
        {RTEX_LINEAR | RTEX_MIPMAPS | RTEX_LINEAR_MIPS, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
    };
    for (const auto& c : cases) {
        static int flags;
        flags = c.flags;
        RTex_s* t = R_glCreateTexture("f", 8, 8, 1, 4,
                                      [](RTex_s* tex) {
                                          std::vector<unsigned char> pixels(8 * 8 * 4);
                                          R_glUploadTexture(tex, 8, 8, 1, GL_UNSIGNED_BYTE, GL_RGBA, flags,
                                                            pixels.data(), nullptr);
                                          return true;
                                      },
                                      nullptr, nullptr);
        CommitOnUnit0(t);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(v, c.minFilter) << c.flags;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
        EXPECT_EQ(v, c.magFilter) << c.flags;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
        EXPECT_EQ(v, c.wrap) << c.flags;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
        EXPECT_EQ(v, c.wrap) << c.flags;
        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
        R_glDeleteTexture(t);
    }
}

struct ChargeCase {
    int width, height, type, format, flags;
    int32_t charged;
    GLint internalFormat;  // 0: not checked
};

TEST_F(TextureTest, ChargesFollowTheFormatTypeAndFlags)
{
    ASSERT_TRUE(r_glCaps.s3tc);
    const ChargeCase cases[] = {
        {16, 16, GL_UNSIGNED_BYTE, GL_RGBA, 0, 1024, GL_RGBA8},
        {16, 16, GL_UNSIGNED_BYTE, GL_RGB, 0, 768, GL_RGB8},
        {16, 16, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, 0, 512, GL_LUMINANCE8_ALPHA8},
        {16, 16, GL_UNSIGNED_BYTE, GL_ALPHA, 0, 256, GL_ALPHA8},
        {16, 16, GL_UNSIGNED_BYTE, GL_RGBA, RTEX_MIPMAPS, 1024 + 342, 0},
        {16, 16, GL_UNSIGNED_SHORT, GL_RGBA, 0, 2048, GL_RGBA16},
        {16, 16, GL_UNSIGNED_INT, GL_LUMINANCE, 0, 512, GL_LUMINANCE16},
        {16, 16, GL_FLOAT, GL_RGB, 0, 2304, 0},
        {16, 16, GL_UNSIGNED_SHORT_5_6_5, GL_RGB, 0, 512, 0},
        {16, 16, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, 0, 512, GL_RGBA4},
        {16, 16, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA, 0, 1024, GL_RGBA8},
        {16, 16, GL_UNSIGNED_BYTE_3_3_2, GL_RGB, 0, 256, GL_R3_G3_B2},
        // Compressed: a quarter, after the mip third.
        {16, 16, GL_UNSIGNED_BYTE, GL_RGB, RTEX_COMPRESS, 192, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {16, 16, GL_UNSIGNED_BYTE, GL_RGBA, 15, (1024 + 342) / 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {16, 16, GL_UNSIGNED_BYTE, GL_LUMINANCE, RTEX_COMPRESS, 256, GL_LUMINANCE8},
    };
    for (const ChargeCase& c : cases) {
        static ChargeCase current;
        current = c;
        RTex_s* t = R_glCreateTexture("charge", c.width, c.height, 1, 4,
                                      [](RTex_s* tex) {
                                          std::vector<unsigned char> pixels(size_t(current.width) * current.height *
                                                                            16);
                                          R_glUploadTexture(tex, current.width, current.height, 1, current.type,
                                                            current.format, current.flags, pixels.data(), nullptr);
                                          return true;
                                      },
                                      nullptr, nullptr);
        CommitOnUnit0(t);
        EXPECT_EQ(t->chargedSize, c.charged) << std::hex << c.type << " " << c.format << " " << c.flags;
        EXPECT_EQ(r_glTextures.partitionTotal, c.charged);
        if (c.internalFormat) {
            GLint v = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &v);
            EXPECT_EQ(v, c.internalFormat) << std::hex << c.type << " " << c.format << " " << c.flags;
        }
        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
        R_glDeleteTexture(t);
        EXPECT_EQ(r_glTextures.partitionTotal, 0);
    }
}

TEST_F(TextureDeathTest, FormatsAndTypesOutsideTheTablesEndTheProgram)
{
    const struct {
        int type, format;
        const char* message;
    } cases[] = {
        {GL_UNSIGNED_BYTE, GL_BGRA, "ERROR: R_glUploadTexture: invalid component type!"},
        {GL_UNSIGNED_BYTE, GL_DEPTH_COMPONENT, "ERROR: R_glUploadTexture: invalid component type!"},
        {GL_BYTE, GL_RGBA, "ERROR: invalid type!"},
        {GL_HALF_FLOAT, GL_RGB, "ERROR: invalid type!"},
    };
    for (const auto& c : cases) {
        RTex_s* t = R_glCreateTexture("bad", 4, 4, 1, 4, nullptr, nullptr, nullptr);
        std::vector<unsigned char> pixels(4 * 4 * 16);
        EXPECT_EXIT(R_glUploadTexture(t, 4, 4, 1, c.type, c.format, 0, pixels.data(), nullptr),
                    ::testing::ExitedWithCode(255), c.message);
        R_glDeleteTexture(t);
    }
}

TEST_F(TextureTest, SubImagesReplaceARectangleOfA2DTexture)
{
    RTex_s* t = R_glCreateTexture("sub", 4, 4, 1, 4, [](RTex_s* tex) {
        std::vector<unsigned char> pixels(4 * 4 * 4, 0);
        R_glUploadTexture(tex, 4, 4, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, pixels.data(), nullptr);
        return true;
    }, nullptr, nullptr);
    CommitOnUnit0(t);
    unsigned char red[4] = {255, 0, 0, 255};
    R_glUploadSubTexture2D(t, 2, 1, 99, 1, 1, GL_UNSIGNED_BYTE, GL_RGBA, red);
    unsigned char texels[4 * 4 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(texels[i * 4], i == 1 * 4 + 2 ? 255 : 0) << "texel " << i;
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
}

TEST_F(TextureTest, OneAndThreeDimensionalTexturesUploadOnTheirTarget)
{
    const struct {
        int width, height, depth, flags;
        bool mipArray;
        GLenum target, binding;
        int levels;  // levels with a width, 0: nothing uploaded
        int32_t charged;
    } cases[] = {
        {16, 1, 1, 0, false, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, 1, 64},
        {16, 1, 1, RTEX_MIPMAPS, false, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, 5, 64 + 22},  // built by GLU
        {16, 1, 1, RTEX_MIPMAPS, true, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, 5, 64 + 22},
        {4, 4, 2, 0, false, GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, 1, 128},
        {4, 4, 2, RTEX_MIPMAPS, false, GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, 0, 128 + 43},
    };
    for (const auto& c : cases) {
        static int width, height, depth, flags;
        static bool mipArray;
        width = c.width, height = c.height, depth = c.depth, flags = c.flags, mipArray = c.mipArray;
        RTex_s* t = R_glCreateTexture("n-d", c.width, c.height, c.depth, 4,
                                      [](RTex_s* tex) {
                                          std::vector<unsigned char> pixels(size_t(width) * height * depth * 4, 9);
                                          void* mips[8];
                                          for (void*& m : mips) m = pixels.data();
                                          R_glUploadTexture(tex, width, height, depth, GL_UNSIGNED_BYTE, GL_RGBA,
                                                            flags, pixels.data(), mipArray ? mips : nullptr);
                                          return true;
                                      },
                                      nullptr, nullptr);
        EXPECT_EQ(t->target, c.target);
        CommitOnUnit0(t);
        GLint bound = 0;
        glGetIntegerv(c.binding, &bound);
        EXPECT_EQ(GLuint(bound), t->glName);
        int levels = 0;
        for (int i = 0; i < 8; ++i) {
            GLint w = 0;
            glGetTexLevelParameteriv(c.target, i, GL_TEXTURE_WIDTH, &w);
            levels += w > 0;
        }
        EXPECT_EQ(levels, c.levels) << c.width << "x" << c.height << "x" << c.depth << " flags " << c.flags;
        EXPECT_EQ(t->chargedSize, c.charged);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
        R_glDeleteTexture(t);
    }
}

// The faces are in the record's own texture, bound on the cube-map target,
// and not in the context's default cube map.
void ExpectFacesInTheRecordsCubeMap(RTex_s* t, const char* when)
{
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << when;
    EXPECT_EQ(t->target, GLenum(GL_TEXTURE_CUBE_MAP_ARB)) << when;
    for (GLuint name : {t->glName, 0u}) {
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, name);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << when << " binding " << name;
        for (int i = 0; i < 6; ++i) {
            GLint w = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i, 0, GL_TEXTURE_WIDTH, &w);
            EXPECT_EQ(w, name ? 8 : 0) << when << " face " << i << " of " << (name ? "the record" : "the default");
        }
    }
}

TEST_F(TextureTest, CubeFacesAddTheirBytesAndAreGivenBackTogether)
{
    r_glTextures.partitionSize = 1 << 20;
    RTex_s* t = R_glCreateTexture("cube", 8, 8, 1, 4,
                                  [](RTex_s* tex) {
                                      std::vector<unsigned char> face(8 * 8 * 3);
                                      for (int i = 0; i < 6; ++i)
                                          R_glUploadTexture_CubeMap(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i, tex, 8, 8,
                                                                    1, GL_UNSIGNED_BYTE, GL_RGB, RTEX_WRAP,
                                                                    face.data(), nullptr);
                                      return true;
                                  },
                                  nullptr, nullptr);
    // The record starts from its creation estimate (8 x 8 x 4) and every
    // face adds its own; the partition holds only what the faces charged.
    Bind(t);
    EXPECT_EQ(t->chargedSize, 256 + 6 * 192);
    EXPECT_EQ(r_glTextures.partitionTotal, 6 * 192);
    ExpectFacesInTheRecordsCubeMap(t, "first upload");
    R_glForceTextureUpload(t);
    Bind(t);
    EXPECT_EQ(r_glTextures.partitionTotal, 6 * 192);
    ExpectFacesInTheRecordsCubeMap(t, "uploaded again");
    ExpectTotalIsSumOfCharges("cube uploaded again");
    R_glDeleteTexture(t);
    EXPECT_EQ(r_glTextures.partitionTotal, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(TextureDeathTest, CubeFacesTakeColourFormatsOnly)
{
    RTex_s* t = R_glCreateTexture("cube", 4, 4, 1, 1, nullptr, nullptr, nullptr);
    std::vector<unsigned char> face(4 * 4);
    EXPECT_EXIT(R_glUploadTexture_CubeMap(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, t, 4, 4, 1, GL_UNSIGNED_BYTE,
                                          GL_COLOR_INDEX, 0, face.data(), nullptr),
                ::testing::ExitedWithCode(255), "ERROR: R_glUploadTexture_CubeMap: invalid component type!");
    R_glDeleteTexture(t);
}

TEST(NextPowerOfTwo, Table)
{
    const struct {
        unsigned in, out;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {100, 128}, {256, 256}, {257, 512},
        {300, 512}, {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u}, {0xffffffffu, 0x80000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(R_NextPowerOfTwo(c.in), c.out) << c.in;
}

TEST_F(TextureTest, RescalingGivesPowerOfTwoSidesOfAtMost256)
{
    // 8-bit RGB: nearest neighbour, each texel keeps its source column's value.
    int w = 300, h = 100, type = GL_UNSIGNED_BYTE, format = GL_RGB;
    auto* src = static_cast<unsigned char*>(OS_AllocAPointer_Release(300 * 100 * 3, __FILE__, __LINE__));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            src[(y * 300 + x) * 3 + 0] = static_cast<unsigned char>(x);
            src[(y * 300 + x) * 3 + 1] = static_cast<unsigned char>(y);
            src[(y * 300 + x) * 3 + 2] = 7;
        }
    void* pixels = src;
    R_glScaleImagePow2(&w, &h, &type, &format, &pixels);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    EXPECT_GE(malloc_usable_size(pixels), size_t(256 * 128 * 3));
    const auto* out = static_cast<unsigned char*>(pixels);
    for (int x : {0, 100, 255}) {
        const int sx = x * 300 / 256;
        EXPECT_EQ(out[(5 * 256 + x) * 3 + 0], static_cast<unsigned char>(sx)) << x;
    }
    for (int y : {0, 64, 127}) EXPECT_EQ(out[(y * 256 + 3) * 3 + 1], y * 100 / 128) << y;
    EXPECT_EQ(out[(127 * 256 + 255) * 3 + 2], 7);
    OS_DeallocAPointer_Release(pixels, __FILE__, __LINE__);

    // Already a power of two: untouched, the same buffer.
    w = 64, h = 32;
    void* same = OS_AllocAPointer_Release(64 * 32 * 4, __FILE__, __LINE__);
    pixels = same;
    format = GL_RGBA;
    R_glScaleImagePow2(&w, &h, &type, &format, &pixels);
    EXPECT_EQ(pixels, same);
    EXPECT_EQ(w, 64);
    OS_DeallocAPointer_Release(pixels, __FILE__, __LINE__);
}

TEST_F(TextureTest, RescalingSizesItsBufferByTheRealTexelSize)
{
    const struct {
        int type, format;
        size_t texelBytes;
    } cases[] = {
        {GL_FLOAT, GL_RGBA, 16},        {GL_FLOAT, GL_LUMINANCE, 4}, {GL_UNSIGNED_INT, GL_RGB, 12},
        {GL_UNSIGNED_SHORT, GL_RGBA, 8}, {GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, 2},
    };
    for (const auto& c : cases) {
        int w = 300, h = 20, type = c.type, format = c.format;
        const size_t srcBytes = size_t(w) * h * c.texelBytes;
        void* pixels = OS_AllocAPointerClear_Release(unsigned(srcBytes), __FILE__, __LINE__);
        if (c.type == GL_FLOAT) {
            auto* f = static_cast<float*>(pixels);
            for (size_t i = 0; i < srcBytes / 4; ++i) f[i] = 0.5f;
        }
        R_glScaleImagePow2(&w, &h, &type, &format, &pixels);
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 32);
        EXPECT_GE(malloc_usable_size(pixels), size_t(256 * 32) * c.texelBytes) << std::hex << c.type;
        if (c.type == GL_FLOAT) {
            // The last texel of the image was written, inside the buffer.
            const auto* f = static_cast<const float*>(pixels);
            EXPECT_NEAR(f[256 * 32 * (c.texelBytes / 4) - 1], 0.5f, 1e-3f);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        OS_DeallocAPointer_Release(pixels, __FILE__, __LINE__);
    }
}

} // namespace
