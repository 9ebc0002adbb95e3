#include "editor/render/RGL.h"

#include "editor/sdk/SysServices.h"
#include "editor/sdk/RTexture.h"
#include "foundation/OSAlerts.h"

#include <EGL/egl.h>
#include <QOpenGLContext>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

glCaps_s r_glCaps;
glState_s r_glCurrent;
glState_s r_glWanted;

namespace {

const char* GLString(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool IsVersionBreak(char c) { return c == '.' || c == ' ' || c == '\0'; }

int32_t ReadDecimal(const char*& p)
{
    int32_t v = 0;
    while (!IsVersionBreak(*p)) {
        if (std::isdigit(static_cast<unsigned char>(*p)) && v < 0x7fff) v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

template <typename Fn>
Fn Fetch(const char* name)
{
    return reinterpret_cast<Fn>(R_glGetProcAddress(name));
}

// True only when every name resolved; the pointers are kept either way.
template <std::size_t N>
bool FetchAll(void* (&procs)[N], const char* const (&names)[N])
{
    bool all = true;
    for (std::size_t i = 0; i < N; ++i) {
        procs[i] = R_glGetProcAddress(names[i]);
        all = all && procs[i] != nullptr;
    }
    return all;
}

const char* const kVertexProgramNV[28] = {
    "glGenProgramsNV", "glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV", "glLoadProgramNV",
    "glProgramParameter4dNV", "glProgramParameter4dvNV", "glProgramParameter4fNV", "glProgramParameter4fvNV",
    "glProgramParameters4dvNV", "glProgramParameters4fvNV", "glRequestResidentProgramsNV", "glTrackMatrixNV",
    "glVertexAttribPointerNV", "glVertexAttrib4fNV", "glVertexAttribs1dvNV", "glVertexAttribs1fvNV",
    "glVertexAttribs1svNV", "glVertexAttribs2dvNV", "glVertexAttribs2fvNV", "glVertexAttribs2svNV",
    "glVertexAttribs3dvNV", "glVertexAttribs3fvNV", "glVertexAttribs3svNV", "glVertexAttribs4dvNV",
    "glVertexAttribs4fvNV", "glVertexAttribs4svNV", "glVertexAttribs4ubvNV",
};
const char* const kRegisterCombinersNV[7] = {
    "glCombinerParameterfvNV", "glCombinerParameterfNV", "glCombinerParameterivNV", "glCombinerParameteriNV",
    "glCombinerInputNV", "glCombinerOutputNV", "glFinalCombinerInputNV",
};
const char* const kVertexArrayRangeNV[4] = {
    "wglAllocateMemoryNV", "wglFreeMemoryNV", "glVertexArrayRangeNV", "glFlushVertexArrayRangeNV",
};
const char* const kFenceNV[5] = {
    "glDeleteFencesNV", "glGenFencesNV", "glFinishFenceNV", "glSetFenceNV", "glTestFenceNV",
};

void ClearEntryPoints()
{
    glCaps_s& c = r_glCaps;
    c.glActiveTextureARB = nullptr;
    c.glClientActiveTextureARB = nullptr;
    c.glMultiTexCoord1fARB = nullptr;
    c.glMultiTexCoord1fvARB = nullptr;
    c.glMultiTexCoord2fARB = nullptr;
    c.glMultiTexCoord2fvARB = nullptr;
    c.glLockArraysEXT = nullptr;
    c.glUnlockArraysEXT = nullptr;
    c.glBlendEquation = nullptr;
    c.glDrawRangeElements = nullptr;
    c.glSecondaryColor3fEXT = nullptr;
    c.glTexImage3D = nullptr;
    c.glColorTableEXT = nullptr;
    for (void*& p : c.vertexProgramNVProcs) p = nullptr;
    for (void*& p : c.registerCombinersNVProcs) p = nullptr;
    for (void*& p : c.vertexArrayRangeNVProcs) p = nullptr;
    for (void*& p : c.fenceNVProcs) p = nullptr;
    c.vertexProgramNV = c.registerCombinersNV = c.vertexArrayRangeNV = c.fenceNV = false;
}

// The capabilities that start-up itself decides.
void TestStartupExtensions()
{
    glCaps_s& c = r_glCaps;
    c.multitexture = R_glExtensionSupported("GL_ARB_multitexture");
    c.imaging = R_glExtensionSupported("GL_ARB_imaging");
    c.compiledVertexArrays = R_glExtensionSupported("GL_EXT_compiled_vertex_array");
    c.generateMipmapHint = R_glExtensionSupported("GL_SGIS_generate_mipmap");
    const bool compression = R_glExtensionSupported("GL_ARB_texture_compression");
    c.s3tc = compression && R_glExtensionSupported("GL_EXT_texture_compression_s3tc");
    c.fxt1 = compression && R_glExtensionSupported("GL_3DFX_texture_compression_FXT1");
    c.palettedTextures =
        R_glExtensionSupported("GL_EXT_paletted_texture") && R_glExtensionSupported("GL_EXT_shared_texture_palette");
    c.nonPowerOfTwo = R_glExtensionSupported("GL_ARB_texture_non_power_of_two");
}

int32_t QueryTextureUnits()
{
    if (!r_glCaps.multitexture) return 1;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    if (units >= 8) return 8;
    return units < 1 ? 1 : units;
}

void ErrorBox(const char* text) { OS_OkAlertMessage("Error", text); }

} // namespace

void* R_glGetProcAddress(const char* name)
{
    if (!name || !*name) return nullptr;
    // Qt's contexts (the application and the views) answer for themselves;
    // with none current (headless contexts) EGL does.
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext())
        return reinterpret_cast<void*>(ctx->getProcAddress(name));
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

int32_t R_glParseVersion(const char* version)
{
    if (!version) return 0;
    const char* p = version;
    while (*p == ' ') ++p;
    const int32_t major = ReadDecimal(p);
    int32_t minor = 0;
    if (*p != '\0') {
        ++p;
        minor = ReadDecimal(p);
    }
    return major << 16 | minor;
}

void R_glGetVersion() { r_glCaps.version = R_glParseVersion(GLString(GL_VERSION)); }

bool R_glExtensionInList(const char* extensions, const char* name)
{
    if (!name || !*name || !extensions || !*extensions) return false;
    const size_t len = std::strlen(name);
    const char* p = extensions;
    while (*p) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (size_t(p - start) == len && strncasecmp(start, name, len) == 0) return true;
    }
    return false;
}

bool R_glExtensionSupported(const char* name) { return R_glExtensionInList(GLString(GL_EXTENSIONS), name); }

bool R_glLoadExtensions()
{
    glCaps_s& c = r_glCaps;
    ClearEntryPoints();
    if (!c.multitexture) {
        ErrorBox("Game requires multitexturing extension!");
        return true;
    }

    // Each entry point is kept only where the version or the extension list
    // promises the function; otherwise it stays null.
    c.glActiveTextureARB = Fetch<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    c.glClientActiveTextureARB = Fetch<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
    c.glMultiTexCoord1fARB = Fetch<PFNGLMULTITEXCOORD1FARBPROC>("glMultiTexCoord1fARB");
    c.glMultiTexCoord1fvARB = Fetch<PFNGLMULTITEXCOORD1FVARBPROC>("glMultiTexCoord1fvARB");
    c.glMultiTexCoord2fARB = Fetch<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
    c.glMultiTexCoord2fvARB = Fetch<PFNGLMULTITEXCOORD2FVARBPROC>("glMultiTexCoord2fvARB");
    if (c.compiledVertexArrays) {
        c.glLockArraysEXT = Fetch<PFNGLLOCKARRAYSEXTPROC>("glLockArraysEXT");
        c.glUnlockArraysEXT = Fetch<PFNGLUNLOCKARRAYSEXTPROC>("glUnlockArraysEXT");
    }
    if (c.imaging) c.glBlendEquation = Fetch<PFNGLBLENDEQUATIONPROC>("glBlendEquation");
    const bool gl12 = c.version >= 0x10002;
    if (gl12) c.glDrawRangeElements = Fetch<PFNGLDRAWRANGEELEMENTSPROC>("glDrawRangeElements");

    c.textureEnvCombine = R_glExtensionSupported("GL_ARB_texture_env_combine");
    c.textureCubeMap = R_glExtensionSupported("GL_ARB_texture_cube_map");
    c.textureEnvDot3 = R_glExtensionSupported("GL_ARB_texture_env_dot3");
    c.textureEnvAdd = R_glExtensionSupported("GL_ARB_texture_env_add");
    c.secondaryColor = false;
    if (R_glExtensionSupported("GL_EXT_secondary_color")) {
        c.glSecondaryColor3fEXT = Fetch<PFNGLSECONDARYCOLOR3FEXTPROC>("glSecondaryColor3fEXT");
        c.secondaryColor = c.glSecondaryColor3fEXT != nullptr;
    }
    if (gl12) c.glTexImage3D = Fetch<PFNGLTEXIMAGE3DPROC>("glTexImage3D");

    if (R_glExtensionSupported("GL_NV_vertex_program"))
        c.vertexProgramNV = FetchAll(c.vertexProgramNVProcs, kVertexProgramNV);
    if (R_glExtensionSupported("GL_NV_register_combiners"))
        c.registerCombinersNV = FetchAll(c.registerCombinersNVProcs, kRegisterCombinersNV);
    if (R_glExtensionSupported("GL_NV_vertex_array_range") && R_glExtensionSupported("GL_NV_vertex_array_range2"))
        c.vertexArrayRangeNV = FetchAll(c.vertexArrayRangeNVProcs, kVertexArrayRangeNV);
    if (R_glExtensionSupported("GL_NV_fence")) c.fenceNV = FetchAll(c.fenceNVProcs, kFenceNV);

    if (R_glExtensionSupported("GL_EXT_paletted_texture") && R_glExtensionSupported("GL_EXT_shared_texture_palette"))
        c.glColorTableEXT = Fetch<PFNGLCOLORTABLEEXTPROC>("glColorTableEXT");
    return false;
}

void R_glInitState(glState_s& state)
{
    state = glState_s();
    state.stateBits = GLS_START;
    state.blendBits = GLB_START;
}

void R_glResetWantedUnits()
{
    for (glTexUnit_s& u : r_glWanted.units) {
        u.unitBits = GLTU_ENV_REPLACE | GLTU_TEXCOORD_ARRAY_OFF;
        u.texture = nullptr;
    }
}

bool R_glStartup()
{
    Sys_printf("R_glStartup...\n");
    Sys_printf("vendor: %s\n", GLString(GL_VENDOR));
    Sys_printf("renderer: %s\n", GLString(GL_RENDERER));
    Sys_printf("version: %s\n", GLString(GL_VERSION));

    r_glCaps.ready = false;
    r_glCurrent = glState_s();
    r_glWanted = glState_s();
    r_glCaps.arraysLocked = false;
    R_glEmptyTextureLists();

    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    TestStartupExtensions();
    r_glCaps.textureUnits = QueryTextureUnits();

    R_glGetVersion();
    if (r_glCaps.version < 0x10002) {
        char text[64];
        std::snprintf(text, sizeof text, "Game requires openGL version %d.%d", 1, 2);
        ErrorBox(text);
        return true;
    }
    if (R_glLoadExtensions()) return true;

    R_glResetWantedUnits();
    r_glWanted.stateBits = GLS_START;
    r_glWanted.blendBits = GLB_START;
    R_glCommitState();

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (r_glCaps.generateMipmapHint) glHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);

    r_glCaps.ready = true;
    return false;
}

void R_glLockArrays(int32_t highestVertexIndex)
{
    if (!r_glCaps.compiledVertexArrays || !r_glCaps.ready) return;
    if (r_glCaps.arraysLocked) r_glCaps.glUnlockArraysEXT();
    r_glCaps.glLockArraysEXT(0, highestVertexIndex + 1);
    r_glCaps.arraysLocked = true;
}

void R_glUnlockArrays()
{
    if (!r_glCaps.arraysLocked) return;
    if (r_glCaps.glUnlockArraysEXT) r_glCaps.glUnlockArraysEXT();
    r_glCaps.arraysLocked = false;
}

void R_glDrawElements(const uint16_t* indices, int32_t indexCount, int32_t highestVertexIndex)
{
    R_glLockArrays(highestVertexIndex);
    if (r_glCaps.glDrawRangeElements)
        r_glCaps.glDrawRangeElements(GL_TRIANGLES, 0, GLuint(highestVertexIndex), indexCount, GL_UNSIGNED_SHORT,
                                     indices);
    else
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}
