#pragma once
// The Quake 2 texture source: the ".wal" files under "textures/" of a PACK
// archive. Listing reads only the directory; a texture's header and pixels
// are read from its own file when they are needed.
#include <vector>

#include "plugin/quake/CQuakePak.h"

class CQuake2Pak : public CQuakePak {
public:
    // Bytes of a WAL header: name, size, four mip offsets, next frame, flags,
    // contents and value.
    static constexpr int kHeaderBytes = 100;

    CQuake2Pak();

    bool Open(const char* path) override;
    CShader* NewTexture(int i) override;
    // Reads the header once into the texture (a CQuake2Tex) and answers its size.
    bool ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel) override;

    // The listed name of an archive entry, or false when the entry is not a
    // listed texture (not a ".wal", or a later animation frame).
    static bool ListedName(const CString& entryName, CString* name);
    // The bytes of the WAL file of a texture name as the tools look it up
    // (e1u1/+1sky for textures/e1u1/+1sky.wal), listed or a later animation
    // frame; false when the archive holds none or it cannot be read.
    bool ReadWalFile(const CString& name, std::vector<unsigned char>* bytes);

    // The readers of WAL files (palette 1006); the size reader checks that
    // level 0 lies inside the file.
    static bool ReadWalSize(CTexFile* reader, int* width, int* height, int* bytesPerTexel);
    static bool ReadWalPixels(CTexFile* reader, unsigned char** pixels, int* width, int* height, int* bytesPerTexel);
    // The name of the next animation frame a WAL file names, empty for none.
    static CString NextFrameName(const std::vector<unsigned char>& wal);

private:
    // Every ".wal" file of the archive by its lower-cased texture name,
    // the later animation frames too, which the compile tools read.
    std::vector<Entry> m_walFiles;
};
