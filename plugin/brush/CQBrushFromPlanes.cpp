// The geometry core of the brush: windings, vertex merging, brushes built
// from half-space planes and brushes split by a plane.
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"

namespace {
enum Side { kFront, kBack, kOn };

inline float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 Cross(const vec3& a, const vec3& b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Points of windings the builder keeps to itself. Its windings start as a
// square a million units across, so in single precision every cut point
// carries up to a few tenths of a unit of rounding, and a plane meeting
// another at a grazing angle magnifies that past the merge distance: the
// faces then disagree about a shared corner and the brush cracks. Built in
// double precision, the corners agree to well within the epsilons, which
// keep their meaning.
struct DPoint {
    double v[3];
    double& operator[](int i) { return v[i]; }
    const double& operator[](int i) const { return v[i]; }
};

template <class P>
double DistanceTo(const plane3& plane, const P& p)
{
    return double(plane.a) * p[0] + double(plane.b) * p[1] + double(plane.c) * p[2] - double(plane.d);
}

inline double NormalDot(const plane3& p, const plane3& q)
{
    return double(p.a) * q.a + double(p.b) * q.b + double(p.c) * q.c;
}

inline bool Within(float value, float other, float eps) { return value >= other - eps && value <= other + eps; }

Side Classify(double dist)
{
    if (dist > CQBrush::kOnPlaneEpsilon)
        return kFront;
    if (dist < -CQBrush::kOnPlaneEpsilon)
        return kBack;
    return kOn;
}

// Where the edge p1 -> p2 (one end in front, one behind) meets the plane. A
// component of the normal that is exactly 1 or -1 puts that coordinate on
// the plane exactly, so axis planes cut without interpolation error.
template <class P>
P EdgeCut(const P& p1, const P& p2, double dist1, double dist2, const plane3& plane)
{
    const double t = dist1 / (dist1 - dist2);
    P cut = p1;
    for (int j = 0; j < 3; ++j) {
        if (plane[j] == 1.0f)
            cut[j] = plane.d;
        else if (plane[j] == -1.0f)
            cut[j] = -plane.d;
        else
            cut[j] = p1[j] + decltype(p1[j] + 0)(t * (p2[j] - p1[j]));
    }
    return cut;
}

struct Classified {
    std::vector<double> dists;
    std::vector<Side> sides;
    int front = 0;
    int back = 0;
};

template <class P>
void ClassifyAll(const P* points, int count, const plane3& plane, Classified& c)
{
    c.dists.resize(size_t(count));
    c.sides.resize(size_t(count));
    c.front = c.back = 0;
    for (int i = 0; i < count; ++i) {
        c.dists[size_t(i)] = DistanceTo(plane, points[i]);
        c.sides[size_t(i)] = Classify(c.dists[size_t(i)]);
        if (c.sides[size_t(i)] == kFront)
            ++c.front;
        else if (c.sides[size_t(i)] == kBack)
            ++c.back;
    }
}

// Each point of a winding being built from the base square carries a bit per
// square edge it lies on. A cut point lies on an edge only when both ends of
// its edge do, so after all clips a point with a bit left is still on the
// square's rim: the planes did not close the region on that side.
using EdgeMarks = std::vector<uint8_t>;

enum class Clip {
    kAllBehind,  // nothing in front: the winding stays as it is
    kAllOn,      // every point on the plane
    kClipped,    // out holds what is behind (empty when nothing is)
};

// Keeps the part of the winding behind the plane; marks follow the points
// when given. When the whole winding lies behind, out is left alone and the
// caller keeps in as it is, without a copy.
template <class P>
Clip ClipMarked(const std::vector<P>& in, const EdgeMarks* inMarks, const plane3& plane, std::vector<P>& out,
                EdgeMarks* outMarks)
{
    static thread_local Classified c;
    const int count = int(in.size());
    ClassifyAll(in.data(), count, plane, c);
    if (c.front == 0 && c.back > 0)
        return Clip::kAllBehind;
    out.clear();
    if (outMarks)
        outMarks->clear();
    if (c.back == 0)
        return c.front == 0 ? Clip::kAllOn : Clip::kClipped;
    out.reserve(size_t(count) + 4);
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Side si = c.sides[size_t(i)];
        const Side sj = c.sides[size_t(j)];
        if (si != kFront) {
            out.push_back(in[size_t(i)]);
            if (outMarks)
                outMarks->push_back((*inMarks)[size_t(i)]);
        }
        if (si == kOn || sj == kOn || si == sj)
            continue;
        out.push_back(EdgeCut(in[size_t(i)], in[size_t(j)], c.dists[size_t(i)], c.dists[size_t(j)], plane));
        if (outMarks)
            outMarks->push_back(uint8_t((*inMarks)[size_t(i)] & (*inMarks)[size_t(j)]));
    }
    return Clip::kClipped;
}

// The base square of BaseWindingForPlane, in double precision.
void BaseWindingD(const plane3& plane, DPoint out[4])
{
    const double n[3] = {plane.a, plane.b, plane.c};
    int axis = 0;
    if (std::fabs(n[1]) > std::fabs(n[0]))
        axis = 1;
    if (std::fabs(n[2]) > std::fmax(std::fabs(n[0]), std::fabs(n[1])))
        axis = 2;
    double up[3] = {axis == 2 ? 1.0 : 0.0, 0.0, axis == 2 ? 0.0 : 1.0};
    const double along = up[0] * n[0] + up[1] * n[1] + up[2] * n[2];
    for (int j = 0; j < 3; ++j)
        up[j] -= n[j] * along;
    const double length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (double& u : up)
        u = length > 0 ? u / length : u;
    double right[3] = {up[1] * n[2] - up[2] * n[1], up[2] * n[0] - up[0] * n[2], up[0] * n[1] - up[1] * n[0]};
    for (int j = 0; j < 3; ++j) {
        right[j] *= CQBrush::kBaseWindingSize;
        up[j] *= CQBrush::kBaseWindingSize;
    }
    const double sr[4] = {-1, 1, 1, -1};
    const double su[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 3; ++j)
            out[k][j] = n[j] * double(plane.d) + sr[k] * right[j] + su[k] * up[j];
}

bool HasRimPoint(const EdgeMarks& marks)
{
    for (uint8_t m : marks)
        if (m)
            return true;
    return false;
}

// The builder's working storage, one set for the library: the builder runs
// only on the user-interface thread and never re-enters itself.
struct BuildPools {
    // The caller's records, not copies: only the faces take their contents.
    const CQBrush::BrushPlane_t* unique[CQBrush::kMaxPlanes];
    const CQBrush::BrushPlane_t* kept[CQBrush::kMaxPlanes];
    int pointCounts[CQBrush::kMaxPlanes];
    std::vector<DPoint> windings[CQBrush::kMaxPlanes];
    vec3 vertexPool[CQBrush::kMaxVertices];
};

BuildPools& Pools()
{
    static BuildPools pools;
    return pools;
}

bool SamePlane(const CQBrush::BrushPlane_t& h, const CQBrush::BrushPlane_t& i)
{
    return Within(h.m_plane.d, i.m_plane.d, CQBrush::kPlaneDistEpsilon) &&
           Within(h.m_plane.a, i.m_plane.a, CQBrush::kPlaneNormalEpsilon) &&
           Within(h.m_plane.b, i.m_plane.b, CQBrush::kPlaneNormalEpsilon) &&
           Within(h.m_plane.c, i.m_plane.c, CQBrush::kPlaneNormalEpsilon);
}

// A record whose three points were collinear (or garbage) has no normal; as a
// clipper it would put every point on itself and remove every other face.
bool HasNormal(const CQBrush::BrushPlane_t& record)
{
    const plane3& p = record.m_plane;
    if (!std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(p.c) || !std::isfinite(p.d))
        return false;
    return double(p.a) * p.a + double(p.b) * p.b + double(p.c) * p.c > 0.25;
}

// Copies the unique records into the pool, in input order; of several equal
// records the last stays, so a record given after a face's own (a split, a
// carving cutter's face) gives that face its texture. A record is dropped
// when any other record not yet dropped equals it. Records without a normal
// are left out and counted.
int DropDuplicatePlanes(const CQBrush::BrushPlane_t* planes, int count, BuildPools& pools, int* noNormal)
{
    bool dropped[CQBrush::kMaxPlanes];
    *noNormal = 0;
    for (int h = 0; h < count; ++h) {
        dropped[h] = !HasNormal(planes[h]);
        *noNormal += dropped[h];
    }
    int unique = 0;
    for (int h = 0; h < count; ++h) {
        if (dropped[h])
            continue;
        for (int i = 0; i < count && !dropped[h]; ++i)
            dropped[h] = i != h && !dropped[i] && SamePlane(planes[h], planes[i]);
        if (!dropped[h])
            pools.unique[unique++] = &planes[h];
    }
    return unique;
}

// The face each unique plane keeps after every other plane clipped it. False
// when a kept face still reaches the rim of its base square (the region is
// not closed).
bool ClipFaceWindings(int uniqueCount, BuildPools& pools, int* keptCount)
{
    std::vector<DPoint> winding, clipped;
    EdgeMarks marks, clippedMarks;
    int kept = 0;
    for (int u = 0; u < uniqueCount; ++u) {
        DPoint base[4];
        BaseWindingD(pools.unique[u]->m_plane, base);
        winding.assign(base, base + 4);
        marks = {0b1001, 0b0011, 0b0110, 0b1100};
        for (int o = 0; o < uniqueCount && !winding.empty(); ++o) {
            if (o == u)
                continue;
            const plane3& other = pools.unique[o]->m_plane;
            const Clip clip = ClipMarked(winding, &marks, other, clipped, &clippedMarks);
            if (clip == Clip::kAllBehind)
                continue;
            if (clip == Clip::kAllOn && NormalDot(pools.unique[u]->m_plane, other) > 0) {
                // Two planes closer than the on-plane distance over the whole
                // face but too far apart to count as equal: each would remove
                // the other and leave the brush open there. They are one
                // face, and as of equal planes the later of them makes it.
                if (o > u)
                    winding.clear();
                continue;
            }
            winding.swap(clipped);
            marks.swap(clippedMarks);
        }
        if (winding.empty())
            continue;
        if (HasRimPoint(marks))
            return false;
        pools.pointCounts[kept] = int(winding.size());
        pools.windings[kept].swap(winding);
        pools.kept[kept] = pools.unique[u];
        ++kept;
    }
    *keptCount = kept;
    return true;
}

void TakeRecord(CQBrush::BrushFace_t& face, const CQBrush::BrushPlane_t& record)
{
    face.m_plane = record.m_plane;
    face.m_textureName = record.m_textureName;
    face.m_shader = record.m_shader;
    face.SetAlignment(record.m_xShift, record.m_yShift, record.m_xScale, record.m_yScale, record.m_rotation);
    face.SetQuake2Numbers(record.m_surfaceFlags, record.m_contents, record.m_value);
    face.m_axisIndex = -1;
    face.m_linePoints = record.m_linePoints;
    face.m_lineAlignment = record.m_lineAlignment;
    face.m_lineNumbers = record.m_lineNumbers;
}

// Corners merge at this distance instead when the usual merge distance
// would flatten a thin brush that has real volume: the windings are built in
// double precision, so corners that belong together agree far closer.
constexpr float kThinMergeEpsilon = 0.01f;

// The face's corners as brush vertices, repeats removed (the first stays).
// False when the vertex pool is full.
bool TakeCorners(CQBrush::BrushFace_t& face, const std::vector<DPoint>& winding, int& vertexCount, vec3* pool,
                 float eps, bool* joinedApart)
{
    const int count = int(winding.size());
    std::unique_ptr<CQBrush::BrushFace_t::Point_t[]> points(new CQBrush::BrushFace_t::Point_t[size_t(count)]);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const DPoint& p = winding[size_t(i)];
        const vec3 point(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        const int before = vertexCount;
        const int index = CQBrush::FindOrAddVertex(vertexCount, point, pool, eps);
        if (index < 0)
            return false;
        // Corners that belong together agree far closer than this.
        if (index < before && (std::fabs(point.x - pool[index].x) > kThinMergeEpsilon ||
                               std::fabs(point.y - pool[index].y) > kThinMergeEpsilon ||
                               std::fabs(point.z - pool[index].z) > kThinMergeEpsilon))
            *joinedApart = true;
        bool repeated = false;
        for (int k = 0; k < kept && !repeated; ++k)
            repeated = points[size_t(k)].m_vertex == index;
        if (!repeated)
            points[size_t(kept++)].m_vertex = index;
    }
    if (kept < 3)
        face.SetPoints(nullptr, 0);  // collapsed to an edge or a point: no face
    else
        face.SetPoints(std::move(points), kept);
    return true;
}

CQBrush::BrushPlane_t RecordOfFace(const CQBrush::BrushFace_t& face)
{
    CQBrush::BrushPlane_t record;
    record.m_plane = face.m_plane;
    record.m_textureName = face.m_textureName;
    record.m_shader = face.m_shader;
    record.m_surfaceFlags = face.m_surfaceFlags;
    record.m_contents = face.m_contents;
    record.m_value = face.m_value;
    record.m_rotation = face.m_rotation;
    record.m_xShift = face.m_xShift;
    record.m_yShift = face.m_yShift;
    record.m_xScale = face.m_xScale;
    record.m_yScale = face.m_yScale;
    record.m_linePoints = face.m_linePoints;
    record.m_lineAlignment = face.m_lineAlignment;
    record.m_lineNumbers = face.m_lineNumbers;
    return record;
}

// The record of the other side of a plane: the same face line's points with
// two of them changing places give exactly the plane turned round.
CQBrush::BrushPlane_t Reversed(const CQBrush::BrushPlane_t& plane)
{
    CQBrush::BrushPlane_t reversed = plane;
    reversed.m_plane = -plane.m_plane;
    CQBrush::BrushFace_t::LinePoints_t& line = reversed.m_linePoints;
    const plane3& q = line.m_plane;
    const plane3& p = plane.m_plane;
    if (line.m_valid && q.a == p.a && q.b == p.b && q.c == p.c && q.d == p.d) {
        for (int j = 0; j < 3; ++j)
            std::swap(line.m_points[0][j], line.m_points[1][j]);
        line.m_plane = reversed.m_plane;
    } else {
        line = CQBrush::BrushFace_t::LinePoints_t();
    }
    return reversed;
}
}  // namespace

