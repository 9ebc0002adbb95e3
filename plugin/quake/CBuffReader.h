#pragma once
// A reader over a memory block it owns (an entry read whole from an archive).
#include "plugin/quake/CTexFile.h"

#include <cstddef>
#include <vector>

class CBuffReader : public CTexFile {
public:
    CBuffReader() = default;
    explicit CBuffReader(std::vector<unsigned char> data) : m_data(std::move(data)) {}
    CBuffReader(const void* data, size_t length);

    uint64_t Seek(int64_t offset, int origin) override;
    unsigned Read(void* buffer, unsigned count) override;
    uint64_t GetLength() override { return m_data.size(); }
    uint64_t GetPosition() override { return m_pos; }

    const std::vector<unsigned char>& Data() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
    uint64_t m_pos = 0;
};
