// The brush's record in the native map file: exact bytes, round trips and
// damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "editor/model/MapFile.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/BrushFixtures.h"

using namespace brushtest;

namespace {
// Little-endian record bytes written by hand.
struct Bytes {
    // The record's bytes in the order they were appended; each helper returns *this so calls
    // chain.
    std::vector<uint8_t> data;
    // Writes the low byte first, so 0x01020304 becomes 04 03 02 01, and -1 becomes four 0xFF bytes
    // through the unsigned cast.
    Bytes& Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // Writes the float's bit pattern as an int, so the float goes into the record exactly and not
    // as a converted number.
    Bytes& Float(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return Int(int32_t(v));
    }
    // Writes the double's low 32 bits and then its high 32 bits, which gives eight little-endian
    // bytes.
    Bytes& Double(double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        return Int(int32_t(uint32_t(v))).Int(int32_t(uint32_t(v >> 32)));
    }
    // A length prefix and then the characters, with no terminator; an empty string is just four
    // zero bytes.
    Bytes& Str(const char* s)
    {
        Int(int32_t(std::strlen(s)));
        data.insert(data.end(), s, s + std::strlen(s));
        return *this;
    }
    // The object fields that come before the brush data. With "brush7" they take 4 + 6 + 4 * 4 =
    // 26 bytes, the base size the damage test counts on.
    Bytes& Base(const char* name, int uid, int group, bool visible, int owner)
    {
        return Str(name).Int(uid).Int(group).Int(visible ? 1 : 0).Int(owner);
    }
};

// A tetrahedron whose stored planes and texture coordinates do not match its
// vertices, so a reader that recomputes them shows.
BrushPtr Tetrahedron()
{
    // Every stored field is set by hand and nothing is computed. The damaged-record and round-trip
    // tests build their expected bytes from the same values in TetrahedronBytes.
    BrushPtr brush(new CQBrush(CQBrush::kQuake2));
    brush->SetName("brush7");
    brush->SetUID(7);
    brush->SetGroupUID(3);
    brush->m_lockTexture = true;
    const vec3 v[4] = {vec3(0, 0, 0), vec3(64, 0, 0), vec3(0, 64, 0), vec3(0, 0, 64)};
    brush->m_vertexCount = 4;
    brush->m_vertices.reset(new vec3[4]);
    for (int i = 0; i < 4; ++i)
        brush->m_vertices[size_t(i)] = v[i];
    // Three vertex indices per face, all in 0..3; TetrahedronBytes repeats the same table.
    const int corners[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    brush->m_faceCount = 4;
    brush->m_faces.reset(new CQBrush::BrushFace_t[4]);
    for (int f = 0; f < 4; ++f) {
        CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        // The read test checks that a face read back points to its new brush, so each face here
        // gets its parent too.
        face.SetParent(brush.p);
        // Only face 3 is textured, so the other three names are written as zero-length strings.
        face.m_textureName = f == 3 ? "e1u1/floor" : "";
        // Written in this order as three ints. Face 2 gives 2, 4 and 200, and the read test finds
        // 4 as the content flags and 200 as m_value.
        face.SetQuake2Numbers(f, f * 2, f * 100);
        // The fifth number is the rotation, 30 per face index, so face 2 reads back as 60.
        face.SetAlignment(float(f), -float(f), 1.5f, 0.5f, 30.0f * float(f));
        face.m_selected = f == 1;
        // The same plane on every face except for c = f, which no tetrahedron face has; a reader
        // that recomputed planes would change it.
        face.m_plane = plane3(0.5f, 0.25f, float(f), 12.5f);
        // Gives -1 for face 0 and 1 for face 2, which covers the negative case.
        face.m_axisIndex = f - 1;
        std::unique_ptr<CQBrush::BrushFace_t::Point_t[]> points(new CQBrush::BrushFace_t::Point_t[3]);
        for (int p = 0; p < 3; ++p) {
            points[size_t(p)].m_vertex = corners[f][p];
            points[size_t(p)].m_st = vec2(float(f * 10 + p), -float(p));
        }
        // The face takes the point array by move, along with its count of 3.
        face.SetPoints(std::move(points), 3);
    }
    return brush;
}

// The points face 1 keeps in the tests of data version 3.
const int kKeptPoints[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
// The decimal points face 2 keeps, and the x shift face 3 holds, in the
// tests of data version 4: 3.0000001 is 3 as a float.
const double kDecimalPoints[3][3] = {{0, 1.5, 0}, {1.25, 0, 0}, {0, 0, 0.1}};
// As a float this is exactly 3, face 3's own x shift, so only a double can carry the extra digits.
constexpr double kHeldShift = 3.0000001;

// Where a face's points kind and alignment mask lie in a record.
struct TailPlaces {
    // Byte offsets, recorded while the record is built, of each face's points-kind int and
    // alignment-mask int, so a test can overwrite exactly those four bytes.
    size_t kind[4] = {}, mask[4] = {};
};

// withPoints: the record of data version 3, where face 1 keeps points;
// decimals: of data version 4, where face 2 keeps decimal points too and
// face 3 holds an x shift that says more than its float.
Bytes TetrahedronBytes(bool withPoints = false, bool decimals = false, TailPlaces* places = nullptr)
{
    Bytes b;
    // Base fields, the lock flag (1 because Tetrahedron locks its texture), then the vertex count
    // and twelve vertex floats.
    b.Base("brush7", 7, 3, true, -1).Int(1).Int(4);
    const float v[4][3] = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {0, 0, 64}};
    for (const auto& p : v)
        b.Float(p[0]).Float(p[1]).Float(p[2]);
    b.Int(4);
    const int corners[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int f = 0; f < 4; ++f) {
        // Per face: name, the three numbers, then the selected flag, which is 1 only for face 1.
        b.Str(f == 3 ? "e1u1/floor" : "").Int(f).Int(f * 2).Int(f * 100).Int(f == 1 ? 1 : 0);
        // The five alignment floats, and on the next line the four plane floats.
        b.Float(float(f)).Float(-float(f)).Float(1.5f).Float(0.5f).Float(30.0f * float(f));
        b.Float(0.5f).Float(0.25f).Float(float(f)).Float(12.5f);
        // Axis index, corner count, then each corner as a vertex index and two texture floats, 12
        // bytes per corner.
        b.Int(f - 1).Int(3);
        for (int p = 0; p < 3; ++p)
            b.Int(corners[f][p]).Float(float(f * 10 + p)).Float(-float(p));
        if (withPoints) {
            if (places)
                places->kind[f] = b.data.size();
            // Kind 0 keeps no points, 1 is followed by nine ints and 2 by nine doubles. Face 2
            // gets 2 only when decimals is set.
            b.Int(f == 1 ? 1 : decimals && f == 2 ? 2 : 0);
            if (f == 1)
                for (const auto& p : kKeptPoints)
                    b.Int(p[0]).Int(p[1]).Int(p[2]);
            if (decimals && f == 2)
                for (const auto& p : kDecimalPoints)
                    b.Double(p[0]).Double(p[1]).Double(p[2]);
        }
        if (decimals) {
            if (places)
                places->mask[f] = b.data.size();
            // Only face 3 has a non-zero mask; its mask of 1 is followed by one double, the held x
            // shift.
            b.Int(f == 3 ? 1 : 0);
            if (f == 3)
                b.Double(kHeldShift);
        }
    }
    return b;
}

std::vector<uint8_t> Write(CQBrush& brush)
{
    CMemFile file;
    EXPECT_TRUE(brush.WriteToFile(&file, nullptr, 0x20001));
    return file.Data();
}
}  // namespace

TEST(BrushRecord, WritesTheFieldsInOrderByteForByte)
{
    BrushPtr brush = Tetrahedron();
    // Data version 2 writes neither the points flag nor the mask, so the bytes match the plain
    // record.
    EXPECT_EQ(Write(*brush.p), TetrahedronBytes().data);
}

TEST(BrushRecord, ReadsBackAsWrittenWithoutRecomputing)
{
    const Bytes bytes = TetrahedronBytes();
    CMemFile file(bytes.data);
    BrushPtr brush(new CQBrush(CQBrush::kQuake2));
    ASSERT_TRUE(brush->ReadFromFile(&file, nullptr, 0x20001));
    // The reader must consume the whole record and no more.
    EXPECT_EQ(file.GetPosition(), bytes.data.size());
    EXPECT_STREQ(brush->GetName(), "brush7");
    EXPECT_TRUE(brush->m_lockTexture);
    ASSERT_EQ(brush->m_faceCount, 4);
    const CQBrush::BrushFace_t& face = brush->m_faces[2];
    EXPECT_EQ(face.GetParent(true), brush.p);
    // 2.0 is face 2's stored c, not one computed from the vertices, which shows that planes are
    // read and not recomputed.
    EXPECT_EQ(face.m_plane.c, 2.0f);
    EXPECT_EQ(face.m_plane.d, 12.5f);
    // Face 2, corner 1 has s = 2 * 10 + 1 = 21, as written, not recomputed.
    EXPECT_EQ(face.m_points[1].m_st.x, 21.0f);
    EXPECT_EQ(face.m_axisIndex, 1);
    EXPECT_EQ(face.m_value, 200);
    EXPECT_TRUE(brush->m_faces[1].m_selected);
    // The properties show the values read.
    CBrushFaceProps props = face.m_props;
    // The face properties are filled from the numbers read: rotation 30 * 2 = 60, and content
    // flags 2 * 2 = 4.
    EXPECT_FLOAT_EQ(props.Get(CBrushFaceProps::kRotation)->GetFloat(), 60.0f);
    EXPECT_EQ(props.Get(CBrushFaceProps::kContentFlags)->GetInt(), 4);
    // Bounds and mesh were made.
    EXPECT_EQ(brush->m_maxs.z, 64.0f);
    // A mesh vertex per corner: 4 faces times 3 corners is 12.
    EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_vertexCount, 12);
    EXPECT_EQ(Write(*brush.p), bytes.data);
}

