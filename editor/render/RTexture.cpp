#include "editor/sdk/RTexture.h"

#include "editor/render/RGL.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"

#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cstring>

RTexLists_s r_glTextures = {nullptr, nullptr, nullptr, nullptr, 0, kTexturePartitionSize};

namespace {

// The source unit named in allocation failures.
const char* const kSourceName = "r_gl.cpp";

void Unlink(RTex_s* t, RTex_s*& head, RTex_s*& tail)
{
    if (t->prev) t->prev->next = t->next;
    else head = t->next;
    if (t->next) t->next->prev = t->prev;
    else tail = t->prev;
    t->next = t->prev = nullptr;
}

void PushHead(RTex_s* t, RTex_s*& head, RTex_s*& tail)
{
    t->prev = nullptr;
    t->next = head;
    if (head) head->prev = t;
    else tail = t;
    head = t;
}

void UnlinkFromItsList(RTex_s* t)
{
    RTexLists_s& l = r_glTextures;
    if (t->resident) Unlink(t, l.residentHead, l.residentTail);
    else Unlink(t, l.unloadedHead, l.unloadedTail);
}

// Gives back what the texture holds in the partition; the total only ever
// moves by amounts a texture was actually charged.
void Credit(RTex_s* t)
{
    r_glTextures.partitionTotal -= t->partitionBytes;
    t->partitionBytes = 0;
}

void Charge(RTex_s* t, int32_t bytes)
{
    r_glTextures.partitionTotal += bytes;
    t->partitionBytes += bytes;
}

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : int32_t(v); }

int Components(int format, const char* invalidMessage)
{
    switch (format) {
    case GL_COLOR_INDEX:
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: OS_BreakMsg("%s", invalidMessage);
    }
}

const char* const kInvalidComponents = "ERROR: R_glUploadTexture: invalid component type!\n";
const char* const kInvalidCubeComponents = "ERROR: R_glUploadTexture_CubeMap: invalid component type!\n";

// Cube faces and rescaling take GL_ALPHA to GL_LUMINANCE_ALPHA only.
int ColorComponents(int format, const char* invalidMessage)
{
    if (format < GL_ALPHA || format > GL_LUMINANCE_ALPHA) OS_BreakMsg("%s", invalidMessage);
    return Components(format, invalidMessage);
}

// Packed pixel types: the same size whatever the format.
int PackedTexelBytes(int type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV: return 1;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: return 4;
    default: OS_BreakMsg("ERROR: invalid type!\n");
    }
}

// The partition's estimate of a texel: what the budget charges.
int ChargedTexelBytes(int type, int components)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: return components;
    case GL_UNSIGNED_SHORT:
    case GL_UNSIGNED_INT: return components * 2;
    case GL_FLOAT: return components * 3;
    default: return PackedTexelBytes(type);
    }
}

// The real size of a texel in memory: what buffers are sized by.
int MemoryTexelBytes(int type, int components)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: return components;
    case GL_UNSIGNED_SHORT: return components * 2;
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return components * 4;
    default: return PackedTexelBytes(type);
    }
}

GLint InternalFormat(int type, int format)
{
    switch (type) {
    case GL_FLOAT: return format;
    case GL_UNSIGNED_BYTE:
        switch (format) {
        case GL_COLOR_INDEX: return GL_COLOR_INDEX8_EXT;
        case GL_ALPHA: return GL_ALPHA8;
        case GL_RGB: return GL_RGB8;
        case GL_RGBA: return GL_RGBA8;
        case GL_LUMINANCE: return GL_LUMINANCE8;
        default: return GL_LUMINANCE8_ALPHA8;
        }
    case GL_UNSIGNED_SHORT:
    case GL_UNSIGNED_INT:
        switch (format) {
        case GL_ALPHA: return GL_ALPHA16;
        case GL_RGB: return GL_RGB16;
        case GL_RGBA: return GL_RGBA16;
        case GL_LUMINANCE: return GL_LUMINANCE16;
        case GL_LUMINANCE_ALPHA: return GL_LUMINANCE16_ALPHA16;
        default: return format;
        }
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV: return GL_R3_G3_B2;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: return GL_RGBA4;
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return GL_RGB5_A1;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV: return GL_RGBA8;
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV: return GL_RGB10_A2;
    default: return GL_RGB8;  // 5_6_5 and 5_6_5_REV
    }
}

// What an upload stores and what it costs.
struct UploadPlan {
    GLint internalFormat;
    bool compressed;
    int flags;
    int32_t bytes;
};

