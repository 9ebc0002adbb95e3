#pragma once
// Prefixed paths: the editor's system-neutral path form. ':' separates
// directories and an optional designator at the start names one of 35
// numbered directories (the path prefixes). On Linux the absolute native path
// /a/b is the prefixed :a:b:, and a drive form .D<n>:rest is /rest. A ':'
// inside a native name is written '/' in the prefixed form (no native name
// holds a '/'), so /maps/e1:m1.ovx is :maps:e1/m1.ovx: and back.
//
// Every char* result buffer is OS_PATH_BUFFER bytes; a path that would not
// fit fails the call instead of overflowing.
#include <cstddef>
#include <string>

constexpr unsigned OS_PREFIX_COUNT = 35;
constexpr unsigned OS_PATH_BUFFER = 2048;  // bytes, terminator included

// Prefix numbers with a fixed role.
constexpr unsigned OS_PREFIX_CURRENT = 8;   // default of a relative path
constexpr unsigned OS_PREFIX_START = 9;     // "9:", the start-up directory
constexpr unsigned OS_PREFIX_ROOT = 32;     // '*'
constexpr unsigned OS_PREFIX_CONFIG = 33;   // '@'
constexpr unsigned OS_PREFIX_SYSTEM = 34;   // '$'

// Sets prefixes 8, 9, 32, 33 and 34. programPath is the program file (the
// first command-line argument); prefix 9 becomes its directory.
void OS_InitPrefixes(const char* programPath = nullptr);

// n above 34: -1. A null or empty path, or one that expands to nothing,
// clears the prefix: 0. Otherwise the prefix becomes the expanded path: 0;
// -1 (prefix unchanged) when the path is too long or memory is lacking.
int OS_SetPrefix(unsigned n, const char* path);
// The prefix's text without its last component; one component clears it.
void OS_PrefixToParent(unsigned n);
// The prefix's text (always ending in ':'), or null when it is unset.
const char* OS_GetPrefix(unsigned n);

// Writes the expanded path into out (OS_PATH_BUFFER bytes) and returns its
// length. A null path counts as "". The result ends with ':' unless empty.
// A result that does not fit gives out = "" and -1.
int OS_ExpandPath(char* out, const char* path);
// Unbounded form used by the services below.
std::string OS_ExpandPathString(const char* path);

// The native path of a prefixed path into out (OS_PATH_BUFFER bytes): 0; -1
// with out = "" when it does not fit.
int OS_PathToNative(char* out, const char* path);
std::string OS_PathToNativeString(const char* path);

// A new string (release with OS_DeallocAPointer_Release) holding the prefixed
// absolute form of a native path; "" stands for the current directory. '/' is
// the only separator: a '\' is a byte of a name, as Linux allows. Null when
// memory is lacking or the result is too long.
char* OS_NativeToPath(const char* native);
std::string OS_NativeToPathString(const char* native);

// True when name (length bytes, NULs included) may be joined below a target
// folder when writing: not empty, not absolute (no leading '/' or '\', no
// drive letter), no ".." component and no NUL byte.
bool OS_IsSafeRelativeName(const char* name, std::size_t length);
// folder + '/' + name, the name's '\' turned into '/' (it comes from game
// data), the folder kept as it is; "" when the name is unsafe.
std::string OS_JoinSafeName(const std::string& folder, const char* name, std::size_t length);

// Finds an existing file or folder named by game data, for reading only:
// the exact path first, then component by component the exact name, a match
// without regard to case, and for a component holding '\' the folders and
// name those '\' separate (data copied from Windows). When nothing matches,
// the path as given. Deletes, replaces and creates never use it: they name
// the exact file.
std::string OS_ResolveNativeCase(const std::string& native);
