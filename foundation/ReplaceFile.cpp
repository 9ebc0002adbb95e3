#include "foundation/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A new, unique file in folder with the user's usual permissions. Its name
// is short whatever the target's: a target whose own name is near the
// system's limit of 255 bytes still gets a temporary beside it.
int CreateIn(const std::string& folder, std::string* temp)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t v = (uint64_t(entropy()) << 32) ^ entropy() ^ (uint64_t(::getpid()) << 20) ^ ++counter;
        std::string name = ".orvex-";
        for (int i = 0; i < 6; ++i, v /= 36)
            name += kDigits[v % 36];
        *temp = (folder == "/" ? "/" : folder + "/") + name + ".saving";
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The replacement belongs to the old file's owner and group where we may
// give it to them: root may give it to anyone, a user may give it a group
// they are in. Where we may not, it stays ours, as any new file would.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
}

// The new bytes over the file itself, so that each of its names sees them.
// Room for a longer content is taken first: a full disk then stops the copy
// before it changes a byte.
bool OverwriteInPlace(const std::string& target, const void* data, size_t size, int* failure)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *failure = errno;
        return false;
    }
    bool ok = true;
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        ok = false;
    ok = ok && WriteAll(fd, data, size) && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    *failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        *failure = errno;
    }
    return ok;
}

}  // namespace

std::string OS_SaveTarget(const char* nativePath, std::string* error)
{
    if (!nativePath || !*nativePath) {
        SetError(error, "No file name to save to.");
        return std::string();
    }
    std::string path = nativePath;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return path;  // a new file
        if (S_ISREG(st.st_mode))
            return path;
        if (!S_ISLNK(st.st_mode)) {
            SetError(error, "'" + path + "' is not a regular file; it is not replaced.");
            return std::string();
        }
        if (links == kMaxLinks) {
            SetError(error, "The links to '" + std::string(nativePath) + "' go round in a circle.");
            return std::string();
        }
        std::string to(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size()) {
            SetError(error, "The link '" + path + "' cannot be read.");
            return std::string();
        }
        to.resize(size_t(n));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
}

bool OS_ReplaceFile(const char* nativePath, const void* data, size_t size, std::string* error)
{
    const std::string target = OS_SaveTarget(nativePath, error);
    if (target.empty())
        return false;
    std::string temp;
    const int fd = CreateIn(FolderOf(target), &temp);
    if (fd < 0) {
        SetError(error, "Unable to create a file in the folder of '" + target + "': " + std::strerror(errno) + ".");
        return false;
    }
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    bool ok = true;
    if (replacing) {
        // The owner first: a change of owner clears the set-id bits.
        KeepOwner(fd, old);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, data, size) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && replacing && old.st_nlink > 1) {
        // A rename would give only this name the new file and leave the
        // others on the old one. The complete temporary stays until the
        // copy has succeeded, so the new content is never lost.
        if (!OverwriteInPlace(target, data, size, &failure)) {
            SetError(error, "Unable to write '" + target + "' in place: " + std::strerror(failure) +
                                ". The new content is in '" + temp + "'.");
            return false;
        }
        ::unlink(temp.c_str());
        return true;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, "Unable to write '" + target + "': " + std::strerror(failure) + ".");
        return false;
    }
    return true;
}

bool OS_IsReadOnlyFile(const char* nativePath)
{
    struct stat st;
    if (!nativePath || ::stat(nativePath, &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(nativePath, W_OK) != 0;
}