UploadPlan PlanUpload(int width, int height, int depth, int type, int format, int flags, const char* invalidFormat,
                      bool colorOnly)
{
    const int components = colorOnly ? ColorComponents(format, invalidFormat) : Components(format, invalidFormat);
    const int texelBytes = ChargedTexelBytes(type, components);
    UploadPlan plan{InternalFormat(type, format), false, flags, 0};
    if (format == GL_COLOR_INDEX) plan.flags &= ~RTEX_COMPRESS;
    if ((plan.flags & RTEX_COMPRESS) && depth == 1 && r_glCaps.s3tc) {
        if (format == GL_RGB) plan.internalFormat = GL_COMPRESSED_RGB_S3TC_DXT1_EXT, plan.compressed = true;
        if (format == GL_RGBA) plan.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, plan.compressed = true;
    }
    int64_t bytes = int64_t(texelBytes) * std::max(width, 0) * std::max(height, 0) * std::max(depth, 0);
    if (plan.flags & RTEX_MIPMAPS) bytes += (bytes + 2) / 3;
    if (plan.compressed) bytes /= 4;
    plan.bytes = Clamp32(bytes);
    return plan;
}

void SetWrap(GLenum target, int flags)
{
    const GLint mode = (flags & RTEX_WRAP) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, mode);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, mode);
}

void SetFilters(GLenum target, int flags)
{
    const bool linear = flags & RTEX_LINEAR;
    const bool mips = flags & RTEX_MIPMAPS;
    GLint minFilter, magFilter;
    if (linear && mips) {
        minFilter = (flags & RTEX_LINEAR_MIPS) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        magFilter = GL_LINEAR;
    } else if (linear) {
        minFilter = magFilter = GL_LINEAR;
    } else if (mips) {
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
        magFilter = GL_NEAREST;
    } else {
        minFilter = magFilter = GL_NEAREST;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
}

// Uploads up to 8 levels from the array, halving after each; returns the
// index of the last level, or 8 when all eight went up (the level count
// the maximum level is derived from).
template <typename UploadLevel>
int UploadMipArray(int width, int height, void** mips, UploadLevel uploadLevel)
{
    int level = 0;
    for (; level < 8; ++level) {
        uploadLevel(level, width, height, mips[level]);
        width >>= 1;
        height >>= 1;
        if (width < 1 || height < 1) break;
    }
    return level;
}

// Two below the level count, but never negative: a one- or two-level chain
// keeps level 0 and stays complete.
GLint MaxMipLevel(int lastLevel) { return std::max(lastLevel - 2, 0); }

void Upload2D(GLenum target, const UploadPlan& p, int width, int height, int type, int format, void* pixels,
              void** mips, bool setMaxLevel)
{
    const bool mipmapped = p.flags & RTEX_MIPMAPS;
    if (mipmapped && mips) {
        if (setMaxLevel) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        const int last = UploadMipArray(width, height, mips, [&](int level, int w, int h, void* data) {
            glTexImage2D(target, level, p.internalFormat, w, h, 0, GLenum(format), GLenum(type), data);
        });
        if (setMaxLevel) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, MaxMipLevel(last));
    } else if (mipmapped) {
        gluBuild2DMipmaps(target, p.internalFormat, width, height, GLenum(format), GLenum(type), pixels);
    } else {
        glTexImage2D(target, 0, p.internalFormat, width, height, 0, GLenum(format), GLenum(type), pixels);
    }
}

void Upload1D(const UploadPlan& p, int width, int type, int format, void* pixels, void** mips)
{
    const bool mipmapped = p.flags & RTEX_MIPMAPS;
    if (mipmapped && mips) {
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_BASE_LEVEL, 0);
        int level = 0;
        for (; level < 8; ++level) {
            glTexImage1D(GL_TEXTURE_1D, level, p.internalFormat, width, 0, GLenum(format), GLenum(type), mips[level]);
            width >>= 1;
            if (width < 1) break;
        }
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAX_LEVEL, MaxMipLevel(level));
    } else if (mipmapped) {
        gluBuild1DMipmaps(GL_TEXTURE_1D, p.internalFormat, width, GLenum(format), GLenum(type), pixels);
    } else {
        glTexImage1D(GL_TEXTURE_1D, 0, p.internalFormat, width, 0, GLenum(format), GLenum(type), pixels);
    }
}

void Upload3D(const UploadPlan& p, int width, int height, int depth, int type, int format, void* pixels)
{
    if (r_glCaps.version < 0x10002 || !r_glCaps.glTexImage3D)
        OS_BreakMsg("3D textures were attempted to be used on a non 1.2 gl compatible implementation!");
    if (p.flags & RTEX_MIPMAPS) return;
    r_glCaps.glTexImage3D(GL_TEXTURE_3D, 0, p.internalFormat, width, height, depth, 0, GLenum(format), GLenum(type),
                          pixels);
}

