#include "editor/render/CGLContextScope.h"
#include "editor/render/RGL.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/RenderTestSupport.h"
#include "editor/sdk/SysServices.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

TEST(GLVersion, ParsesMajorAndMinor)
{
    const struct {
        const char* text;
        int32_t version;
    } cases[] = {
        {"1.2.1", 0x10002},
        {"   1.2.1", 0x10002},
        {"1.1.0", 0x10001},
        {"1.2", 0x10002},
        {"2.0 NVIDIA 96.43", 0x20000},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 0x40005},
        {"1.1 Mesa 22.3.6", 0x10001},
        {"3 ", 0x30000},
        {"12.10", 0xc000a},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(R_glParseVersion(c.text), c.version) << (c.text ? c.text : "(null)");
}

TEST(GLExtensions, MatchWholeTokensInAnyCase)
{
    const char* list = "GL_ARB_multitexture GL_EXT_compiled_vertex_array  GL_ARB_texture_env_combine";
    const struct {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {list, "GL_ARB_multitexture", true},
        {list, "gl_arb_MULTITEXTURE", true},
        {list, "GL_ARB_texture_env_combine", true},  // last token, after a double blank
        {list, "GL_EXT_compiled_vertex_array", true},
        {list, "GL_ARB_texture_env", false},  // a prefix of a token
        {list, "GL_ARB_multitexture GL_EXT", false},
        {list, "ARB_multitexture", false},  // a suffix
        {list, "", false},
        {list, nullptr, false},
        {"", "GL_ARB_multitexture", false},
        {nullptr, "GL_ARB_multitexture", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R_glExtensionInList(c.list, c.name), c.found) << (c.name ? c.name : "(null)") << " in "
                                                                << (c.list ? c.list : "(null)");
}

class ConsoleRecorder final : public ISysShell {
public:
    void AppendConsoleText(const char* text) override { text_ += text; }
    void RedrawWindows(int) override {}
    std::string text_;
};

TEST(GLStartup, SucceedsOnTheDefaultContextAndLeavesAFreshState)
{
    EglContext context;
    ASSERT_TRUE(context.IsValid());
    ASSERT_TRUE(context.MakeCurrent());
    ConsoleRecorder console;
    ISysShell* previous = Sys_SetShell(&console);
    const bool failed = R_glStartup();
    Sys_SetShell(previous);
    ASSERT_FALSE(failed);

    const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(console.text_.rfind("R_glStartup...\nvendor: " + vendor + "\n", 0), 0u) << console.text_;
    EXPECT_NE(console.text_.find("\nversion: " + version + "\n"), std::string::npos) << console.text_;

    EXPECT_TRUE(r_glCaps.ready);
    EXPECT_TRUE(r_glCaps.multitexture);
    EXPECT_GE(r_glCaps.version, 0x10002);
    EXPECT_GE(r_glCaps.textureUnits, 1);
    EXPECT_LE(r_glCaps.textureUnits, 8);
    EXPECT_NE(r_glCaps.glActiveTextureARB, nullptr);
    // Drivers hand out stubs for any name; what the extension list lacks
    // stays null however the lookup answers.
    EXPECT_EQ(r_glCaps.imaging, R_glExtensionSupported("GL_ARB_imaging"));
    if (!r_glCaps.imaging) {
        // The lookup answers for the name all the same.
        EXPECT_NE(R_glGetProcAddress("glBlendEquation"), nullptr);
        EXPECT_EQ(r_glCaps.glBlendEquation, nullptr);
    }
    if (!r_glCaps.palettedTextures) {
        EXPECT_EQ(r_glCaps.glColorTableEXT, nullptr);
    }
    if (!r_glCaps.compiledVertexArrays) {
        EXPECT_EQ(r_glCaps.glLockArraysEXT, nullptr);
    }
    EXPECT_EQ(r_glCaps.vertexProgramNV, R_glExtensionSupported("GL_NV_vertex_program"));
    EXPECT_EQ(r_glCaps.fenceNV, R_glExtensionSupported("GL_NV_fence"));

    EXPECT_EQ(r_glCurrent.stateBits, GLS_START);
    // The equation is left alone without the imaging capability.
    EXPECT_EQ(r_glCurrent.blendBits & GLB_FACTOR_MASK, GLB_OFF);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < r_glCaps.textureUnits; ++i) {
        r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + i);
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_REPLACE) << "unit " << i;
        EXPECT_EQ(r_glCurrent.units[i].unitBits, GLTU_ENV_REPLACE | GLTU_TEXCOORD_ARRAY_OFF);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    context.DoneCurrent();
}

