#include "editor/sdk/TexCache.h"

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/sdk/RTexture.h"
#include "foundation/FileSystem.h"
#include "foundation/ImageRecord.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"

namespace {
constexpr const char* kSourceName = "texcache";
constexpr int kMaxNameLength = 255;
constexpr int kMaxLevels = 8;
constexpr uint8_t kKindRenderTexture = 4;
constexpr int kUploadFlags = RTEX_WRAP | RTEX_LINEAR | RTEX_MIPMAPS | RTEX_COMPRESS;
constexpr const char* kMissingTexture = "/textures/missing_texture.jpg";

struct TextureNode {
    RTex_s* texture;
    uint8_t kind;
};

struct Record {
    std::vector<int32_t> locks;  // newest first
    std::vector<TextureNode> textures;
    std::string name;
    int32_t nextLock = 0;
    int32_t width = 0, height = 0, components = 0;
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t glType = 0, glFormat = 0;
    unsigned char* pixels = nullptr;
    bool hasMips = false;
    unsigned char* levels[kMaxLevels] = {};
    bool inUse = false;
    bool loaded = false;
};

// Past the table: the missing texture for the names the table cannot take
// (too long to keep, or new once it is full), loaded when first needed.
constexpr int kFallbackRecord = MAX_CACHED_TEXTURES;

std::array<Record, MAX_CACHED_TEXTURES + 1>& Records()
{
    static std::array<Record, MAX_CACHED_TEXTURES + 1> records;
    return records;
}

Record* RecordAt(int index)
{
    if (index < 0 || index > kFallbackRecord)
        return nullptr;
    return &Records()[size_t(index)];
}

unsigned char* Allocate(uint64_t bytes)
{
    void* block = std::malloc(bytes ? size_t(bytes) : 1);
    if (!block)
        OS_BreakMsg("Memory Allocation Failure! file: %s, line %d", kSourceName, __LINE__);
    return static_cast<unsigned char*>(block);
}

// Frees the levels (all of them with a mip array, else the base).
void FreeLevels(Record& r)
{
    if (r.hasMips) {
        for (unsigned char*& level : r.levels) {
            std::free(level);
            level = nullptr;
        }
    } else {
        std::free(r.pixels);
    }
    r.pixels = nullptr;
    r.hasMips = false;
}

int ComponentsOfDepth(unsigned depth) { return depth == 32 ? 4 : depth == 24 ? 3 : 1; }

// The image's pixels as one packed block, rows top first.
unsigned char* PackedPixels(const ImageRecord* image, int components)
{
    const uint64_t row = uint64_t(image->width) * unsigned(components);
    unsigned char* out = Allocate(row * image->height);
    for (unsigned y = 0; y < image->height; ++y)
        std::memcpy(out + y * row, image->pixels + uint64_t(y) * image->rowBytes, size_t(row));
    return out;
}

// Grey to RGB: each byte three times.
unsigned char* ExpandPixels(uint64_t count, const unsigned char* pixels)
{
    unsigned char* out = Allocate(count * 3);
    for (uint64_t i = 0; i < count; ++i)
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = pixels[i];
    return out;
}

// RGB to grey: the first byte of each texel.
unsigned char* ReducePixels(uint64_t count, const unsigned char* pixels)
{
    unsigned char* out = Allocate(count);
    for (uint64_t i = 0; i < count; ++i)
        out[i] = pixels[3 * i];
    return out;
}

void MakeRGB(Record& r)
{
    r.components = 3;
    r.glFormat = GL_RGB;
}

void MakeGrey(Record& r)
{
    r.components = 1;
    r.glFormat = GL_LUMINANCE;
}

bool ExpandTexture(Record& r)
{
    if (!r.hasMips) {
        unsigned char* rgb = ExpandPixels(uint64_t(r.width) * uint64_t(r.height), r.pixels);
        std::free(r.pixels);
        r.pixels = rgb;
    } else {
        int w = r.width, h = r.height;
        for (int i = 0; i < kMaxLevels && r.levels[i]; ++i) {
            unsigned char* rgb = ExpandPixels(uint64_t(w) * uint64_t(h), r.levels[i]);
            std::free(r.levels[i]);
            r.levels[i] = rgb;
            if (w < 2 || h < 2)
                break;
            w /= 2;
            h /= 2;
        }
        r.pixels = r.levels[0];
    }
    MakeRGB(r);
    return true;
}

bool PalettizeTexture(Record& r)
{
    if (!r.hasMips) {
        unsigned char* grey = ReducePixels(uint64_t(r.width) * uint64_t(r.height), r.pixels);
        std::free(r.pixels);
        r.pixels = grey;
    } else {
        int w = r.width, h = r.height;
        for (int i = 0; i < kMaxLevels && r.levels[i]; ++i) {
            unsigned char* grey = ReducePixels(uint64_t(w) * uint64_t(h), r.levels[i]);
            std::free(r.levels[i]);
            r.levels[i] = grey;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        r.pixels = r.levels[0];
    }
    MakeGrey(r);
    return true;
}

bool LoadBaseTexture(const char* path, Record& r)
{
    ImageRecord* image = FS_LoadImage(path);
    if (!image) {
        Sys_printf("ERROR: TexCache: unable to load '%s'\n", path);
        image = FS_LoadImage(kMissingTexture);
        if (!image)
            return false;
    }
    const unsigned depth = image->BitDepth();
    if (depth != 8 && depth != 24 && depth != 32) {
        Sys_printf("ERROR: TexCache: unrecognized color depth '%s'\n", path);
        ImageDestroy(image);
        return false;
    }
    r.components = ComponentsOfDepth(depth);
    r.width = r.sourceWidth = int32_t(image->width);
    r.height = r.sourceHeight = int32_t(image->height);
    r.glType = GL_UNSIGNED_BYTE;
    r.glFormat = depth == 32 ? GL_RGBA : depth == 24 ? GL_RGB : GL_LUMINANCE;
    r.pixels = PackedPixels(image, r.components);
    ImageDestroy(image);
    if (r.width <= 256 && r.height <= 256)
        return true;
    const bool grey = r.components == 1;
    if (grey && !ExpandTexture(r)) {
        Sys_printf("ERROR: TexCache: LoadBaseTexture: ExpandTexture() failed!\n");
        return false;
    }
    // The scaler works on the renderer's buffers.
    const uint64_t bytes = uint64_t(r.width) * uint64_t(r.height) * unsigned(r.components);
    void* scaled = OS_AllocAPointer_Release(unsigned(bytes), kSourceName, __LINE__);
    std::memcpy(scaled, r.pixels, size_t(bytes));
    std::free(r.pixels);
    int width = r.width, height = r.height, type = r.glType, format = r.glFormat;
    R_glScaleImagePow2(&width, &height, &type, &format, &scaled);
    r.width = width;
    r.height = height;
    const uint64_t scaledBytes = uint64_t(width) * uint64_t(height) * unsigned(r.components);
    r.pixels = Allocate(scaledBytes);
    std::memcpy(r.pixels, scaled, size_t(scaledBytes));
    OS_DeallocAPointer_Release(scaled, kSourceName, __LINE__);
    if (grey && !PalettizeTexture(r)) {
        Sys_printf("ERROR: TexCache: LoadBaseTexture: PalettizeTexture() failed!\n");
        return false;
    }
    return true;
}

void BuildMips(Record& r)
{
    const bool grey = r.components == 1;
    if (grey) {
        unsigned char* rgb = ExpandPixels(uint64_t(r.width) * uint64_t(r.height), r.pixels);
        std::free(r.pixels);
        r.pixels = rgb;
        MakeRGB(r);
    }
    for (unsigned char*& level : r.levels)
        level = nullptr;
    r.levels[0] = r.pixels;
    int sw = r.width, sh = r.height;
    int w = r.width / 2, h = r.height / 2;
    for (int i = 1; w > 0 && h > 0 && i < kMaxLevels; ++i) {
        r.levels[i] = TC_BoxFilterMip(sh, sw, r.components, r.levels[i - 1]);
        sw = w;
        sh = h;
        w /= 2;
        h /= 2;
    }
    r.hasMips = true;
    if (grey)
        PalettizeTexture(r);
}

std::string WithoutExtension(const char* name)
{
    std::string path = name;
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\:");
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.erase(dot);
    return path;
}

// Levels below the base that a pre-made set must have.
int CountMipLevels(int width, int height)
{
    if (width < 2)
        return 0;
    const bool oneHigh = height == 1;
    int count = 0;
    while (count < kMaxLevels - 1) {
        width /= 2;
        height = oneHigh ? 1 : height / 2;
        if (height <= 0)
            break;
        ++count;
        if (width <= 1)
            break;
    }
    return count;
}

void FreeLoaded(std::vector<unsigned char*>& loaded)
{
    for (unsigned char* level : loaded)
        std::free(level);
    loaded.clear();
}

// Loads the complete pre-made set; false (nothing kept) on the first fault.
bool LoadPremadeMips(Record& r, const std::vector<std::string>& names)
{
    std::vector<unsigned char*> loaded;
    int w = r.width, h = r.height;
    const bool oneHigh = r.height == 1;
    for (const std::string& probe : names) {
        char found[FS_MAX_FILENAME_LENGTH + 1] = {};
        if (!FS_ImageExists(probe.c_str(), found)) {
            Sys_printf("ERROR: TexCache: LoadMipTextures: FS_ImageExists() failed, but it worked a second ago. "
                       "This should never happen!\n");
            FreeLoaded(loaded);
            return false;
        }
        ImageRecord* image = FS_LoadImage(found);
        if (!image) {
            Sys_printf("ERROR: TexCache: LoadMipTextures: unable to load image '%s'\n", found);
            FreeLoaded(loaded);
            return false;
        }
        if (ComponentsOfDepth(image->BitDepth()) != r.components) {
            Sys_printf("ERROR: TexCache: LoadMipTextures: the bitdepth for mipmap image '%s' does not match the "
                       "source image bitdepth!\n",
                       found);
            ImageDestroy(image);
            FreeLoaded(loaded);
            return false;
        }
        w /= 2;
        h = oneHigh ? 1 : h / 2;
        if (int(image->width) != w || int(image->height) != h) {
            Sys_printf("ERROR: TexCache: LoadMipTextures: the size of mipmap image '%s' is not correct, it should "
                       "be %dx%d, but is %dx%d\n",
                       found, w, h, int(image->width), int(image->height));
            ImageDestroy(image);
            FreeLoaded(loaded);
            return false;
        }
        loaded.push_back(PackedPixels(image, r.components));
        ImageDestroy(image);
    }
    for (unsigned char*& level : r.levels)
        level = nullptr;
    r.levels[0] = r.pixels;
    for (size_t i = 0; i < loaded.size(); ++i)
        r.levels[i + 1] = loaded[i];
    r.hasMips = true;
    return true;
}

bool LoadMipTextures(const char* name, Record& r)
{
    const std::string stem = WithoutExtension(name);
    if (r.hasMips)
        return true;
    if (!r.pixels && !LoadBaseTexture(name, r))
        return false;
    const int count = CountMipLevels(r.width, r.height);
    std::vector<std::string> names;
    for (int level = 0; level < count; ++level) {
        std::string probe = "/mipmaps" + stem + "_mip" + std::to_string(level);
        if (!FS_ImageExists(probe.c_str(), nullptr))
            break;
        names.push_back(std::move(probe));
    }
    const bool rescaled = r.width != r.sourceWidth || r.height != r.sourceHeight;
    if (count > 0 && int(names.size()) == count && !rescaled && LoadPremadeMips(r, names))
        return true;
    if (r.height == 1)
        return true;
    BuildMips(r);
    return true;
}

void ClearRecord(Record& r)
{
    FreeLevels(r);
    r = Record();
}

// The first free record; -1 when every record is in use.
int FindFreeTexture()
{
    if (sysNumUsedTextures < MAX_CACHED_TEXTURES) {
        for (int i = 0; i < MAX_CACHED_TEXTURES; ++i)
            if (!Records()[size_t(i)].inUse)
                return i;
    }
    Sys_printf("TexCache: FindFreeTexture(): MAX_CACHED_TEXTURES!\n");
    return -1;
}

// " in SOURCE", or nothing without a source.
std::string FromText(const char* source) { return source && *source ? std::string(" in ") + source : std::string(); }

void LoadFallback(int* index, int* lock)
{
    Record& r = Records()[size_t(kFallbackRecord)];
    if (!r.inUse) {
        ClearRecord(r);
        if (!LoadMipTextures(kMissingTexture, r)) {
            Sys_printf("TexCache: LoadMipTextures() failed!\n");
            ClearRecord(r);
            return;
        }
        r.inUse = true;
        r.loaded = true;
        r.name = kMissingTexture;
    }
    *index = kFallbackRecord;
    *lock = TC_LockTexture(kFallbackRecord);
}

bool UploadFromOwner(RTex_s* texture) { return TC_UploadTexture(texture->ownerData, texture); }
}  // namespace

unsigned char* TC_BoxFilterMip(int sourceHeight, int sourceWidth, int bytesPerTexel, const unsigned char* source)
{
    const int w = sourceWidth / 2, h = sourceHeight / 2;
    unsigned char* out = Allocate(uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0) * unsigned(bytesPerTexel));
    const size_t row = size_t(sourceWidth) * size_t(bytesPerTexel);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* a = source + size_t(2 * y) * row + size_t(2 * x) * size_t(bytesPerTexel);
            const unsigned char* b = a + row;
            unsigned char* d = out + (size_t(y) * size_t(w) + size_t(x)) * size_t(bytesPerTexel);
            for (int c = 0; c < bytesPerTexel; ++c)
                d[c] = (unsigned(a[c]) + a[c + bytesPerTexel] + b[c] + b[c + bytesPerTexel]) >> 2;
        }
    }
    return out;
}

