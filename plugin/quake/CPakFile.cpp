#include "plugin/quake/CPakFile.h"

#include "foundation/OSPaths.h"
#include "plugin/quake/CTexFile.h"

bool CPakFile::Open(const char* path)
{
    m_path = path;
    if (m_file.IsOpen())
        m_file.Close();
    // Archives copied from other systems often differ in letter case from
    // the configured name, as the rest of the file layer allows.
    return m_file.Open(OS_ResolveNativeCase(path ? path : "").c_str(), CFile::modeRead);
}

void CPakFile::InstallReaders(ReadSizeFn size, ReadPixelsFn pixels, FreePixelsFn free)
{
    m_readSize = size;
    m_readPixels = pixels;
    m_freePixels = free;
}

bool CPakFile::ReadInfo(CTexture*, int i, int* width, int* height, int* bytesPerTexel)
{
    if (!m_readSize)
        return false;
    CTexFile* reader = OpenEntry(i);
    if (!reader)
        return false;
    bool ok = m_readSize(reader, width, height, bytesPerTexel);
    CloseEntry(reader);
    return ok;
}

bool CPakFile::ReadPixels(CTexture*, int i, unsigned char** pixels, int* width, int* height, int* bytesPerTexel)
{
    if (!m_readPixels)
        return false;
    CTexFile* reader = OpenEntry(i);
    if (!reader)
        return false;
    bool ok = m_readPixels(reader, pixels, width, height, bytesPerTexel);
    CloseEntry(reader);
    return ok;
}

void CPakFile::FreePixels(CTexture*, unsigned char* pixels)
{
    if (pixels && m_freePixels)
        m_freePixels(pixels);
}
