#pragma once
// Byte reader/writer behind every file record of the editor. A failed write,
// flush or close is an error, and a short read is detected, so a save can
// report failure and a load can stop on a damaged file.
#include <cstdint>
#include <string>
#include <vector>

class CFile {
public:
    enum OpenFlags { modeRead = 1, modeWrite = 2, modeCreate = 4 };

    virtual ~CFile() = default;
    // Returns the number of bytes read; fewer than asked marks a short read.
    virtual unsigned Read(void* buffer, unsigned count) = 0;
    // False when not every byte could be written; the failure is sticky.
    virtual bool Write(const void* buffer, unsigned count) = 0;
    virtual bool Flush() { return !m_failed; }
    virtual bool Close() { return !m_failed; }
    virtual uint64_t GetPosition() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetLength() const = 0;

    // True when count bytes were read, false on a short read.
    bool ReadExact(void* buffer, unsigned count) { return Read(buffer, count) == count; }
    uint64_t Remaining() const
    {
        uint64_t len = GetLength(), pos = GetPosition();
        return pos < len ? len - pos : 0;
    }
    bool HasFailed() const { return m_failed; }
    bool HadShortRead() const { return m_shortRead; }
    // Fails every later write of the file, with a sentence saying why; the
    // first reason given stays.
    void Fail(const std::string& why)
    {
        if (!m_failed || m_failure.empty())
            m_failure = why;
        m_failed = true;
    }
    // Why the file failed, when the writer said so; empty otherwise.
    const std::string& FailureReason() const { return m_failure; }

protected:
    bool m_failed = false;
    bool m_shortRead = false;
    std::string m_failure;
};

// A file on disk, opened by native path.
class CDiskFile : public CFile {
public:
    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // flags: modeRead, or modeWrite|modeCreate (truncates). False when it cannot be opened.
    bool Open(const char* nativePath, unsigned flags);
    bool IsOpen() const { return m_fd >= 0; }
    unsigned Read(void* buffer, unsigned count) override;
    bool Write(const void* buffer, unsigned count) override;
    bool Flush() override;
    bool Close() override;
    uint64_t GetPosition() const override;
    bool Seek(uint64_t position) override;
    uint64_t GetLength() const override;
    const std::string& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

// A file held in memory: records are written to it and read back from it.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    CMemFile(const void* data, size_t size);
    explicit CMemFile(std::vector<uint8_t> data) : m_data(std::move(data)) {}

    unsigned Read(void* buffer, unsigned count) override;
    bool Write(const void* buffer, unsigned count) override;
    uint64_t GetPosition() const override { return m_pos; }
    bool Seek(uint64_t position) override;
    uint64_t GetLength() const override { return m_data.size(); }

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t>& Data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};
