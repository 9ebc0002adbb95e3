#include "foundation/CChildProcess.h"

#include "foundation/ElfLoading.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// Frees the spawn attributes and actions on every path out of Start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// A relative program path names a file under the editor's folder, as it would
// before the change into the tool's working folder.
std::string ResolveProgram(const std::string& program)
{
    if (program.empty() || program[0] == '/' || program.find('/') == std::string::npos) return program;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return program;
    return std::string(cwd) + "/" + program;
}

std::string ErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// The first bytes of a file, as many as the system reads to tell its kind.
constexpr size_t kHeadBytes = 256;
// How deep the system lets an interpreter be a script itself: five
// scripts, each the interpreter of the one before, the last one's a program.
constexpr int kMaxInterpreterDepth = 5;

// Whether the system has a format registered (binfmt_misc) that takes this
// file: by the bytes at an offset, or by the name's extension.
bool RegisteredFormatTakes(const std::string& path, const std::string& head)
{
    std::ifstream status("/proc/sys/fs/binfmt_misc/status");
    std::string state;
    if (!(status >> state) || state != "enabled") return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/sys/fs/binfmt_misc", error)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName == "status" || entryName == "register") continue;
        std::ifstream in(entry.path());
        std::string line, magic, mask, ext;
        bool enabled = false;
        size_t offset = 0;
        while (std::getline(in, line)) {
            if (line == "enabled") enabled = true;
            else if (line.rfind("offset ", 0) == 0) offset = size_t(std::strtoul(line.c_str() + 7, nullptr, 10));
            else if (line.rfind("magic ", 0) == 0) magic = line.substr(6);
            else if (line.rfind("mask ", 0) == 0) mask = line.substr(5);
            else if (line.rfind("extension .", 0) == 0) ext = line.substr(11);
        }
        if (!enabled) continue;
        if (!ext.empty()) {
            if (ext == extension) return true;
            continue;
        }
        // The magic and its mask are given as hexadecimal digits.
        const size_t bytes = magic.size() / 2;
        if (bytes == 0 || offset + bytes > head.size()) continue;
        bool same = true;
        for (size_t i = 0; i < bytes && same; ++i) {
            const auto byteAt = [](const std::string& hex, size_t at) {
                return unsigned(std::strtoul(hex.substr(2 * at, 2).c_str(), nullptr, 16));
            };
            const unsigned m = mask.size() >= 2 * (i + 1) ? byteAt(mask, i) : 0xffu;
            same = ((unsigned char)head[offset + i] & m) == (byteAt(magic, i) & m);
        }
        if (same) return true;
    }
    return false;
}

// A path the system takes from the folder the program starts in.
std::string InFolder(const std::string& path, const char* directory)
{
    if (path.empty() || path[0] == '/' || !directory || !*directory) return path;
    return std::string(directory) + "/" + path;
}

CChildProcess::StartRefusal Refused(int error, std::string reason, const std::string& file)
{
    return {error, std::move(reason), file, false};
}

CChildProcess::StartRefusal StartsAndFails(int error, std::string reason, const std::string& file)
{
    return {error, std::move(reason), file, true};
}

CChildProcess::StartRefusal CheckFile(const std::string& path, const char* directory, int depth);

// How many starts through env the check follows in a row before it takes
// them for scripts that run each other for ever.
constexpr int kMaxEnvHops = 32;
thread_local int t_envHops = 0;
int EnvHops() { return t_envHops; }
struct EnvHop {
    EnvHop() { ++t_envHops; }
    ~EnvHop() { --t_envHops; }
    EnvHop(const EnvHop&) = delete;
    EnvHop& operator=(const EnvHop&) = delete;
};

// --- programs (ELF)

// The kind of program a machine runs: its class (32 or 64 bits), byte order
// and machine number, as the ELF header gives them.
struct MachineKind {
    unsigned char elfClass = 0;
    unsigned char data = 0;
    uint16_t machine = 0;
    bool operator==(const MachineKind& o) const
    {
        return elfClass == o.elfClass && data == o.data && machine == o.machine;
    }
};

