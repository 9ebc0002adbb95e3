#include "foundation/OSFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/OSPaths.h"

namespace {

// The native form of a prefixed path as it is; false when it does not fit
// the path buffers.
bool ExactNativeFor(const char* path, std::string* native)
{
    *native = OS_PathToNativeString(path);
    return !native->empty() && native->size() < OS_PATH_BUFFER;
}

// The same, found without regard to case (and '\' as a separator) when the
// exact path does not exist: for reading the games' data only.
bool NativeFor(const char* path, std::string* native)
{
    if (!ExactNativeFor(path, native))
        return false;
    *native = OS_ResolveNativeCase(*native);
    return native->size() < OS_PATH_BUFFER;
}

// A native path as the services use it: every byte kept, letter case too.
bool ExactNative(const char* nativePath, std::string* native)
{
    if (!nativePath || !nativePath[0] || std::strlen(nativePath) >= OS_PATH_BUFFER)
        return false;
    *native = nativePath;
    return true;
}

// Only a mode that reads nothing but an existing file may open another name.
bool ReadsOnly(const char* mode) { return mode[0] == 'r' && !std::strchr(mode, '+'); }

bool IsFileAt(const std::string& native)
{
    struct stat st;
    return stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int DeleteAt(const std::string& native)
{
    return unlink(native.c_str()) == 0 || rmdir(native.c_str()) == 0 ? 0 : 1;
}

void* LoadAt(const std::string& native, unsigned* length);

DIR* Handle(OSDirectoryScan* scan) { return static_cast<DIR*>(scan->handle); }

}  // namespace

bool OS_IsFile(const char* path)
{
    std::string native;
    return NativeFor(path, &native) && IsFileAt(native);
}

FILE* OS_FOpen(const char* path, const char* mode)
{
    std::string native;
    if (!mode || !(ReadsOnly(mode) ? NativeFor(path, &native) : ExactNativeFor(path, &native)))
        return nullptr;
    return std::fopen(native.c_str(), mode);
}

int OS_DeleteFile(const char* path)
{
    std::string native;
    return ExactNativeFor(path, &native) ? DeleteAt(native) : 1;
}

void* OS_LoadFile(const char* path, unsigned* length)
{
    if (length)
        *length = 0;
    std::string native;
    return NativeFor(path, &native) ? LoadAt(native, length) : nullptr;
}

bool OS_IsNativeFile(const char* nativePath)
{
    std::string native;
    return ExactNative(nativePath, &native) && IsFileAt(native);
}

int OS_DeleteNativeFile(const char* nativePath)
{
    std::string native;
    return ExactNative(nativePath, &native) ? DeleteAt(native) : 1;
}

void* OS_LoadNativeFile(const char* nativePath, unsigned* length)
{
    if (length)
        *length = 0;
    std::string native;
    return ExactNative(nativePath, &native) ? LoadAt(native, length) : nullptr;
}

namespace {
void* LoadAt(const std::string& native, unsigned* length)
{
    // Opened so that a FIFO or a device in the file's place cannot block:
    // only a regular file is loaded.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    struct stat st;
    void* block = nullptr;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) <= UINT_MAX) {
        size_t size = size_t(st.st_size);
        block = std::malloc(size);
        if (block && std::fread(block, 1, size, file) == size) {
            if (length)
                *length = unsigned(size);
        } else {
            std::free(block);
            block = nullptr;
        }
    }
    std::fclose(file);
    return block;
}
}  // namespace

int OS_OpenDirectory(OSDirectoryScan* scan, const char* path)
{
    OS_CloseDirectory(scan);
    std::string native;
    if (!NativeFor(path, &native))
        return 1;
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return 1;
    struct stat st;
    if (fstat(dirfd(dir), &st) == 0) {
        scan->dirDevice = st.st_dev;
        scan->dirInode = st.st_ino;
    }
    std::memcpy(scan->folder, native.c_str(), native.size() + 1);
    scan->handle = dir;
    scan->state = 1;
    return 0;
}

int OS_NextDirectoryEntry(OSDirectoryScan* scan)
{
    if (!scan->handle)
        return 1;
    while (dirent* entry = readdir(Handle(scan))) {
        const char* name = entry->d_name;
        size_t len = std::strlen(name);
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || len >= sizeof(scan->name))
            continue;
        std::memcpy(scan->name, name, len + 1);
        std::string full = std::string(scan->folder) + "/" + name;
        struct stat st;
        bool known = stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0;
        scan->directory = known && S_ISDIR(st.st_mode);
        scan->device = known ? st.st_dev : 0;
        scan->inode = known ? st.st_ino : 0;
        scan->hidden = name[0] == '.';
        scan->system = false;
        scan->readOnly = access(full.c_str(), W_OK) != 0;
        scan->state = 2;
        return 0;
    }
    return 1;
}

void OS_CloseDirectory(OSDirectoryScan* scan)
{
    if (scan->handle)
        closedir(Handle(scan));
    scan->handle = nullptr;
    scan->state = 0;
}

int OS_MakeDirectory(const char* nativePath)
{
    if (!nativePath || !nativePath[0] || std::strlen(nativePath) >= OS_PATH_BUFFER)
        return 1;
    const std::string path = nativePath;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 1;
}

OSModule OS_LoadLibrary(const char* name)
{
    if (!name || !name[0])
        return nullptr;
    std::string native = name;
    if (std::strchr(name, ':')) {
        if (!NativeFor(name, &native))
            return nullptr;
    }
    return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void OS_FreeLibrary(OSModule module)
{
    if (module)
        dlclose(module);
}

OSProc OS_GetProcAddress(OSModule module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return reinterpret_cast<OSProc>(dlsym(module, name));
}
