#include "editor/render/RGL.h"

#include "editor/sdk/RTexture.h"
#include "foundation/OSAlerts.h"

#include <cstddef>

glDispatch_s r_glDispatch = {
    &glEnable,       &glDisable,         &glDepthFunc,   &glDepthMask,       &glCullFace,   &glFrontFace,
    &glColorMask,    &glEnableClientState, &glDisableClientState, &glVertexPointer, &glNormalPointer,
    &glIndexPointer, &glColorPointer,    &glTexCoordPointer, &glInterleavedArrays, &glBlendFunc,
    &glStencilFunc,  &glStencilMask,     &glStencilOp,   &glTexEnvi,         &glBindTexture,
};

namespace {

const glDispatch_s& gl() { return r_glDispatch; }

// The group of wanted bits to apply, or 0 when the group asks for no change
// or already matches; the current word takes the wanted group.
uint32_t TakeGroup(uint32_t wanted, uint32_t& current, uint32_t mask)
{
    const uint32_t w = wanted & mask;
    const uint32_t c = current & mask;
    if (w == 0 || w == c) return 0;
    current = (current & ~mask) | w;
    return w;
}

GLenum DepthFunction(uint32_t group)
{
    if (group & GLS_DEPTHFUNC_LESS) return GL_LESS;
    if (group & GLS_DEPTHFUNC_GREATER) return GL_GREATER;
    if (group & GLS_DEPTHFUNC_LEQUAL) return GL_LEQUAL;
    if (group & GLS_DEPTHFUNC_GEQUAL) return GL_GEQUAL;
    if (group & GLS_DEPTHFUNC_EQUAL) return GL_EQUAL;
    return GL_NEVER;
}

void CommitDepthTest(const glState_s& w, glState_s& c)
{
    const uint32_t before = c.stateBits & GLS_DEPTHTEST_MASK;
    const uint32_t group = TakeGroup(w.stateBits, c.stateBits, GLS_DEPTHTEST_MASK);
    if (!group) return;
    if (before & GLS_DEPTHTEST_OFF) gl().Enable(GL_DEPTH_TEST);
    if (group & GLS_DEPTHTEST_OFF)
        gl().Disable(GL_DEPTH_TEST);
    else
        gl().DepthFunc(DepthFunction(group));
}

void CommitDepthWrites(const glState_s& w, glState_s& c)
{
    const uint32_t group = TakeGroup(w.stateBits, c.stateBits, GLS_DEPTHWRITE_MASK);
    if (group) gl().DepthMask((group & GLS_DEPTHWRITE_ON) ? GL_TRUE : GL_FALSE);
}

void CommitCulling(const glState_s& w, glState_s& c)
{
    const uint32_t before = c.stateBits & GLS_CULL_MASK;
    const uint32_t group = TakeGroup(w.stateBits, c.stateBits, GLS_CULL_MASK);
    if (!group) return;
    if (before & GLS_CULL_OFF) gl().Enable(GL_CULL_FACE);
    if (group & GLS_CULL_OFF) {
        gl().Disable(GL_CULL_FACE);
        return;
    }
    if (group & GLS_CULL_FRONT) gl().CullFace(GL_FRONT);
    if (group & GLS_CULL_BACK) gl().CullFace(GL_BACK);
    if (group & GLS_FRONT_CW) gl().FrontFace(GL_CW);
    if (group & GLS_FRONT_CCW) gl().FrontFace(GL_CCW);
}

void CommitColorMask(const glState_s& w, glState_s& c)
{
    const uint32_t group = TakeGroup(w.stateBits, c.stateBits, GLS_COLORMASK_MASK);
    if (!group) return;
    gl().ColorMask((group & GLS_COLORMASK_RED) != 0, (group & GLS_COLORMASK_GREEN) != 0,
                   (group & GLS_COLORMASK_BLUE) != 0, (group & GLS_COLORMASK_ALPHA) != 0);
}

// One client array: its on/off group, then its pointer while it is on.
struct ClientArray {
    GLenum array;
    uint32_t mask, on, off;
};

bool CommitArraySwitch(const glState_s& w, glState_s& c, const ClientArray& a)
{
    const uint32_t before = c.stateBits & a.mask;
    const uint32_t group = TakeGroup(w.stateBits, c.stateBits, a.mask);
    if (group) {
        if (before & a.off) gl().EnableClientState(a.array);
        if (group & a.off) gl().DisableClientState(a.array);
    }
    return (c.stateBits & a.on) != 0;
}

// Copies the four pointer fields when any differs; true when they did.
bool TakePointer(int32_t ws, int32_t wt, int32_t wst, const void* wp, int32_t& cs, int32_t& ct, int32_t& cst,
                 const void*& cp)
{
    if (ws == cs && wt == ct && wst == cst && wp == cp) return false;
    cs = ws;
    ct = wt;
    cst = wst;
    cp = wp;
    return true;
}

void CommitArrays(const glState_s& w, glState_s& c)
{
    if (CommitArraySwitch(w, c, {GL_NORMAL_ARRAY, GLS_NORMAL_ARRAY_MASK, GLS_NORMAL_ARRAY_ON, GLS_NORMAL_ARRAY_OFF}) &&
        TakePointer(w.normalSize, w.normalType, w.normalStride, w.normalPointer, c.normalSize, c.normalType,
                    c.normalStride, c.normalPointer))
        gl().NormalPointer(c.normalType, c.normalStride, c.normalPointer);
    if (CommitArraySwitch(w, c, {GL_VERTEX_ARRAY, GLS_VERTEX_ARRAY_MASK, GLS_VERTEX_ARRAY_ON, GLS_VERTEX_ARRAY_OFF}) &&
        TakePointer(w.vertexSize, w.vertexType, w.vertexStride, w.vertexPointer, c.vertexSize, c.vertexType,
                    c.vertexStride, c.vertexPointer))
        gl().VertexPointer(c.vertexSize, c.vertexType, c.vertexStride, c.vertexPointer);
    if (CommitArraySwitch(w, c, {GL_INDEX_ARRAY, GLS_INDEX_ARRAY_MASK, GLS_INDEX_ARRAY_ON, GLS_INDEX_ARRAY_OFF}) &&
        TakePointer(w.indexSize, w.indexType, w.indexStride, w.indexPointer, c.indexSize, c.indexType,
                    c.indexStride, c.indexPointer))
        gl().IndexPointer(c.indexType, c.indexStride, c.indexPointer);
    if (CommitArraySwitch(w, c, {GL_COLOR_ARRAY, GLS_COLOR_ARRAY_MASK, GLS_COLOR_ARRAY_ON, GLS_COLOR_ARRAY_OFF}) &&
        TakePointer(w.colorSize, w.colorType, w.colorStride, w.colorPointer, c.colorSize, c.colorType,
                    c.colorStride, c.colorPointer))
        gl().ColorPointer(c.colorSize, c.colorType, c.colorStride, c.colorPointer);
    if (TakePointer(w.interleavedSize, w.interleavedFormat, w.interleavedStride, w.interleavedPointer,
                    c.interleavedSize, c.interleavedFormat, c.interleavedStride, c.interleavedPointer))
        gl().InterleavedArrays(c.interleavedFormat, c.interleavedStride, c.interleavedPointer);
}

GLenum BlendEquation(uint32_t group)
{
    if (group & GLB_EQ_ADD) return GL_FUNC_ADD;
    if (group & GLB_EQ_SUBTRACT) return GL_FUNC_SUBTRACT;
    if (group & GLB_EQ_REVERSE_SUBTRACT) return GL_FUNC_REVERSE_SUBTRACT;
    if (group & GLB_EQ_MIN) return GL_MIN;
    return GL_MAX;
}

struct FactorBit {
    uint32_t bit;
    GLenum factor;
};

constexpr FactorBit kSourceFactors[] = {
    {GLB_SRC_ONE, GL_ONE},
    {GLB_SRC_DST_COLOR, GL_DST_COLOR},
    {GLB_SRC_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR},
    {GLB_SRC_SRC_ALPHA, GL_SRC_ALPHA},
    {GLB_SRC_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {GLB_SRC_DST_ALPHA, GL_DST_ALPHA},
    {GLB_SRC_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {GLB_SRC_SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE},
    {GLB_SRC_ZERO, GL_ZERO},
    {GLB_SRC_CONSTANT_COLOR, GL_CONSTANT_COLOR},
    {GLB_SRC_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR},
    {GLB_SRC_CONSTANT_ALPHA, GL_CONSTANT_ALPHA},
    {GLB_SRC_ONE_MINUS_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA},
};

constexpr FactorBit kDestinationFactors[] = {
    {GLB_DST_ZERO, GL_ZERO},
    {GLB_DST_ONE, GL_ONE},
    {GLB_DST_SRC_COLOR, GL_SRC_COLOR},
    {GLB_DST_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
    {GLB_DST_SRC_ALPHA, GL_SRC_ALPHA},
    {GLB_DST_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {GLB_DST_DST_ALPHA, GL_DST_ALPHA},
    {GLB_DST_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {GLB_DST_CONSTANT_COLOR, GL_CONSTANT_COLOR},
    {GLB_DST_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR},
    {GLB_DST_CONSTANT_ALPHA, GL_CONSTANT_ALPHA},
    {GLB_DST_ONE_MINUS_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA},
};

template <std::size_t N>
GLenum Factor(uint32_t group, const FactorBit (&table)[N])
{
    for (const FactorBit& f : table)
        if (group & f.bit) return f.factor;
    return table[0].factor;
}

void CommitBlend(const glState_s& w, glState_s& c)
{
    if (r_glCaps.imaging && r_glCaps.glBlendEquation) {
        const uint32_t eq = TakeGroup(w.blendBits, c.blendBits, GLB_EQ_MASK);
        if (eq) r_glCaps.glBlendEquation(BlendEquation(eq));
    }

    const uint32_t wf = w.blendBits & GLB_FACTOR_MASK;
    const uint32_t cf = c.blendBits & GLB_FACTOR_MASK;
    if (wf == 0 || wf == cf) return;
    if (cf == GLB_OFF) gl().Enable(GL_BLEND);
    if (wf == GLB_OFF) {
        c.blendBits = (c.blendBits & ~GLB_FACTOR_MASK) | GLB_OFF;
        gl().Disable(GL_BLEND);
        return;
    }
    const uint32_t src = (wf & GLB_SRC_MASK) ? (wf & GLB_SRC_MASK) : (cf & GLB_SRC_MASK);
    const uint32_t dst = (wf & GLB_DST_MASK) ? (wf & GLB_DST_MASK) : (cf & GLB_DST_MASK);
    c.blendBits = (c.blendBits & ~GLB_FACTOR_MASK) | src | dst;
    gl().BlendFunc(Factor(src, kSourceFactors), Factor(dst, kDestinationFactors));
}

void CommitStencil(const glState_s& w, glState_s& c)
{
    if (w.stencilTest != c.stencilTest) {
        if (!c.stencilTest) gl().Enable(GL_STENCIL_TEST);
        if (!w.stencilTest) gl().Disable(GL_STENCIL_TEST);
        c.stencilTest = w.stencilTest;
    }
    if (w.stencilFunc != c.stencilFunc || w.stencilRef != c.stencilRef || w.stencilValueMask != c.stencilValueMask) {
        c.stencilFunc = w.stencilFunc;
        c.stencilRef = w.stencilRef;
        c.stencilValueMask = w.stencilValueMask;
        gl().StencilFunc(GLenum(c.stencilFunc), c.stencilRef, c.stencilValueMask);
    }
    if (w.stencilWriteMask != c.stencilWriteMask) {
        c.stencilWriteMask = w.stencilWriteMask;
        gl().StencilMask(c.stencilWriteMask);
    }
    if (w.stencilFail != c.stencilFail || w.stencilDepthFail != c.stencilDepthFail ||
        w.stencilDepthPass != c.stencilDepthPass) {
        c.stencilFail = w.stencilFail;
        c.stencilDepthFail = w.stencilDepthFail;
        c.stencilDepthPass = w.stencilDepthPass;
        gl().StencilOp(GLenum(c.stencilFail), GLenum(c.stencilDepthFail), GLenum(c.stencilDepthPass));
    }
}

GLint EnvironmentMode(uint32_t env)
{
    switch (env) {
    case GLTU_ENV_MODULATE: return GL_MODULATE;
    case GLTU_ENV_DECAL: return GL_DECAL;
    case GLTU_ENV_BLEND: return GL_BLEND;
    case GLTU_ENV_REPLACE: return GL_REPLACE;
    case GLTU_ENV_COMBINE: return GL_COMBINE_ARB;
    default: OS_BreakMsg("Unsupported texture environment!");
    }
}

void CommitUnitTexture(glTexUnit_s& w, glTexUnit_s& c)
{
    if (w.texture == c.texture) return;
    if (w.texture && c.texture && c.enabledTarget != w.texture->target) {
        if (c.enabledTarget) gl().Disable(c.enabledTarget);
        gl().Enable(w.texture->target);
        c.enabledTarget = w.texture->target;
    }
    if (!c.texture) {
        gl().Enable(w.texture->target);
        c.enabledTarget = w.texture->target;
    }
    if (!w.texture) {
        if (c.enabledTarget) gl().Disable(c.enabledTarget);
        c.enabledTarget = 0;
    }
    c.texture = w.texture;
}

void CommitCombineSetting(int32_t wanted, int32_t& current, GLenum name)
{
    if (wanted == 0 || wanted == current) return;
    current = wanted;
    gl().TexEnvi(GL_TEXTURE_ENV, name, wanted);
}

void CommitCombine(const glTexUnit_s& w, glTexUnit_s& c)
{
    CommitCombineSetting(w.combineRGB, c.combineRGB, GL_COMBINE_RGB_ARB);
    CommitCombineSetting(w.combineAlpha, c.combineAlpha, GL_COMBINE_ALPHA_ARB);
    CommitCombineSetting(w.source0RGB, c.source0RGB, GL_SOURCE0_RGB_ARB);
    CommitCombineSetting(w.source1RGB, c.source1RGB, GL_SOURCE1_RGB_ARB);
    CommitCombineSetting(w.source2RGB, c.source2RGB, GL_SOURCE2_RGB_ARB);
    CommitCombineSetting(w.operand0RGB, c.operand0RGB, GL_OPERAND0_RGB_ARB);
    CommitCombineSetting(w.operand1RGB, c.operand1RGB, GL_OPERAND1_RGB_ARB);
    CommitCombineSetting(w.operand2RGB, c.operand2RGB, GL_OPERAND2_RGB_ARB);
    CommitCombineSetting(w.source0Alpha, c.source0Alpha, GL_SOURCE0_ALPHA_ARB);
    CommitCombineSetting(w.source1Alpha, c.source1Alpha, GL_SOURCE1_ALPHA_ARB);
    CommitCombineSetting(w.source2Alpha, c.source2Alpha, GL_SOURCE2_ALPHA_ARB);
    CommitCombineSetting(w.operand0Alpha, c.operand0Alpha, GL_OPERAND0_ALPHA_ARB);
    CommitCombineSetting(w.operand1Alpha, c.operand1Alpha, GL_OPERAND1_ALPHA_ARB);
    CommitCombineSetting(w.operand2Alpha, c.operand2Alpha, GL_OPERAND2_ALPHA_ARB);
    if (w.rgbScale != c.rgbScale) {
        c.rgbScale = w.rgbScale;
        gl().TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, GLint(c.rgbScale));
    }
    if (w.alphaScale != c.alphaScale) {
        c.alphaScale = w.alphaScale;
        gl().TexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, GLint(c.alphaScale));
    }
}

void CommitTexCoordArray(const glTexUnit_s& w, glTexUnit_s& c)
{
    const uint32_t group = TakeGroup(w.unitBits, c.unitBits, GLTU_TEXCOORD_ARRAY_MASK);
    if (group & GLTU_TEXCOORD_ARRAY_ON) gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (group & GLTU_TEXCOORD_ARRAY_OFF) gl().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    if ((c.unitBits & GLTU_TEXCOORD_ARRAY_ON) &&
        TakePointer(w.texCoordSize, w.texCoordType, w.texCoordStride, w.texCoordPointer, c.texCoordSize,
                    c.texCoordType, c.texCoordStride, c.texCoordPointer))
        gl().TexCoordPointer(c.texCoordSize, c.texCoordType, c.texCoordStride, c.texCoordPointer);
}

} // namespace

void R_glCommitTextureUnits(glTexUnit_s& wanted, glTexUnit_s& current)
{
    CommitUnitTexture(wanted, current);
    // Bound on every commit: the bind is what keeps the texture resident
    // and most recently used.
    if (current.texture) R_glBindTexture(current.texture);

    const uint32_t env = wanted.unitBits & GLTU_ENV_MASK;
    if (env && env != (current.unitBits & GLTU_ENV_MASK)) {
        const GLint mode = EnvironmentMode(env);
        current.unitBits = (current.unitBits & ~GLTU_ENV_MASK) | env;
        gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    }
    if ((current.unitBits & GLTU_ENV_MASK) == GLTU_ENV_COMBINE) CommitCombine(wanted, current);
    CommitTexCoordArray(wanted, current);
}

void R_glCommitState()
{
    const glState_s& w = r_glWanted;
    glState_s& c = r_glCurrent;
    CommitDepthTest(w, c);
    CommitDepthWrites(w, c);
    CommitCulling(w, c);
    CommitColorMask(w, c);
    CommitArrays(w, c);
    CommitBlend(w, c);
    CommitStencil(w, c);
    const int32_t units = r_glCaps.textureUnits < 8 ? r_glCaps.textureUnits : 8;
    for (int32_t i = 0; i < units; ++i) {
        if (r_glCaps.glActiveTextureARB) r_glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + i);
        if (r_glCaps.glClientActiveTextureARB) r_glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB + i);
        R_glCommitTextureUnits(r_glWanted.units[i], r_glCurrent.units[i]);
    }
}