void TC_Init()
{
    sysNumUsedTextures = 0;
    for (Record& r : Records())
        r = Record();
}

int TC_LockTexture(int index)
{
    Record* r = RecordAt(index);
    if (!r || !r->inUse)
        return -1;
    if (!r->loaded)
        OS_BreakMsg("TC_LockTexture: tried locking an unloaded texture!\n");
    const int32_t id = r->nextLock++;
    r->locks.insert(r->locks.begin(), id);
    return id;
}

void TC_LoadTexture(int* index, int* lock, const char* fileName) { TC_LoadTextureFrom(index, lock, fileName, nullptr); }

void TC_LoadTextureFrom(int* index, int* lock, const char* fileName, const char* source)
{
    *index = -1;
    *lock = -1;
    if (!fileName)
        return;
    // Names come from files a user edits (game-type files): what the table
    // cannot take is shown as a missing image, never the end of the program.
    if (std::strlen(fileName) > size_t(kMaxNameLength)) {
        Sys_printf("ERROR: TexCache: the image name '%s'%s is longer than %d characters: the missing texture is "
                   "shown for it\n",
                   fileName, FromText(source).c_str(), kMaxNameLength);
        LoadFallback(index, lock);
        return;
    }
    int slot = -1;
    if (sysNumUsedTextures > 0) {
        for (int i = 0; i < MAX_CACHED_TEXTURES; ++i) {
            Record& r = Records()[size_t(i)];
            if (!r.inUse || strcasecmp(r.name.c_str(), fileName) != 0)
                continue;
            if (!r.loaded) {
                slot = i;
                break;
            }
            if (!r.hasMips && r.height > 1) {
                Sys_printf("ERROR: TexCache: mips have not been loaded for this image... doing so now...\n");
                if (!LoadMipTextures(fileName, r)) {
                    Sys_printf("ERROR: TexCache: LoadMipTextures() failed!\n");
                    return;
                }
            }
            *index = i;
            *lock = TC_LockTexture(i);
            return;
        }
    }
    const bool reused = slot >= 0;
    if (!reused)
        slot = FindFreeTexture();
    if (slot < 0) {
        Sys_printf("ERROR: TexCache: out of texture handles for '%s'%s: the missing texture is shown for it\n",
                   fileName, FromText(source).c_str());
        LoadFallback(index, lock);
        return;
    }
    Record& r = Records()[size_t(slot)];
    ClearRecord(r);
    if (!LoadMipTextures(fileName, r)) {
        Sys_printf("TexCache: LoadMipTextures() failed!\n");
        ClearRecord(r);
        if (reused)
            --sysNumUsedTextures;
        return;
    }
    if (!reused)
        ++sysNumUsedTextures;
    r.inUse = true;
    r.loaded = true;
    r.name = fileName;
    *index = slot;
    *lock = TC_LockTexture(slot);
}

