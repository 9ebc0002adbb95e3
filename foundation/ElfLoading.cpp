/*
 * Finds the first shared library a program needs that the system loader would not find.
 * ReadElfDynamicPart parses the ELF header, program headers and dynamic section to get the type,
 * machine, needed names, soname, rpath, runpath and flags. MissingSharedLibrary reads the program
 * and the loader's cache, then FindNeeded walks each needed name recursively in the loader's
 * order: rpath lists, LD_LIBRARY_PATH, runpath, cache, then the default folders. One Search value
 * is shared by the whole walk and holds the names already found and a count of objects visited.
 * Cases that cannot be judged here are taken as found, so only a clear miss is reported.
 */
#include "foundation/ElfLoading.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// Reads exactly size bytes at offset, looping because pread may return fewer. A return of 0 (end
// of file before size) fails like an error. out is sized to size even on failure.
bool ReadFileAt(int fd, uint64_t offset, size_t size, std::string& out)
{
    out.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

namespace {

// The most bytes a dynamic section or its strings may take to be read.
constexpr uint64_t kMostTableBytes = 16u << 20;

// Fills part step by step and returns quietly at the first step that fails, keeping the fields
// already set.
template <class Ehdr, class Phdr, class Dyn>
void ReadLayout(int fd, ElfDynamicPart& part)
{
    std::string bytes;
    if (!ReadFileAt(fd, 0, sizeof(Ehdr), bytes)) return;
    Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    part.type = header.e_type;
    part.machine = header.e_machine;
    part.entry = uint64_t(header.e_entry);
    // The entry size must equal the struct so each memcpy lines up. The count is capped by bytes,
    // e.g. 65536 / 56 = 1170 entries for 64-bit headers.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr) || header.e_phnum > 65536 / sizeof(Phdr)) return;
    std::string table;
    if (!ReadFileAt(fd, header.e_phoff, size_t(header.e_phnum) * sizeof(Phdr), table)) return;
    std::vector<Phdr> loads;
    Phdr dynamic{};
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Phdr entry;
        std::memcpy(&entry, table.data() + i * sizeof(Phdr), sizeof entry);
        if (entry.p_type == PT_LOAD) loads.push_back(entry);
        else if (entry.p_type == PT_INTERP) part.hasLoader = true;
        else if (entry.p_type == PT_DYNAMIC) {
            dynamic = entry;
            part.hasDynamic = true;
        }
    }
    // read is set before the dynamic section is looked at. A static program without PT_DYNAMIC is
    // therefore read, with no needed names.
    part.read = true;
    if (!part.hasDynamic || dynamic.p_filesz == 0 || dynamic.p_filesz > kMostTableBytes) return;
    std::string section;
    if (!ReadFileAt(fd, dynamic.p_offset, size_t(dynamic.p_filesz), section)) return;
    // The strings are named by their address once loaded: found through the part that loads them.
    uint64_t strtab = 0, strsz = 0;
    std::vector<uint64_t> needed;
    // ~0 marks a tag as absent, since offset 0 is a valid string offset.
    uint64_t soname = ~0ull, rpath = ~0ull, runpath = ~0ull;
    // Each entry is copied out because the string buffer need not be aligned for Dyn. DT_NULL ends
    // the loop by moving at to the end.
    for (size_t at = 0; at + sizeof(Dyn) <= section.size(); at += sizeof(Dyn)) {
        Dyn entry;
        std::memcpy(&entry, section.data() + at, sizeof entry);
        const uint64_t value = uint64_t(entry.d_un.d_val);
        switch (entry.d_tag) {
        case DT_NULL: at = section.size(); break;
        case DT_NEEDED: needed.push_back(value); break;
        case DT_STRTAB: strtab = value; break;
        case DT_STRSZ: strsz = value; break;
        case DT_SONAME: soname = value; break;
        case DT_RPATH: rpath = value; break;
        case DT_RUNPATH: runpath = value; break;
        case DT_FLAGS_1:
            part.positionIndependentProgram = (value & DF_1_PIE) != 0;
            part.noDefaultFolders = (value & DF_1_NODEFLIB) != 0;
            break;
        default: break;
        }
    }
    // DT_STRTAB holds a load address, so it is turned into a file offset through the PT_LOAD whose
    // file bytes contain it. For example, strtab 0x401000 in a load at vaddr 0x400000 and offset 0
    // gives 0x1000. If several loads contain it, the last one wins.
    uint64_t strOffset = ~0ull;
    for (const Phdr& load : loads)
        if (strtab >= load.p_vaddr && strtab < load.p_vaddr + load.p_filesz)
            strOffset = strtab - load.p_vaddr + load.p_offset;
    if (strOffset == ~0ull || strsz == 0 || strsz > kMostTableBytes) {
        // Names that cannot be read cannot be looked for: none are judged.
        return;
    }
    std::string strings;
    if (!ReadFileAt(fd, strOffset, size_t(strsz), strings)) return;
    // An offset past the table gives an empty name. c_str stops at the first NUL, and std::string
    // keeps a terminator after the last byte, so reading never runs past the buffer.
    const auto text = [&](uint64_t offset) {
        if (offset >= strings.size()) return std::string();
        return std::string(strings.c_str() + offset);
    };
    for (uint64_t offset : needed)
        if (!text(offset).empty()) part.needed.push_back(text(offset));
    if (soname != ~0ull) part.soname = text(soname);
    if (rpath != ~0ull) part.rpath = text(rpath);
    if (runpath != ~0ull) {
        part.runpath = text(runpath);
        part.hasRunpath = true;
    }
}

// "/usr/bin/x" gives "/usr/bin", "/x" gives "/" and "x" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A search list of the loader, its "$ORIGIN" taken as origin; false when
// it names what cannot be told here ($LIB, $PLATFORM): such a library is
// taken as found.
bool ExpandFolders(const std::string& list, const std::string& origin, std::vector<std::string>& out)
{
    // Splits on ':'. "$ORIGIN/../lib:" with origin "/opt/a" gives "/opt/a/../lib" and "." for the
    // empty piece. Folders pushed before a false return stay in out.
    size_t at = 0;
    for (;;) {
        const size_t end = list.find(':', at);
        std::string folder = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const char* name : {"${ORIGIN}", "$ORIGIN"})
            for (size_t found; (found = folder.find(name)) != std::string::npos;)
                folder.replace(found, std::strlen(name), origin);
        if (folder.find('$') != std::string::npos) return false;
        out.push_back(folder.empty() ? "." : folder);
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

struct Search {
    const char* directory;
    unsigned char elfClass;
    uint16_t machine;
    // The libraries the loader's cache names, by name (each may be there for several kinds).
    std::multimap<std::string, std::string> cache;
    std::set<std::string> known;  // names and sonames of what is found already
    // Counts FindNeeded calls across the whole walk. Past 1024 the walk stops and counts as found.
    int objects = 0;
};

std::string InFolder(const std::string& path, const char* directory)
{
    // Relative paths are put under directory. Absolute paths, or an empty directory, leave path
    // unchanged.
    if (path.empty() || path[0] == '/' || !directory || !*directory) return path;
    return std::string(directory) + "/" + path;
}

// Whether the file at path is a library the loader takes for the program.
bool Fits(const std::string& path, const Search& search, ElfDynamicPart& part)
{
    struct stat st;
    // Not a regular file means no fit. Otherwise part is overwritten with what the file parses to.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    part = ReadElfDynamicPart(path);
    if (!part.read) {
        // One that cannot be read (or told) is taken as the loader's.
        return access(path.c_str(), R_OK) != 0;
    }
    // Class and machine must match the program's, so a library for another architecture in the
    // same folder is passed over.
    return part.elfClass == search.elfClass && part.machine == search.machine;
}

// The system's own folders, where the loader looks last.
const std::vector<std::string>& DefaultFolders(unsigned char elfClass)
{
    static const std::vector<std::string> wide = {"/lib64", "/usr/lib64", "/lib/x86_64-linux-gnu",
                                                  "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu",
                                                  "/usr/lib/aarch64-linux-gnu", "/lib", "/usr/lib"};
    static const std::vector<std::string> narrow = {"/lib32", "/usr/lib32", "/lib/i386-linux-gnu",
                                                    "/usr/lib/i386-linux-gnu", "/lib/arm-linux-gnueabihf",
                                                    "/usr/lib/arm-linux-gnueabihf", "/lib", "/usr/lib"};
    // The list is picked only by 64-bit versus 32-bit class.
    return elfClass == ELFCLASS64 ? wide : narrow;
}

// Finds what the object at objectPath (read as object) needs; the first
// library not found goes to missing, its needer to neededBy. rpaths: the
// DT_RPATH lists of the objects that loaded this one.
bool FindNeeded(const std::string& objectPath, const ElfDynamicPart& object, std::vector<std::string> rpaths,
                Search& search, std::string& missing, std::string& neededBy)
{
    // Returning true here stops deep or circular chains without reporting a miss.
    if (++search.objects > 1024) return true;
    const std::string origin = FolderOf(objectPath);
    std::vector<std::string> rpathFolders, runpathFolders, libraryPathFolders;
    bool told = true;
    // Without a runpath, the object's own rpath goes first, ahead of its loaders' rpaths. With a
    // runpath, all rpaths are ignored and the runpath is searched after LD_LIBRARY_PATH.
    if (!object.hasRunpath && !object.rpath.empty()) rpaths.insert(rpaths.begin(), object.rpath);
    if (!object.hasRunpath)
        for (const std::string& list : rpaths) told = ExpandFolders(list, origin, rpathFolders) && told;
    if (object.hasRunpath) told = ExpandFolders(object.runpath, origin, runpathFolders) && told;
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    if (libraryPath && *libraryPath) told = ExpandFolders(libraryPath, origin, libraryPathFolders) && told;
    // If any list names something unknowable, every need of this object is taken as found.
    if (!told) return true;
    for (const std::string& name : object.needed) {
        // known holds both needed names and sonames, so a library reached under either name is
        // searched once.
        if (search.known.count(name)) continue;
        std::string found;
        ElfDynamicPart part;
        // A name with a slash is used as a path, with no folder search.
        if (name.find('/') != std::string::npos) {
            if (Fits(InFolder(name, search.directory), search, part)) found = InFolder(name, search.directory);
        } else {
            const auto tryIn = [&](const std::vector<std::string>& folders) {
                for (const std::string& folder : folders) {
                    const std::string candidate = InFolder(folder, search.directory) + "/" + name;
                    if (Fits(candidate, search, part)) {
                        found = candidate;
                        return true;
                    }
                }
                return false;
            };
            // Search order: rpath, LD_LIBRARY_PATH, runpath, then the cache. The default folders
            // are tried only when the cache gives no fitting entry and DF_1_NODEFLIB is unset.
            if (!tryIn(rpathFolders) && !tryIn(libraryPathFolders) && !tryIn(runpathFolders)) {
                const auto range = search.cache.equal_range(name);
                for (auto it = range.first; it != range.second && found.empty(); ++it)
                    if (Fits(it->second, search, part)) found = it->second;
                if (found.empty() && !object.noDefaultFolders) tryIn(DefaultFolders(search.elfClass));
            }
        }
        if (found.empty()) {
            missing = name;
            neededBy = objectPath;
            return false;
        }
        // part holds the found library's data, because every search stops at the first fit.
        search.known.insert(name);
        if (!part.soname.empty()) search.known.insert(part.soname);
        // Unparsed libraries are not descended into. Children get no rpaths when this object has a
        // runpath.
        if (part.read && !FindNeeded(found, part, object.hasRunpath ? std::vector<std::string>() : rpaths, search,
                                     missing, neededBy))
            return false;
    }
    return true;
}

// The loader's cache: "glibc-ld.so.cache1.1", a count of entries, the size
// of the strings, then entries of flags, name, path, system version and
// hardware needs, the strings named from the header's start.
std::multimap<std::string, std::string> ReadCache(const char* file)
{
    std::multimap<std::string, std::string> entries;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return entries;
    struct stat st;
    std::string data;
    // The whole file, up to 64 MiB, is read so entries can be looked up by offset.
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > (64 << 20) || !ReadFileAt(fd, 0, size_t(st.st_size), data)) {
        close(fd);
        return entries;
    }
    close(fd);
    static const char kMagic[] = "glibc-ld.so.cache1.1";
    // The magic is searched for anywhere in the file, and all string offsets are counted from
    // where it starts.
    const size_t base = data.find(kMagic, 0, sizeof kMagic - 1);
    if (base == std::string::npos) return entries;
    const auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    // The header is 48 bytes, with the entry count right after the 20-byte magic. Each entry is 24
    // bytes, with its name offset at +4 and its path offset at +8.
    const size_t headerBytes = 20 + 4 + 4 + 4 + 4 + 12;
    if (base + headerBytes > data.size()) return entries;
    const uint32_t count = word(base + 20);
    const size_t entryBytes = 24;
    // Bounds count so every entry lies inside data before any is read.
    if (count > (data.size() - base - headerBytes) / entryBytes) return entries;
    const auto text = [&](uint32_t offset) {
        const size_t at = base + offset;
        if (at >= data.size()) return std::string();
        const size_t end = data.find('\0', at);
        return data.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = base + headerBytes + i * entryBytes;
        const std::string name = text(word(at + 4)), path = text(word(at + 8));
        if (!name.empty() && !path.empty()) entries.emplace(name, path);
    }
    return entries;
}

} // namespace