// The driver's strings can only be changed before the context is made, so
// each failing start-up runs in a child process with its own environment.
// The child reports the result and every box it was shown on stderr.
[[noreturn]] void StartUnderEnvironment(const char* variable, const char* value)
{
    setenv(variable, value, 1);
    EglContext context;
    if (!context.IsValid() || !context.MakeCurrent()) {
        std::fprintf(stderr, "no context\n");
        _exit(2);
    }
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    const bool failed = R_glStartup();
    for (const std::string& box : prompts.Shown()) std::fprintf(stderr, "box[%s]\n", box.c_str());
    std::fprintf(stderr, "failed=%d ready=%d\n", failed, r_glCaps.ready);
    std::fflush(stderr);
    _exit(0);
}

TEST(GLStartupDeathTest, FailsBelowOpenGL12WithTheVersionBox)
{
    EXPECT_EXIT(StartUnderEnvironment("MESA_GL_VERSION_OVERRIDE", "1.1"), ::testing::ExitedWithCode(0),
                "box\\[Error\\|Game requires openGL version 1\\.2\\]\nfailed=1 ready=0");
}

TEST(GLStartupDeathTest, PassesAtExactlyOpenGL12)
{
    EXPECT_EXIT(
        {
            setenv("MESA_GL_VERSION_OVERRIDE", "1.2", 1);
            EglContext context;
            if (!context.IsValid() || !context.MakeCurrent()) _exit(2);
            const bool failed = R_glStartup();
            std::fprintf(stderr, "failed=%d version=%x\n", failed, unsigned(r_glCaps.version));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "failed=0 version=10002");
}

TEST(GLStartupDeathTest, FailsWithoutMultitexturingWithItsBox)
{
    EXPECT_EXIT(StartUnderEnvironment("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multitexture"),
                ::testing::ExitedWithCode(0),
                "box\\[Error\\|Game requires multitexturing extension!\\]\nfailed=1 ready=0");
}

// Each wanted word, committed on its own from the fresh state, read back
// from OpenGL.
struct StateWordCase {
    const char* what;
    uint32_t stateBits;
    bool depthTest;
    GLint depthFunc;
    GLboolean depthWrites;
    bool culling;
    GLint cullFace;
    GLint frontFace;
    GLboolean mask[4];
};

TEST_F(RendererTest, StateWordsReachOpenGL)
{
    const StateWordCase cases[] = {
        {"start", GLS_START, false, GL_LESS, GL_TRUE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"flat", 0x5053c901, false, GL_LESS, GL_FALSE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"solid", 0x5053d488, true, GL_LEQUAL, GL_TRUE, true, GL_BACK, GL_CW, {1, 1, 1, 1}},
        {"handle", 0x5053c888, true, GL_LEQUAL, GL_TRUE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"greater, front faces culled counter-clockwise", GLS_DEPTHFUNC_GREATER | GLS_CULL_FRONT | GLS_FRONT_CCW,
         true, GL_GREATER, GL_TRUE, true, GL_FRONT, GL_CCW, {1, 1, 1, 1}},
        {"equal", GLS_DEPTHFUNC_EQUAL, true, GL_EQUAL, GL_TRUE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"gequal", GLS_DEPTHFUNC_GEQUAL, true, GL_GEQUAL, GL_TRUE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"never", GLS_DEPTHFUNC_NEVER, true, GL_NEVER, GL_TRUE, false, GL_BACK, GL_CCW, {1, 1, 1, 1}},
        {"red and alpha only", GLS_COLORMASK_RED | GLS_COLORMASK_ALPHA, false, GL_LESS, GL_TRUE, false, GL_BACK,
         GL_CCW, {1, 0, 0, 1}},
        {"no channel", GLS_COLORMASK_NONE, false, GL_LESS, GL_TRUE, false, GL_BACK, GL_CCW, {0, 0, 0, 0}},
    };
    for (const StateWordCase& c : cases) {
        // Back to what a fresh context has, in OpenGL and in the cache.
        r_glWanted.stateBits = GLS_START;
        R_glCommitState();
        r_glWanted.stateBits = c.stateBits;
        R_glCommitState();

        EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), c.depthTest) << c.what;
        GLint v = 0;
        if (c.depthTest) {
            glGetIntegerv(GL_DEPTH_FUNC, &v);
            EXPECT_EQ(v, c.depthFunc) << c.what;
        }
        GLboolean b = 0;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
        EXPECT_EQ(b, c.depthWrites) << c.what;
        EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), c.culling) << c.what;
        glGetIntegerv(GL_CULL_FACE_MODE, &v);
        EXPECT_EQ(v, c.cullFace) << c.what;
        glGetIntegerv(GL_FRONT_FACE, &v);
        EXPECT_EQ(v, c.frontFace) << c.what;
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mask[i], c.mask[i]) << c.what << " channel " << i;
        // Face settings are left as they were for the next case.
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
}

