#include "editor/render/tests/RenderTestSupport.h"

#include "editor/sdk/RTexture.h"

#include <QGuiApplication>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void DeleteAllTextures()
{
    while (r_glTextures.residentHead) R_glDeleteTexture(r_glTextures.residentHead);
    while (r_glTextures.unloadedHead) R_glDeleteTexture(r_glTextures.unloadedHead);
}

void RendererTest::SetUp()
{
    ASSERT_TRUE(m_context.IsValid()) << "no EGL pbuffer context";
    ASSERT_TRUE(m_context.MakeCurrent());
    DeleteAllTextures();
    r_glTextures.partitionSize = kTexturePartitionSize;
    ASSERT_FALSE(R_glStartup());
}

void RendererTest::TearDown()
{
    DeleteAllTextures();
    r_glTextures.partitionSize = kTexturePartitionSize;
    EXPECT_EQ(r_glTextures.partitionTotal, 0);
    m_context.DoneCurrent();
}

namespace {

glDispatch_s g_real;
std::vector<std::string> g_calls;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_calls.emplace_back(text);
}

} // namespace

DispatchRecorder::DispatchRecorder()
{
    g_real = r_glDispatch;
    g_calls.clear();
    glDispatch_s& d = r_glDispatch;
    d.Enable = [](GLenum e) { Log("Enable(0x%x)", e); g_real.Enable(e); };
    d.Disable = [](GLenum e) { Log("Disable(0x%x)", e); g_real.Disable(e); };
    d.DepthFunc = [](GLenum f) { Log("DepthFunc(0x%x)", f); g_real.DepthFunc(f); };
    d.DepthMask = [](GLboolean m) { Log("DepthMask(%d)", m); g_real.DepthMask(m); };
    d.CullFace = [](GLenum m) { Log("CullFace(0x%x)", m); g_real.CullFace(m); };
    d.FrontFace = [](GLenum m) { Log("FrontFace(0x%x)", m); g_real.FrontFace(m); };
    d.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        Log("ColorMask(%d,%d,%d,%d)", r, g, b, a);
        g_real.ColorMask(r, g, b, a);
    };
    d.EnableClientState = [](GLenum a) { Log("EnableClientState(0x%x)", a); g_real.EnableClientState(a); };
    d.DisableClientState = [](GLenum a) { Log("DisableClientState(0x%x)", a); g_real.DisableClientState(a); };
    d.VertexPointer = [](GLint s, GLenum t, GLsizei st, const void* p) {
        Log("VertexPointer(%d,0x%x,%d)", s, t, st);
        g_real.VertexPointer(s, t, st, p);
    };
    d.NormalPointer = [](GLenum t, GLsizei st, const void* p) {
        Log("NormalPointer(0x%x,%d)", t, st);
        g_real.NormalPointer(t, st, p);
    };
    d.IndexPointer = [](GLenum t, GLsizei st, const void* p) {
        Log("IndexPointer(0x%x,%d)", t, st);
        g_real.IndexPointer(t, st, p);
    };
    d.ColorPointer = [](GLint s, GLenum t, GLsizei st, const void* p) {
        Log("ColorPointer(%d,0x%x,%d)", s, t, st);
        g_real.ColorPointer(s, t, st, p);
    };
    d.TexCoordPointer = [](GLint s, GLenum t, GLsizei st, const void* p) {
        Log("TexCoordPointer(%d,0x%x,%d)", s, t, st);
        g_real.TexCoordPointer(s, t, st, p);
    };
    d.InterleavedArrays = [](GLenum f, GLsizei st, const void* p) {
        Log("InterleavedArrays(0x%x,%d)", f, st);
        g_real.InterleavedArrays(f, st, p);
    };
    d.BlendFunc = [](GLenum s, GLenum t) { Log("BlendFunc(0x%x,0x%x)", s, t); g_real.BlendFunc(s, t); };
    d.StencilFunc = [](GLenum f, GLint r, GLuint m) {
        Log("StencilFunc(0x%x,%d,0x%x)", f, r, m);
        g_real.StencilFunc(f, r, m);
    };
    d.StencilMask = [](GLuint m) { Log("StencilMask(0x%x)", m); g_real.StencilMask(m); };
    d.StencilOp = [](GLenum a, GLenum b, GLenum c) {
        Log("StencilOp(0x%x,0x%x,0x%x)", a, b, c);
        g_real.StencilOp(a, b, c);
    };
    d.TexEnvi = [](GLenum t, GLenum n, GLint v) { Log("TexEnvi(0x%x,0x%x,0x%x)", t, n, v); g_real.TexEnvi(t, n, v); };
    d.BindTexture = [](GLenum t, GLuint n) { Log("BindTexture(0x%x,%u)", t, n); g_real.BindTexture(t, n); };
}

DispatchRecorder::~DispatchRecorder() { r_glDispatch = g_real; }

const std::vector<std::string>& DispatchRecorder::Calls() const { return g_calls; }

void DispatchRecorder::Clear() { g_calls.clear(); }

std::vector<std::string> DispatchRecorder::Matching(const char* prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : g_calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

bool GuiHasDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

bool EnsureGuiApplication()
{
    if (QGuiApplication::instance()) return true;
    static int argc = 3;
    static char arg0[] = "render_tests";
    static char arg1[] = "-platform";
    static char xcb[] = "xcb";
    static char offscreen[] = "offscreen";
    static char* argv[] = {arg0, arg1, GuiHasDisplay() ? xcb : offscreen, nullptr};
    // Lives until the process ends: destroying it after main returns would
    // run after Qt's own thread storage is gone.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app != nullptr;
}
