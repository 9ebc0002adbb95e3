#pragma once
// Texture records that exist without OpenGL. A record is uploaded through
// its callback the first time a texture unit binds it, and all resident
// textures together stay within a fixed partition: when an upload does not
// fit, the least recently bound unlocked textures are unloaded, to be
// uploaded again when they are next bound.
#include <cstdint>

struct RTex_s;
typedef bool (*RTexCallback_t)(RTex_s* tex);

struct RTex_s {
    RTex_s* next;  // toward the tail of its list
    RTex_s* prev;  // toward the head
    char name[32];
    uint32_t glName;  // 0 while not resident
    int32_t width, height, depth;
    int32_t reserved;
    // Bytes charged by the last upload (the creation estimate before any).
    int32_t chargedSize;
    int32_t frameMark;
    // Above zero: never evicted. The renderer never changes it.
    int32_t lockCount;
    void* owner;
    int32_t ownerData;
    uint32_t target;  // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_3D
    bool forceUpload;
    RTexCallback_t upload;
    RTexCallback_t refresh;
    RTexCallback_t free;
    int32_t cacheIndex;
    int32_t cacheLockId;
    // Bytes this texture holds in the partition total right now; what an
    // unload gives back, so that the total always equals the sum of these.
    int32_t partitionBytes;
    // In the resident list (else in the unloaded list).
    bool resident;
};

// Upload flags.
enum : int {
    RTEX_WRAP = 1,
    RTEX_LINEAR = 2,
    RTEX_MIPMAPS = 4,
    RTEX_COMPRESS = 8,
    RTEX_LINEAR_MIPS = 0x10,
};

// The partition every resident texture shares.
constexpr int32_t kTexturePartitionSize = 0x10000000;

RTex_s* R_glCreateTexture(const char* name, int width, int height, int depth, int bytesPerTexel,
                          RTexCallback_t upload, RTexCallback_t refresh, RTexCallback_t free);
void R_glDeleteTexture(RTex_s* tex);
// Counts the creations, deletions and content changes of textures: what was
// drawn with the textures is out of date when it moved.
uint32_t R_glTextureGeneration();
// The next bind deletes the OpenGL texture and uploads it again.
void R_glForceTextureUpload(RTex_s* tex);
// From an upload callback, while the texture is bound. mips, when not null,
// holds up to 8 level pointers, level 0 first.
void R_glUploadTexture(RTex_s* tex, int width, int height, int depth, int type, int format, int flags,
                       void* pixels, void** mips);
void R_glUploadTexture_CubeMap(int faceTarget, RTex_s* tex, int width, int height, int depth, int type, int format,
                               int flags, void* pixels, void** mips);
// Replaces a rectangle of level 0 of a bound 2D texture; z is not used.
void R_glUploadSubTexture2D(RTex_s* tex, int x, int y, int z, int width, int height, int type, int format,
                            void* pixels);

void R_glBindTexture(RTex_s* tex);
void R_glTouchTexture(RTex_s* tex);
void R_glUnloadTexture(RTex_s* tex);
// Unloads least recently bound unlocked textures, never keep, until bytes
// fit; ends the program when they cannot.
void R_glMakeTextureRoom(int bytes, const RTex_s* keep = nullptr);
// Resamples an image to power-of-two sides of at most 256. The pixel buffer
// comes from and goes back to OS_AllocAPointer_Release.
void R_glScaleImagePow2(int* width, int* height, int* type, int* format, void** pixels);
unsigned R_NextPowerOfTwo(unsigned x);

// Both lists and the partition total, for the start-up and for inspection.
struct RTexLists_s {
    RTex_s* unloadedHead;
    RTex_s* unloadedTail;
    RTex_s* residentHead;  // most recently bound
    RTex_s* residentTail;  // least recently bound
    int32_t partitionTotal;
    int32_t partitionSize;  // kTexturePartitionSize; smaller only in tests
};
extern RTexLists_s r_glTextures;

// Forgets both lists (start-up only: the records are not freed).
void R_glEmptyTextureLists();