TEST_F(RendererTest, BlendWordsReachOpenGL)
{
    const struct {
        const char* what;
        uint32_t blendBits;
        bool blending;
        GLint src, dst;
    } cases[] = {
        {"off", GLB_START, false, GL_ONE, GL_ZERO},
        {"alpha blend", 0x800101, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"additive", GLB_SRC_ONE | GLB_DST_ONE, true, GL_ONE, GL_ONE},
        {"modulate", GLB_SRC_DST_COLOR | GLB_DST_ZERO, true, GL_DST_COLOR, GL_ZERO},
        {"constant", GLB_SRC_ONE_MINUS_CONSTANT_ALPHA | GLB_DST_CONSTANT_COLOR, true, GL_ONE_MINUS_CONSTANT_ALPHA,
         GL_CONSTANT_COLOR},
        {"saturate", GLB_SRC_SRC_ALPHA_SATURATE | GLB_DST_ONE_MINUS_DST_ALPHA, true, GL_SRC_ALPHA_SATURATE,
         GL_ONE_MINUS_DST_ALPHA},
    };
    for (const auto& c : cases) {
        r_glWanted.blendBits = GLB_START;
        R_glCommitState();
        r_glWanted.blendBits = c.blendBits;
        R_glCommitState();
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blending) << c.what;
        GLint v = 0;
        glGetIntegerv(GL_BLEND_SRC, &v);
        EXPECT_EQ(v, c.src) << c.what;
        glGetIntegerv(GL_BLEND_DST, &v);
        EXPECT_EQ(v, c.dst) << c.what;
    }
}

TEST_F(RendererTest, AFactorGroupOfZeroKeepsTheCurrentFactor)
{
    r_glWanted.blendBits = 0x800101;
    R_glCommitState();
    // Only a new destination: the source stays GL_SRC_ALPHA.
    r_glWanted.blendBits = GLB_DST_ONE;
    R_glCommitState();
    GLint v = 0;
    glGetIntegerv(GL_BLEND_SRC, &v);
    EXPECT_EQ(v, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE);
    EXPECT_EQ(r_glCurrent.blendBits & GLB_FACTOR_MASK, GLB_SRC_SRC_ALPHA | GLB_DST_ONE);
}

