#include "foundation/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// A new, unique file beside target; the user's usual permissions.
int CreateBeside(const std::string& target, std::string* temp)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".saving";
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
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
    const int fd = CreateBeside(target, &temp);
    if (fd < 0) {
        SetError(error, "Unable to create a file in the folder of '" + target + "': " + std::strerror(errno) + ".");
        return false;
    }
    bool ok = true;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data, size) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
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