// Nearest-neighbour resampling of 8-bit RGB or RGBA rows.
void ScaleNearest(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int texel)
{
    for (int y = 0; y < dh; ++y) {
        const int sy = int(int64_t(y) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = int(int64_t(x) * sw / dw);
            std::memcpy(dst + (int64_t(y) * dw + x) * texel, src + (int64_t(sy) * sw + sx) * texel, size_t(texel));
        }
    }
}

} // namespace

void R_glEmptyTextureLists()
{
    RTexLists_s& l = r_glTextures;
    l.unloadedHead = l.unloadedTail = l.residentHead = l.residentTail = nullptr;
    l.partitionTotal = 0;
}

namespace {
uint32_t textureGeneration = 0;
}  // namespace

uint32_t R_glTextureGeneration() { return textureGeneration; }

RTex_s* R_glCreateTexture(const char* name, int width, int height, int depth, int bytesPerTexel,
                          RTexCallback_t upload, RTexCallback_t refresh, RTexCallback_t free)
{
    ++textureGeneration;
    auto* t = static_cast<RTex_s*>(OS_AllocAPointerClear_Release(sizeof(RTex_s), kSourceName, __LINE__));
    if (name) {
        std::strncpy(t->name, name, sizeof t->name - 1);
        t->name[sizeof t->name - 1] = '\0';
    }
    t->width = width;
    t->height = height;
    t->depth = depth;
    t->chargedSize = Clamp32(int64_t(width) * height * bytesPerTexel);
    t->frameMark = -1;
    t->target = depth >= 2 ? GL_TEXTURE_3D : (height > 1 ? GL_TEXTURE_2D : GL_TEXTURE_1D);
    t->upload = upload;
    t->refresh = refresh;
    t->free = free;
    t->cacheIndex = -1;
    t->cacheLockId = -1;
    PushHead(t, r_glTextures.unloadedHead, r_glTextures.unloadedTail);
    return t;
}

void R_glDeleteTexture(RTex_s* tex)
{
    if (!tex) return;
    ++textureGeneration;
    if (tex->resident) R_glUnloadTexture(tex);
    UnlinkFromItsList(tex);
    OS_DeallocAPointer_Release(tex, kSourceName, __LINE__);
}

void R_glForceTextureUpload(RTex_s* tex)
{
    ++textureGeneration;
    tex->forceUpload = true;
}

void R_glTouchTexture(RTex_s* tex)
{
    RTexLists_s& l = r_glTextures;
    if (!(tex->resident && l.residentHead == tex)) {
        UnlinkFromItsList(tex);
        PushHead(tex, l.residentHead, l.residentTail);
        tex->resident = true;
    }
    tex->frameMark = -1;
}

void R_glUnloadTexture(RTex_s* tex)
{
    RTexLists_s& l = r_glTextures;
    Unlink(tex, l.residentHead, l.residentTail);
    tex->resident = false;
    if (tex->glName) glDeleteTextures(1, &tex->glName);
    Credit(tex);
    tex->glName = 0;
    if (tex->free) tex->free(tex);
    PushHead(tex, l.unloadedHead, l.unloadedTail);
}

void R_glBindTexture(RTex_s* tex)
{
    bool needUpload;
    if (tex->forceUpload) {
        tex->forceUpload = false;
        Credit(tex);
        if (tex->glName) glDeleteTextures(1, &tex->glName);
        tex->glName = 0;
        needUpload = true;
    } else {
        needUpload = tex->glName == 0;
    }
    const int32_t markBefore = tex->frameMark;
    R_glTouchTexture(tex);
    if (tex->glName == 0) glGenTextures(1, &tex->glName);
    r_glDispatch.BindTexture(tex->target, tex->glName);
    if (needUpload) {
        if (tex->upload) tex->upload(tex);
    } else if (tex->refresh && markBefore != -1) {
        tex->refresh(tex);
    }
}

void R_glMakeTextureRoom(int bytes, const RTex_s* keep)
{
    RTexLists_s& l = r_glTextures;
    int64_t free = int64_t(l.partitionSize) - l.partitionTotal;
    if (free >= bytes) return;
    for (RTex_s* t = l.residentTail; t;) {
        RTex_s* towardHead = t->prev;
        if (t != keep && t->partitionBytes > 0 && t->lockCount == 0) {
            free += t->partitionBytes;
            R_glUnloadTexture(t);
            if (free >= bytes) return;
        }
        t = towardHead;
    }
    OS_BreakMsg("ERROR: not enough memory to load %d more bytes in texture partition. %d free, %d needed.\n", bytes,
                int(free), int(bytes - free));
}

