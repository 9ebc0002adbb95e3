#pragma once
// A Quake 3 image texture (TGA or JPEG in a pk3), read and decoded when the
// renderer needs it; its size is read once.
#include "plugin/quake/CQuakeTex.h"

class CQuake3Tex : public CQuakeTex {
public:
    using CQuakeTex::CQuakeTex;

    int GetBytesPerPixel() override { return m_bytesPerTexel; }

    void KeepHeader(int width, int height, int bytesPerTexel, bool valid);
    bool HeaderRead() const { return m_headerRead; }
    bool HeaderValid() const { return m_headerValid; }
    int HeaderWidth() const { return m_headerWidth; }
    int HeaderHeight() const { return m_headerHeight; }

protected:
    int m_bytesPerTexel = 3;
    int m_headerWidth = 0;
    int m_headerHeight = 0;
    bool m_headerRead = false;
    bool m_headerValid = false;
};