// From data version 3 each face record ends with its face-line points: a
// flag, then three points of three ints when the face keeps them. A record
// of a later data version is refused.
TEST(BrushRecord, DataVersion3EndsEachFaceWithItsFaceLinePoints)
{
    BrushPtr brush = Tetrahedron();
    CQBrush::BrushFace_t& kept = brush->m_faces[1];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            kept.m_linePoints.m_points[i][j] = kKeptPoints[i][j];
    kept.m_linePoints.m_plane = kept.m_plane;
    kept.m_linePoints.m_valid = true;
    // Points that no longer give the face's plane are not kept; a record of
    // data version 2 keeps none.
    brush->m_faces[2].m_linePoints = kept.m_linePoints;
    EXPECT_EQ(Write(*brush.p), TetrahedronBytes().data);

    const Bytes expected = TetrahedronBytes(true);
    CMemFile file;
    EXPECT_TRUE(brush->WriteToFile(&file, nullptr, 0x30001));
    EXPECT_EQ(file.Data(), expected.data);

    CMemFile in(expected.data);
    BrushPtr back(new CQBrush(CQBrush::kQuake2));
    ASSERT_TRUE(back->ReadFromFile(&in, nullptr, 0x30001));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_TRUE(back->m_faces[1].KeepsLinePoints());
    EXPECT_FALSE(back->m_faces[2].KeepsLinePoints());
    EXPECT_EQ(back->m_faces[1].m_linePoints.m_points[0][1], 1.0);
    CMemFile again;
    EXPECT_TRUE(back->WriteToFile(&again, nullptr, 0x30001));
    EXPECT_EQ(again.Data(), expected.data);

    CMemFile later(expected.data);
    BrushPtr refused(new CQBrush(CQBrush::kQuake2));
    // One data version past what the reader knows is refused even though the bytes are well
    // formed.
    EXPECT_FALSE(refused->ReadFromFile(&later, nullptr, (CQBrush::kDataVersion + 1) << 16 | 1));
}