uint16_t Half(const unsigned char* at, unsigned char data)
{
    return data == ELFDATA2MSB ? uint16_t(at[0] << 8 | at[1]) : uint16_t(at[1] << 8 | at[0]);
}

MachineKind KindOf(const std::string& head)
{
    MachineKind kind;
    if (head.size() < EI_NIDENT + 4) return kind;
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    kind.elfClass = bytes[EI_CLASS];
    kind.data = bytes[EI_DATA];
    kind.machine = Half(bytes + EI_NIDENT + 2, kind.data);
    return kind;
}

// The editor's own kind, read from its own program.
const MachineKind& OwnKind()
{
    static const MachineKind kind = [] {
        std::string head(64, '\0');
        std::ifstream in("/proc/self/exe", std::ios::binary);
        head.resize(in.read(head.data(), std::streamsize(head.size())) ? head.size() : size_t(in.gcount()));
        MachineKind own = KindOf(head);
        if (own.machine == 0) {
            own.elfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
            own.data = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB;
#if defined(__x86_64__)
            own.machine = EM_X86_64;
#elif defined(__aarch64__)
            own.machine = EM_AARCH64;
#elif defined(__i386__)
            own.machine = EM_386;
#endif
        }
        return own;
    }();
    return kind;
}

// Whether this system runs programs of the kind: its own, and the 32-bit
// programs its processor runs beside them.
bool RunsHere(const MachineKind& kind)
{
    const MachineKind& own = OwnKind();
    if (kind == own) return true;
    if (own.machine == EM_X86_64 && kind == MachineKind{ELFCLASS32, ELFDATA2LSB, EM_386}) return true;
    if (own.machine == EM_AARCH64 && kind == MachineKind{ELFCLASS32, ELFDATA2LSB, EM_ARM}) return true;
    return false;
}

std::string KindName(const MachineKind& kind)
{
    std::string machine;
    switch (kind.machine) {
    case EM_386: machine = "x86"; break;
    case EM_X86_64: machine = "x86-64"; break;
    case EM_ARM: machine = "ARM"; break;
    case EM_AARCH64: machine = "AArch64"; break;
    case EM_PPC: machine = "PowerPC"; break;
    case EM_PPC64: machine = "PowerPC 64"; break;
    case EM_MIPS: machine = "MIPS"; break;
    case EM_RISCV: machine = "RISC-V"; break;
    case EM_S390: machine = "IBM S/390"; break;
    case EM_VAX: machine = "VAX"; break;
    case EM_SPARCV9: machine = "SPARC V9"; break;
    default: machine = "machine " + std::to_string(kind.machine); break;
    }
    machine += kind.elfClass == ELFCLASS32 ? ", 32-bit" : kind.elfClass == ELFCLASS64 ? ", 64-bit" : "";
    if (kind.data == ELFDATA2MSB) machine += ", big-endian";
    return machine;
}

