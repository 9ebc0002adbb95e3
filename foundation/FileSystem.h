#pragma once
// The file-system layer: editor data names resolved against one base ("9:"),
// whole-file and image loading, and directory searches. Names use '/', '\'
// or ':' as separators.
#include "foundation/OSFiles.h"

struct ImageRecord;

constexpr int FS_MAX_FILENAME_LENGTH = 255;
constexpr int FS_MAX_BASE_LENGTH = 1024;
constexpr int FS_MAX_FILTER_LENGTH = 32;

// Search flags.
constexpr int FS_SEARCH_SUBDIRS = 1;      // descend; sub-directories are not returned
constexpr int FS_SEARCH_DISK = 2;
constexpr int FS_SEARCH_PAKS = 4;
constexpr int FS_SEARCH_NO_DIRS = 8;
constexpr int FS_SEARCH_ABSOLUTE = 0x10;  // dir is an absolute prefixed path

struct FSSearchEntry {
    char path[256] = {};  // searched directory, ':', entry name
    unsigned char hidden = 0;
    unsigned char system = 0;
    unsigned char readOnly = 0;
};

struct FSSearch {
    OSDirectoryScan scan;
    char dir[FS_MAX_BASE_LENGTH + 2] = {};
    char filter[FS_MAX_FILTER_LENGTH + 1] = {};
    int flags = 0;
    bool open = false;
    FSSearch* nested = nullptr;        // owned: the sub-directory being searched
    const FSSearch* parent = nullptr;  // the search this one is nested in
};

// Sets the base ("9:" at start-up); false when it is longer than 1024 characters.
bool FS_SetBase(const char* base);
const char* FS_GetBase();

void FS_ConvertPath(const char* in, char* out);
// flags bit 2: 0 when base + name is an existing file; -1 otherwise.
int FS_FindFile(const char* name, int flags);
bool FS_ImageExists(const char* name, char* found);
// The whole file, or null (also for a name over 255 characters).
void* FS_LoadFile(const char* name, unsigned* length);
ImageRecord* FS_LoadImage(const char* name);

int FS_OpenSearch(const char* filter, const char* dir, FSSearch* search, int flags);
int FS_SearchNext(FSSearch* search, FSSearchEntry* entry);
void FS_CloseSearch(FSSearch* search);
