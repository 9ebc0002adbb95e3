#include "plugin/quake/CBuffReader.h"

#include <cstring>

CBuffReader::CBuffReader(const void* data, size_t length)
    : m_data(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + length)
{
}

uint64_t CBuffReader::Seek(int64_t offset, int origin)
{
    int64_t base = origin == current ? int64_t(m_pos) : origin == end ? int64_t(m_data.size()) : 0;
    int64_t length = int64_t(m_data.size());
    // Clamp in two steps so that no sum can overflow.
    if (offset < -base)
        m_pos = 0;
    else if (offset > length - base)
        m_pos = uint64_t(length);
    else
        m_pos = uint64_t(base + offset);
    return m_pos;
}

unsigned CBuffReader::Read(void* buffer, unsigned count)
{
    uint64_t left = m_data.size() - m_pos;
    unsigned n = count < left ? count : unsigned(left);
    if (n)
        std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}