// A program of this system's byte order, its header read with the layout
// of its class: what the system needs of it is all there, and its program
// loader can be run.
template <class Ehdr, class Phdr>
CChildProcess::StartRefusal CheckElfLayout(int fd, const std::string& path, const char* directory, off_t fileSize)
{
    std::string bytes;
    if (!ReadFileAt(fd, 0, sizeof(Ehdr), bytes))
        return Refused(ENOEXEC, "it is a program cut short: it ends inside its own header", path);
    Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN)
        return Refused(ENOEXEC, "it is an ELF file but no program (an object file, a library part or a core dump)",
                       path);
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr) || header.e_phnum > 65536 / sizeof(Phdr))
        return Refused(ENOEXEC, "it is an ELF file whose program headers no system can read", path);
    // What the header says the file holds: the program headers, every part
    // they load, and the section table (which the linker writes last).
    uint64_t needed = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Phdr);
    if (header.e_shoff != 0)
        needed = std::max<uint64_t>(needed, uint64_t(header.e_shoff) + uint64_t(header.e_shnum) * header.e_shentsize);
    std::string table;
    const bool tableThere = ReadFileAt(fd, header.e_phoff, size_t(header.e_phnum) * sizeof(Phdr), table);
    std::string loader;
    for (size_t i = 0; tableThere && i < header.e_phnum; ++i) {
        Phdr entry;
        std::memcpy(&entry, table.data() + i * sizeof(Phdr), sizeof entry);
        if (entry.p_type == PT_LOAD || entry.p_type == PT_INTERP)
            needed = std::max<uint64_t>(needed, uint64_t(entry.p_offset) + uint64_t(entry.p_filesz));
        if (entry.p_type == PT_INTERP && entry.p_filesz > 1 && entry.p_filesz <= PATH_MAX &&
            ReadFileAt(fd, entry.p_offset, size_t(entry.p_filesz), loader))
            loader.resize(std::strlen(loader.c_str()));
    }
    if (needed > uint64_t(fileSize))
        return Refused(ENOEXEC,
                       "it is a program cut short: " + std::to_string(fileSize) + " bytes of the " +
                           std::to_string(needed) + " its header names",
                       path);
    const ElfDynamicPart dynamic = ReadElfDynamicPart(path);
    if (loader.empty()) {
        // Without a loader the system jumps to the entry of the file as it
        // lies: a program that needs no loader (static, or a static
        // position-independent one, flagged so) runs; a shared library, whose
        // entry is none or whose libraries no one loads, would crash.
        if (header.e_type == ET_DYN && dynamic.read && !dynamic.positionIndependentProgram &&
            (header.e_entry == 0 || !dynamic.needed.empty()))
            return StartsAndFails(ENOEXEC, "it is a shared library, not a program", path);
        return {};
    }
    // The system opens the loader itself, by its path as the program gives it.
    const std::string at = InFolder(loader, directory);
    struct stat st;
    if (stat(at.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Refused(ENOENT, "its program loader " + loader + " is missing", path);
        return Refused(error, "its program loader " + loader + " cannot be run: " + ErrorText(error), path);
    }
    if (!S_ISREG(st.st_mode) || access(at.c_str(), X_OK) != 0)
        return Refused(EACCES, "its program loader " + loader + " cannot be run: " + ErrorText(EACCES), path);
    // The loader must be a program of the same kind: the system takes no
    // script or text for it. One that may not be read cannot be told.
    const int loaderFd = open(at.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (loaderFd >= 0) {
        std::string loaderHead;
        const bool headThere = ReadFileAt(loaderFd, 0, EI_NIDENT + 4, loaderHead);
        const MachineKind own = {header.e_ident[EI_CLASS], header.e_ident[EI_DATA], header.e_machine};
        // The system reads a whole header of it first (a shorter file: EIO).
        struct stat loaderStat;
        const bool wholeHeader = fstat(loaderFd, &loaderStat) == 0 &&
                                 loaderStat.st_size >= off_t(own.elfClass == ELFCLASS64 ? sizeof(Elf64_Ehdr)
                                                                                         : sizeof(Elf32_Ehdr));
        close(loaderFd);
        if (!headThere || loaderHead.compare(0, 4, "\x7f" "ELF") != 0 || !(KindOf(loaderHead) == own))
            return Refused(wholeHeader ? ELIBBAD : EIO,
                           "its program loader " + loader + " is no program loader of this kind (" +
                               (headThere && loaderHead.compare(0, 4, "\x7f" "ELF") == 0
                                    ? "it is a program for " + KindName(KindOf(loaderHead))
                                    : std::string("it is no program at all")) +
                               ")",
                           path);
    }
    // The loader then finds the shared libraries the program needs, or
    // stops it; judged for the GNU C library's loader, whose ways of
    // looking are the ones followed here (another's, musl's, are its own).
    const std::string loaderName = loader.substr(loader.rfind('/') == std::string::npos ? 0 : loader.rfind('/') + 1);
    const bool gnuLoader = loaderName.rfind("ld-linux", 0) == 0 || loaderName.rfind("ld64.so", 0) == 0 ||
                           loaderName.rfind("ld.so", 0) == 0;
    std::string neededBy;
    const std::string missing = gnuLoader ? MissingSharedLibrary(path, directory, &neededBy) : std::string();
    if (!missing.empty())
        return StartsAndFails(ELIBACC,
                              "it needs the shared library " + missing +
                                  (neededBy == path ? std::string() : " (through " + neededBy + ")") +
                                  ", which the program loader finds in none of the folders it looks in",
                              path);
    return {};
}

CChildProcess::StartRefusal CheckElf(int fd, const std::string& path, const std::string& head, const char* directory,
                                     off_t fileSize)
{
    const MachineKind kind = KindOf(head);
    if (!RunsHere(kind)) {
        // A machine whose programs the system hands to an emulator of it.
        if (RegisteredFormatTakes(path, head)) return {};
        return Refused(ENOEXEC,
                       "it is a program for another machine (" + KindName(kind) + "; this system runs " +
                           KindName(OwnKind()) + " programs)",
                       path);
    }
    if (kind.data != OwnKind().data) return {};
    return kind.elfClass == ELFCLASS64 ? CheckElfLayout<Elf64_Ehdr, Elf64_Phdr>(fd, path, directory, fileSize)
                                       : CheckElfLayout<Elf32_Ehdr, Elf32_Phdr>(fd, path, directory, fileSize);
}

// --- scripts

// The words of a "#!" line: the interpreter and the one argument the system
// hands it (the rest of the line, blanks at its ends taken off).
struct ScriptLine {
    std::string interpreter;
    std::string argument;
};

ScriptLine ReadScriptLine(const std::string& head)
{
    ScriptLine line;
    size_t at = 2;
    const auto blank = [&](size_t i) { return head[i] == ' ' || head[i] == '\t'; };
    while (at < head.size() && blank(at)) ++at;
    size_t end = at;
    while (end < head.size() && !blank(end) && head[end] != '\n' && head[end] != '\0') ++end;
    line.interpreter = head.substr(at, end - at);
    at = end;
    while (at < head.size() && blank(at)) ++at;
    end = at;
    while (end < head.size() && head[end] != '\n' && head[end] != '\0') ++end;
    while (end > at && blank(end - 1)) --end;
    line.argument = head.substr(at, end - at);
    return line;
}

// What env makes of the one argument a "#!" line hands it (the system
// passes the rest of the line whole: "-i sh" is one argument, not two),
// read as env reads its arguments: options, NAME=VALUE settings, then the
// program; after them comes the script's own path, so env given no program
// runs the script itself again, and again.
struct EnvReading {
    enum Kind { Program, RunsItselfAgain, Refuses } kind = Program;
    std::string program;  // Program: the name env looks for
    std::string why;      // Refuses: what env stops at
};

// Splits the text of "-S" as env does: blanks part words, quotes and a
// backslash keep them together.
std::vector<std::string> SplitAsEnv(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < text.size()) word += text[++i];
            else word += c;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            word += next == '_' ? ' ' : next;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Reads env's arguments: words, then (not among them) the script's path.
EnvReading ReadEnvArguments(const std::vector<std::string>& words, int splits = 0)
{
    EnvReading reading;
    bool optionsEnd = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!optionsEnd && w == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && w == "-") continue;  // "-" alone: an empty environment
        if (!optionsEnd && w.size() > 1 && w[0] == '-' && w[1] == '-') {
            // Long options: only those env knows; one with a blank in it is none.
            const std::string name = w.substr(2, w.find('=') == std::string::npos ? std::string::npos : w.find('=') - 2);
            static const char* const known[] = {"ignore-environment", "null", "debug", "unset", "chdir",
                                                "split-string", "default-signal", "ignore-signal",
                                                "block-signal", "list-signal-handling"};
            bool isKnown = false;
            for (const char* k : known)
                isKnown = isKnown || (name.size() >= 3 && std::string(k).rfind(name, 0) == 0);
            if (!isKnown) return {EnvReading::Refuses, "", "it takes \"" + w + "\" for an option it does not know"};
            const bool takesValue = name.rfind("un", 0) == 0 || name.rfind("ch", 0) == 0 || name.rfind("sp", 0) == 0;
            if (takesValue && w.find('=') == std::string::npos) ++i;  // its value is the next word
            if (name.rfind("sp", 0) == 0 && w.find('=') != std::string::npos) {
                if (splits > 8) return {EnvReading::Refuses, "", "its split strings go on splitting"};
                std::vector<std::string> rest = SplitAsEnv(w.substr(w.find('=') + 1));
                rest.insert(rest.end(), words.begin() + long(i) + 1, words.end());
                return ReadEnvArguments(rest, splits + 1);
            }
            continue;
        }
        if (!optionsEnd && w.size() > 1 && w[0] == '-') {
            // A cluster of short options; one that takes a value takes the
            // rest of the word, or else the next word.
            for (size_t c = 1; c < w.size(); ++c) {
                const char option = w[c];
                if (option == 'i' || option == '0' || option == 'v') continue;
                if (option == 'u' || option == 'C' || option == 'S') {
                    std::string value = w.substr(c + 1);
                    if (value.empty()) {
                        if (i + 1 >= words.size())
                            return {EnvReading::Refuses, "", "it takes the script's own path for the value of -" +
                                                                 std::string(1, option)};
                        value = words[++i];
                    }
                    if (option == 'S') {
                        if (splits > 8) return {EnvReading::Refuses, "", "its split strings go on splitting"};
                        std::vector<std::string> rest = SplitAsEnv(value);
                        rest.insert(rest.end(), words.begin() + long(i) + 1, words.end());
                        return ReadEnvArguments(rest, splits + 1);
                    }
                    break;
                }
                return {EnvReading::Refuses, "",
                        std::string("it takes \"") + w + "\" for options, and '" + option + "' is none of its own"};
            }
            continue;
        }
        if (w.find('=') != std::string::npos && w[0] != '=') continue;  // a setting
        reading.program = w;
        return reading;
    }
    reading.kind = EnvReading::RunsItselfAgain;
    return reading;
}

