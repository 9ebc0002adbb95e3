#pragma once
// The renderer's lowest layer: start-up on the application context, the
// driver's capabilities and extension entry points, and the cache of OpenGL
// state through which drawing code states what it wants, so that only the
// differences reach OpenGL. Everything here belongs to the user-interface
// thread and to whichever context is current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

struct RTex_s;

// What the driver offers. Filled once at start-up; a capability is decided
// from the version and extension strings, an entry point is only the
// function to call once its capability holds (drivers hand out stubs for
// any name, so a non-null lookup proves nothing).
struct glCaps_s {
    bool multitexture = false;
    bool imaging = false;
    bool compiledVertexArrays = false;
    bool generateMipmapHint = false;
    bool s3tc = false;
    bool fxt1 = false;
    bool palettedTextures = false;
    bool nonPowerOfTwo = false;
    bool secondaryColor = false;
    bool textureEnvCombine = false;
    bool textureCubeMap = false;
    bool textureEnvDot3 = false;
    bool textureEnvAdd = false;
    bool vertexProgramNV = false;
    bool registerCombinersNV = false;
    bool vertexArrayRangeNV = false;
    bool fenceNV = false;

    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB = nullptr;
    PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
    PFNGLLOCKARRAYSEXTPROC glLockArraysEXT = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT = nullptr;
    PFNGLBLENDEQUATIONPROC glBlendEquation = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC glDrawRangeElements = nullptr;
    PFNGLSECONDARYCOLOR3FEXTPROC glSecondaryColor3fEXT = nullptr;
    PFNGLTEXIMAGE3DPROC glTexImage3D = nullptr;
    PFNGLCOLORTABLEEXTPROC glColorTableEXT = nullptr;
    // The NVIDIA extensions' entry points, in the order they are fetched;
    // recorded only, nothing in the editor calls them.
    void* vertexProgramNVProcs[28] = {};
    void* registerCombinersNVProcs[7] = {};
    void* vertexArrayRangeNVProcs[4] = {};
    void* fenceNVProcs[5] = {};

    int32_t textureUnits = 1;
    int32_t version = 0;  // major << 16 | minor
    bool ready = false;
    bool arraysLocked = false;
};

// Texture-unit bits: one environment at a time, and the coordinate array.
enum : uint32_t {
    GLTU_ENV_MODULATE = 0x1,
    GLTU_ENV_DECAL = 0x2,
    GLTU_ENV_BLEND = 0x4,
    GLTU_ENV_REPLACE = 0x8,
    GLTU_ENV_COMBINE = 0x10,
    GLTU_ENV_MASK = 0x1f,
    GLTU_TEXCOORD_ARRAY_ON = 0x20,
    GLTU_TEXCOORD_ARRAY_OFF = 0x40,
    GLTU_TEXCOORD_ARRAY_MASK = 0x60,
};

// State bits, in groups; an all-zero group asks for no change.
enum : uint32_t {
    GLS_DEPTHTEST_OFF = 0x1,
    GLS_DEPTHFUNC_LESS = 0x2,
    GLS_DEPTHFUNC_GREATER = 0x4,
    GLS_DEPTHFUNC_LEQUAL = 0x8,
    GLS_DEPTHFUNC_GEQUAL = 0x10,
    GLS_DEPTHFUNC_EQUAL = 0x20,
    GLS_DEPTHFUNC_NEVER = 0x40,
    GLS_DEPTHTEST_MASK = 0x7f,
    GLS_DEPTHWRITE_ON = 0x80,
    GLS_DEPTHWRITE_OFF = 0x100,
    GLS_DEPTHWRITE_MASK = 0x180,
    GLS_CULL_FRONT = 0x200,
    GLS_CULL_BACK = 0x400,
    GLS_CULL_OFF = 0x800,
    GLS_FRONT_CW = 0x1000,
    GLS_FRONT_CCW = 0x2000,
    GLS_CULL_MASK = 0x3e00,
    GLS_COLORMASK_RED = 0x4000,
    GLS_COLORMASK_GREEN = 0x8000,
    GLS_COLORMASK_BLUE = 0x10000,
    GLS_COLORMASK_ALPHA = 0x20000,
    GLS_COLORMASK_NONE = 0x40000,
    GLS_COLORMASK_MASK = 0x7c000,
    GLS_VERTEX_ARRAY_ON = 0x80000,
    GLS_VERTEX_ARRAY_OFF = 0x100000,
    GLS_VERTEX_ARRAY_MASK = 0x180000,
    GLS_INDEX_ARRAY_ON = 0x200000,
    GLS_INDEX_ARRAY_OFF = 0x400000,
    GLS_INDEX_ARRAY_MASK = 0x600000,
    GLS_COLOR_ARRAY_ON = 0x8000000,
    GLS_COLOR_ARRAY_OFF = 0x10000000,
    GLS_COLOR_ARRAY_MASK = 0x18000000,
    GLS_NORMAL_ARRAY_ON = 0x20000000,
    GLS_NORMAL_ARRAY_OFF = 0x40000000,
    GLS_NORMAL_ARRAY_MASK = 0x60000000,
    // A fresh context: depth test off, depth writes on, culling off, every
    // channel written, all arrays off.
    GLS_START = 0x5053c881,
};

