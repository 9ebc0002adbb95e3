/*
 * Confines file access to a chosen folder. QuakeSafeTarget accepts a relative name only when its
 * joined path, once symbolic links and dot parts are resolved, still lies inside the folder.
 * QuakeReadRegularFile reads at most limit bytes, and only from a regular file. QuakeWriteNewFile
 * creates a file that must not exist yet and removes it if writing fails. QuakePathExists uses
 * lstat, so a dangling link still counts as existing.
 */
#include "plugin/quake/QuakeSafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"

namespace {
bool HasDriveLetter(const std::string& name)
{
    // Names starting with a letter and ':' are refused.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// A lies under (or is) B, both lexically normal and absolute.
bool IsUnder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        // A base ending in '/' yields an empty last element, which is ignored so that "/a/b/"
        // still contains "/a/b/c".
        if (bi->empty() && std::next(bi) == b.end())
            break;  // a trailing separator
        // Whole elements are compared, not characters, so "/a/bc" does not lie under "/a/b".
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}
}  // namespace

bool QuakeSafeTarget(const std::string& folder, const std::string& name, std::string* target)
{
    if (folder.empty() || HasDriveLetter(name) || !OS_IsSafeRelativeName(name.data(), name.size()))
        return false;
    const std::string joined = OS_JoinSafeName(folder, name.data(), name.size());
    if (joined.empty())
        return false;
    std::error_code error;
    // weakly_canonical resolves the links in the existing part of the path, so a link inside the
    // folder that points outside it fails the IsUnder check.
    const std::filesystem::path base = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error)
        return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(joined), error);
    if (error || !IsUnder(resolved, base))
        return false;
    *target = joined;
    return true;
}

bool QuakeReadRegularFile(const std::string& path, std::string* bytes, size_t limit, long long* size)
{
    bytes->clear();
    struct stat st;
    // stat follows links, and anything other than a regular file, such as a device or a fifo, is
    // refused.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Not blocking: what is put in the file's place after the look above
    // still cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The check is repeated on the open descriptor, because the path may have been replaced
    // between stat and open.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && size)
        *size = (long long)st.st_size;
    char buffer[65536];
    while (ok && bytes->size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - bytes->size());
        const ssize_t got = ::read(fd, buffer, want);
        // A read cut short by a signal is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else
            bytes->append(buffer, size_t(got));
    }
    ::close(fd);
    return ok;
}

bool QuakePathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool QuakeWriteNewFile(const std::string& target, const std::vector<unsigned char>& bytes)
{
    const size_t slash = target.rfind('/');
    // The parent folder is made first; a name with no '/' or only a leading one skips this step.
    if (slash != std::string::npos && slash > 0 && OS_MakeDirectory(target.substr(0, slash).c_str()) != 0)
        return false;
    // O_EXCL fails if anything already exists at the target, a link included, so no existing file
    // is ever overwritten.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write of zero or an error stops the loop, leaving done short, and the file is then
        // removed below.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool closed = ::close(fd) == 0;
    // Because O_EXCL made this file new, unlinking it after a short write or a failed close leaves
    // no partial file behind.
    if (done < bytes.size() || !closed) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}
