// The brush's record in the native map file.
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "editor/model/MapFile.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"

namespace {
// Smallest stored sizes, used to check counts against the data left.
constexpr uint64_t kVertexBytes = 3 * 4;
constexpr uint64_t kPointBytes = 4 + 2 * 4;
// Name length, three numbers, selected, five alignment floats, the plane,
// the axis index and the point count.
constexpr uint64_t kFaceBytes = 4 + 3 * 4 + 4 + 5 * 4 + 4 * 4 + 4 + 4;
// A face needs three corners for its plane; a mesh indexes 65536 corners.
// A brush holds no more faces and vertices than the brush builder makes,
// so that every brush the editor holds is one it can export, import again
// and edit: the editor never writes a larger one.
constexpr int kMinCorners = 3;
constexpr int kMaxCorners = 65536;

// The plug-in's data version in the version word the file hands down.
int DataVersionOf(int version) { return int(uint32_t(version) >> 16); }

// From this data version on a face record ends with its face-line points:
// an int, non-zero when the points follow, then the three points as three
// ints each. Older records have none; their faces load without points.
bool HasLinePoints(int version) { return DataVersionOf(version) >= CQBrush::kLinePointsDataVersion; }

// From this one on the int tells the kind of points: 0 none, 1 whole numbers
// as before, 2 decimals as nine doubles; then an int, the mask of the face
// line's five alignment numbers that follow as doubles.
bool HasDecimalPoints(int version) { return DataVersionOf(version) >= CQBrush::kDecimalPointsDataVersion; }

// From this one on it ends with the Quake 2 numbers as the face line gave
// them: an int, 0 when the face keeps none, else 1 for a line that gave
// none and 2 for one that gave them, then four ints: the contents as
// written and the contents, flags and value the face took from the line.
bool HasLineNumbers(int version) { return DataVersionOf(version) >= CQBrush::kLineNumbersDataVersion; }

enum PointsKind { kNoPoints = 0, kWholePoints = 1, kDecimalPoints = 2 };
enum NumbersKind { kNoNumbers = 0, kNumbersNotGiven = 1, kNumbersGiven = 2 };

// The flag and the nine ints go in one block: they are a quarter of a
// face's record, and the file's reads and writes are calls each.
constexpr unsigned kLinePointBytes = 4 * 9;
constexpr unsigned kDecimalPointBytes = 8 * 9;
constexpr unsigned kAlignmentBytes = 8 * 5;

void PutDouble(uint8_t* at, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

double GetDouble(const uint8_t* at)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(at[i]) << (8 * i);
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void WriteLinePoints(CFile* file, const CQBrush::BrushFace_t& face, int version)
{
    const CQBrush::BrushFace_t::LinePointsKind kept = face.KeptLinePoints();
    // A record of the earlier version keeps whole-number points only.
    const PointsKind kind = kept == CQBrush::BrushFace_t::kWholeLinePoints ? kWholePoints
                            : kept == CQBrush::BrushFace_t::kDecimalLinePoints && HasDecimalPoints(version)
                                ? kDecimalPoints
                                : kNoPoints;
    uint8_t bytes[4 + kDecimalPointBytes] = {};
    bytes[0] = uint8_t(kind);
    unsigned at = 4;
    for (const auto& point : face.m_linePoints.m_points)
        for (double x : point) {
            if (kind == kWholePoints) {
                const uint32_t v = uint32_t(int32_t(x));
                for (int i = 0; i < 4; ++i)
                    bytes[at++] = uint8_t(v >> (8 * i));
            } else if (kind == kDecimalPoints) {
                PutDouble(bytes + at, x);
                at += 8;
            }
        }
    file->Write(bytes, at);
}

// Whether the face line's number is written as its float would be: the
// same value, and a text no longer than the float's shortest. A value of at
// most six digits is (most scales and shifts), which spares the text.
bool FloatSaysAsMuch(double held, float value)
{
    if (held != double(value))
        return false;
    double scaled = held, below = 1e6;
    for (int places = 0; places <= 4; ++places, scaled *= 10, below /= 10)
        if (scaled == std::floor(scaled))
            return std::fabs(held) < below;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double read = 0;
    return written.ec == std::errc() && std::from_chars(buffer, written.ptr, read).ec == std::errc() && read == held;
}

// The alignment numbers that say more than their floats: a mask of them,
// then each as a double.
void WriteLineAlignment(CFile* file, const CQBrush::BrushFace_t& face)
{
    uint8_t bytes[4 + kAlignmentBytes] = {};
    unsigned mask = 0, at = 4;
    for (int i = 0; i < 5; ++i) {
        const auto which = CQBrush::BrushFace_t::AlignmentNumber(i);
        double held = 0;
        if (face.HeldAlignment(which, &held) && !FloatSaysAsMuch(held, face.AlignmentFloat(which))) {
            mask |= 1u << i;
            PutDouble(bytes + at, held);
            at += 8;
        }
    }
    bytes[0] = uint8_t(mask);
    file->Write(bytes, at);
}

// Points that give no plane facing the face's way were not written by the
// editor; the face goes on without them, as one of an older file.
bool FacesTheFacesWay(const CQBrush::BrushFace_t::LinePoints_t& line, const plane3& plane)
{
    const auto& q = line.m_points;
    const double u[3] = {q[1][0] - q[2][0], q[1][1] - q[2][1], q[1][2] - q[2][2]};
    const double v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return n[0] * plane.a + n[1] * plane.b + n[2] * plane.c > 0;
}

void ReadLinePoints(CFile* file, CQBrush::BrushFace_t& face, int version)
{
    face.m_linePoints = CQBrush::BrushFace_t::LinePoints_t();
    const int kind = MAP_ReadInt(file);
    if (kind == kNoPoints)
        return;
    // Before decimal points came any non-zero flag meant whole numbers.
    const bool decimals = HasDecimalPoints(version) && kind == kDecimalPoints;
    if (HasDecimalPoints(version) && kind != kWholePoints && kind != kDecimalPoints) {
        MAP_MarkReadFailed(file);
        return;
    }
    uint8_t bytes[kDecimalPointBytes];
    const unsigned size = decimals ? kDecimalPointBytes : kLinePointBytes;
    if (!file->ReadExact(bytes, size)) {
        MAP_MarkReadFailed(file);
        return;
    }
    CQBrush::BrushFace_t::LinePoints_t line;
    bool inRange = true;
    const uint8_t* at = bytes;
    for (auto& point : line.m_points)
        for (double& x : point) {
            if (decimals) {
                x = GetDouble(at);
                at += 8;
            } else {
                x = int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                            uint32_t(at[3]) << 24);
                at += 4;
            }
            inRange = inRange && std::fabs(x) <= CQBrush::BrushFace_t::kMaxLinePointCoordinate;
        }
    if (!inRange || !FacesTheFacesWay(line, face.m_plane))
        return;
    line.m_plane = face.m_plane;
    line.m_decimals = decimals;
    line.m_valid = true;
    face.m_linePoints = line;
}

void ReadLineAlignment(CFile* file, CQBrush::BrushFace_t& face)
{
    face.m_lineAlignment = CQBrush::BrushFace_t::LineAlignment_t();
    const int mask = MAP_ReadInt(file);
    if (mask == 0)
        return;
    uint8_t bytes[kAlignmentBytes];
    int count = 0;
    for (int i = 0; i < 5; ++i)
        count += mask >> i & 1;
    if (mask < 0 || mask >= 32 || !file->ReadExact(bytes, unsigned(count) * 8)) {
        MAP_MarkReadFailed(file);
        return;
    }
    // Each number is held only while its float is that number rounded,
    // which the face checks whenever it is asked; one not written says no
    // more than its float.
    const uint8_t* at = bytes;
    for (int i = 0; i < 5; ++i) {
        double& value = face.m_lineAlignment.m_values[i];
        value = std::nan("");
        if (mask >> i & 1) {
            value = GetDouble(at);
            at += 8;
        }
    }
    face.m_lineAlignment.m_valid = true;
}

void WriteLineNumbers(CFile* file, const CQBrush::BrushFace_t& face)
{
    const CQBrush::BrushFace_t::LineNumbers_t& n = face.m_lineNumbers;
    MAP_WriteInt(file, !n.m_valid ? kNoNumbers : n.m_given ? kNumbersGiven : kNumbersNotGiven);
    if (!n.m_valid)
        return;
    for (int v : {n.m_contents, n.m_heldContents, n.m_heldFlags, n.m_heldValue})
        MAP_WriteInt(file, v);
}

void ReadLineNumbers(CFile* file, CQBrush::BrushFace_t& face)
{
    face.m_lineNumbers = CQBrush::BrushFace_t::LineNumbers_t();
    const int kind = MAP_ReadInt(file);
    if (kind == kNoNumbers)
        return;
    if (kind != kNumbersNotGiven && kind != kNumbersGiven) {
        MAP_MarkReadFailed(file);
        return;
    }
    CQBrush::BrushFace_t::LineNumbers_t n;
    n.m_valid = true;
    n.m_given = kind == kNumbersGiven;
    n.m_contents = MAP_ReadInt(file);
    n.m_heldContents = MAP_ReadInt(file);
    n.m_heldFlags = MAP_ReadInt(file);
    n.m_heldValue = MAP_ReadInt(file);
    face.m_lineNumbers = n;
}

void WriteFace(CFile* file, const CQBrush::BrushFace_t& face, int version)
{
    MAP_WriteString(file, face.m_textureName);
    MAP_WriteInt(file, face.m_surfaceFlags);
    MAP_WriteInt(file, face.m_contents);
    MAP_WriteInt(file, face.m_value);
    MAP_WriteInt(file, face.m_selected ? 1 : 0);
    MAP_WriteFloat(file, face.m_xShift);
    MAP_WriteFloat(file, face.m_yShift);
    MAP_WriteFloat(file, face.m_xScale);
    MAP_WriteFloat(file, face.m_yScale);
    MAP_WriteFloat(file, face.m_rotation);
    MAP_WritePlane(file, &face.m_plane);
    MAP_WriteInt(file, face.m_axisIndex);
    MAP_WriteInt(file, face.m_pointCount);
    for (int p = 0; p < face.m_pointCount; ++p) {
        MAP_WriteInt(file, face.m_points[size_t(p)].m_vertex);
        MAP_WriteVec2(file, &face.m_points[size_t(p)].m_st);
    }
    if (HasLinePoints(version))
        WriteLinePoints(file, face, version);
    if (HasDecimalPoints(version))
        WriteLineAlignment(file, face);
    if (HasLineNumbers(version))
        WriteLineNumbers(file, face);
}
}  // namespace

