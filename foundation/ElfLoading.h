#pragma once
// What the system's program loader needs of a program (ELF) before any of
// it runs: the shared libraries it names, found where the loader looks
// for them. Used to tell before a start that a program would start only
// for the loader to stop it at once.
#include <cstdint>
#include <string>
#include <vector>

// The parts of a program's dynamic section that matter to a start.
struct ElfDynamicPart {
    bool read = false;            // the file is an ELF file of this byte order whose headers could be read
    unsigned char elfClass = 0;   // ELFCLASS32 or ELFCLASS64
    uint16_t machine = 0;
    uint16_t type = 0;            // ET_EXEC, ET_DYN, ...
    uint64_t entry = 0;
    bool hasLoader = false;       // a program-loader path (PT_INTERP)
    bool hasDynamic = false;      // a dynamic section (PT_DYNAMIC)
    bool positionIndependentProgram = false;  // flagged a program (DF_1_PIE)
    bool noDefaultFolders = false;            // linked with -z nodeflib
    std::vector<std::string> needed;          // DT_NEEDED, in order
    std::string soname, rpath, runpath;
    bool hasRunpath = false;
};

// Reads size bytes of fd at offset into out; false when the file holds
// fewer.
bool ReadFileAt(int fd, uint64_t offset, size_t size, std::string& out);

// Reads the dynamic part of the ELF file at path; part.read false when it
// is no ELF file of this system's byte order or cannot be read.
ElfDynamicPart ReadElfDynamicPart(const std::string& path);

// The first shared library the loader would not find for the program at
// path, started in directory (null or empty: the editor's folder), with
// the object that needs it in *neededBy; empty when every library it
// needs, and every library they need, is found. Looked for as the loader
// looks: a name with '/' as a path; else DT_RPATH (without DT_RUNPATH,
// its own and its loaders'), LD_LIBRARY_PATH, DT_RUNPATH ($ORIGIN for the
// object's folder), the loader's cache (/etc/ld.so.cache) and the system's
// folders, passing over libraries of another kind than the program.
std::string MissingSharedLibrary(const std::string& path, const char* directory, std::string* neededBy);
