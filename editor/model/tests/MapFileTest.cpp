// The native file's primitives: exact bytes, round trips, and reads of
// damaged data that stop cleanly instead of reading on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/model/COrientation.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

void AppendInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

TEST(MapFile, PrimitivesAreLittleEndianWithoutPadding)
{
    CMemFile file;
    MAP_WriteInt(&file, -2);
    MAP_WriteFloat(&file, 1.0f);
    MAP_WriteString(&file, "ab");
    MAP_WriteString(&file, "");
    MAP_WriteString(&file, nullptr);
    const vec3 v(1, 2, 3);
    MAP_WriteVec3(&file, &v);
    EXPECT_EQ(file.Data(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0,
                                  0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}));
}

TEST(MapFile, RecordsRoundTrip)
{
    CMemFile file;
    const vec2 v2(0.5f, -1.5f);
    const vec3 v3(7, 8, 9);
    const quat q(0.1f, 0.2f, 0.3f, 0.9f);
    const plane3 p(0, 0, 1, -64);
    mat3x3 m(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9));
    m.m[1][3] = 42;  // the stored fourth column travels too
    COrientation o;
    o.set_angles(vec3(30, 45, 60));
    o.m_rawAngles = vec3(1, 1, 1);

    MAP_WriteVec2(&file, &v2);
    MAP_WriteVec3(&file, &v3);
    MAP_WriteQuat(&file, &q);
    MAP_WritePlane(&file, &p);
    MAP_WriteMat3x3(&file, &m);
    MAP_WriteOR(&file, &o);
    EXPECT_EQ(file.GetLength(), uint64_t(4 * (2 + 3 + 4 + 4 + 12 + 28)));

    file.Seek(0);
    vec2 r2;
    vec3 r3;
    r3.pad = 5;  // the reader sets x, y, z only
    quat rq;
    plane3 rp;
    mat3x3 rm;
    COrientation ro;
    MAP_ReadVec2(&file, &r2);
    MAP_ReadVec3(&file, &r3);
    MAP_ReadQuat(&file, &rq);
    MAP_ReadPlane(&file, &rp);
    MAP_ReadMat3x3(&file, &rm);
    MAP_ReadOR(&file, &ro);
    EXPECT_FALSE(MAP_ReadFailed(&file));
    EXPECT_EQ(r2.y, -1.5f);
    EXPECT_EQ(r3.z, 9.0f);
    EXPECT_EQ(r3.pad, 5.0f);
    EXPECT_EQ(rq.w, 0.9f);
    EXPECT_EQ(rp.d, -64.0f);
    EXPECT_EQ(std::memcmp(&rm, &m, sizeof m), 0);
    EXPECT_EQ(std::memcmp(&ro.m_matrix, &o.m_matrix, sizeof o.m_matrix), 0);
    EXPECT_EQ(ro.m_rotation.x, o.m_rotation.x);
    EXPECT_EQ(ro.m_angles.z, 60.0f);
    EXPECT_EQ(ro.m_xAxis.y, o.m_xAxis.y);
    EXPECT_EQ(ro.m_zAxis.x, o.m_zAxis.x);
    // Nothing is derived: the raw angles are not part of the record.
    EXPECT_EQ(ro.m_rawAngles.x, 0.0f);
}

TEST(MapFile, OrientationRecordOrderIsMatrixQuatAnglesThenXYZAxes)
{
    COrientation o;
    o.m_xAxis = vec3(101, 0, 0);
    o.m_yAxis = vec3(102, 0, 0);
    o.m_zAxis = vec3(103, 0, 0);
    CMemFile file;
    MAP_WriteOR(&file, &o);
    file.Seek(4 * (12 + 4 + 3));
    EXPECT_EQ(MAP_ReadFloat(&file), 101.0f);
    file.Seek(4 * (12 + 4 + 3 + 3));
    EXPECT_EQ(MAP_ReadFloat(&file), 102.0f);
    file.Seek(4 * (12 + 4 + 3 + 6));
    EXPECT_EQ(MAP_ReadFloat(&file), 103.0f);
}

TEST(MapFile, StringsReadIntoOneSharedBuffer)
{
    const std::string longest(size_t(MAP_MAX_STRING_LENGTH), 'x');
    CMemFile file;
    MAP_WriteString(&file, "first");
    MAP_WriteString(&file, longest.c_str());
    MAP_WriteInt(&file, -5);  // a negative length reads as empty
    file.Seek(0);
    const char* a = MAP_ReadString(&file);
    EXPECT_STREQ(a, "first");
    const char* b = MAP_ReadString(&file);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(b), longest);
    EXPECT_STREQ(MAP_ReadString(&file), "");
    EXPECT_FALSE(MAP_ReadFailed(&file));
}

TEST(MapFile, DamagedDataStopsTheReader)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"string longer than the buffer", [] {
             std::vector<uint8_t> d;
             AppendInt(d, MAP_STRING_BUFFER_SIZE);
             d.resize(d.size() + MAP_STRING_BUFFER_SIZE + 8, 'y');
             return d;
         }()},
        {"string longer than the file", [] {
             std::vector<uint8_t> d;
             AppendInt(d, 10);
             d.push_back('a');
             return d;
         }()},
        {"int cut short", Bytes({1, 2})},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile file(c.data);
        EXPECT_STREQ(MAP_ReadString(&file), "");
        EXPECT_TRUE(MAP_ReadFailed(&file));
        // Everything after is short too: a reader cannot go on with junk.
        EXPECT_EQ(MAP_ReadInt(&file), 0);
        EXPECT_TRUE(MAP_ReadFailed(&file));
    }
}

TEST(MapFile, WriteFailureIsSeen)
{
    // A file that refuses every write, as a full disk does.
    struct FullFile : CMemFile {
        bool Write(const void*, unsigned) override
        {
            m_failed = true;
            return false;
        }
    } file;
    MAP_WriteInt(&file, 1);
    EXPECT_TRUE(MAP_ReadFailed(&file));
}

TEST(MapFile, CountsAreCheckedAgainstTheData)
{
    struct Case {
        int32_t count;
        size_t following;  // bytes after the count
        uint64_t perEntry;
        bool ok;
    } cases[] = {
        {0, 0, 4, true},     {3, 12, 4, true}, {3, 11, 4, false},
        {-1, 64, 4, false},  {0x7FFFFFFF, 16, 4, false}, {5, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " with " << c.following);
        std::vector<uint8_t> data;
        AppendInt(data, c.count);
        data.resize(data.size() + c.following);
        CMemFile file(data);
        int count = -99;
        EXPECT_EQ(MAP_ReadCount(&file, &count, c.perEntry), c.ok);
        EXPECT_EQ(count, c.ok ? c.count : 0);
        EXPECT_EQ(MAP_ReadFailed(&file), !c.ok);
    }
}

}  // namespace
