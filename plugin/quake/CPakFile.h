#pragma once
// A texture source over one archive file on disk. A concrete source installs
// three readers (image size, pixels, freeing) that the pixel operations call
// with a reader positioned on the texture.
#include "foundation/CFile.h"
#include "foundation/CString.h"
#include "plugin/quake/CTextureFactory.h"

class CPakFile : public CTextureFactory {
public:
    using ReadSizeFn = bool (*)(CTexFile* reader, int* width, int* height, int* bytesPerTexel);
    using ReadPixelsFn = bool (*)(CTexFile* reader, unsigned char** pixels, int* width, int* height,
                                  int* bytesPerTexel);
    using FreePixelsFn = void (*)(unsigned char* pixels);

    // Opens the file for reading; false when it cannot be opened.
    bool Open(const char* path) override;
    bool ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel) override;
    bool ReadPixels(CTexture* texture, int i, unsigned char** pixels,
                    int* width, int* height, int* bytesPerTexel) override;
    void FreePixels(CTexture* texture, unsigned char* pixels) override;

    const CString& GetPath() const { return m_path; }

protected:
    void InstallReaders(ReadSizeFn size, ReadPixelsFn pixels, FreePixelsFn free);

    CDiskFile m_file;
    CString m_path;
    ReadSizeFn m_readSize = nullptr;
    ReadPixelsFn m_readPixels = nullptr;
    FreePixelsFn m_freePixels = nullptr;
};