void R_glUploadTexture(RTex_s* tex, int width, int height, int depth, int type, int format, int flags,
                       void* pixels, void** mips)
{
    const UploadPlan plan = PlanUpload(width, height, depth, type, format, flags, kInvalidComponents, false);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // A texture uploaded again (a second call from one callback) first gives
    // back what it held, and is never evicted to make room for itself.
    Credit(tex);
    R_glMakeTextureRoom(plan.bytes, tex);
    Charge(tex, plan.bytes);
    tex->chargedSize = plan.bytes;

    const GLenum target = tex->target;
    SetWrap(target, plan.flags);
    UploadPlan p = plan;
    if (format == GL_COLOR_INDEX && !mips) p.flags &= ~RTEX_MIPMAPS;
    SetFilters(target, p.flags);

    if (target == GL_TEXTURE_3D)
        Upload3D(p, width, height, depth, type, format, pixels);
    else if (target == GL_TEXTURE_2D)
        Upload2D(GL_TEXTURE_2D, p, width, height, type, format, pixels, mips, true);
    else
        Upload1D(p, width, type, format, pixels, mips);
}

void R_glUploadTexture_CubeMap(int faceTarget, RTex_s* tex, int width, int height, int depth, int type, int format,
                               int flags, void* pixels, void** mips)
{
    const UploadPlan p = PlanUpload(width, height, depth, type, format, flags, kInvalidCubeComponents, true);
    // The record took its target from its size and was bound there; a GL
    // name keeps the target it was first bound on, so the cube map gets a
    // fresh name on the cube-map target, which later binds then use.
    if (tex->target != GL_TEXTURE_CUBE_MAP_ARB) {
        if (tex->glName) glDeleteTextures(1, &tex->glName);
        glGenTextures(1, &tex->glName);
        tex->target = GL_TEXTURE_CUBE_MAP_ARB;
    }
    r_glDispatch.BindTexture(GL_TEXTURE_CUBE_MAP_ARB, tex->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Every face adds its own bytes to what the texture holds.
    R_glMakeTextureRoom(p.bytes, tex);
    Charge(tex, p.bytes);
    tex->chargedSize = Clamp32(int64_t(tex->chargedSize) + p.bytes);

    SetWrap(GL_TEXTURE_CUBE_MAP_ARB, p.flags);
    if (p.flags & RTEX_MIPMAPS) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAX_LEVEL, 6);
    }
    SetFilters(GL_TEXTURE_CUBE_MAP_ARB, p.flags);
    Upload2D(GLenum(faceTarget), p, width, height, type, format, pixels, mips, false);
}

void R_glUploadSubTexture2D(RTex_s* tex, int x, int y, int z, int width, int height, int type, int format,
                            void* pixels)
{
    if (tex->target != GL_TEXTURE_2D) return;
    ++textureGeneration;
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GLenum(format), GLenum(type), pixels);
}

unsigned R_NextPowerOfTwo(unsigned x)
{
    if (x <= 2) return x;
    if (x > 0x80000000u) return 0x80000000u;
    unsigned p = 4;
    while (p < x) p <<= 1;
    return p;
}

void R_glScaleImagePow2(int* width, int* height, int* type, int* format, void** pixels)
{
    const int oldW = *width, oldH = *height;
    const int newW = int(std::min(R_NextPowerOfTwo(unsigned(std::max(oldW, 0))), 256u));
    const int newH = int(std::min(R_NextPowerOfTwo(unsigned(std::max(oldH, 0))), 256u));
    if (newW == oldW && newH == oldH) return;

    const int components = ColorComponents(*format, kInvalidComponents);
    const int texel = MemoryTexelBytes(*type, components);
    const int64_t size = int64_t(newW) * newH * texel;
    void* out = OS_AllocAPointer_Release(unsigned(size), kSourceName, __LINE__);
    if (*type == GL_UNSIGNED_BYTE && (*format == GL_RGB || *format == GL_RGBA)) {
        ScaleNearest(static_cast<const uint8_t*>(*pixels), oldW, oldH, static_cast<uint8_t*>(out), newW, newH,
                     texel);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gluScaleImage(GLenum(*format), oldW, oldH, GLenum(*type), *pixels, newW, newH, GLenum(*type), out);
    }
    OS_DeallocAPointer_Release(*pixels, kSourceName, __LINE__);
    *width = newW;
    *height = newH;
    *pixels = out;
}