TEST_F(RendererTest, CommittingTheSameStateAgainIssuesOnlySelectorsAndBinds)
{
    RTex_s* tex = R_glCreateTexture("t", 4, 4, 1, 4, [](RTex_s* t) {
        static unsigned char pixels[4 * 4 * 4] = {};
        R_glUploadTexture(t, 4, 4, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, pixels, nullptr);
        return true;
    }, nullptr, nullptr);
    static float vertices[12] = {};
    r_glWanted.stateBits = (0x5053d488 & ~GLS_VERTEX_ARRAY_OFF) | GLS_VERTEX_ARRAY_ON;
    r_glWanted.blendBits = 0x800101;
    r_glWanted.vertexSize = 3;
    r_glWanted.vertexType = GL_FLOAT;
    r_glWanted.vertexStride = 16;
    r_glWanted.vertexPointer = vertices;
    r_glWanted.stencilTest = true;
    r_glWanted.stencilFunc = GL_ALWAYS;
    r_glWanted.stencilRef = 1;
    r_glWanted.stencilValueMask = 0xff;
    r_glWanted.stencilFail = r_glWanted.stencilDepthFail = r_glWanted.stencilDepthPass = GL_KEEP;
    r_glWanted.stencilWriteMask = 0xff;
    r_glWanted.units[0].texture = tex;
    r_glWanted.units[0].unitBits = GLTU_ENV_MODULATE | GLTU_TEXCOORD_ARRAY_ON;
    r_glWanted.units[0].texCoordSize = 2;
    r_glWanted.units[0].texCoordType = GL_FLOAT;
    r_glWanted.units[0].texCoordStride = 8;
    r_glWanted.units[0].texCoordPointer = vertices;

    DispatchRecorder recorder;
    R_glCommitState();
    EXPECT_GT(recorder.Calls().size(), 5u);
    EXPECT_EQ(recorder.Matching("VertexPointer").size(), 1u);
    EXPECT_EQ(recorder.Matching("TexCoordPointer").size(), 1u);
    recorder.Clear();
    R_glCommitState();
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0], "BindTexture(0xde1," + std::to_string(tex->glName) + ")");

    // A new pointer alone re-specifies that array and nothing else.
    static float other[12] = {};
    r_glWanted.vertexPointer = other;
    recorder.Clear();
    R_glCommitState();
    ASSERT_EQ(recorder.Calls().size(), 2u);
    EXPECT_EQ(recorder.Calls()[0], "VertexPointer(3,0x1406,16)");
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, other);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTest, StencilAndInterleavedArraysReachOpenGL)
{
    static const float vertices[3][3] = {};
    r_glWanted.stencilTest = true;
    r_glWanted.stencilFunc = GL_EQUAL;
    r_glWanted.stencilRef = 3;
    r_glWanted.stencilValueMask = 0x0f;
    r_glWanted.stencilFail = GL_KEEP;
    r_glWanted.stencilDepthFail = GL_INCR;
    r_glWanted.stencilDepthPass = GL_REPLACE;
    r_glWanted.stencilWriteMask = 0xf0;
    r_glWanted.interleavedFormat = GL_V3F;
    r_glWanted.interleavedStride = 12;
    r_glWanted.interleavedPointer = vertices;
    DispatchRecorder recorder;
    R_glCommitState();
    EXPECT_EQ(recorder.Matching("InterleavedArrays").size(), 1u);
    EXPECT_EQ(recorder.Matching("Stencil").size(), 3u);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    const struct {
        GLenum name;
        GLint value;
    } reads[] = {
        {GL_STENCIL_FUNC, GL_EQUAL},        {GL_STENCIL_REF, 3},
        {GL_STENCIL_VALUE_MASK, 0x0f},      {GL_STENCIL_FAIL, GL_KEEP},
        {GL_STENCIL_PASS_DEPTH_FAIL, GL_INCR}, {GL_STENCIL_PASS_DEPTH_PASS, GL_REPLACE},
        {GL_STENCIL_WRITEMASK, 0xf0},
    };
    for (const auto& r : reads) {
        GLint v = -1;
        glGetIntegerv(r.name, &v);
        EXPECT_EQ(v, r.value) << std::hex << r.name;
    }
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, vertices);

    recorder.Clear();
    R_glCommitState();
    EXPECT_TRUE(recorder.Calls().empty());
    r_glWanted.stencilTest = false;
    R_glCommitState();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(recorder.Calls(), std::vector<std::string>{"Disable(0xb90)"});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDisableClientState(GL_VERTEX_ARRAY);  // the interleaved call turned it on behind the cache
}

TEST_F(RendererTest, AZeroGroupLeavesOpenGLUntouched)
{
    // OpenGL has depth testing on although the cache says off: a wanted
    // state that says nothing about depth does not touch it.
    glEnable(GL_DEPTH_TEST);
    r_glWanted.stateBits = GLS_COLORMASK_RED;
    r_glWanted.blendBits = 0;
    DispatchRecorder recorder;
    R_glCommitState();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0], "ColorMask(1,0,0,0)");
    EXPECT_EQ(r_glCurrent.stateBits & GLS_DEPTHTEST_MASK, GLS_DEPTHTEST_OFF);
}

TEST_F(RendererTest, TextureUnitsTakeTheirEnvironmentAndCombineSettings)
{
    ASSERT_GE(r_glCaps.textureUnits, 2);
    r_glWanted.units[0].unitBits = GLTU_ENV_MODULATE;
    r_glWanted.units[1].unitBits = GLTU_ENV_COMBINE;
    r_glWanted.units[1].combineRGB = GL_MODULATE;
    r_glWanted.units[1].source0RGB = GL_PREVIOUS_ARB;
    r_glWanted.units[1].operand1Alpha = GL_ONE_MINUS_SRC_ALPHA;
    r_glWanted.units[1].rgbScale = 2.0f;
    r_glWanted.units[1].alphaScale = 1.0f;
    R_glCommitState();

    GLint v = 0;
    r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_MODULATE);
    r_glCaps.glActiveTextureARB(GL_TEXTURE1_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_COMBINE_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &v);
    EXPECT_EQ(v, GL_MODULATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, &v);
    EXPECT_EQ(v, GL_PREVIOUS_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
    GLfloat scale = 0;
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &scale);
    EXPECT_EQ(scale, 2.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererTest, TexturesEnableAndDisableTheirTargetPerUnit)
{
    auto upload = [](RTex_s* t) {
        static unsigned char pixels[8 * 8 * 4] = {};
        R_glUploadTexture(t, t->width, t->height, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, pixels, nullptr);
        return true;
    };
    RTex_s* flat = R_glCreateTexture("2d", 8, 8, 1, 4, upload, nullptr, nullptr);
    RTex_s* line = R_glCreateTexture("1d", 8, 1, 1, 4, upload, nullptr, nullptr);
    r_glWanted.units[1].texture = flat;
    R_glCommitState();
    r_glCaps.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), flat->glName);

    r_glWanted.units[1].texture = line;
    R_glCommitState();
    r_glCaps.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_EQ(r_glCurrent.units[1].enabledTarget, GLuint(GL_TEXTURE_1D));

    r_glWanted.units[1].texture = nullptr;
    R_glCommitState();
    r_glCaps.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_EQ(r_glCurrent.units[1].enabledTarget, 0u);
    r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

