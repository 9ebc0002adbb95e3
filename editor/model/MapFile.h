#pragma once
// The primitives every record of the native map file is built from, shared by
// the editor's and the plug-in's records so both write one byte format:
// little-endian 32-bit ints and floats, strings as an int length and the bytes.
//
// Reads never fail loudly: a short read gives zeros and leaves the file's
// short-read mark set; a damaged value (a string longer than the shared
// buffer, a count the data cannot hold) moves the file to its end and marks it
// the same way, so that every later read of that file is short too and the
// reader can stop with MAP_ReadFailed.
#include <cstdint>
#include <string>

#include "foundation/Math.h"

class CFile;
class COrientation;

// Longest stored string: MAP_ReadString's buffer holds 65536 bytes with the
// terminator.
constexpr int MAP_STRING_BUFFER_SIZE = 65536;
constexpr int MAP_MAX_STRING_LENGTH = MAP_STRING_BUFFER_SIZE - 1;

void MAP_WriteInt(CFile* file, int value);
int MAP_ReadInt(CFile* file);
void MAP_WriteFloat(CFile* file, float value);
float MAP_ReadFloat(CFile* file);
// A text longer than MAP_MAX_STRING_LENGTH is never cut: it fails the file,
// with a reason that names the records being written (MapWriteScope), so
// the save fails and the old file stays.
void MAP_WriteString(CFile* file, const char* text);
// Points into one buffer that every string read shares: copy the text
// before the next string is read.
const char* MAP_ReadString(CFile* file);
void MAP_WriteVec2(CFile* file, const vec2* v);
void MAP_ReadVec2(CFile* file, vec2* v);
void MAP_WriteVec3(CFile* file, const vec3* v);
// Sets x, y and z only.
void MAP_ReadVec3(CFile* file, vec3* v);
void MAP_WriteQuat(CFile* file, const quat* q);
void MAP_ReadQuat(CFile* file, quat* q);
void MAP_WritePlane(CFile* file, const plane3* p);
void MAP_ReadPlane(CFile* file, plane3* p);
void MAP_WriteMat3x3(CFile* file, const mat3x3* m);
void MAP_ReadMat3x3(CFile* file, mat3x3* m);
// 28 floats: matrix, quaternion, angles, X, Y and Z axes. The reader stores
// every field as read and derives nothing.
void MAP_WriteOR(CFile* file, const COrientation* o);
void MAP_ReadOR(CFile* file, COrientation* o);

// Names a record while it is written ("object 'door_1'", "key 'message'"),
// for the reason a write failure gives. Scopes nest; the innermost comes
// first in the reason. Map files are written on one thread at a time.
class MapWriteScope {
public:
    explicit MapWriteScope(const char* what);
    ~MapWriteScope();
    MapWriteScope(const MapWriteScope&) = delete;
    MapWriteScope& operator=(const MapWriteScope&) = delete;
};
// "kind 'name'", the name shortened when long (a name may be the text that
// does not fit).
std::string MAP_ScopeName(const char* kind, const char* name);

// True once a read of this file came up short, a damaged value was met, or a
// write failed.
bool MAP_ReadFailed(CFile* file);
// Marks the record being read as damaged (see above).
void MAP_MarkReadFailed(CFile* file);
// Reads a count of entries of at least bytesPerEntry bytes each. A count the
// rest of the file cannot hold marks the file damaged and gives false with
// *count 0. A negative count is damage too, unless the record has always let
// zero or less mean none (negativeIsNone), when it reads as 0.
bool MAP_ReadCount(CFile* file, int* count, uint64_t bytesPerEntry, bool negativeIsNone = false);
