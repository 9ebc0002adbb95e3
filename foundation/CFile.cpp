#include "foundation/CFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CDiskFile::~CDiskFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool CDiskFile::Open(const char* nativePath, unsigned flags)
{
    if (m_fd >= 0) Close();
    m_failed = m_shortRead = false;
    if (!nativePath || !*nativePath) return false;
    int oflags = O_CLOEXEC;
    if (flags & modeWrite) {
        oflags |= (flags & modeRead) ? O_RDWR : O_WRONLY;
        if (flags & modeCreate) oflags |= O_CREAT | O_TRUNC;
    } else {
        oflags |= O_RDONLY;
    }
    do {
        m_fd = ::open(nativePath, oflags, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) return false;
    m_path = nativePath;
    return true;
}

unsigned CDiskFile::Read(void* buffer, unsigned count)
{
    if (m_fd < 0) {
        m_shortRead = count > 0;
        return 0;
    }
    unsigned done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += unsigned(n);
    }
    if (done < count) m_shortRead = true;
    return done;
}

bool CDiskFile::Write(const void* buffer, unsigned count)
{
    if (m_fd < 0 || m_failed) {
        m_failed = true;
        return false;
    }
    unsigned done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        done += unsigned(n);
    }
    return true;
}

bool CDiskFile::Flush()
{
    if (m_fd < 0) return !m_failed;
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) m_failed = true;
    return !m_failed;
}

bool CDiskFile::Close()
{
    if (m_fd < 0) return !m_failed;
    if (::close(m_fd) != 0) m_failed = true;
    m_fd = -1;
    return !m_failed;
}

uint64_t CDiskFile::GetPosition() const
{
    if (m_fd < 0) return 0;
    off_t p = ::lseek(m_fd, 0, SEEK_CUR);
    return p < 0 ? 0 : uint64_t(p);
}

bool CDiskFile::Seek(uint64_t position)
{
    return m_fd >= 0 && ::lseek(m_fd, off_t(position), SEEK_SET) == off_t(position);
}

uint64_t CDiskFile::GetLength() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return uint64_t(st.st_size);
}

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

unsigned CMemFile::Read(void* buffer, unsigned count)
{
    size_t avail = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
    size_t n = count < avail ? count : avail;
    if (n) std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    if (n < count) m_shortRead = true;
    return unsigned(n);
}

bool CMemFile::Write(const void* buffer, unsigned count)
{
    if (m_failed) return false;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (m_pos == m_data.size()) {
        // Records are appended one small value at a time: grow without
        // clearing bytes that are about to be written.
        m_data.insert(m_data.end(), bytes, bytes + count);
    } else {
        if (m_pos + count > m_data.size()) m_data.resize(m_pos + count);
        if (count) std::memcpy(m_data.data() + m_pos, bytes, count);
    }
    m_pos += count;
    return true;
}

bool CMemFile::Seek(uint64_t position)
{
    if (position > m_data.size()) return false;
    m_pos = size_t(position);
    return true;
}
