#pragma once
// Writing files whose names come from archives and shader scripts (WAL
// export, pk3 extraction): a name never leaves its target folder, and a file
// that exists is never replaced.
#include <string>
#include <vector>

// The native path of name below folder: '\' becomes '/'; false for an empty,
// absolute or drive-letter name, a ".." component, a NUL byte, or a path
// that, with the links that exist resolved, does not lie under folder.
bool QuakeSafeTarget(const std::string& folder, const std::string& name, std::string* target);

// Makes the target's folder with its missing parents and creates the file
// (never over an existing file or through a link) with the bytes; false when
// any of it fails.
bool QuakeWriteNewFile(const std::string& target, const std::vector<unsigned char>& bytes);

// Reads up to limit bytes of the regular file at path into *bytes, and its
// whole size into *size when given. Opening it can never block: a FIFO, a
// device or a folder is refused before it is read. False when it is not
// there, not a regular file or cannot be read.
bool QuakeReadRegularFile(const std::string& path, std::string* bytes, size_t limit = size_t(-1),
                          long long* size = nullptr);

// True when the native path names an existing file, folder or link.
bool QuakePathExists(const std::string& path);
