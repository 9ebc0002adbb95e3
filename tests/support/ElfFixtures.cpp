#include "tests/support/ElfFixtures.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

uint16_t OwnElfMachine()
{
    Elf64_Ehdr own{};
    std::ifstream in("/proc/self/exe", std::ios::binary);
    in.read(reinterpret_cast<char*>(&own), sizeof own);
    return own.e_machine;
}

std::string OwnElfKindName()
{
    switch (OwnElfMachine()) {
    case EM_X86_64: return "x86-64, 64-bit";
    case EM_AARCH64: return "AArch64, 64-bit";
    default: return "machine " + std::to_string(OwnElfMachine()) + ", 64-bit";
    }
}

std::string ElfProgram(const std::string& loader)
{
    // The header, two program headers (the loader's name, one part loaded
    // from the file's start), the loader's name and some bytes of "code".
    const size_t headers = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
    const size_t total = headers + loader.size() + 1 + 256;
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = OwnElfMachine();
    header.e_version = EV_CURRENT;
    header.e_entry = headers + loader.size() + 1;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = loader.empty() ? 1 : 2;
    Elf64_Phdr load{};
    load.p_type = PT_LOAD;
    load.p_flags = PF_R | PF_X;
    load.p_filesz = load.p_memsz = total;
    load.p_align = 4096;
    Elf64_Phdr interp{};
    interp.p_type = PT_INTERP;
    interp.p_flags = PF_R;
    interp.p_offset = headers;
    interp.p_filesz = interp.p_memsz = loader.size() + 1;
    interp.p_align = 1;
    std::string bytes(total, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, loader.empty() ? &load : &interp, sizeof(Elf64_Phdr));
    if (!loader.empty()) {
        std::memcpy(bytes.data() + sizeof header + sizeof(Elf64_Phdr), &load, sizeof load);
        std::memcpy(bytes.data() + headers, loader.c_str(), loader.size() + 1);
    }
    return bytes;
}

std::string ElfProgramCutTo(const std::string& loader, size_t bytes)
{
    return ElfProgram(loader).substr(0, bytes);
}

std::string ElfOfAnotherMachine()
{
    Elf32_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_VAX;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof(Elf32_Ehdr);
    header.e_ehsize = sizeof(Elf32_Ehdr);
    header.e_phentsize = sizeof(Elf32_Phdr);
    std::string bytes(sizeof header + 64, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

namespace {
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string SharedLibraryBytes()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, size_t(n)) : std::string();
    return ReadWhole(path.substr(0, path.rfind('/') + 1) + "tls_module.so");
}

std::string ProgramNeedingLibrary(const std::string& name)
{
    std::string bytes = ReadWhole("/bin/true");
    const std::string libc = "libc.so.6";
    if (name.size() != libc.size())
        return std::string();
    for (size_t at = 0; (at = bytes.find(libc + '\0', at)) != std::string::npos; at += name.size())
        bytes.replace(at, libc.size(), name);
    return bytes;
}