bool CQBrush::BaseWindingForPlane(const plane3& plane, vec3 out[4])
{
    const vec3 normal(plane.a, plane.b, plane.c);
    int axis = 0;
    if (std::fabs(normal.y) > std::fabs(normal.x))
        axis = 1;
    if (std::fabs(normal.z) > std::fmax(std::fabs(normal.x), std::fabs(normal.y)))
        axis = 2;
    vec3 up = axis == 2 ? vec3(1, 0, 0) : vec3(0, 0, 1);
    up = up - normal * Dot(up, normal);
    up.normalize();
    const vec3 org = normal * plane.d;
    vec3 right = Cross(up, normal);
    right *= kBaseWindingSize;
    up *= kBaseWindingSize;
    out[0] = org - right + up;
    out[1] = org + right + up;
    out[2] = org + right - up;
    out[3] = org - right - up;
    return true;
}

void CQBrush::ClipWinding(const std::vector<vec3>& in, const plane3& plane, std::vector<vec3>& out)
{
    if (&in == &out) {
        std::vector<vec3> clipped;
        if (ClipMarked(in, nullptr, plane, clipped, nullptr) != Clip::kAllBehind)
            out.swap(clipped);
        return;
    }
    if (ClipMarked(in, nullptr, plane, out, nullptr) == Clip::kAllBehind)
        out = in;
}