RTex_s* TC_AllocRTex(int lock, int index)
{
    Record* r = RecordAt(index);
    if (!r || !r->inUse)
        return nullptr;
    bool locked = false;
    for (int32_t id : r->locks)
        locked = locked || id == lock;
    if (!locked)
        OS_BreakMsg("TC_AllocRTex: attempted to rtex an unlocked texture!");
    for (const TextureNode& node : r->textures)
        if (node.kind == kKindRenderTexture)
            return node.texture;
    RTex_s* texture = R_glCreateTexture("icon", r->width, r->height, 1, r->components, UploadFromOwner, nullptr,
                                        nullptr);
    texture->cacheIndex = index;
    texture->cacheLockId = lock;
    // The callback finds its record through the owner word.
    texture->ownerData = index;
    r->textures.insert(r->textures.begin(), TextureNode{texture, kKindRenderTexture});
    return texture;
}

bool TC_UploadTexture(int index, RTex_s* texture)
{
    Record* r = RecordAt(index);
    if (!r || !r->inUse)
        return true;
    R_glUploadTexture(texture, r->width, r->height, 1, r->glType, r->glFormat, kUploadFlags, r->pixels,
                      r->hasMips ? reinterpret_cast<void**>(r->levels) : nullptr);
    return false;
}

void TC_PurgeAll()
{
    for (Record& r : Records()) {
        if (!r.inUse)
            continue;
        for (const TextureNode& node : r.textures)
            R_glDeleteTexture(node.texture);
        r.textures.clear();
        Sys_printf("TexCache: purged '%s'\n", r.name.c_str());
        ClearRecord(r);
    }
    sysNumUsedTextures = 0;
}

bool TC_GetImageInfo(int index, TCImageInfo* info)
{
    Record* r = RecordAt(index);
    if (!r || !r->inUse)
        return false;
    info->width = r->width;
    info->height = r->height;
    info->components = r->components;
    info->sourceWidth = r->sourceWidth;
    info->sourceHeight = r->sourceHeight;
    info->glFormat = r->glFormat;
    info->levelCount = 0;
    for (int i = 0; i < kMaxLevels; ++i) {
        info->levels[i] = r->hasMips ? r->levels[i] : (i == 0 ? r->pixels : nullptr);
        if (r->hasMips && r->levels[i])
            info->levelCount = i + 1;
    }
    return true;
}
