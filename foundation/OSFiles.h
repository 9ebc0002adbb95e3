#pragma once
// File services on prefixed paths: existence, open, delete, whole-file load,
// directory scans, directory creation and dynamic libraries. Results are 0
// for success and non-zero for failure unless stated.
#include <cstdio>


// One directory scan, owned by the caller, used between OS_OpenDirectory and
// OS_CloseDirectory.
struct OSDirectoryScan {
    char name[256] = {};      // current entry's name
    bool directory = false;
    bool hidden = false;      // the name starts with '.'
    bool system = false;      // never set on this system
    bool readOnly = false;    // not writable by this user
    unsigned long long device = 0;  // identity of the current entry (links followed)
    unsigned long long inode = 0;
    unsigned long long dirDevice = 0;  // identity of the scanned directory
    unsigned long long dirInode = 0;
    void* handle = nullptr;   // the native scan (DIR*)
    int state = 0;            // 0 closed, 1 first entry pending, 2 reading
    char folder[2048] = {};   // native directory being scanned
};

// Reads of a prefixed path (OS_IsFile, OS_FOpen with a mode that only reads,
// OS_LoadFile, OS_OpenDirectory, OS_LoadLibrary) serve the games' data and
// the editor's own: the exact path first, then a match without regard to
// case (OS_ResolveNativeCase). Everything that deletes, creates or replaces
// uses the exact name.
bool OS_IsFile(const char* path);
FILE* OS_FOpen(const char* path, const char* mode);
// Deletes the file, or else the empty directory: 0; 1 when neither works.
int OS_DeleteFile(const char* path);
// The whole file in a new block (OS_DeallocAPointer_Release) of exactly
// *length bytes, no terminator. Null with length 0 when the file cannot be
// opened, is empty, or cannot be read completely. length may be null.
void* OS_LoadFile(const char* path, unsigned* length);

// The same three on a native path, for code that holds one (a map, a leak
// trace, a game folder, the settings): the exact name, every byte of it
// ('\' and ':' included) and its letter case. A reader of the games' data
// passes its path through OS_ResolveNativeCase first.
bool OS_IsNativeFile(const char* nativePath);
int OS_DeleteNativeFile(const char* nativePath);
void* OS_LoadNativeFile(const char* nativePath, unsigned* length);

int OS_OpenDirectory(OSDirectoryScan* scan, const char* path);
int OS_NextDirectoryEntry(OSDirectoryScan* scan);
void OS_CloseDirectory(OSDirectoryScan* scan);

// Creates a native directory and every missing parent, by its exact name.
// 0 when the directory exists afterwards, 1 otherwise (also for "").
int OS_MakeDirectory(const char* nativePath);

typedef void* OSModule;
typedef void (*OSProc)();
// A name containing ':' is a prefixed path, any other a native name used
// as it is; null on failure.
OSModule OS_LoadLibrary(const char* name);
void OS_FreeLibrary(OSModule module);
OSProc OS_GetProcAddress(OSModule module, const char* name);