void CQBrush::SplitWinding(const std::vector<vec3>& in, const plane3& plane, std::vector<vec3>& front,
                           std::vector<vec3>& back)
{
    const std::vector<vec3> source = in;  // in may be one of the outputs
    front.clear();
    back.clear();
    const int count = int(source.size());
    Classified c;
    ClassifyAll(source.data(), count, plane, c);
    if (c.front == 0) {
        back = source;
        return;
    }
    if (c.back == 0) {
        front = source;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Side si = c.sides[size_t(i)];
        const Side sj = c.sides[size_t(j)];
        if (si == kOn) {
            front.push_back(source[size_t(i)]);
            back.push_back(source[size_t(i)]);
        } else if (si == kFront) {
            front.push_back(source[size_t(i)]);
        } else {
            back.push_back(source[size_t(i)]);
        }
        if (si == kOn || sj == kOn || si == sj)
            continue;
        const vec3 cut =
            EdgeCut(source[size_t(i)], source[size_t(j)], c.dists[size_t(i)], c.dists[size_t(j)], plane);
        front.push_back(cut);
        back.push_back(cut);
    }
}

int CQBrush::FindOrAddVertex(int& count, const vec3& point, vec3* pool, float eps)
{
    for (int i = 0; i < count; ++i) {
        const vec3& v = pool[i];
        if (Within(point.x, v.x, eps) && Within(point.y, v.y, eps) && Within(point.z, v.z, eps))
            return i;
    }
    if (count >= kMaxVertices)
        return -1;
    pool[count] = point;
    return count++;
}