ElfDynamicPart ReadElfDynamicPart(const std::string& path)
{
    ElfDynamicPart part;
    // O_NONBLOCK keeps a FIFO at path from blocking the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return part;
    unsigned char ident[EI_NIDENT];
    std::string head;
    if (ReadFileAt(fd, 0, EI_NIDENT, head) && head.compare(0, 4, "\x7f" "ELF") == 0) {
        std::memcpy(ident, head.data(), EI_NIDENT);
        const unsigned char ownData = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB;
        // elfClass is set before the byte-order check. Files of the other byte order keep it, but
        // read stays false.
        part.elfClass = ident[EI_CLASS];
        if (ident[EI_DATA] == ownData) {
            if (ident[EI_CLASS] == ELFCLASS64) ReadLayout<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd, part);
            else if (ident[EI_CLASS] == ELFCLASS32) ReadLayout<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd, part);
        }
    }
    close(fd);
    return part;
}

// Returns an empty string when the program cannot be read, needs nothing, or all its needs are
// found. Otherwise returns the missing name and, if neededBy is given, fills it with the object
// that needs it.
std::string MissingSharedLibrary(const std::string& path, const char* directory, std::string* neededBy)
{
    const ElfDynamicPart program = ReadElfDynamicPart(path);
    if (!program.read || program.needed.empty()) return std::string();
    // The cache is read at each check: a library installed while the editor runs counts.
    Search search{directory, program.elfClass, program.machine, ReadCache("/etc/ld.so.cache"), {}, 0};
    std::string missing, by;
    if (FindNeeded(path, program, {}, search, missing, by)) return std::string();
    if (neededBy) *neededBy = by;
    return missing;
}