// From data version 4 the flag tells whole-number points (1) from decimal
// ones (2, nine doubles), and an alignment mask follows with the face
// line's numbers that say more than their floats, each a double. Written
// as version 3, the same brush gives the record of version 3; a kind or a
// mask the reader does not know is damage.
TEST(BrushRecord, DataVersion4KeepsDecimalPointsAndTheAlignmentNumbersThatSayMore)
{
    BrushPtr brush = Tetrahedron();
    CQBrush::BrushFace_t& whole = brush->m_faces[1];
    CQBrush::BrushFace_t& decimal = brush->m_faces[2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            whole.m_linePoints.m_points[i][j] = kKeptPoints[i][j];
            decimal.m_linePoints.m_points[i][j] = kDecimalPoints[i][j];
        }
    whole.m_linePoints.m_plane = whole.m_plane;
    whole.m_linePoints.m_valid = true;
    decimal.m_linePoints.m_plane = decimal.m_plane;
    decimal.m_linePoints.m_decimals = true;
    decimal.m_linePoints.m_valid = true;
    // The held numbers of face 3: a shift finer than its float, and numbers
    // its floats say as well (90 and 1.5 are the face's own).
    CQBrush::BrushFace_t& held = brush->m_faces[3];
    held.m_lineAlignment.m_valid = true;
    // Only the x shift differs from its float, and -3, 90, 1.5 and 0.5 equal face 3's own floats.
    // So the mask is 1, one double follows, and the rotation is not reported as held.
    const double values[5] = {kHeldShift, -3, 90, 1.5, 0.5};
    for (int i = 0; i < 5; ++i)
        held.m_lineAlignment.m_values[i] = values[i];

    TailPlaces places;
    const Bytes expected = TetrahedronBytes(true, true, &places);
    CMemFile file;
    EXPECT_TRUE(brush->WriteToFile(&file, nullptr, 0x40001));
    EXPECT_EQ(file.Data(), expected.data);
    CMemFile old;
    // Written as version 3, face 2's decimal points are dropped to kind 0 and no mask is written,
    // which matches TetrahedronBytes(true).
    EXPECT_TRUE(brush->WriteToFile(&old, nullptr, 0x30001));
    EXPECT_EQ(old.Data(), TetrahedronBytes(true).data);

    CMemFile in(expected.data);
    BrushPtr back(new CQBrush(CQBrush::kQuake2));
    ASSERT_TRUE(back->ReadFromFile(&in, nullptr, 0x40001));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back->m_faces[1].KeptLinePoints(), CQBrush::BrushFace_t::kWholeLinePoints);
    EXPECT_EQ(back->m_faces[2].KeptLinePoints(), CQBrush::BrushFace_t::kDecimalLinePoints);
    // 0.1 comes back as the exact double, which no float could give.
    EXPECT_EQ(back->m_faces[2].m_linePoints.m_points[2][2], 0.1);
    double shift = 0;
    EXPECT_TRUE(back->m_faces[3].HeldAlignment(CQBrush::BrushFace_t::kXShiftNumber, &shift));
    EXPECT_EQ(shift, kHeldShift);
    EXPECT_FALSE(back->m_faces[3].HeldAlignment(CQBrush::BrushFace_t::kRotationNumber, &shift));
    CMemFile again;
    EXPECT_TRUE(back->WriteToFile(&again, nullptr, 0x40001));
    EXPECT_EQ(again.Data(), expected.data);

    // Kind 3 on face 2, mask bit 32 on face 3 and mask -1 on face 0 are each unknown to the
    // reader. The read must fail and leave no faces.
    for (const auto& [at, value] : {std::pair{places.kind[2], 3}, std::pair{places.mask[3], 32},
                                    std::pair{places.mask[0], -1}}) {
        SCOPED_TRACE(value);
        std::vector<uint8_t> damaged = expected.data;
        for (int i = 0; i < 4; ++i)
            damaged[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        CMemFile bad(damaged);
        BrushPtr refused(new CQBrush(CQBrush::kQuake2));
        EXPECT_FALSE(refused->ReadFromFile(&bad, nullptr, 0x40001));
        EXPECT_EQ(refused->m_faceCount, 0);
    }
}