bool CQBrush::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::WriteToFile(file, doc, version);
    MAP_WriteInt(file, m_lockTexture ? 1 : 0);
    MAP_WriteInt(file, m_vertexCount);
    for (int i = 0; i < m_vertexCount; ++i)
        MAP_WriteVec3(file, &m_vertices[size_t(i)]);
    MAP_WriteInt(file, m_faceCount);
    for (int f = 0; f < m_faceCount; ++f)
        WriteFace(file, m_faces[size_t(f)], version);
    return !file->HasFailed();
}

bool CQBrush::ReadVertices(CFile* file)
{
    int count = 0;
    if (!MAP_ReadCount(file, &count, kVertexBytes, true))
        return false;
    if (count > kMaxVertices) {
        MAP_MarkReadFailed(file);
        return false;
    }
    std::unique_ptr<vec3[]> vertices;
    if (count > 0) {
        vertices.reset(new vec3[size_t(count)]);
        for (int i = 0; i < count; ++i)
            MAP_ReadVec3(file, &vertices[size_t(i)]);
    }
    if (MAP_ReadFailed(file))
        return false;
    m_vertices = std::move(vertices);
    m_vertexCount = count;
    return true;
}

bool CQBrush::ReadFaces(CFile* file, COrvexDoc* doc, int version)
{
    int count = 0;
    if (!MAP_ReadCount(file, &count,
                       kFaceBytes + (HasLinePoints(version) ? 4 : 0) + (HasDecimalPoints(version) ? 4 : 0) +
                           (HasLineNumbers(version) ? 4 : 0),
                       true))
        return false;
    if (count > kMaxPlanes) {
        MAP_MarkReadFailed(file);
        return false;
    }
    std::unique_ptr<BrushFace_t[]> faces;
    if (count > 0)
        faces.reset(new BrushFace_t[size_t(count)]);
    int corners = 0;
    for (int f = 0; f < count; ++f) {
        BrushFace_t& face = faces[size_t(f)];
        face.m_textureName = MAP_ReadString(file);
        const int surface = MAP_ReadInt(file);
        const int contents = MAP_ReadInt(file);
        const int value = MAP_ReadInt(file);
        face.SetQuake2Numbers(surface, contents, value);
        face.ResolveShader(*this, doc);
        face.m_selected = MAP_ReadInt(file) != 0;
        const float xShift = MAP_ReadFloat(file);
        const float yShift = MAP_ReadFloat(file);
        const float xScale = MAP_ReadFloat(file);
        const float yScale = MAP_ReadFloat(file);
        const float rotation = MAP_ReadFloat(file);
        face.SetAlignment(xShift, yShift, xScale, yScale, rotation);
        MAP_ReadPlane(file, &face.m_plane);
        face.m_axisIndex = MAP_ReadInt(file);
        int points = 0;
        if (!MAP_ReadCount(file, &points, kPointBytes))
            return false;
        // Every later use of a face reads its first three corners and the
        // vertices they name, so a record without them is damaged.
        corners += points;
        if (points < kMinCorners || corners > kMaxCorners) {
            MAP_MarkReadFailed(file);
            return false;
        }
        std::unique_ptr<BrushFace_t::Point_t[]> read(new BrushFace_t::Point_t[size_t(points)]);
        for (int p = 0; p < points; ++p) {
            read[size_t(p)].m_vertex = MAP_ReadInt(file);
            MAP_ReadVec2(file, &read[size_t(p)].m_st);
            if (read[size_t(p)].m_vertex < 0 || read[size_t(p)].m_vertex >= m_vertexCount) {
                MAP_MarkReadFailed(file);
                return false;
            }
        }
        face.SetPoints(std::move(read), points);
        if (HasLinePoints(version))
            ReadLinePoints(file, face, version);
        if (HasDecimalPoints(version))
            ReadLineAlignment(file, face);
        if (HasLineNumbers(version))
            ReadLineNumbers(file, face);
        if (MAP_ReadFailed(file))
            return false;
    }
    ReplaceFaces(std::move(faces), count);
    return true;
}

bool CQBrush::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    // A record of a later plug-in may hold fields this one cannot tell.
    if (DataVersionOf(version) > kDataVersion) {
        MAP_MarkReadFailed(file);
        return false;
    }
    if (!CMapObject::ReadFromFile(file, doc, version))
        return false;
    m_lockTexture = MAP_ReadInt(file) != 0;
    // Whatever the brush held goes first, so a damaged record leaves an
    // empty brush and never a half-read one.
    DestroyVertexManipulators(doc);
    ReplaceFaces(nullptr, 0);
    m_vertices.reset();
    m_vertexCount = 0;
    m_mesh.FreeMesh();
    if (!ReadVertices(file) || !ReadFaces(file, doc, version)) {
        m_vertices.reset();
        m_vertexCount = 0;
        ComputeBounds();
        return false;
    }
    ComputeBounds();
    BuildRenderMesh();
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    return true;
}