EnvReading ReadEnvLine(const std::string& argument)
{
    std::vector<std::string> words;
    if (!argument.empty()) words.push_back(argument);
    return ReadEnvArguments(words);
}

bool StartsWithElf(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string head;
    const bool elf = ReadFileAt(fd, 0, 4, head) && head == "\x7f" "ELF";
    close(fd);
    return elf;
}

// How env finds name: as execvp does, through PATH for a bare name, passing
// over files that are not there or may not be run, and running a file that
// is no program with the shell.
CChildProcess::StartRefusal FindThroughEnv(const std::string& name, const std::string& env, const std::string& script,
                                           const char* directory, int depth)
{
    const std::vector<std::string> candidates = CChildProcess::ProgramCandidates(name);
    CChildProcess::StartRefusal denied;
    for (const std::string& candidate : candidates) {
        CChildProcess::StartRefusal inner = CheckFile(InFolder(candidate, directory), directory, depth);
        // A file that is no program env hands to the shell: a text runs so,
        // a program (ELF) the system will not run does not.
        if (inner.error == 0 || (inner.error == ENOEXEC && !StartsWithElf(InFolder(candidate, directory))))
            return {};
        if (inner.error == EACCES && !inner.startsAndFails) {
            if (denied.error == 0) denied = inner;
            continue;
        }
        if ((inner.error == ENOENT || inner.error == ENOTDIR) && inner.file.empty()) continue;
        // Scripts that run each other over and over are named once.
        if (inner.error == ELOOP) return StartsAndFails(ELOOP, inner.reason, script);
        return StartsAndFails(inner.error,
                              "its interpreter " + name + " (run through " + env + " as " + inner.file +
                                  ") cannot be run: " + inner.reason,
                              script);
    }
    if (denied.error != 0)
        return StartsAndFails(EACCES,
                              "its interpreter " + name + " (run through " + env + " as " + denied.file +
                                  ") cannot be run: " + denied.reason,
                              script);
    if (name.back() == '\r') {
        const std::string bare = name.substr(0, name.size() - 1);
        if (!bare.empty() && FindThroughEnv(bare, env, script, directory, depth).error == 0)
            return StartsAndFails(ENOENT, "its first line ends in a carriage return (DOS line ends)", script);
    }
    if (name.find('/') != std::string::npos)
        return StartsAndFails(ENOENT, "its interpreter " + name + " (run through " + env + ") is missing", script);
    const char* pathVariable = std::getenv("PATH");
    return StartsAndFails(ENOENT,
                          "its interpreter " + name + " (run through " + env + ") is in no folder of PATH (" +
                              (pathVariable && *pathVariable ? pathVariable : "/bin:/usr/bin") + ")",
                          script);
}

