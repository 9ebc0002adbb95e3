#pragma once
// A texture source of a game: one archive, opened and indexed, that lists its
// textures, makes texture objects for them and decodes their pixels. The
// game owns its open sources; every game uses this same interface.
#include <vector>

class CShader;
class CTexFile;
class CTexture;

class CTextureFactory {
public:
    virtual ~CTextureFactory() = default;
    // Opens and indexes the archive at a native path; false when it cannot be used.
    virtual bool Open(const char* path) = 0;
    // Binds across sources once every source is open; false drops this one.
    virtual bool Resolve(const std::vector<CTextureFactory*>& sources) = 0;
    virtual int GetCount() = 0;
    // A new texture object for texture i; the caller owns it.
    virtual CShader* NewTexture(int i) = 0;
    // A reader over texture i's stored bytes, given back with CloseEntry; null for a bad index.
    virtual CTexFile* OpenEntry(int i) = 0;
    virtual int GetEntrySize(int i) = 0;
    virtual void CloseEntry(CTexFile* reader) = 0;
    virtual bool ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel) = 0;
    // Decoded pixels, rows top first, 3 (RGB) or 4 (RGBA) bytes a texel; freed with FreePixels.
    virtual bool ReadPixels(CTexture* texture, int i, unsigned char** pixels,
                            int* width, int* height, int* bytesPerTexel) = 0;
    virtual void FreePixels(CTexture* texture, unsigned char* pixels) = 0;
};