TEST(BrushRecord, EmptyBrushWritesLockAndTwoZeroCounts)
{
    BrushPtr brush(new CQBrush(CQBrush::kQuake));
    Bytes expected;
    // A default Quake brush has an empty name, uid and group of -1, is visible, has owner -1, and
    // writes a lock of 0 and two zero counts.
    expected.Base("", -1, -1, true, -1).Int(0).Int(0).Int(0);
    EXPECT_EQ(Write(*brush.p), expected.data);
    CMemFile file(expected.data);
    BrushPtr back(new CQBrush(CQBrush::kQuake));
    ASSERT_TRUE(back->ReadFromFile(&file, nullptr, 1));
    EXPECT_EQ(back->m_vertexCount, 0);
    EXPECT_EQ(back->m_faceCount, 0);
    EXPECT_EQ(back->m_vertices, nullptr);
    EXPECT_EQ(back->m_faces, nullptr);
    // An empty brush gets inverted bounds, with mins at 999999 and maxs at -999999, and its origin
    // stays at zero.
    EXPECT_EQ(back->m_mins.x, 999999.0f);
    EXPECT_EQ(back->m_maxs.x, -999999.0f);
    EXPECT_EQ(back->m_origin.x, 0.0f);
}

// Counts of 0 or less stand for no array; the record goes on after them.
TEST(BrushRecord, CountsOfZeroOrLessReadAsNoArray)
{
    // 0x80000000 is the most negative int32. Each count must be taken as no array without ending
    // the read early.
    struct Case {
        const char* what;
        int32_t vertices;
        int32_t faces;
    } cases[] = {
        {"both zero", 0, 0},
        {"negative vertex count", -1, 0},
        {"negative face count", 0, -4},
        {"both negative", int32_t(0x80000000), -1},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        bytes.Base("brush3", 3, -1, true, -1).Int(0).Int(c.vertices).Int(c.faces);
        CMemFile file(bytes.data);
        BrushPtr brush(new CQBrush(CQBrush::kQuake));
        ASSERT_TRUE(brush->ReadFromFile(&file, nullptr, 1)) << c.what;
        EXPECT_EQ(file.Remaining(), 0u) << c.what;
        EXPECT_EQ(brush->GetUID(), 3) << c.what;
        EXPECT_EQ(brush->m_vertexCount, 0) << c.what;
        EXPECT_EQ(brush->m_faceCount, 0) << c.what;
        EXPECT_EQ(brush->m_vertices, nullptr) << c.what;
        EXPECT_EQ(brush->m_faces, nullptr) << c.what;
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_vertexCount, 0) << c.what;
    }
}