// Blend bits: equation, source factor, destination factor.
enum : uint32_t {
    GLB_EQ_ADD = 0x1,
    GLB_EQ_SUBTRACT = 0x2,
    GLB_EQ_REVERSE_SUBTRACT = 0x4,
    GLB_EQ_MIN = 0x8,
    GLB_EQ_MAX = 0x10,
    GLB_EQ_MASK = 0x1f,
    GLB_SRC_ONE = 0x20,
    GLB_SRC_DST_COLOR = 0x40,
    GLB_SRC_ONE_MINUS_DST_COLOR = 0x80,
    GLB_SRC_SRC_ALPHA = 0x100,
    GLB_SRC_ONE_MINUS_SRC_ALPHA = 0x200,
    GLB_SRC_DST_ALPHA = 0x400,
    GLB_SRC_ONE_MINUS_DST_ALPHA = 0x800,
    GLB_SRC_SRC_ALPHA_SATURATE = 0x1000,
    GLB_SRC_ZERO = 0x2000,
    GLB_SRC_CONSTANT_COLOR = 0x4000,
    GLB_SRC_ONE_MINUS_CONSTANT_COLOR = 0x8000,
    GLB_SRC_CONSTANT_ALPHA = 0x10000,
    GLB_SRC_ONE_MINUS_CONSTANT_ALPHA = 0x20000,
    GLB_SRC_MASK = 0x3ffe0,
    GLB_DST_ZERO = 0x40000,
    GLB_DST_ONE = 0x80000,
    GLB_DST_SRC_COLOR = 0x100000,
    GLB_DST_ONE_MINUS_SRC_COLOR = 0x200000,
    GLB_DST_SRC_ALPHA = 0x400000,
    GLB_DST_ONE_MINUS_SRC_ALPHA = 0x800000,
    GLB_DST_DST_ALPHA = 0x1000000,
    GLB_DST_ONE_MINUS_DST_ALPHA = 0x2000000,
    GLB_DST_CONSTANT_COLOR = 0x4000000,
    GLB_DST_ONE_MINUS_CONSTANT_COLOR = 0x8000000,
    GLB_DST_CONSTANT_ALPHA = 0x10000000,
    GLB_DST_ONE_MINUS_CONSTANT_ALPHA = 0x20000000,
    GLB_DST_MASK = 0x3ffc0000,
    GLB_FACTOR_MASK = GLB_SRC_MASK | GLB_DST_MASK,
    // Source one with destination zero: blending off.
    GLB_OFF = GLB_SRC_ONE | GLB_DST_ZERO,
    GLB_START = GLB_EQ_ADD | GLB_OFF,
};

// One texture unit's state.
struct glTexUnit_s {
    int32_t texCoordSize = 0;
    int32_t texCoordType = 0;
    int32_t texCoordStride = 0;
    const void* texCoordPointer = nullptr;
    uint32_t unitBits = 0;
    uint32_t enabledTarget = 0;  // current state only
    RTex_s* texture = nullptr;
    int32_t combineRGB = 0;
    int32_t combineAlpha = 0;
    int32_t source0RGB = 0;
    int32_t source1RGB = 0;
    int32_t source2RGB = 0;
    int32_t operand0RGB = 0;
    int32_t operand1RGB = 0;
    int32_t operand2RGB = 0;
    float rgbScale = 0;
    int32_t source0Alpha = 0;
    int32_t source1Alpha = 0;
    int32_t source2Alpha = 0;
    int32_t operand0Alpha = 0;
    int32_t operand1Alpha = 0;
    int32_t operand2Alpha = 0;
    float alphaScale = 0;
};