namespace {

// Six times the signed volume enclosed by polygons given as point lists, with
// the volume's sign fixed by the corner order; measured from ref, a point
// near the solid, so that large coordinates do not cost precision.
template <class Corner>
double SixVolume(int faces, const Corner& corner, const int* counts, const DPoint& ref)
{
    double sum = 0;
    for (int f = 0; f < faces; ++f) {
        if (counts[f] < 3)
            continue;
        const DPoint a = corner(f, 0);
        for (int i = 1; i + 1 < counts[f]; ++i) {
            const DPoint b = corner(f, i), c = corner(f, i + 1);
            double u[3], v[3], w[3];
            for (int j = 0; j < 3; ++j) {
                u[j] = a[j] - ref[j];
                v[j] = b[j] - ref[j];
                w[j] = c[j] - ref[j];
            }
            sum += u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                   u[2] * (v[0] * w[1] - v[1] * w[0]);
        }
    }
    return sum;
}

// The faces of the kept planes with corners merged at eps. False when the
// vertex pool overflows.
bool MakeFaces(BuildPools& pools, int keptCount, float eps, std::unique_ptr<CQBrush::BrushFace_t[]>& faces,
               int* faceCount, int* vertexCount, bool* joinedApart)
{
    *joinedApart = false;
    faces.reset(new CQBrush::BrushFace_t[size_t(keptCount)]);
    *faceCount = keptCount;
    *vertexCount = 0;
    for (int k = 0; k < keptCount; ++k) {
        CQBrush::BrushFace_t& face = faces[size_t(k)];
        TakeRecord(face, *pools.kept[k]);
        if (!TakeCorners(face, pools.windings[k], *vertexCount, pools.vertexPool, eps, joinedApart))
            return false;
        if (face.m_pointCount == 0)
            --*faceCount;
    }
    return true;
}

// Whether merging at the usual distance left the solid that the windings
// enclose: at least kMinFaces faces and at least half the volume.
bool MergeKeptTheSolid(BuildPools& pools, int keptCount, const CQBrush::BrushFace_t* faces, int faceCount)
{
    if (faceCount < CQBrush::kMinFaces)
        return false;
    const DPoint ref = pools.windings[0][0];
    std::vector<int> counts(static_cast<size_t>(keptCount));
    for (int k = 0; k < keptCount; ++k)
        counts[size_t(k)] = int(pools.windings[k].size());
    const double before =
        SixVolume(keptCount, [&](int f, int i) { return pools.windings[f][size_t(i)]; }, counts.data(), ref);
    for (int k = 0; k < keptCount; ++k)
        counts[size_t(k)] = faces[k].m_pointCount;
    const double after = SixVolume(
        keptCount,
        [&](int f, int i) {
            const vec3& v = pools.vertexPool[faces[f].m_points[size_t(i)].m_vertex];
            return DPoint{{double(v.x), double(v.y), double(v.z)}};
        },
        counts.data(), ref);
    return before != 0 && after / before >= 0.5;
}
}  // namespace