CChildProcess::StartRefusal CheckScript(const std::string& path, const std::string& head, const char* directory,
                                        int depth)
{
    const ScriptLine line = ReadScriptLine(head);
    const std::string& interpreter = line.interpreter;
    if (interpreter.empty() || interpreter == "\r")
        return Refused(ENOEXEC, "its first line \"#!\" names no interpreter", path);
    if (depth >= kMaxInterpreterDepth)
        return Refused(ELOOP,
                       "its interpreters are scripts more than " + std::to_string(kMaxInterpreterDepth) +
                           " deep, each run by the next, and the system takes no more",
                       path);
    const CChildProcess::StartRefusal inner = CheckFile(InFolder(interpreter, directory), directory, depth + 1);
    if (inner.error == 0) {
        // env starts, then looks for the program it is given as a start does.
        const size_t slash = interpreter.rfind('/');
        const std::string base = slash == std::string::npos ? interpreter : interpreter.substr(slash + 1);
        if (base != "env") return {};
        const EnvReading env = ReadEnvLine(line.argument);
        const std::string shown = "\"#!" + interpreter + (line.argument.empty() ? "" : " " + line.argument) + "\"";
        if (env.kind == EnvReading::RunsItselfAgain)
            return StartsAndFails(ELOOP,
                                  "its first line " + shown +
                                      " gives env no program, so env runs the script itself again, over and over "
                                      "(the system hands env the rest of that line as one argument)",
                                  path);
        if (env.kind == EnvReading::Refuses)
            return StartsAndFails(EINVAL,
                                  "env cannot read its first line " + shown + ": " + env.why +
                                      " (the system hands env the rest of that line as one argument; \"-S\" "
                                      "splits it)",
                                  path);
        // What env runs is a new start: the depth of interpreters begins again.
        if (EnvHops() >= kMaxEnvHops)
            return StartsAndFails(ELOOP, "its interpreters run each other through env over and over", path);
        const EnvHop hop;
        return FindThroughEnv(env.program, interpreter, path, directory, 0);
    }
    if (inner.error == ELOOP) return Refused(ELOOP, inner.reason, path);
    struct stat there;
    if (inner.error == ENOENT && inner.file.empty()) {
        // "/bin/sh" and a carriage return: a script saved with DOS line ends.
        if (interpreter.back() == '\r') {
            const std::string bare = interpreter.substr(0, interpreter.size() - 1);
            if (stat(InFolder(bare, directory).c_str(), &there) == 0)
                return Refused(ENOENT, "its first line ends in a carriage return (DOS line ends)", path);
            return Refused(ENOENT, "its interpreter " + bare + " is missing", path);
        }
        return Refused(ENOENT, "its interpreter " + interpreter + " is missing", path);
    }
    return Refused(inner.error, "its interpreter " + interpreter + " cannot be run: " + inner.reason, path);
}