// The cached state of one context.
struct glState_s {
    glTexUnit_s units[8];
    int32_t vertexSize = 0, vertexType = 0, vertexStride = 0;
    const void* vertexPointer = nullptr;
    int32_t colorSize = 0, colorType = 0, colorStride = 0;
    const void* colorPointer = nullptr;
    int32_t indexSize = 0, indexType = 0, indexStride = 0;  // the size is compared, not passed
    const void* indexPointer = nullptr;
    int32_t normalSize = 0, normalType = 0, normalStride = 0;  // likewise
    const void* normalPointer = nullptr;
    int32_t interleavedSize = 0, interleavedFormat = 0, interleavedStride = 0;  // likewise
    const void* interleavedPointer = nullptr;
    // A record made anywhere describes a fresh context: the start words.
    uint32_t stateBits = GLS_START;
    uint32_t blendBits = GLB_START;
    bool stencilTest = false;
    int32_t stencilFunc = 0;
    uint32_t stencilValueMask = 0;
    int32_t stencilRef = 0;
    int32_t stencilFail = 0;
    int32_t stencilDepthFail = 0;
    int32_t stencilDepthPass = 0;
    uint32_t stencilWriteMask = 0;
};

// The OpenGL calls the state cache makes, in one table so that the calls
// that reach the driver can be observed. Starts out as the real functions.
struct glDispatch_s {
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*DepthFunc)(GLenum);
    void (*DepthMask)(GLboolean);
    void (*CullFace)(GLenum);
    void (*FrontFace)(GLenum);
    void (*ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
    void (*EnableClientState)(GLenum);
    void (*DisableClientState)(GLenum);
    void (*VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void (*NormalPointer)(GLenum, GLsizei, const void*);
    void (*IndexPointer)(GLenum, GLsizei, const void*);
    void (*ColorPointer)(GLint, GLenum, GLsizei, const void*);
    void (*TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void (*InterleavedArrays)(GLenum, GLsizei, const void*);
    void (*BlendFunc)(GLenum, GLenum);
    void (*StencilFunc)(GLenum, GLint, GLuint);
    void (*StencilMask)(GLuint);
    void (*StencilOp)(GLenum, GLenum, GLenum);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*BindTexture)(GLenum, GLuint);
};

extern glCaps_s r_glCaps;
// What the context that is current has, and what drawing code asks for.
extern glState_s r_glCurrent;
extern glState_s r_glWanted;
extern glDispatch_s r_glDispatch;

// Start-up on the current (application) context. True when it FAILED: the
// driver is below OpenGL 1.2 or lacks ARB multitexturing (a box says which).
bool R_glStartup();
// Reads GL_VERSION into the capability record.
void R_glGetVersion();
// major << 16 | minor of a version string such as "1.2.1" or
// "4.5 (Compatibility Profile) Mesa"; 0 for null.
int32_t R_glParseVersion(const char* version);
// The name is one blank-separated token of GL_EXTENSIONS, in any case.
bool R_glExtensionSupported(const char* name);
// The same test against a given extension list.
bool R_glExtensionInList(const char* extensions, const char* name);
// Fetches the entry points; true when it FAILED (no multitexturing).
bool R_glLoadExtensions();
// Looks up an entry point through the context that is current.
void* R_glGetProcAddress(const char* name);

// A state record as a fresh context has it: zero with the start words.
void R_glInitState(glState_s& state);
// Asks every texture unit for the replace environment, no texture and the
// coordinate array off (what every context is left with).
void R_glResetWantedUnits();

// Makes the current state equal to the wanted state as far as the wanted
// state says anything, with the fewest OpenGL calls.
void R_glCommitState();
void R_glCommitTextureUnits(glTexUnit_s& wanted, glTexUnit_s& current);

// Locks the bound vertex arrays, elements 0 to the highest index, for the
// next draws (with compiled vertex arrays only).
void R_glLockArrays(int32_t highestVertexIndex);
// Indexed triangles.
void R_glDrawElements(const uint16_t* indices, int32_t indexCount, int32_t highestVertexIndex);
// Releases a compiled-vertex-array lock when one is in force.
void R_glUnlockArrays();
