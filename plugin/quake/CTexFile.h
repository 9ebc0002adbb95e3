#pragma once
// Byte reader that a texture source hands out over one texture's stored bytes.
#include <cstdint>

class CTexFile {
public:
    enum SeekOrigin { begin = 0, current = 1, end = 2 };

    virtual ~CTexFile() = default;
    virtual uint64_t SeekToEnd() { return Seek(0, end); }
    virtual void SeekToBegin() { Seek(0, begin); }
    // Moves to origin + offset, kept inside what the reader covers; answers the new position.
    virtual uint64_t Seek(int64_t offset, int origin) = 0;
    // Answers the number of bytes read, fewer at the end of what the reader covers.
    virtual unsigned Read(void* buffer, unsigned count) = 0;
    virtual uint64_t GetLength() = 0;
    virtual uint64_t GetPosition() = 0;

    // Bytes between the position and the end.
    uint64_t Remaining()
    {
        uint64_t len = GetLength(), pos = GetPosition();
        return pos < len ? len - pos : 0;
    }
    bool ReadExact(void* buffer, unsigned count) { return Read(buffer, count) == count; }
    // A little-endian 32-bit signed value; false on a short read.
    bool ReadInt32(int32_t* value)
    {
        unsigned char b[4];
        if (!ReadExact(b, 4))
            return false;
        *value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
        return true;
    }
};
