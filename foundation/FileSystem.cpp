#include "foundation/FileSystem.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "foundation/ImageRecord.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"
#include "foundation/OSPaths.h"

namespace {

std::string& Base()
{
    static std::string base = "9:";
    return base;
}

std::string Converted(std::string text)
{
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = ':';
    return text;
}

// Base followed by the name, in prefixed form.
std::string Resolve(const char* name) { return Converted(Base() + (name ? name : "")); }

// The text after the last '.', or null when there is none.
const char* Extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

void CopyBounded(char* out, size_t size, const std::string& text)
{
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// True when the directory of the entry is the one of this search or of one
// that it is nested in: a link back up would make the search go round.
bool IsAncestorFolder(const FSSearch* search, unsigned long long device, unsigned long long inode)
{
    if (device == 0 && inode == 0)
        return true;
    for (const FSSearch* s = search; s; s = s->parent)
        if (s->scan.dirDevice == device && s->scan.dirInode == inode)
            return true;
    return false;
}

bool FilterAccepts(const FSSearch* search, const char* name)
{
    if (!search->filter[0])
        return true;
    const char* ext = Extension(name);
    return ext && strcasecmp(ext, search->filter) == 0;
}

bool OpenNested(FSSearch* search, const std::string& dir)
{
    auto* nested = new (std::nothrow) FSSearch;
    if (!nested)
        OS_BreakMsg("Memory Allocation Failure! file: %s, line %d", "files", __LINE__);
    nested->parent = search;
    int flags = FS_SEARCH_SUBDIRS | FS_SEARCH_DISK | (search->flags & FS_SEARCH_ABSOLUTE);
    if (FS_OpenSearch(search->filter, dir.c_str(), nested, flags) != 0) {
        delete nested;
        return false;
    }
    search->nested = nested;
    return true;
}

void CloseNested(FSSearch* search)
{
    if (!search->nested)
        return;
    FS_CloseSearch(search->nested);
    delete search->nested;
    search->nested = nullptr;
}

}  // namespace

bool FS_SetBase(const char* base)
{
    if (!base || std::strlen(base) > size_t(FS_MAX_BASE_LENGTH))
        return false;
    Base() = base;
    return true;
}

const char* FS_GetBase() { return Base().c_str(); }

void FS_ConvertPath(const char* in, char* out)
{
    size_t i = 0;
    for (; in[i]; ++i)
        out[i] = (in[i] == '/' || in[i] == '\\') ? ':' : in[i];
    out[i] = '\0';
}

int FS_FindFile(const char* name, int flags)
{
    if (!(flags & FS_SEARCH_DISK))
        return -1;
    return OS_IsFile(Resolve(name).c_str()) ? 0 : -1;
}

bool FS_ImageExists(const char* name, char* found)
{
    static const char* const kExtensions[] = {".jpg", ".tga", ".bmp", ".gif"};
    if (!name)
        return false;
    for (const char* ext : kExtensions) {
        std::string candidate = std::string(name) + ext;
        if (candidate.size() > size_t(FS_MAX_FILENAME_LENGTH))
            return false;
        if (FS_FindFile(candidate.c_str(), FS_SEARCH_DISK) == 0) {
            if (found)
                std::memcpy(found, candidate.c_str(), candidate.size() + 1);
            return true;
        }
    }
    return false;
}

// An over-long name fails like a missing file: names come from data files.
void* FS_LoadFile(const char* name, unsigned* length)
{
    if (length)
        *length = 0;
    if (!name || std::strlen(name) > size_t(FS_MAX_FILENAME_LENGTH))
        return nullptr;
    return OS_LoadFile(Resolve(name).c_str(), length);
}

ImageRecord* FS_LoadImage(const char* name)
{
    const char* ext = name ? Extension(name) : nullptr;
    if (!ext || !ext[0])
        return nullptr;
    bool (*reader)(ImageRecord*, const void*, size_t) = nullptr;
    if (strcasecmp(ext, "tga") == 0)
        reader = ImageParseTGA;
    else if (strcasecmp(ext, "jpg") == 0)
        reader = ImageParseJPEG;
    else if (strcasecmp(ext, "bmp") == 0)
        reader = ImageParseBMP;
    else if (strcasecmp(ext, "gif") == 0)
        reader = ImageParseGIF;
    else
        return nullptr;
    unsigned length = 0;
    void* data = FS_LoadFile(name, &length);
    if (!data)
        return nullptr;
    ImageRecord* image = ImageNew();
    bool ok = reader(image, data, length);
    OS_DeallocAPointer_Release(data, "files", __LINE__);
    if (!ok) {
        ImageDestroy(image);
        return nullptr;
    }
    return image;
}

int FS_OpenSearch(const char* filter, const char* dir, FSSearch* search, int flags)
{
    search->nested = nullptr;
    search->open = false;
    if (flags & FS_SEARCH_ABSOLUTE)
        flags &= ~FS_SEARCH_PAKS;
    search->flags = flags;
    if (!(flags & (FS_SEARCH_DISK | FS_SEARCH_PAKS)))
        return 1;
    size_t filterLength = filter ? std::strlen(filter) : 0;
    CopyBounded(search->filter, sizeof(search->filter), filterLength <= size_t(FS_MAX_FILTER_LENGTH) ? std::string(filter ? filter : "") : std::string());

    std::string folder;
    if (dir && dir[0] && std::strlen(dir) <= size_t(FS_MAX_BASE_LENGTH)) {
        folder = Converted(dir);
        if (!(flags & FS_SEARCH_ABSOLUTE) && folder[0] != ':')
            folder = ":" + folder;
    }
    CopyBounded(search->dir, sizeof(search->dir), folder);

    if (flags & FS_SEARCH_DISK) {
        std::string path = (flags & FS_SEARCH_ABSOLUTE) && !folder.empty() ? folder : Base() + folder;
        if (OS_OpenDirectory(&search->scan, path.c_str()) != 0)
            return 1;
    }
    search->open = true;
    return 0;
}

int FS_SearchNext(FSSearch* search, FSSearchEntry* entry)
{
    if (!search->open)
        return 1;
    for (;;) {
        if (search->nested) {
            if (FS_SearchNext(search->nested, entry) == 0)
                return 0;
            CloseNested(search);
        }
        if (!(search->flags & FS_SEARCH_DISK) || OS_NextDirectoryEntry(&search->scan) != 0)
            return 1;
        const OSDirectoryScan& scan = search->scan;
        std::string path = search->dir[0] ? std::string(search->dir) + ":" + scan.name : std::string(scan.name);
        // An entry whose path cannot be held is passed over; so is a
        // folder below which no entry could be held.
        if (path.size() > size_t(FS_MAX_FILENAME_LENGTH))
            continue;
        if (scan.directory && (search->flags & FS_SEARCH_SUBDIRS)) {
            if (path.size() + 2 > size_t(FS_MAX_FILENAME_LENGTH) || IsAncestorFolder(search, scan.device, scan.inode))
                continue;
            OpenNested(search, path);
            continue;
        }
        if (scan.directory && (search->flags & FS_SEARCH_NO_DIRS))
            continue;
        if (!scan.directory && !FilterAccepts(search, scan.name))
            continue;
        CopyBounded(entry->path, sizeof(entry->path), path);
        entry->hidden = scan.hidden;
        entry->system = scan.system;
        entry->readOnly = scan.readOnly;
        return 0;
    }
}

void FS_CloseSearch(FSSearch* search)
{
    CloseNested(search);
    OS_CloseDirectory(&search->scan);
    search->open = false;
}