TEST(BrushRecord, BuiltBrushRoundTripsByteForByte)
{
    // A fixture-built brush with computed planes, texture coordinates and bounds must write, read
    // and write again to identical bytes.
    BrushPtr brush = Build(Prism(7, 100, -20, 36));
    ASSERT_TRUE(brush);
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush.p);
    brush->ComputeBounds();
    const std::vector<uint8_t> bytes = Write(*brush.p);
    CMemFile file(bytes);
    BrushPtr back(new CQBrush(CQBrush::kQuake));
    ASSERT_TRUE(back->ReadFromFile(&file, nullptr, 1));
    EXPECT_EQ(Write(*back.p), bytes);
}

TEST(BrushRecord, DamagedRecordsFailTheReadAndLeaveAnEmptyBrush)
{
    // Offsets into the tetrahedron record: base (26 bytes), lock, V.
    const size_t vOffset = 26 + 4;
    // The vertex count at 30 is followed by its 4 bytes and 4 * 12 vertex bytes, which puts the
    // face count at 82.
    const size_t fOffset = vOffset + 4 + 4 * 12;
    const size_t face0 = fOffset + 4;
    // 86 + 4 (empty name) + 16 (three numbers and the selected flag) + 20 (alignment) + 16 (plane)
    // + 4 (axis) = 146.
    const size_t p0 = face0 + 4 + 16 + 20 + 16 + 4;  // the first face's point count
    const size_t index0 = p0 + 4;                    // its first vertex index
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"vertex count past the data", vOffset, 0x10000000},
        {"face count past the data", fOffset, 1000000},
        {"face with two corners", p0, 2},
        {"face without corners", p0, 0},
        {"negative corner count", p0, -3},
        {"corner count past the data", p0, 0x7fffffff},
        {"vertex index below zero", index0, -1},
        {"vertex index equal to the count", index0, 4},
        {"vertex index far out", index0, 123456},
        {"texture name longer than the data", face0, 1 << 30},
    };
    for (const Case& c : cases) {
        Bytes bytes = TetrahedronBytes();
        for (int i = 0; i < 4; ++i)
            bytes.data[c.offset + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        CMemFile file(bytes.data);
        BrushPtr brush(new CQBrush(CQBrush::kQuake2));
        // Every case must fail and leave a brush with no faces, no vertices and an empty mesh.
        EXPECT_FALSE(brush->ReadFromFile(&file, nullptr, 1)) << c.what;
        EXPECT_EQ(brush->m_faceCount, 0) << c.what;
        EXPECT_EQ(brush->m_vertexCount, 0) << c.what;
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_vertexCount, 0) << c.what;
    }
}

