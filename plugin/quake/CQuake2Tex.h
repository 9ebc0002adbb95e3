#pragma once
// A Quake 2 texture: a ".wal" file in a PACK archive, whose header also holds
// the surface flags, contents and value a face takes when the map gives none.
// The header is read once, when one of them (or the size) is first asked for.
#include "plugin/quake/CQuakeTex.h"

class CQuake2Tex : public CQuakeTex {
public:
    // name: the path without "textures/" and extension (e1u1/floor1_1); the
    // display name is its last component (floor1_1).
    CQuake2Tex(CTextureFactory* source, int index, const CString& name);

    virtual int GetFlags();
    virtual int GetContents();
    virtual int GetValue();
    // Reads the header through the source unless it has been read.
    virtual void ReadHeader();

    // What the source's size reader keeps from the header.
    void KeepHeader(int width, int height, int flags, int contents, int value);
    // Marks the header as read and unreadable: no size, numbers 0.
    void MarkHeaderUnreadable();
    bool HeaderRead() const { return m_headerRead; }
    bool HeaderValid() const { return m_headerValid; }
    int HeaderWidth() const { return m_headerWidth; }
    int HeaderHeight() const { return m_headerHeight; }

    // The last component of a path: after the last '/', else after the last
    // '\', else all of it.
    static CString LastComponent(const CString& path);

private:
    int m_flags = 0;
    int m_contents = 0;
    int m_value = 0;
    int m_headerWidth = 0;
    int m_headerHeight = 0;
    bool m_headerRead = false;
    bool m_headerValid = false;
};