using RendererDeathTest = RendererTest;

TEST_F(RendererDeathTest, AnEnvironmentOutsideTheFiveEndsTheProgram)
{
    r_glWanted.units[0].unitBits = GLTU_ENV_MODULATE | GLTU_ENV_REPLACE;
    EXPECT_EXIT(R_glCommitState(), ::testing::ExitedWithCode(255), "Unsupported texture environment!");
}

// Two contexts, each with its own saved record: the cache describes
// whichever context is current, so each one's own settings survive the
// other's work.
TEST_F(RendererTest, EachContextKeepsItsOwnCachedState)
{
    m_context.DoneCurrent();
    EglContext first(32, 32, &m_context), second(32, 32, &m_context);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    glState_s firstSaved, secondSaved;
    R_glInitState(firstSaved);
    R_glInitState(secondSaved);

    {
        CGLContextScope scope(first, firstSaved);
        ASSERT_TRUE(scope.IsCurrent());
        r_glWanted.stateBits = 0x5053d488;
        r_glWanted.blendBits = 0x800101;
        R_glCommitState();
    }
    {
        CGLContextScope scope(second, secondSaved);
        ASSERT_TRUE(scope.IsCurrent());
        // This context is fresh: the same wanted words reach it in full.
        DispatchRecorder recorder;
        R_glCommitState();
        EXPECT_EQ(recorder.Matching("Enable(0xb71)").size(), 1u);  // depth test
        EXPECT_EQ(recorder.Matching("Enable(0xbe2)").size(), 1u);  // blending
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        r_glWanted.stateBits = GLS_START;
        r_glWanted.blendBits = GLB_START;
        R_glCommitState();
    }
    {
        CGLContextScope scope(first, firstSaved);
        // Still as the first context left it, and the cache knows it.
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(r_glCurrent.stateBits, 0x5053d488u);
        r_glWanted.stateBits = 0x5053d488;
        r_glWanted.blendBits = 0x800101;
        DispatchRecorder recorder;
        R_glCommitState();
        EXPECT_TRUE(recorder.Matching("Enable").empty());
        EXPECT_TRUE(recorder.Matching("Disable").empty());
    }
    EXPECT_EQ(secondSaved.stateBits, GLS_START);
    EXPECT_EQ(firstSaved.units[0].unitBits, GLTU_ENV_REPLACE | GLTU_TEXCOORD_ARRAY_OFF);
    ASSERT_TRUE(m_context.MakeCurrent());
}

TEST_F(RendererTest, IndexedDrawsDrawAndLeaveNoLockBehindAcrossContexts)
{
    m_context.DoneCurrent();
    EglContext first(16, 16, &m_context), second(16, 16, &m_context);
    glState_s firstSaved, secondSaved;
    R_glInitState(firstSaved);
    R_glInitState(secondSaved);
    static const float square[4][4] = {{-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}, {-1, 1, 0, 0}};
    static const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    for (EglContext* c : {&first, &second}) {
        CGLContextScope scope(*c, c == &first ? firstSaved : secondSaved);
        ASSERT_TRUE(scope.IsCurrent());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(0, 1, 0);
        r_glWanted.stateBits = (GLS_START & ~GLS_VERTEX_ARRAY_OFF) | GLS_VERTEX_ARRAY_ON;
        r_glWanted.vertexSize = 3;
        r_glWanted.vertexType = GL_FLOAT;
        r_glWanted.vertexStride = 16;
        r_glWanted.vertexPointer = square;
        R_glCommitState();
        R_glDrawElements(indices, 6, 3);
        unsigned char pixel[4] = {};
        glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_FALSE(r_glCaps.arraysLocked);
    ASSERT_TRUE(m_context.MakeCurrent());
    r_glWanted.stateBits = GLS_START;
}

} // namespace