TEST(BrushRecord, EveryCutShortRecordFails)
{
    const std::vector<uint8_t> whole = TetrahedronBytes().data;
    for (size_t length = 0; length < whole.size(); ++length) {
        // Each prefix from 0 up to one byte short of the whole record, with the last byte cut
        // included.
        CMemFile file(whole.data(), length);
        BrushPtr brush(new CQBrush(CQBrush::kQuake2));
        EXPECT_FALSE(brush->ReadFromFile(&file, nullptr, 1)) << "length " << length;
        EXPECT_EQ(brush->m_faceCount, 0);
    }
}

TEST(BrushRecord, MoreCornersThanAMeshCanIndexFail)
{
    // 1100 faces of 60 corners each over three vertices.
    Bytes b;
    // Three vertices from the floats 0..8, so every index p % 3 below is valid.
    b.Base("big", 1, -1, true, -1).Int(0).Int(3);
    for (int i = 0; i < 9; ++i)
        b.Float(float(i));
    // 1100 faces of 60 corners make 66000 corners in all. Each face is well formed on its own, so
    // only that total can make the read fail.
    b.Int(1100);
    for (int f = 0; f < 1100; ++f) {
        // Empty name, four zero ints, then nine zero floats for alignment and plane, axis -1 and
        // 60 corners.
        b.Str("").Int(0).Int(0).Int(0).Int(0);
        for (int i = 0; i < 9; ++i)
            b.Float(0);
        b.Int(-1).Int(60);
        for (int p = 0; p < 60; ++p)
            b.Int(p % 3).Float(0).Float(0);
    }
    CMemFile file(b.data);
    BrushPtr brush(new CQBrush(CQBrush::kQuake));
    EXPECT_FALSE(brush->ReadFromFile(&file, nullptr, 1));
    EXPECT_EQ(brush->m_faceCount, 0);
}

TEST(BrushRecord, RandomlyDamagedRecordsNeverLeaveBadIndices)
{
    const std::vector<uint8_t> whole = TetrahedronBytes().data;
    // A fixed seed makes each of the 3000 trials repeat from run to run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> at(0, whole.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> bytes = whole;
        // Trials change one to four bytes in turn, and a byte may be set to the value it already
        // held.
        for (int n = 1 + trial % 4; n > 0; --n)
            bytes[at(rng)] = uint8_t(byte(rng));
        CMemFile file(bytes);
        BrushPtr brush(new CQBrush(CQBrush::kQuake2));
        // A failed read must leave no faces. A read that succeeds must leave at least three
        // corners per face, each indexing a real vertex.
        if (!brush->ReadFromFile(&file, nullptr, 1)) {
            EXPECT_EQ(brush->m_faceCount, 0);
            continue;
        }
        int corners = 0;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
            ASSERT_GE(face.m_pointCount, 3) << "trial " << trial;
            corners += face.m_pointCount;
            for (int p = 0; p < face.m_pointCount; ++p) {
                ASSERT_GE(face.m_points[size_t(p)].m_vertex, 0);
                ASSERT_LT(face.m_points[size_t(p)].m_vertex, brush->m_vertexCount);
            }
        }
        // The mesh has one vertex per corner, and recomputing planes and texture coordinates must
        // run over whatever was read.
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_vertexCount, corners);
        brush->ComputeFacePlanes();
        for (int f = 0; f < brush->m_faceCount; ++f)
            brush->m_faces[size_t(f)].UpdateTexCoords(*brush.p);
    }
}