CQBrush* CQBrush::BrushFromPlanes(const BrushPlane_t* planes, int gameKind, int count, int* mergedAway,
                                  float mergeEpsilon)
{
    if (mergedAway)
        *mergedAway = 0;
    // The working storage holds kMaxPlanes records; more cannot be built.
    if (!planes || count <= 0 || count > kMaxPlanes)
        return nullptr;
    BuildPools& pools = Pools();
    int noNormal = 0;
    const int uniqueCount = DropDuplicatePlanes(planes, count, pools, &noNormal);
    if (noNormal > 0)
        Sys_printf("Left out %d brush plane(s) with no normal (three points on one line).\n", noNormal);
    int keptCount = 0;
    const bool closed = ClipFaceWindings(uniqueCount, pools, &keptCount);
    struct ClearWindings {
        BuildPools& pools;
        ~ClearWindings()
        {
            for (std::vector<DPoint>& w : pools.windings)
                w.clear();
        }
    } clearWindings{pools};
    if (!closed || keptCount == 0)
        return nullptr;

    std::unique_ptr<BrushFace_t[]> faces;
    int faceCount = 0;
    int vertexCount = 0;
    bool joinedApart = false;
    if (!MakeFaces(pools, keptCount, mergeEpsilon, faces, &faceCount, &vertexCount, &joinedApart))
        return nullptr;  // more distinct vertices than the pool holds
    // A brush thinner than the merge distance is still a brush: its corners
    // merge only where they meet. Only a merge that joined corners apart can
    // have taken volume; one at the thin distance already is that.
    if (mergeEpsilon > kThinMergeEpsilon && (joinedApart || faceCount < kMinFaces) &&
        !MergeKeptTheSolid(pools, keptCount, faces.get(), faceCount) &&
        !MakeFaces(pools, keptCount, kThinMergeEpsilon, faces, &faceCount, &vertexCount, &joinedApart))
        return nullptr;
    if (faceCount < kMinFaces)
        return nullptr;

    std::unique_ptr<CQBrush> brush(new CQBrush(gameKind));
    if (mergedAway)
        *mergedAway = keptCount - faceCount;
    if (faceCount != keptCount) {
        std::unique_ptr<BrushFace_t[]> remaining(new BrushFace_t[size_t(faceCount)]);
        int f = 0;
        for (int k = 0; k < keptCount; ++k)
            if (faces[size_t(k)].m_pointCount > 0)
                remaining[size_t(f++)] = std::move(faces[size_t(k)]);
        faces = std::move(remaining);
    }
    brush->m_faces = std::move(faces);
    brush->m_faceCount = faceCount;
    brush->m_vertexCount = vertexCount;
    brush->m_vertices.reset(new vec3[size_t(vertexCount)]);
    for (int i = 0; i < vertexCount; ++i)
        brush->m_vertices[size_t(i)] = pools.vertexPool[i];
    for (int f = 0; f < faceCount; ++f)
        brush->m_faces[size_t(f)].SetParent(brush.get());
    return brush.release();
}

