#include "foundation/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;
constexpr size_t kMaxName = 255;
constexpr size_t kTagLength = 6;
const char kTempStart[] = ".orvex-";
const char kTempEnd[] = ".saving";
const char kCopyMark[] = " (saved copy ";

std::function<void(ReplaceStep)>& StepSeam()
{
    static std::function<void(ReplaceStep)> seam;
    return seam;
}

std::function<std::string()>& TagSeam()
{
    static std::function<std::string()> seam;
    return seam;
}

void Step(ReplaceStep step)
{
    if (StepSeam())
        StepSeam()(step);
}

std::string NewTag()
{
    if (TagSeam())
        return TagSeam()();
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    uint64_t v = (uint64_t(entropy()) << 32) ^ entropy() ^ (uint64_t(::getpid()) << 20) ^ ++counter;
    std::string tag;
    for (size_t i = 0; i < kTagLength; ++i, v /= 36)
        tag += kDigits[v % 36];
    return tag;
}

bool IsTag(const std::string& text)
{
    return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

bool WriteSome(int fd, const void* data, size_t size)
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

// The bytes in two halves, with the seam between them.
bool WriteAll(int fd, const void* data, size_t size, ReplaceStep half)
{
    const size_t first = size / 2;
    if (!WriteSome(fd, data, first))
        return false;
    Step(half);
    return WriteSome(fd, static_cast<const char*>(data) + first, size - first);
}

// The folder's entries on the disk: a name made or removed there survives a
// power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// A new, unique file in folder with the user's usual permissions. Its name
// is short whatever the target's: a target whose own name is near the
// system's limit of 255 bytes still gets a temporary beside it. An existing
// name is never opened: another name is tried.
int CreateIn(const std::string& folder, std::string* temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = (folder == "/" ? "/" : folder + "/") + kTempStart + NewTag() + kTempEnd;
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the complete temporary its visible name beside target, never over
// an existing file: a new name for the same file, then the hidden one goes.
bool NameCopy(const std::string& temp, const std::string& target, std::string* copy)
{
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *copy = (folder == "/" ? "/" : folder + "/") + OS_SaveCopyName(NameOf(target), NewTag());
        if (::link(temp.c_str(), copy->c_str()) == 0) {
            ::unlink(temp.c_str());
            SyncFolder(folder);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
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
bool OverwriteInPlace(const std::string& target, const void* data, size_t size, mode_t mode, int* failure)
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
    ok = ok && WriteAll(fd, data, size, ReplaceStep::InPlaceHalfWritten) && ::ftruncate(fd, off_t(size)) == 0;
    // The write cleared the set-id bits as above; the file keeps its mode.
    if (ok && (mode & (S_ISUID | S_ISGID)))
        (void)::fchmod(fd, mode & 07777);
    ok = ok && ::fsync(fd) == 0;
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
    Step(ReplaceStep::TempCreated);
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    bool ok = true;
    if (replacing) {
        // The owner first: a change of owner clears the set-id bits.
        KeepOwner(fd, old);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, data, size, ReplaceStep::TempHalfWritten);
    // A write by anyone but root clears the set-user-ID and set-group-ID
    // bits: they are given back once the bytes are in.
    if (ok && replacing && (old.st_mode & (S_ISUID | S_ISGID)))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok)
        Step(ReplaceStep::TempWritten);
    if (ok && replacing && old.st_nlink > 1) {
        // A rename would give only this name the new file and leave the
        // others on the old one. The complete new content takes a name a
        // user can find before a byte of the file changes, and keeps it
        // until the copy over the file is on the disk.
        std::string copy;
        if (!NameCopy(temp, target, &copy)) {
            failure = errno;
            ::unlink(temp.c_str());
            SetError(error, "Unable to write '" + target + "': " + std::strerror(failure) + ".");
            return false;
        }
        Step(ReplaceStep::CopyNamed);
        if (!OverwriteInPlace(target, data, size, old.st_mode, &failure)) {
            SetError(error, "Unable to write '" + target + "' in place: " + std::strerror(failure) +
                                ". The new content is in '" + copy + "'.");
            return false;
        }
        Step(ReplaceStep::InPlaceWritten);
        ::unlink(copy.c_str());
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

bool OS_SameNativeFile(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b)
        return false;
    if (std::strcmp(a, b) == 0)
        return true;
    const std::string ta = OS_SaveTarget(a), tb = OS_SaveTarget(b);
    if (ta.empty() || tb.empty())
        return false;
    struct stat sa, sb;
    const bool hasA = ::stat(ta.c_str(), &sa) == 0, hasB = ::stat(tb.c_str(), &sb) == 0;
    if (hasA || hasB)
        return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return NameOf(ta) == NameOf(tb) && ::stat(FolderOf(ta).c_str(), &sa) == 0 &&
           ::stat(FolderOf(tb).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string OS_SaveCopyName(const std::string& name, const std::string& tag)
{
    std::string stem = name, ext;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 32) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    const std::string mark = std::string(kCopyMark) + tag + ")";
    const size_t room = kMaxName - mark.size() - ext.size();
    if (stem.size() > room) {
        // Cut where a character starts, never inside one.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem + mark + ext;
}

std::vector<SaveLeftover> OS_FindSaveLeftovers(const char* nativePath)
{
    std::vector<SaveLeftover> found;
    if (!nativePath || !*nativePath)
        return found;
    std::string target = OS_SaveTarget(nativePath);
    if (target.empty())
        target = nativePath;
    std::vector<std::string> folders{FolderOf(target)};
    if (FolderOf(nativePath) != folders[0])
        folders.push_back(FolderOf(nativePath));
    // A copy of this file's save: its stem as OS_SaveCopyName shortens it,
    // the mark, a tag and its extension.
    const std::string sample = OS_SaveCopyName(NameOf(target), std::string(kTagLength, '0'));
    const size_t at = sample.rfind(kCopyMark);
    const std::string copyStart = sample.substr(0, at + std::strlen(kCopyMark));
    const std::string copyEnd = sample.substr(at + std::strlen(kCopyMark) + kTagLength);
    std::vector<std::string> copies, temps;
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        const std::string base = folder == "/" ? "/" : folder + "/";
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const size_t tempFixed = std::strlen(kTempStart) + std::strlen(kTempEnd);
            const bool copy = name.size() == copyStart.size() + kTagLength + copyEnd.size() &&
                              name.starts_with(copyStart) && name.ends_with(copyEnd) &&
                              IsTag(name.substr(copyStart.size(), kTagLength));
            const bool temp = !copy && name.size() == tempFixed + kTagLength && name.starts_with(kTempStart) &&
                              name.ends_with(kTempEnd) && IsTag(name.substr(std::strlen(kTempStart), kTagLength));
            struct stat st;
            if ((!copy && !temp) || ::lstat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            (copy ? copies : temps).push_back(base + name);
        }
        ::closedir(dir);
    }
    std::sort(copies.begin(), copies.end());
    std::sort(temps.begin(), temps.end());
    for (const std::string& c : copies)
        found.push_back({c, true});
    for (const std::string& t : temps)
        found.push_back({t, false});
    return found;
}

void OS_SetReplaceFileSeam(std::function<void(ReplaceStep)> step, std::function<std::string()> tag)
{
    StepSeam() = std::move(step);
    TagSeam() = std::move(tag);
}