// Whether the system runs the file at path, which may not be read, as
// a program (0) or hands it to an interpreter as a script (1); -1 when it
// cannot be told, and *error the errno of a start the system refuses. The
// system is asked: the file is started traced, so that it stops before
// any of it runs, and what the system gave it for its first argument
// tells (a script's interpreter stands there in place of the name it was
// started under); it is then killed.
int HandedToAnInterpreter(const std::string& path, int* error)
{
    static const char kName[] = "orvex-start-check";
    char name[sizeof kName];
    std::memcpy(name, kName, sizeof kName);
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        int why = EPERM;
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
            execve(path.c_str(), argv, envp);
            why = errno;
        }
        while (write(failure[1], &why, sizeof why) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    close(failure[1]);
    if (pid < 0) {
        close(failure[0]);
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int answer = -1;
    if (WIFSTOPPED(status)) {
        char cmdline[sizeof kName + 1] = {};
        const std::string file = "/proc/" + std::to_string(pid) + "/cmdline";
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const ssize_t got = read(fd, cmdline, sizeof cmdline - 1);
            close(fd);
            if (got > 0) answer = std::strcmp(cmdline, kName) == 0 ? 0 : 1;
        }
        kill(pid, SIGKILL);
        while (!WIFEXITED(status) && !WIFSIGNALED(status)) {
            if (waitpid(pid, &status, 0) < 0 && errno != EINTR) break;
        }
    } else {
        // The start failed: the system's reason, unless tracing itself was refused.
        int why = 0;
        ssize_t got;
        do got = read(failure[0], &why, sizeof why);
        while (got < 0 && errno == EINTR);
        if (got == ssize_t(sizeof why) && why != EPERM) *error = why;
    }
    close(failure[0]);
    return answer;
}