void CQBrush::SplitByPlane(const CQBrush* brush, const BrushPlane_t& plane, CQBrush** front, CQBrush** back)
{
    *front = nullptr;
    *back = nullptr;
    if (!brush)
        return;
    std::vector<BrushPlane_t> frontRecords, backRecords;
    std::vector<vec3> winding, frontPart, backPart;
    for (int f = 0; f < brush->m_faceCount; ++f) {
        const BrushFace_t& face = brush->m_faces[size_t(f)];
        winding.clear();
        for (int p = 0; p < face.m_pointCount; ++p)
            winding.push_back(brush->m_vertices[size_t(face.m_points[size_t(p)].m_vertex)]);
        SplitWinding(winding, plane.m_plane, frontPart, backPart);
        if (!frontPart.empty())
            frontRecords.push_back(RecordOfFace(face));
        if (!backPart.empty())
            backRecords.push_back(RecordOfFace(face));
    }
    // The pieces' corners merge only as the import merges them: corners
    // farther apart are distinct points of their planes, and merging them
    // would move corners off the faces they bound.
    if (int(frontRecords.size()) + 1 >= kMinFaces) {
        frontRecords.push_back(Reversed(plane));
        *front = BrushFromPlanes(frontRecords.data(), brush->m_gameKind, int(frontRecords.size()), nullptr,
                                 kReadMergeEpsilon);
    }
    if (int(backRecords.size()) + 1 >= kMinFaces) {
        backRecords.push_back(plane);
        *back = BrushFromPlanes(backRecords.data(), brush->m_gameKind, int(backRecords.size()), nullptr,
                                kReadMergeEpsilon);
    }
}
