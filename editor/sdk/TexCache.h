#pragma once
// The texture cache: the editor's own images (entity and editor icons),
// loaded through the file-system layer once each, kept with their whole mip
// chain, locked by whoever uses them and given one renderer texture each on
// demand. Images are found by file name without regard to case; a missing
// image is replaced by "/textures/missing_texture.jpg".
//
// An image handle is the pair (record index, lock id); -1, -1 means "not
// loaded". Locks are never released before TC_PurgeAll.
#include <cstdint>

struct RTex_s;

constexpr int MAX_CACHED_TEXTURES = 2048;

// Start-up: every record empty and sysNumUsedTextures 0 (nothing is freed).
void TC_Init();

// Finds or loads the image and locks it. A name over 255 characters, or a
// new name once every record is in use, gets the missing texture from a
// record of its own kept for them (not one of the MAX_CACHED_TEXTURES, not
// counted in sysNumUsedTextures), with a console line naming it.
void TC_LoadTexture(int* index, int* lock, const char* fileName);
// The same, for a name read from a file: the console line names source too.
void TC_LoadTextureFrom(int* index, int* lock, const char* fileName, const char* source);
// A new lock id for the record; -1 when the record is not in use.
int TC_LockTexture(int index);
// The image's renderer texture, made on the first request; null when the
// record is not in use. The lock must be one the record handed out.
RTex_s* TC_AllocRTex(int lock, int index);
// The upload that the renderer texture's callback makes; true when the
// record is not in use, otherwise false once the image went up.
bool TC_UploadTexture(int index, RTex_s* texture);
// Frees every record, its levels, its locks and its renderer textures.
// Call with the application's context current: the textures are unloaded.
void TC_PurgeAll();

// What one record holds, for the start-up report and the tests.
struct TCImageInfo {
    int width, height, components;
    int sourceWidth, sourceHeight;
    int glFormat;
    int levelCount;  // levels in the mip array, the base included; 0 without one
    const unsigned char* levels[8];
};
// False when the record is not in use.
bool TC_GetImageInfo(int index, TCImageInfo* info);

// The 2 x 2 box filter of one mip level: half the width and height, each
// channel the sum of its block shifted right by 2. The result comes from
// malloc.
unsigned char* TC_BoxFilterMip(int sourceHeight, int sourceWidth, int bytesPerTexel, const unsigned char* source);