// Why the system would refuse to run the file at path (already resolved),
// depth interpreters deep.
CChildProcess::StartRefusal CheckFile(const std::string& path, const char* directory, int depth)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Refused(errno, ErrorText(errno), std::string());
    if (S_ISDIR(st.st_mode)) return Refused(EACCES, "it is a folder, not a program", path);
    if (!S_ISREG(st.st_mode)) return Refused(EACCES, "it is not a regular file, so no program", path);
    if (access(path.c_str(), X_OK) != 0) return Refused(errno, ErrorText(errno), path);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // The system runs a program it may not read, but a script's
        // interpreter must read it: the system is asked which it is.
        if (error == EACCES) {
            int refused = 0;
            const int kind = HandedToAnInterpreter(path, &refused);
            if (refused != 0) return Refused(refused, ErrorText(refused), path);
            if (kind != 1) return {};
            return StartsAndFails(EACCES,
                                  "it may be run but not read, and a script must be read by its interpreter (give "
                                  "it the read bit)",
                                  path);
        }
        return Refused(error, ErrorText(error), path);
    }
    std::string head(kHeadBytes, '\0');
    ssize_t got;
    do got = pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    head.resize(got > 0 ? size_t(got) : 0);
    CChildProcess::StartRefusal refusal;
    if (head.empty()) refusal = Refused(ENOEXEC, "it is an empty file, not a program", path);
    else if (head.compare(0, 4, "\x7f" "ELF") == 0) {
        if (head.size() < EI_NIDENT + 4)
            refusal = Refused(ENOEXEC, "it is a program cut short: it ends inside its own header", path);
        else refusal = CheckElf(fd, path, head, directory, fstat(fd, &st) == 0 ? st.st_size : off_t(head.size()));
    } else if (head.compare(0, 2, "#!") == 0) refusal = CheckScript(path, head, directory, depth);
    else if (!RegisteredFormatTakes(path, head))
        refusal = Refused(ENOEXEC, "it is neither a program nor a script (a first line starting with \"#!\")", path);
    close(fd);
    return refusal;
}

int Configure(SpawnSetup& setup, const char* directory, int stdoutFd)
{
    int rc = 0;
    if (stdoutFd >= 0 && (rc = posix_spawn_file_actions_adddup2(&setup.actions, stdoutFd, STDOUT_FILENO)) != 0)
        return rc;
    // Nothing but the standard three reaches the program, whatever other code
    // of the editor left inheritable.
    if ((rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1)) != 0) return rc;
    if (directory && *directory && (rc = posix_spawn_file_actions_addchdir_np(&setup.actions, directory)) != 0)
        return rc;

    // Its own group, an open signal mask and default handling for everything
    // the editor may block or ignore (SIGPIPE above all).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if ((rc = posix_spawnattr_setpgroup(&setup.attributes, 0)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigmask(&setup.attributes, &none)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigdefault(&setup.attributes, &all)) != 0) return rc;
    return posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace

CChildProcess::~CChildProcess()
{
    if (IsStarted() && !m_reaped) EndGroup(std::chrono::milliseconds(0));
}

