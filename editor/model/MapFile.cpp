#include "editor/model/MapFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/model/COrientation.h"
#include "foundation/CFile.h"

namespace {
// Every string read of the native file lands here; callers copy at once.
char sStringBuffer[MAP_STRING_BUFFER_SIZE];

// The records being written, outermost first.
thread_local std::vector<std::string> sWriteScopes;

std::string TooLongReason(size_t length)
{
    std::string where;
    for (auto it = sWriteScopes.rbegin(); it != sWriteScopes.rend(); ++it)
        where += (where.empty() ? "" : " of ") + *it;
    if (where.empty())
        where = "the map's settings";
    return "A text of " + std::to_string(length) + " bytes in " + where + " does not fit the map file, which holds at most " +
           std::to_string(MAP_MAX_STRING_LENGTH) + " bytes in one text.";
}

void PutU32(CFile* file, uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    file->Write(bytes, 4);
}

uint32_t GetU32(CFile* file)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (!file->ReadExact(bytes, 4))
        return 0;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutFloats(CFile* file, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        MAP_WriteFloat(file, values[i]);
}

void GetFloats(CFile* file, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = MAP_ReadFloat(file);
}
}  // namespace

void MAP_WriteInt(CFile* file, int value) { PutU32(file, static_cast<uint32_t>(value)); }

int MAP_ReadInt(CFile* file) { return static_cast<int>(GetU32(file)); }

void MAP_WriteFloat(CFile* file, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(file, bits);
}

float MAP_ReadFloat(CFile* file)
{
    const uint32_t bits = GetU32(file);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void MAP_WriteString(CFile* file, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    // A text the reader could not hold would make the whole file unreadable,
    // and a cut one would lose the rest of it: the save fails instead.
    if (length > size_t(MAP_MAX_STRING_LENGTH)) {
        file->Fail(TooLongReason(length));
        return;
    }
    MAP_WriteInt(file, int(length));
    if (length > 0)
        file->Write(text, unsigned(length));
}

MapWriteScope::MapWriteScope(const char* what) { sWriteScopes.emplace_back(what ? what : ""); }

MapWriteScope::~MapWriteScope() { sWriteScopes.pop_back(); }

std::string MAP_ScopeName(const char* kind, const char* name)
{
    constexpr size_t kShown = 40;
    std::string shown = name ? name : "";
    if (shown.size() > kShown) {
        size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a character
        shown = shown.substr(0, cut) + "...";
    }
    return std::string(kind) + " '" + shown + "'";
}

const char* MAP_ReadString(CFile* file)
{
    sStringBuffer[0] = '\0';
    const int length = MAP_ReadInt(file);
    if (length <= 0)
        return sStringBuffer;
    if (length > MAP_MAX_STRING_LENGTH || uint64_t(length) > file->Remaining()) {
        MAP_MarkReadFailed(file);
        return sStringBuffer;
    }
    if (!file->ReadExact(sStringBuffer, unsigned(length))) {
        sStringBuffer[0] = '\0';
        return sStringBuffer;
    }
    sStringBuffer[length] = '\0';
    return sStringBuffer;
}

void MAP_WriteVec2(CFile* file, const vec2* v) { PutFloats(file, &v->x, 2); }

void MAP_ReadVec2(CFile* file, vec2* v)
{
    v->x = MAP_ReadFloat(file);
    v->y = MAP_ReadFloat(file);
}

void MAP_WriteVec3(CFile* file, const vec3* v)
{
    MAP_WriteFloat(file, v->x);
    MAP_WriteFloat(file, v->y);
    MAP_WriteFloat(file, v->z);
}

void MAP_ReadVec3(CFile* file, vec3* v)
{
    v->x = MAP_ReadFloat(file);
    v->y = MAP_ReadFloat(file);
    v->z = MAP_ReadFloat(file);
}

void MAP_WriteQuat(CFile* file, const quat* q)
{
    const float values[4] = {q->x, q->y, q->z, q->w};
    PutFloats(file, values, 4);
}

void MAP_ReadQuat(CFile* file, quat* q)
{
    float values[4];
    GetFloats(file, values, 4);
    *q = quat(values[0], values[1], values[2], values[3]);
}

void MAP_WritePlane(CFile* file, const plane3* p)
{
    const float values[4] = {p->a, p->b, p->c, p->d};
    PutFloats(file, values, 4);
}

void MAP_ReadPlane(CFile* file, plane3* p)
{
    float values[4];
    GetFloats(file, values, 4);
    p->a = values[0];
    p->b = values[1];
    p->c = values[2];
    p->d = values[3];
}

void MAP_WriteMat3x3(CFile* file, const mat3x3* m)
{
    for (int row = 0; row < 3; ++row)
        PutFloats(file, m->m[row], 4);
}

void MAP_ReadMat3x3(CFile* file, mat3x3* m)
{
    for (int row = 0; row < 3; ++row)
        GetFloats(file, m->m[row], 4);
}

void MAP_WriteOR(CFile* file, const COrientation* o)
{
    MAP_WriteMat3x3(file, &o->m_matrix);
    MAP_WriteQuat(file, &o->m_rotation);
    MAP_WriteVec3(file, &o->m_angles);
    MAP_WriteVec3(file, &o->m_xAxis);
    MAP_WriteVec3(file, &o->m_yAxis);
    MAP_WriteVec3(file, &o->m_zAxis);
}

void MAP_ReadOR(CFile* file, COrientation* o)
{
    MAP_ReadMat3x3(file, &o->m_matrix);
    MAP_ReadQuat(file, &o->m_rotation);
    MAP_ReadVec3(file, &o->m_angles);
    MAP_ReadVec3(file, &o->m_xAxis);
    MAP_ReadVec3(file, &o->m_yAxis);
    MAP_ReadVec3(file, &o->m_zAxis);
}

bool MAP_ReadFailed(CFile* file) { return file->HadShortRead() || file->HasFailed(); }

void MAP_MarkReadFailed(CFile* file)
{
    // Going to the end makes this and every later read of the file short,
    // which the file itself then reports.
    file->Seek(file->GetLength());
    unsigned char probe;
    file->Read(&probe, 1);
}

bool MAP_ReadCount(CFile* file, int* count, uint64_t bytesPerEntry, bool negativeIsNone)
{
    *count = 0;
    const int stored = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return false;
    if (stored < 0 && negativeIsNone)
        return true;
    if (stored < 0 || uint64_t(stored) * bytesPerEntry > file->Remaining()) {
        MAP_MarkReadFailed(file);
        return false;
    }
    *count = stored;
    return true;
}