CChildProcess::CChildProcess(CChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_reaped(other.m_reaped), m_exitStatus(other.m_exitStatus),
      m_endSignal(other.m_endSignal)
{
}

CChildProcess& CChildProcess::operator=(CChildProcess&& other) noexcept
{
    if (this != &other) {
        if (IsStarted() && !m_reaped) EndGroup(std::chrono::milliseconds(0));
        m_pid = std::exchange(other.m_pid, -1);
        m_reaped = other.m_reaped;
        m_exitStatus = other.m_exitStatus;
        m_endSignal = other.m_endSignal;
    }
    return *this;
}

int CChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const char* directory,
                         int stdoutFd)
{
    if (IsStarted() || program.empty()) return program.empty() ? ENOENT : EBUSY;
    SpawnSetup setup;
    if (int rc = Configure(setup, directory, stdoutFd)) return rc;

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);

    std::string path = ResolveProgram(program);
    pid_t pid = -1;
    int rc = path.find('/') == std::string::npos
                 ? posix_spawnp(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
                 : posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) return rc;
    m_pid = pid;
    m_reaped = false;
    m_exitStatus = -1;
    m_endSignal = 0;
    return 0;
}

std::vector<std::string> CChildProcess::ProgramCandidates(const std::string& program)
{
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return {ResolveProgram(program)};
    std::vector<std::string> candidates;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/bin:/usr/bin";
    size_t at = 0;
    for (;;) {
        const size_t end = folders.find(':', at);
        const std::string folder = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (end == std::string::npos) return candidates;
        at = end + 1;
    }
}

CChildProcess::StartRefusal CChildProcess::CheckStart(const std::string& program, const char* directory)
{
    // As the start looks: a candidate that is not there or may not be run
    // is passed over, and a refusal of any other kind ends the search.
    StartRefusal denied, missing;
    for (const std::string& candidate : ProgramCandidates(program)) {
        StartRefusal refusal = CheckFile(InFolder(candidate, directory), directory, 0);
        if (refusal.error == 0 || refusal.startsAndFails) return refusal;
        if (refusal.error == EACCES) {
            if (denied.error == 0) denied = refusal;
        } else if (refusal.error == ENOENT || refusal.error == ENOTDIR || refusal.error == ESTALE ||
                   refusal.error == ENODEV) {
            // A file that is there says more than one that is not.
            if (missing.error == 0 || (missing.file.empty() && !refusal.file.empty())) missing = refusal;
        } else {
            return refusal;
        }
    }
    if (denied.error != 0) return denied;
    if (missing.error != 0) return missing;
    return Refused(ENOENT, ErrorText(ENOENT), std::string());
}

void CChildProcess::Reaped(int status)
{
    m_reaped = true;
    if (WIFEXITED(status)) m_exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        m_endSignal = WTERMSIG(status);
        m_exitStatus = 128 + m_endSignal;
    }
}

// Whether the group's leader has exited; with reap false it stays a zombie, so
// its id, and with it the group's, cannot be handed to another process yet.
bool CChildProcess::LeaderHasExited(bool reap)
{
    if (!IsStarted() || m_reaped) return true;
    for (;;) {
        siginfo_t info{};
        int flags = WEXITED | WNOHANG | (reap ? 0 : WNOWAIT);
        if (waitid(P_PID, id_t(m_pid), &info, flags) == 0) {
            if (info.si_pid == 0) return false;
            if (reap) {
                m_reaped = true;
                m_endSignal = info.si_code == CLD_EXITED ? 0 : info.si_status;
                m_exitStatus = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            }
            return true;
        }
        if (errno == EINTR) continue;
        // ECHILD: somebody else reaped it (SIGCHLD ignored); it is gone all the same.
        m_reaped = true;
        return true;
    }
}

bool CChildProcess::HasEnded() { return LeaderHasExited(true); }

void CChildProcess::Wait()
{
    while (IsStarted() && !m_reaped) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, 0);
        if (r == m_pid) Reaped(status);
        else if (r < 0 && errno != EINTR) m_reaped = true;
    }
}

void CChildProcess::EndGroup(std::chrono::milliseconds grace)
{
    if (!IsStarted() || m_reaped) return;
    kill(-m_pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (!LeaderHasExited(false) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Members that outlived the leader or ignored the request go now; the
    // unreaped leader keeps the group id reserved until this is done.
    kill(-m_pid, SIGKILL);
    Wait();
}
