// Keeps per-view GPU buffers of a map list's objects, drawn in few calls, plus an offscreen copy
// of a finished frame. Prepare walks the list, compares each object's cheap header key and then
// its content fingerprint with its member's, and marks changed chunks of up to 256 members dirty;
// ChunkBuilder rebuilds only those into a vertex buffer and grouped indices. Render culls chunks
// by their bounds, draws each group, then hands unbatchable objects and entities to the mesh
// callback. Prepare must precede Render for the same list, pass and colour, as Draw does;
// BeginScene precedes EndScene.
#define GL_GLEXT_PROTOTYPES 1
#include "editor/render/CViewBatches.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/CShader.h"
#include "editor/render/RGL.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/CRenderView.h"

namespace {
// Most members a chunk takes: new objects fill the last chunk up to this, and more than this many
// added in one Prepare are first sorted by place.
constexpr size_t kChunkObjects = 256;

// A pointer no array is ever at: the cache's idea of the array pointers
// while (and after) buffer objects supplied them, so its next commit of a
// real array sets the pointer again.
const void* const kBufferPointer = reinterpret_cast<const void*>(uintptr_t(0) - 64);

// One vertex of a face pass, interleaved: Render points the vertex, normal, texture coordinate and
// colour arrays at its field offsets with the struct size as stride, colour read as four unsigned
// bytes.
struct FaceVertex {
    float p[3];
    float n[3];
    float t[2];
    uint32_t c;
};
// Twelve bytes of position, twelve of normal, eight of coordinates and four of colour, with no
// padding.
static_assert(sizeof(FaceVertex) == 36);
// One vertex of an edge pass: position then colour, the colour at byte 12.
struct EdgeVertex {
    float p[3];
    uint32_t c;
};
static_assert(sizeof(EdgeVertex) == 16);

// The two shaded passes build triangles; every other pass builds lines.
bool IsFacePass(int pass) { return pass == CViewBatches::kShadedLit || pass == CViewBatches::kShadedUnlit; }

// List links are stored as base nodes and cast back to the element type.
CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }
CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* p) { return static_cast<CRenderMesh::poly_s*>(p->next); }

// A null shader gives no texture, so the caller's fallback applies.
RTex_s* ShaderTexture(CShader* s) { return s ? s->GetGLTexture() : nullptr; }

// Running 64-bit hash: each word is mixed into the state in turn, so the value depends on the
// words and on their order.
class Hash {
public:
    // Xor, multiply, then add the old state shifted down, so its high bits also reach the low end.
    void Word(uint64_t w) { m_h = (m_h ^ w) * 0x100000001b3ull + (m_h >> 29); }
    void Ptr(const void* p) { Word(uint64_t(uintptr_t(p))); }
    // The float's bit pattern is hashed, so 0.0 and -0.0 give different values.
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    // Raw words: a change anywhere in the block changes the value. Four
    // lanes, so that the multiplications do not wait on each other.
    void Block(const void* data, size_t bytes)
    {
        // A null block counts as one zero word whatever its length.
        if (!data)
            return Word(0);
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // Each lane starts from a different seed, so equal words in different lanes mix
        // differently.
        uint64_t lane[4] = {m_h, m_h ^ 0x9e3779b97f4a7c15ull, m_h + 0x632be59bd9b4e019ull, ~m_h};
        size_t i = 0;
        // Whole 32-byte strides, one 8-byte word per lane; a 100-byte block takes three strides
        // (96 bytes), no 8-byte word, then a 4-byte tail.
        for (; i + 32 <= bytes; i += 32) {
            uint64_t w[4];
            std::memcpy(w, p + i, 32);
            for (int k = 0; k < 4; ++k)
                lane[k] = (lane[k] ^ w[k]) * 0x100000001b3ull;
        }
        // The lanes fold into the main state before the remaining words.
        for (int k = 0; k < 4; ++k)
            Word(lane[k]);
        for (; i + 8 <= bytes; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            Word(w);
        }
        uint64_t tail = 0;
        // Fewer than 8 bytes remain here; the rest of the word stays zero.
        std::memcpy(&tail, p + i, bytes - i);
        Word(tail);
        // The length goes in last, so blocks that differ only by trailing zero bytes still differ.
        Word(bytes);
    }
    uint64_t Value() const { return m_h; }

private:
    uint64_t m_h = 0xcbf29ce484222325ull;
};

// Hashes what the pass draws of the mesh; false when the batches cannot
// draw it exactly as its callback would (line meshes; in 3D, a texture
// without coordinates; in 2D, variants and textured outlines).
bool HashMesh(Hash& h, CRenderMesh* m, int pass)
{
    // The mesh's address and its array pointer go in first, so another mesh or a reallocated array
    // changes the value even with equal contents.
    h.Ptr(m);
    h.Ptr(m->m_positions);
    if (!m->m_positions)
        return true;  // draws nothing either way
    // Only triangle lists can be batched; a non-triangle mesh with no primitives still passes, for
    // its polygons.
    if (m->m_kind != CRenderMesh::kTriangles && m->m_primitiveCount > 0)
        return false;
    const bool faces = IsFacePass(pass);
    // Outline edges carry no texture or variant in the batches, so such meshes go to their
    // callback.
    if (pass == CViewBatches::kOutline && (m->m_2DVariant || m->m_texture))
        return false;
    h.Word(uint64_t(uint32_t(m->m_vertexCount)) << 32 | uint32_t(m->m_primitiveCount));
    h.Word(uint64_t(m->m_color2DWire) << 32 | m->m_color3DShaded);
    h.Word(uint64_t(m->m_color3DWire) << 32 |
           (uint32_t(m->m_acceptsTint) | uint32_t(m->m_draw3DWire) << 1 | uint32_t(m->m_2DVariant) << 2));
    h.Block(m->m_material, sizeof m->m_material);
    // A negative vertex count hashes as no vertices, just as Valid then accepts no index.
    const size_t n = size_t(std::max(m->m_vertexCount, 0));
    h.Block(m->m_positions, n * sizeof(vec3));
    // Face passes also depend on normals, coordinates and texture; the texture is picked as
    // AddFaces picks it, the shader's before the mesh's own.
    if (faces) {
        RTex_s* tex = ShaderTexture(m->m_shader);
        h.Ptr(tex);
        h.Ptr(m->m_texture);
        if (!tex)
            tex = m->m_texture;
        // A textured mesh without coordinates would be built with (0,0) at every vertex, so it is
        // left to the callback.
        if (m->m_primitiveCount > 0 && tex && !m->m_texCoords)
            return false;
        h.Block(m->m_normals, n * sizeof(vec3));
        h.Block(m->m_texCoords, n * sizeof(vec2));
    }
    // Three indices per primitive, the triangle layout that AddFaces and AddEdges read.
    if (m->m_indices && m->m_primitiveCount > 0)
        h.Block(m->m_indices, size_t(m->m_primitiveCount) * 3 * sizeof(uint16_t));
    for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
        h.Word(uint32_t(p->m_indexCount));
        if (p->m_indices && p->m_indexCount > 0)
            h.Block(p->m_indices, size_t(p->m_indexCount) * sizeof(uint16_t));
        if (faces) {
            RTex_s* tex = ShaderTexture(p->m_shader);
            // AddFaces keys polygons by their shader's texture only, so a polygon textured on its
            // own, or textured without coordinates, cannot be batched.
            if ((tex && !m->m_texCoords) || (!tex && p->m_texture))
                return false;
            h.Ptr(tex);
            // A polygon without its own colour takes the mesh's, and hashes as a fixed word
            // instead.
            h.Word(p->m_ownColor ? p->m_color : 0x5a5a5a5au);
        }
    }
    return true;
}

// What can be read of a mesh without touching its arrays: its revision and
// every field beside the arrays' contents. Contents are only hashed again
// when this changed.
void HashMeshHeader(Hash& h, CRenderMesh* m)
{
    // Pointers and scalars only, never array contents: cheap enough to take for every object on
    // every frame.
    h.Ptr(m);
    h.Word(uint64_t(m->Revision()) << 32 | uint32_t(m->m_kind));
    h.Ptr(m->m_positions);
    h.Ptr(m->m_normals);
    h.Ptr(m->m_texCoords);
    h.Ptr(m->m_indices);
    h.Ptr(m->m_polys.head);
    h.Ptr(m->m_polys.tail);
    h.Word(uint64_t(uint32_t(m->m_vertexCount)) << 32 | uint32_t(m->m_primitiveCount));
    h.Word(uint64_t(m->m_color2DWire) << 32 | m->m_color3DShaded);
    h.Word(uint64_t(m->m_color3DWire) << 32 |
           (uint32_t(m->m_acceptsTint) | uint32_t(m->m_draw3DWire) << 1 | uint32_t(m->m_2DVariant) << 2));
    h.Block(m->m_material, sizeof m->m_material);
    h.Ptr(m->m_texture);
    h.Ptr(m->m_shader);
    h.Word(uint32_t(m->m_lineWidth));
}

// first: set to the object's first mesh, for the next walk's prefetch.
uint64_t QuickKey(CMapObject* o, CRenderView* view, CRenderMesh** first)
{
    // Hashes the mesh count and every mesh's header; an empty slot hashes as zero so later meshes
    // keep their places.
    Hash h;
    const int n = o->GetNumRenderMeshes(view->GetMapView());
    h.Word(uint32_t(n));
    *first = nullptr;
    for (int i = 0; i < n; ++i) {
        if (CRenderMesh* m = o->GetRenderMesh(i, view->GetMapView())) {
            if (!*first)
                *first = m;
            HashMeshHeader(h, m);
        } else {
            h.Word(0);
        }
    }
    return h.Value();
}

// The walk chases the list's links from object to object; what the last
// walk met is fetched a little ahead, so that the misses overlap.
void Prefetch(const void* p)
{
    // Touches three 64-byte lines from the start of the object; a null entry, such as the mesh
    // slot of an entity, is skipped.
    if (!p)
        return;
    const char* c = static_cast<const char*>(p);
    __builtin_prefetch(c);
    __builtin_prefetch(c + 64);
    __builtin_prefetch(c + 128);
}

// Everything a mesh callback reads of an object, for the objects the
// batches do not take.
void HashContents(Hash& h, CMapObject* o, CRenderView* view)
{
    // Unlike HashMesh, also takes per-vertex colours and any mesh kind; used only when Prepare is
    // asked whatChanged.
    h.Ptr(o);
    const int n = o->GetNumRenderMeshes(view->GetMapView());
    h.Word(uint32_t(n));
    for (int i = 0; i < n; ++i) {
        CRenderMesh* m = o->GetRenderMesh(i, view->GetMapView());
        if (!m) {
            h.Word(0);
            continue;
        }
        HashMeshHeader(h, m);
        const size_t v = size_t(std::max(m->m_vertexCount, 0));
        if (!m->m_positions)
            continue;
        h.Block(m->m_positions, v * sizeof(vec3));
        h.Block(m->m_normals, v * sizeof(vec3));
        h.Block(m->m_texCoords, v * sizeof(vec2));
        h.Block(m->m_colors, v * sizeof(uint32_t));
        h.Ptr(ShaderTexture(m->m_shader));
        // Triangles have three indices per primitive, other kinds one.
        if (m->m_indices && m->m_primitiveCount > 0)
            h.Block(m->m_indices, size_t(m->m_primitiveCount) *
                                      (m->m_kind == CRenderMesh::kTriangles ? 3 : 1) * sizeof(uint16_t));
        for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
            h.Word(uint32_t(p->m_indexCount));
            if (p->m_indices && p->m_indexCount > 0)
                h.Block(p->m_indices, size_t(p->m_indexCount) * sizeof(uint16_t));
            // Both the polygon's shader texture and its own texture are taken.
            h.Ptr(ShaderTexture(p->m_shader));
            h.Ptr(p->m_texture);
            h.Word(p->m_ownColor ? p->m_color : 0x5a5a5a5au);
        }
    }
}

// Groups within a chunk are ordered by texture address, then by material bytes; outside the lit
// pass the material is all zero, so only the texture splits groups.
struct GroupKey {
    RTex_s* texture;
    float material[4];
    bool operator<(const GroupKey& o) const
    {
        if (texture != o.texture)
            return texture < o.texture;
        return std::memcmp(material, o.material, sizeof material) < 0;
    }
};

// A range of a chunk's index buffer, or of its vertices when the chunk is in order: first and
// count in elements.
struct Group {
    GroupKey key;
    uint32_t first;
    uint32_t count;
};

// Builds one chunk's vertices and indices for a pass.
class ChunkBuilder {
public:
    // forward: the 2D view's axis along which outlines are flattened.
    ChunkBuilder(int pass, uint32_t colour, const vec3& forward) : m_pass(pass), m_colour(colour), m_forward(forward) {}

    // Ready for the next chunk of the same pass, keeping the arrays' room: a
    // map's many chunks then build without growing new arrays each.
    void Reset()
    {
        // Group lists are emptied, not erased: keys from earlier chunks remain with empty lists,
        // which Prepare skips.
        faces.clear();
        edges.clear();
        opaque = true;
        for (auto& entry : groups)
            entry.second.clear();
        // Bounds start inverted so that the first Grow sets both corners.
        lo = vec3::bogus_max;
        hi = vec3::bogus_min;
        m_edges.clear();
        // Serials restart per chunk; they only need to differ within one object's edges.
        m_serial = 1;
    }

    void AddMesh(CRenderMesh* m)
    {
        // A mesh with no positions or fewer than one vertex adds nothing.
        if (!m->m_positions || m->m_vertexCount < 1)
            return;
        if (IsFacePass(m_pass))
            AddFaces(m);
        else
            AddEdges(m);
    }
    // The object's edges, each drawn once: a line drawn again in the same
    // direction and opaque colour over itself changes no pixel, and an
    // outline edge that the 2D view sees end-on covers none.
    void EndObject()
    {
        // Sorting puts equal edges side by side and unique keeps one of each run. Opaque edges
        // share serial 0, so repeats collapse; blended edges each have their own serial and all
        // stay. Only the edges of this object are compared.
        std::sort(m_edges.begin(), m_edges.end());
        m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
        // All edges go into one group, keyed by no texture and a zero material.
        std::vector<uint32_t>& out = groups[GroupKey{nullptr, {0, 0, 0, 0}}];
        for (const Edge& e : m_edges) {
            const vec3& a = e.ra;
            const vec3& b = e.rb;
            Grow(a);
            Grow(b);
            opaque = opaque && (e.colour >> 24) == 0xff;
            edges.push_back({{a.x, a.y, a.z}, e.colour});
            edges.push_back({{b.x, b.y, b.z}, e.colour});
            // Indices run 0, 1, 2 and on in vertex order, which lets Prepare mark the chunk in
            // order and draw it as arrays.
            out.push_back(uint32_t(edges.size() - 2));
            out.push_back(uint32_t(edges.size() - 1));
        }
        m_edges.clear();
    }

    // Vertex arrays of the chunk; only the one matching the pass is filled.
    std::vector<FaceVertex> faces;
    std::vector<EdgeVertex> edges;
    // Every edge opaque: blending would write the source colour unchanged.
    bool opaque = true;
    // Index lists into faces or edges, one per texture and material.
    std::map<GroupKey, std::vector<uint32_t>> groups;
    // Bounds of every vertex added, used by Render to cull the chunk.
    vec3 lo = vec3::bogus_max, hi = vec3::bogus_min;

private:
    // An index in [0, vertexCount); a triangle or polygon with any index outside is dropped whole.
    bool Valid(CRenderMesh* m, int index) const { return index >= 0 && index < m->m_vertexCount; }

    void Grow(const vec3& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }

    // Each use of a mesh vertex becomes a new FaceVertex, so shared corners are copied; missing
    // normals give (0,0,1) and missing coordinates (0,0). Returns the new vertex's number.
    uint32_t FaceVertexOf(CRenderMesh* m, int i, uint32_t colour)
    {
        FaceVertex v;
        const vec3& p = m->m_positions[i];
        v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
        if (m->m_normals)
            v.n[0] = m->m_normals[i].x, v.n[1] = m->m_normals[i].y, v.n[2] = m->m_normals[i].z;
        else
            v.n[0] = 0, v.n[1] = 0, v.n[2] = 1;
        if (m->m_texCoords)
            v.t[0] = m->m_texCoords[i].x, v.t[1] = m->m_texCoords[i].y;
        else
            v.t[0] = 0, v.t[1] = 0;
        v.c = colour;
        Grow(p);
        faces.push_back(v);
        return uint32_t(faces.size() - 1);
    }

    // Only the lit pass keys by material, because only it sets the material at draw time.
    GroupKey Key(CRenderMesh* m, RTex_s* tex) const
    {
        GroupKey k{tex, {0, 0, 0, 0}};
        if (m_pass == CViewBatches::kShadedLit)
            std::memcpy(k.material, m->m_material, sizeof k.material);
        return k;
    }

    void AddFaces(CRenderMesh* m)
    {
        // A tint other than R_COLOR_MESH replaces the shaded colour of meshes that accept tint.
        const uint32_t meshColour =
            m_colour != R_COLOR_MESH && m->m_acceptsTint ? m_colour : m->m_color3DShaded;
        // The triangle list takes the shader's texture, else the mesh's own.
        if (m->m_primitiveCount > 0 && m->m_indices) {
            RTex_s* tex = ShaderTexture(m->m_shader);
            if (!tex)
                tex = m->m_texture;
            std::vector<uint32_t>& out = groups[Key(m, tex)];
            for (int t = 0; t < m->m_primitiveCount; ++t) {
                const uint16_t* tri = m->m_indices + t * 3;
                if (!Valid(m, tri[0]) || !Valid(m, tri[1]) || !Valid(m, tri[2]))
                    continue;
                for (int k = 0; k < 3; ++k)
                    out.push_back(FaceVertexOf(m, tri[k], meshColour));
            }
        }
        for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
            // A polygon needs at least three indices to make a triangle.
            if (p->m_indexCount < 3 || !p->m_indices)
                continue;
            bool ok = true;
            for (int i = 0; i < p->m_indexCount && ok; ++i)
                ok = Valid(m, p->m_indices[i]);
            if (!ok)
                continue;
            // Polygons are grouped by their shader's texture alone; HashMesh keeps other textured
            // polygons out.
            RTex_s* tex = ShaderTexture(p->m_shader);
            const uint32_t colour = p->m_ownColor ? p->m_color : meshColour;
            std::vector<uint32_t>& out = groups[Key(m, tex)];
            // A convex polygon drawn as the fan OpenGL makes of it.
            const uint32_t first = uint32_t(faces.size());
            for (int i = 0; i < p->m_indexCount; ++i)
                FaceVertexOf(m, p->m_indices[i], colour);
            // n corners give n-2 triangles; a pentagon starting at f gives (f,f+1,f+2),
            // (f,f+2,f+3) and (f,f+3,f+4).
            for (int i = 1; i + 1 < p->m_indexCount; ++i) {
                out.push_back(first);
                out.push_back(first + uint32_t(i));
                out.push_back(first + uint32_t(i) + 1);
            }
        }
    }

    // An edge as drawn; blended colours (alpha below 255) keep every copy.
    struct Edge {
        // Compared by bytes, so 0.0 and -0.0 count as different points.
        float a[3], b[3];  // as the view sees them, the key
        vec3 ra, rb;       // as drawn
        uint32_t colour;
        uint32_t serial;
        // Orders by key, then colour, then serial, matching operator== field for field, so sort
        // and unique agree.
        bool operator<(const Edge& o) const
        {
            if (int c = std::memcmp(a, o.a, sizeof a))
                return c < 0;
            if (int c = std::memcmp(b, o.b, sizeof b))
                return c < 0;
            if (colour != o.colour)
                return colour < o.colour;
            return serial < o.serial;
        }
        bool operator==(const Edge& o) const
        {
            return !std::memcmp(a, o.a, sizeof a) && !std::memcmp(b, o.b, sizeof b) && colour == o.colour &&
                   serial == o.serial;
        }
    };

    // Builds the comparison key: in the outline pass the flattened ends, elsewhere the ends as
    // given; the drawn ends are the given ones either way.
    void AddEdge(const vec3& p, const vec3& q, uint32_t colour)
    {
        Edge e;
        vec3 a = p, b = q, ra = p, rb = q;
        if (m_pass == CViewBatches::kOutline) {
            // Where the 2D view sees it: the forward component dropped.
            auto flat = [&](const vec3& v) {
                const float d = v.x * m_forward.x + v.y * m_forward.y + v.z * m_forward.z;
                // v minus its component along forward; with forward (1,0,0), (5,2,3) becomes
                // (0,2,3), so an edge from (5,2,3) to (9,2,3) flattens to one point and is
                // dropped.
                return v - m_forward * d;
            };
            const vec3 fa = flat(p), fb = flat(q);
            if (fa.x == fb.x && fa.y == fb.y && fa.z == fb.z)
                return;
            a = fa, b = fb;
        }
        // Kept in their direction: a line leaves out its last pixel, so the
        // two directions of an edge cover different pixels.
        e.ra = ra;
        e.rb = rb;
        e.a[0] = a.x, e.a[1] = a.y, e.a[2] = a.z;
        e.b[0] = b.x, e.b[1] = b.y, e.b[2] = b.z;
        e.colour = colour;
        // Opaque edges get serial 0 so duplicates match; a blended edge gets a fresh serial so no
        // other edge matches it.
        e.serial = (colour >> 24) == 0xff ? 0 : m_serial++;
        m_edges.push_back(e);
    }

    void Loop(CRenderMesh* m, const uint16_t* idx, int n, uint32_t colour)
    {
        // One bad index drops the whole loop.
        for (int i = 0; i < n; ++i)
            if (!Valid(m, idx[i]))
                return;
        // Two indices are one segment, not a closed pair drawn both ways.
        if (n == 2)
            return AddEdge(m->m_positions[idx[0]], m->m_positions[idx[1]], colour);
        // Closes the loop: triangle (0,1,2) gives 0 to 1, 1 to 2 and 2 to 0.
        for (int i = 0; i < n; ++i)
            AddEdge(m->m_positions[idx[i]], m->m_positions[idx[(i + 1) % n]], colour);
    }

    void AddEdges(CRenderMesh* m)
    {
        uint32_t colour;
        // The 3D wire pass takes only meshes that draw wires, and only the red tint overrides
        // their wire colour; other line passes tint as AddFaces does, but over the 2D wire colour.
        if (m_pass == CViewBatches::kWire) {
            if (!m->m_draw3DWire)
                return;
            colour = m_colour == R_COLOR_RED ? m_colour : m->m_color3DWire;
        } else {
            colour = m_colour != R_COLOR_MESH && m->m_acceptsTint ? m_colour : m->m_color2DWire;
        }
        // Triangles become three-edge loops; polygons with two or more indices become loops or
        // single segments.
        if (m->m_primitiveCount > 0 && m->m_indices)
            for (int t = 0; t < m->m_primitiveCount; ++t)
                Loop(m, m->m_indices + t * 3, 3, colour);
        for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p))
            if (p->m_indexCount >= 2 && p->m_indices)
                Loop(m, p->m_indices, p->m_indexCount, colour);
    }

    int m_pass;
    uint32_t m_colour;
    vec3 m_forward;
    // Edges of the current object, deduplicated and emptied by EndObject.
    std::vector<Edge> m_edges;
    uint32_t m_serial = 1;
};

// A box is culled only when all eight corners are outside the same plane; a box whose corners lie
// outside different planes is drawn, so culling may keep a box that is outside.
bool OutsideView(const float mvp[16], const vec3& lo, const vec3& hi)
{
    // Outside when all eight corners lie beyond one clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int c = 0; c < 8; ++c) {
        // Bit 0 of c picks x, bit 1 y, bit 2 z, each from lo or hi.
        const float x = (c & 1) ? hi.x : lo.x, y = (c & 2) ? hi.y : lo.y, z = (c & 4) ? hi.z : lo.z;
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = mvp[r] * x + mvp[4 + r] * y + mvp[8 + r] * z + mvp[12 + r];
        const float w = clip[3];
        outside[0] += clip[0] < -w;
        outside[1] += clip[0] > w;
        outside[2] += clip[1] < -w;
        outside[3] += clip[1] > w;
        outside[4] += clip[2] < -w;
        outside[5] += clip[2] > w;
    }
    for (int n : outside)
        if (n == 8)
            return true;
    return false;
}

// Column-major product out = a·b; Render passes projection then modelview, giving the matrix from
// object to clip coordinates.
void Multiply(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}
}  // namespace

// Batching state of one list, pass key and colour, kept across frames.
struct CViewBatches::Set {
    struct Member {
        CMapObject* object;
        // Content hash for the pass, compared when the quick key differs.
        uint64_t fingerprint;
        // Header key taken at the last look.
        uint64_t quick;
        // Frame the member was last met; members not stamped with the current frame are erased,
        // and 0 makes a member leave.
        uint32_t seen;
    };
    struct Chunk {
        std::vector<Member> members;
        // Buffer names; ibo stays 0 for chunks drawn in order.
        GLuint vbo = 0, ibo = 0;
        std::vector<Group> groups;
        // Bounds of the chunk's vertices, for culling.
        vec3 lo, hi;
        // Edge chunks whose every edge is opaque; Render then uses GLB_START in place of an
        // add-equation blend.
        bool opaque = false;
        // New chunks start dirty so their first Prepare builds them.
        bool dirty = true;
        // No indices: Render skips the chunk.
        bool empty = true;
        bool inOrder = false;       // drawn as arrays, without the index buffer
        bool shortIndices = false;  // the index buffer holds 16-bit numbers
    };
    // Chunks are held by pointer so their addresses survive growth of the vector; where and every
    // Step point at them.
    std::vector<std::unique_ptr<Chunk>> chunks;
    // Object to chunk and index, rewritten for every member of each rebuilt chunk and erased as
    // members leave.
    std::unordered_map<CMapObject*, std::pair<Chunk*, size_t>> where;
    // Where each object of the last walk was, in walk order, with its quick
    // key: a list that did not change finds its members without the map,
    // and an object at its old place with its old key without its member.
    struct Step {
        CMapObject* object;
        Chunk* chunk;  // null: not a member
        size_t index;
        uint64_t quick;
    };
    std::vector<Step> lastWalk, walk;
    // No member moved within its chunk since lastWalk was taken.
    bool walkTrusted = false;
    // Counts Prepare calls on this set; the first call reports change.
    uint32_t frame = 0;
    // The last Prepare's objects drawn through their callbacks.
    std::vector<CMapObject*> others, entities;
    // Every object of the last walk in list order, with its first mesh.
    std::vector<std::pair<CMapObject*, CRenderMesh*>> order, nextOrder;
    // Hash of what the callbacks drew when last asked; 0 after a Prepare that did not look.
    uint64_t othersHash = 0;
    uint32_t textureGeneration = 0;

    // Tries the last walk's step at the same position first, checking the chunk still holds o at
    // that index, else the map. Either way records the step in walk, with a null chunk when o is
    // no member.
    Member* Find(CMapObject* o, size_t position, uint64_t quick)
    {
        if (position < lastWalk.size()) {
            const Step& last = lastWalk[position];
            Chunk* chunk = last.chunk;
            const size_t index = last.index;
            if (chunk && index < chunk->members.size() && chunk->members[index].object == o) {
                walk.push_back({o, chunk, index, quick});
                return &chunk->members[index];
            }
        }
        auto it = where.find(o);
        if (it == where.end()) {
            walk.push_back({o, nullptr, 0, quick});
            return nullptr;
        }
        walk.push_back({o, it->second.first, it->second.second, quick});
        return &it->second.first->members[it->second.second];
    }

    // With gl false the names are forgotten without OpenGL calls.
    void ReleaseChunk(Chunk& c, bool gl)
    {
        if (gl && c.vbo)
            glDeleteBuffers(1, &c.vbo);
        if (gl && c.ibo)
            glDeleteBuffers(1, &c.ibo);
        c.vbo = c.ibo = 0;
    }
};

CViewBatches::CViewBatches() = default;
// No OpenGL call here: buffers are deleted only by Release, which needs their context current.
CViewBatches::~CViewBatches() { Forget(); }

// True while any chunk buffer or the scene framebuffer still has a name.
bool CViewBatches::HoldsGLObjects() const
{
    for (const auto& [key, set] : m_sets)
        for (const auto& c : set->chunks)
            if (c->vbo || c->ibo)
                return true;
    return m_scene.fbo != 0;
}

// Deletes every chunk's buffers and the scene's objects, so the owning context must be current;
// all sets go.
void CViewBatches::Release()
{
    for (auto& [key, set] : m_sets)
        for (auto& c : set->chunks)
            set->ReleaseChunk(*c, true);
    m_sets.clear();
    ReleaseScene(true);
}

// Drops every set and the scene's names without OpenGL calls, and lets the scene cache be tried
// again.
void CViewBatches::Forget()
{
    m_sets.clear();
    ReleaseScene(false);
}

// Returns the sums since the last call and starts them again from zero.
CViewBatches::Stats CViewBatches::TakeTotals()
{
    Stats t = m_totals;
    m_totals = Stats();
    return t;
}

namespace {
// Hashes every mesh for the pass; the first mesh the batches cannot take stops it with batchable
// false and value 0.
uint64_t Fingerprint(CMapObject* o, CRenderView* view, int pass, bool* batchable)
{
    Hash h;
    *batchable = true;
    const int n = o->GetNumRenderMeshes(view->GetMapView());
    h.Word(uint32_t(n));
    for (int i = 0; i < n; ++i) {
        CRenderMesh* m = o->GetRenderMesh(i, view->GetMapView());
        if (!m) {
            h.Word(0);
            continue;
        }
        if (!HashMesh(h, m, pass)) {
            *batchable = false;
            return 0;
        }
    }
    return h.Value();
}

// Interleaved bits of the grid cell of the object's centre.
uint64_t PlaceKey(CMapObject* o)
{
    // Centre of the world bounds, in 256-unit cells offset by 1024 and clamped to 0..2047 (11 bits
    // each); a non-finite centre gives cell 0. Centre (512, -300, 0) gives cells 1026, 1022 and
    // 1024.
    vec3 lo, hi;
    o->GetWorldMinsMaxs(&lo, &hi);
    const vec3 c = (lo + hi) * 0.5f;
    uint64_t key = 0;
    uint32_t cell[3];
    for (int k = 0; k < 3; ++k) {
        const float v = std::isfinite(c[k]) ? std::clamp(c[k] / 256.0f + 1024.0f, 0.0f, 2047.0f) : 0.0f;
        cell[k] = uint32_t(v);
    }
    // Bits from high to low, x then y then z at each bit, so nearby centres get nearby keys.
    for (int bit = 10; bit >= 0; --bit)
        for (int k = 0; k < 3; ++k)
            key = key << 1 | ((cell[k] >> bit) & 1);
    return key;
}

// Stable sort of keys with their old positions, so objects in one cell keep walk order.
template <class Members>
void SortByPlace(Members& members)
{
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        keys.push_back({PlaceKey(members[i].object), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Members sorted;
    sorted.reserve(members.size());
    for (const auto& k : keys)
        sorted.push_back(members[k.second]);
    members.swap(sorted);
}

// Each present mesh of the object goes to the callback with the pass's state, blend and colour.
void DrawThroughCallback(CMapObject* o, CRenderView* view, RMeshCallback callback, uint32_t state, uint32_t blend,
                         uint32_t colour)
{
    const int n = o->GetNumRenderMeshes(view->GetMapView());
    for (int i = 0; i < n; ++i)
        if (CRenderMesh* mesh = o->GetRenderMesh(i, view->GetMapView()))
            callback(mesh, state, blend, colour);
}
}  // namespace

// When set, members whose quick key is unchanged are fingerprinted anyway, the fast path is off,
// and a mismatch counts as a missed change.
bool r_viewBatchVerify = false;
// When cleared, BeginScene never restores and no frame is saved.
bool r_viewSceneCache = true;

CViewBatches::Set& CViewBatches::SetFor(CRenderView* view, CLinkedList<CMapObject>* list, int pass, uint32_t colour)
{
    // Outlines are flattened along the view's axis: one set per kind.
    const int key = pass == kOutline ? pass | view->GetViewType() << 8 : pass;
    // A set is made on first use for each list, key and colour; a different tint colour builds a
    // separate set.
    std::unique_ptr<Set>& slot = m_sets[{list, key, colour}];
    if (!slot)
        slot = std::make_unique<Set>();
    return *slot;
}

// A null list clears the stats and draws nothing; otherwise a Prepare that does not hash callback
// contents, then Render.
void CViewBatches::Draw(CRenderView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback,
                        uint32_t state, uint32_t blend, uint32_t colour)
{
    if (!list) {
        m_stats = Stats();
        return;
    }
    Prepare(view, list, pass, colour, false);
    Render(view, list, pass, callback, state, blend, colour);
}

// Returns true when what the set draws may differ from the last Prepare: first call, texture
// generation moved, objects added or gone, a chunk rebuilt, or callback contents changed or not
// hashed.
bool CViewBatches::Prepare(CRenderView* view, CLinkedList<CMapObject>* list, int pass, uint32_t colour,
                           bool whatChanged)
{
    m_stats = Stats();
    if (!list)
        return true;
    Set& set = SetFor(view, list, pass, colour);
    // Each call stamps a new frame; members met are marked with it.
    const uint32_t frame = ++set.frame;
    bool changed = frame == 1;
    // A texture made, dropped or refilled can change what any polygon
    // draws with: every object is looked at in full once.
    const uint32_t generation = R_glTextureGeneration();
    // full skips both quick-key shortcuts, so every member is fingerprinted again.
    const bool full = generation != set.textureGeneration || frame == 1;
    if (generation != set.textureGeneration)
        changed = true;
    set.textureGeneration = generation;

    // The walk of the unbatched drawing: the same objects, the same entity
    // reordering, the same rule for walks in progress.
    COrvexDoc* doc = view->GetDocument();
    // Entities are moved to the list's end unless the list or the document is being walked.
    const bool reorder = !list->IsWalking() && !(doc && doc->IsWalking());
    std::vector<CMapObject*>& entities = set.entities;
    std::vector<CMapObject*>& others = set.others;
    // Whether last time drew anything through callbacks, needed below when this call does not hash
    // them.
    const size_t entitiesBefore = entities.size(), othersBefore = others.size();
    entities.clear();
    others.clear();
    Hash othersHash;
    std::vector<Set::Member> added;
    size_t position = 0, unchangedSteps = 0;
    set.walk.clear();
    set.nextOrder.clear();
    constexpr size_t kAhead = 8;
    // The first eight objects and meshes of the last walk's order are fetched before the loop.
    for (size_t k = 0; k < kAhead && k < set.order.size(); ++k) {
        Prefetch(set.order[k].first);
        Prefetch(set.order[k].second);
    }
    for (CMapObject* o = list->head; o;) {
        // next is taken first because an entity may be unlinked below.
        CMapObject* next = NextObject(o);
        const size_t walked = set.nextOrder.size();
        // While walking entry w, the last walk's entry w+8 is fetched.
        if (walked + kAhead < set.order.size()) {
            Prefetch(set.order[walked + kAhead].first);
            Prefetch(set.order[walked + kAhead].second);
        }
        // Entities and hidden objects keep a null mesh here; QuickKey fills in the others' first
        // mesh.
        set.nextOrder.push_back({o, nullptr});
        // Hidden objects take no position and are not stamped, so a hidden member leaves its
        // chunk.
        if (o->IsVisible()) {
            if (o->GetClass() == CMapObject::kClassEntity) {
                entities.push_back(o);
                if (reorder)
                    list->RemoveItem(o);
            } else {
                const uint64_t quick = QuickKey(o, view, &set.nextOrder.back().second);
                // position counts only the visible non-entities, the same numbering lastWalk was
                // recorded in.
                const size_t at = position++;
                // The common case: the same member at the same place, its
                // meshes as they were. Its member is not even looked at.
                if (set.walkTrusted && !full && !r_viewBatchVerify && at < set.lastWalk.size()) {
                    // Copies the old step unchanged: the member is neither stamped nor read, and
                    // noneLeft later relies on counting these.
                    const Set::Step& last = set.lastWalk[at];
                    if (last.object == o && last.chunk && last.quick == quick) {
                        set.walk.push_back(last);
                        ++unchangedSteps;
                        o = next;
                        continue;
                    }
                }
                Set::Member* m = set.Find(o, at, quick);
                // Same quick key: taken as unchanged; in verify mode the fingerprint is checked,
                // and a difference or lost batchability is counted before full handling.
                if (m && m->quick == quick && !full) {
                    m->seen = frame;
                    if (!r_viewBatchVerify) {
                        o = next;
                        continue;
                    }
                    bool batchable = true;
                    if (Fingerprint(o, view, pass, &batchable) == m->fingerprint && batchable) {
                        o = next;
                        continue;
                    }
                    ++m_stats.missedChanges;
                }
                bool batchable = true;
                const uint64_t fp = Fingerprint(o, view, pass, &batchable);
                // The member's step loses its chunk, so the stamping pass below skips it and, with
                // seen 0, it is erased.
                if (!batchable) {
                    if (m)
                        m->seen = 0;  // it leaves the batches
                    set.walk.back().chunk = nullptr;
                    others.push_back(o);
                } else if (m) {
                    m->quick = quick;
                    if (m->fingerprint != fp) {
                        m->fingerprint = fp;
                        set.walk.back().chunk->dirty = true;
                        ++m_stats.objectsRebuilt;
                    }
                    m->seen = frame;
                } else {
                    // New objects wait until members that left are erased.
                    added.push_back({o, fp, quick, frame});
                    ++m_stats.objectsRebuilt;
                }
            }
        }
        o = next;
    }
    // Entities go back at the end in the order met, so they follow every other object.
    if (reorder)
        for (CMapObject* e : entities)
            list->AddItem(e);
    if (whatChanged) {
        // What the callbacks draw, in their order.
        for (CMapObject* o : others)
            HashContents(othersHash, o, view);
        // A zero word between the two lists, so an object moving from one to the other changes the
        // value.
        othersHash.Word(0);
        for (CMapObject* e : entities)
            HashContents(othersHash, e, view);
        if (othersHash.Value() != set.othersHash)
            changed = true;
        set.othersHash = othersHash.Value();
    } else if (!others.empty() || !entities.empty() || othersBefore || entitiesBefore) {
        // Not looked at: the next question must not take them as unchanged.
        set.othersHash = 0;
        // Reported as changed, since the callback contents were not compared.
        changed = true;
    }
    if (!added.empty())
        changed = true;

    // Members that left go; new ones fill the last chunk, then new chunks.
    // When every member of the last walk was met at its place, none left.
    const bool noneLeft = set.walkTrusted && unchangedSteps == set.lastWalk.size() &&
                          set.walk.size() == set.lastWalk.size();
    bool erased = false;
    // Skipped when every step copied its old one and the walk is as long as the last, for example
    // 300 steps all copied from 300.
    if (!noneLeft) {
        // Stamps every member the walk met, including those the fast path did not touch.
        for (const Set::Step& step : set.walk)
            if (step.chunk && step.object == step.chunk->members[step.index].object)
                step.chunk->members[step.index].seen = frame;
        for (auto& c : set.chunks) {
            const size_t before = c->members.size();
            // Unstamped members leave with their map entries, and the chunk is rebuilt.
            std::erase_if(c->members, [&](const Set::Member& m) {
                if (m.seen == frame)
                    return false;
                set.where.erase(m.object);
                return true;
            });
            if (c->members.size() != before) {
                c->dirty = true;
                erased = true;
            }
        }
    }
    // Members moved within their chunks: the next walk looks them up.
    set.walkTrusted = !erased;
    // Many new objects at once (a map loaded, a paste) go into chunks by
    // place, so that a view of part of the map draws few chunks.
    if (added.size() > kChunkObjects)
        SortByPlace(added);
    // Appending keeps existing members at their indices, so the walk stays trusted.
    for (const Set::Member& m : added) {
        if (set.chunks.empty() || set.chunks.back()->members.size() >= kChunkObjects)
            set.chunks.push_back(std::make_unique<Set::Chunk>());
        set.chunks.back()->members.push_back(m);
        set.chunks.back()->dirty = true;
    }
    // Chunks left empty are deleted with their buffers.
    std::erase_if(set.chunks, [&](std::unique_ptr<Set::Chunk>& c) {
        if (!c->members.empty())
            return false;
        set.ReleaseChunk(*c, true);
        changed = true;
        return true;
    });

    const bool faces = IsFacePass(pass);
    // One builder and one pair of index arrays serve every chunk, so their room is reused.
    ChunkBuilder b(pass, colour, view->Forward());
    std::vector<uint32_t> indices;
    std::vector<uint16_t> shortIndices;
    for (auto& cp : set.chunks) {
        Set::Chunk& c = *cp;
        // A clean chunk keeps its buffers as they are.
        if (!c.dirty)
            continue;
        changed = true;
        // Only a rebuilt chunk can have changed its members.
        for (size_t i = 0; i < c.members.size(); ++i)
            set.where[c.members[i].object] = {&c, i};
        ++m_stats.chunksRebuilt;
        b.Reset();
        // Edge passes end each object, so duplicate edges are merged within one object only.
        for (const Set::Member& m : c.members) {
            const int n = m.object->GetNumRenderMeshes(view->GetMapView());
            for (int i = 0; i < n; ++i)
                if (CRenderMesh* mesh = m.object->GetRenderMesh(i, view->GetMapView()))
                    b.AddMesh(mesh);
            if (!faces)
                b.EndObject();
        }
        indices.clear();
        c.groups.clear();
        // Groups are laid end to end, in the map's order, in one index array; each records its
        // first index and count. Lists left empty from earlier chunks are skipped.
        for (auto& [key, list] : b.groups) {
            if (list.empty())
                continue;
            c.groups.push_back({key, uint32_t(indices.size()), uint32_t(list.size())});
            indices.insert(indices.end(), list.begin(), list.end());
        }
        c.lo = b.lo;
        c.hi = b.hi;
        c.opaque = !faces && b.opaque;
        c.empty = indices.empty();
        // Outline edges are numbered in the order of their vertices, so they
        // draw as arrays and need no index buffer of their own.
        c.inOrder = !faces;
        // Edge chunks stay in order when index i is i for every i, as EndObject numbers them.
        for (size_t i = 0; i < indices.size() && c.inOrder; ++i)
            c.inOrder = indices[i] == i;
        if (!c.vbo)
            glGenBuffers(1, &c.vbo);
        // An in-order chunk gives up its index buffer; one that needs indices gets one.
        if (c.inOrder && c.ibo) {
            glDeleteBuffers(1, &c.ibo);
            c.ibo = 0;
        }
        if (!c.inOrder && !c.ibo)
            glGenBuffers(1, &c.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        // The whole vertex array replaces the buffer's contents.
        if (faces)
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.faces.size() * sizeof(FaceVertex)), b.faces.data(),
                         GL_STATIC_DRAW);
        else
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.edges.size() * sizeof(EdgeVertex)), b.edges.data(),
                         GL_STATIC_DRAW);
        // Binds 0 for an in-order chunk, so no index buffer is used.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
        // A chunk of at most 65536 vertices numbers them in half the room.
        const size_t vertexCount = faces ? b.faces.size() : b.edges.size();
        // Indices up to 65535 fit 16 bits: 40000 vertices take 2 bytes an index instead of 4.
        c.shortIndices = !c.inOrder && vertexCount <= 65536;
        if (c.shortIndices) {
            shortIndices.assign(indices.begin(), indices.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shortIndices.size() * sizeof(uint16_t)),
                         shortIndices.data(), GL_STATIC_DRAW);
        } else if (!c.inOrder) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_STATIC_DRAW);
        }
        c.dirty = false;
    }
    // Buffers are unbound so later client-array drawing is not read as offsets into them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // This walk and order become the last ones; the old arrays are emptied at the next Prepare and
    // keep their room.
    set.lastWalk.swap(set.walk);
    set.order.swap(set.nextOrder);
    // Prepare's counters join the totals here; Render's join in AddTotals.
    m_totals.chunksRebuilt += m_stats.chunksRebuilt;
    m_totals.objectsRebuilt += m_stats.objectsRebuilt;
    m_totals.missedChanges += m_stats.missedChanges;
    return changed;
}

// Draws the set Prepare built for the same arguments: chunks first, then the callback objects.
void CViewBatches::Render(CRenderView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback,
                          uint32_t state, uint32_t blend, uint32_t colour)
{
    if (!list)
        return;
    Set& set = SetFor(view, list, pass, colour);
    const bool faces = IsFacePass(pass);

    // Draw the chunks that lie in the view.
    float proj[16], model[16], mvp[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    // proj·model, from object to clip coordinates, for culling.
    Multiply(proj, model, mvp);
    // Any compiled-array lock is released before the array pointers move into buffers.
    R_glUnlockArrays();
    bool bound = false;
    for (auto& cp : set.chunks) {
        Set::Chunk& c = *cp;
        if (c.empty)
            continue;
        if (OutsideView(mvp, c.lo, c.hi)) {
            ++m_stats.chunksCulled;
            continue;
        }
        ++m_stats.chunksDrawn;
        m_stats.objectsBatched += int(c.members.size());
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
        bound = true;
        // The wanted texture units are reset, then the caller's state is taken with its array
        // enables replaced: vertex array on, index off, colour on except in the lit pass, normals
        // only for faces.
        R_glResetWantedUnits();
        r_glWanted.stateBits = (state & ~(GLS_VERTEX_ARRAY_MASK | GLS_NORMAL_ARRAY_MASK | GLS_COLOR_ARRAY_MASK |
                                          GLS_INDEX_ARRAY_MASK)) |
                               GLS_VERTEX_ARRAY_ON | GLS_INDEX_ARRAY_OFF |
                               // Lit faces take the material; their colour is not read.
                               (pass == kShadedLit ? GLS_COLOR_ARRAY_OFF : GLS_COLOR_ARRAY_ON) |
                               (faces ? GLS_NORMAL_ARRAY_ON : GLS_NORMAL_ARRAY_OFF);
        // Alpha blending of opaque lines writes what blending off writes.
        r_glWanted.blendBits = c.opaque && (blend & GLB_EQ_MASK) == GLB_EQ_ADD ? GLB_START : blend;
        // The cache is told the pointers are the buffer's, so it neither
        // sets them now nor believes a client array is still in place.
        for (glState_s* s : {&r_glWanted, &r_glCurrent}) {
            // Both wanted and current get the marker and these formats, so the commit below sees
            // no pointer change and leaves the pointers to the gl*Pointer calls after it.
            s->vertexPointer = s->normalPointer = s->colorPointer = kBufferPointer;
            s->vertexSize = 3, s->vertexType = GL_FLOAT, s->vertexStride = 0;
            s->normalType = GL_FLOAT, s->normalStride = 0;
            s->colorSize = 4, s->colorType = GL_UNSIGNED_BYTE, s->colorStride = 0;
            s->units[0].texCoordPointer = kBufferPointer;
            s->units[0].texCoordSize = 2, s->units[0].texCoordType = GL_FLOAT, s->units[0].texCoordStride = 0;
        }
        // Enables the arrays while the chunk's buffers are bound.
        R_glCommitState();
        const GLsizei stride = faces ? GLsizei(sizeof(FaceVertex)) : GLsizei(sizeof(EdgeVertex));
        // With a buffer bound, pointers are byte offsets: position at 0, colour at 32 in a
        // FaceVertex or 12 in an EdgeVertex, normal at 12, coordinates at 24.
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       reinterpret_cast<const void*>(faces ? offsetof(FaceVertex, c) : offsetof(EdgeVertex, c)));
        if (faces) {
            glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(FaceVertex, n)));
            // Selects client texture unit 0, when the entry point exists, so the coordinates go to
            // unit 0.
            if (r_glCaps.glClientActiveTextureARB)
                r_glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB);
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(FaceVertex, t)));
        }
        for (const Group& g : c.groups) {
            if (faces) {
                // Each face group binds its texture with modulate, and the coordinate array only
                // when textured; the lit pass also sets ambient and diffuse from the group's
                // material.
                glTexUnit_s& u = r_glWanted.units[0];
                u.texture = g.key.texture;
                u.unitBits = GLTU_ENV_MODULATE | (g.key.texture ? GLTU_TEXCOORD_ARRAY_ON : GLTU_TEXCOORD_ARRAY_OFF);
                R_glCommitState();
                if (pass == kShadedLit) {
                    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, g.key.material);
                    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, g.key.material);
                }
            }
            // In-order chunks draw vertex ranges; others draw index ranges offset in bytes: a
            // group from index 600 starts at byte 1200 with 16-bit indices, 2400 with 32-bit ones.
            if (c.inOrder)
                glDrawArrays(GL_LINES, GLint(g.first), GLsizei(g.count));
            else if (c.shortIndices)
                glDrawElements(faces ? GL_TRIANGLES : GL_LINES, GLsizei(g.count), GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(uintptr_t(g.first) * sizeof(uint16_t)));
            else
                glDrawElements(faces ? GL_TRIANGLES : GL_LINES, GLsizei(g.count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(uintptr_t(g.first) * sizeof(uint32_t)));
        }
    }
    // Unbinds only if a chunk was drawn, so a fully culled set makes no buffer calls.
    if (bound) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Callback objects follow the batches, entities last, in the order Prepare met them.
    for (CMapObject* o : set.others)
        DrawThroughCallback(o, view, callback, state, blend, colour);
    for (CMapObject* e : set.entities)
        DrawThroughCallback(e, view, callback, state, blend, colour);
    m_stats.objectsThroughCallbacks = int(set.others.size() + set.entities.size());
    AddTotals();
}

// Adds Render's counters to the totals.
void CViewBatches::AddTotals()
{
    m_totals.chunksDrawn += m_stats.chunksDrawn;
    m_totals.chunksCulled += m_stats.chunksCulled;
    m_totals.objectsBatched += m_stats.objectsBatched;
    m_totals.objectsThroughCallbacks += m_stats.objectsThroughCallbacks;
}

namespace {
void DrainErrors()
{
    // Discards pending errors, reading at most 16 so the loop ends, so later checks see only the
    // save's own errors.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}
}  // namespace

// gl true deletes the objects in the current context; gl false only forgets their names and also
// clears unusable.
void CViewBatches::ReleaseScene(bool gl)
{
    if (gl && m_scene.fbo)
        glDeleteFramebuffers(1, &m_scene.fbo);
    if (gl && m_scene.colour)
        glDeleteRenderbuffers(1, &m_scene.colour);
    if (gl && m_scene.depth)
        glDeleteRenderbuffers(1, &m_scene.depth);
    m_scene.fbo = m_scene.colour = m_scene.depth = 0;
    m_scene.valid = false;
    // A new context may have other formats.
    if (!gl)
        m_scene.unusable = false;
}

// Returns true when the saved frame was copied into the current draw framebuffer. again means the
// caller saw no change and the key repeats the previous call's.
bool CViewBatches::BeginScene(uint64_t key, bool changed, int width, int height, bool withDepth)
{
    const bool again = !changed && key == m_scene.lastKey;
    m_scene.lastKey = key;
    m_scene.wantSave = false;
    // Disabled, given-up, zero-sized or scissored frames are never restored; blits are clipped by
    // the scissor test.
    if (!r_viewSceneCache || m_scene.unusable || width < 1 || height < 1 || glIsEnabled(GL_SCISSOR_TEST)) {
        m_scene.valid = false;
        return false;
    }
    // The stencil goes along with the depth: nothing tests it, and a copy of
    // whole depth-stencil words is the fast one.
    const GLbitfield buffers = GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT | m_scene.stencil : 0);
    GLint target = 0;
    // The frame is tied to the draw framebuffer it was taken from.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // Everything must match the saved frame: key, size, target and whether depth was kept.
    if (again && m_scene.valid && m_scene.key == key && m_scene.width == width && m_scene.height == height &&
        m_scene.target == target && m_scene.withDepth == withDepth) {
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        // The read binding is put back after the copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scene.fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, buffers, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        ++m_stats.scenesRestored;
        ++m_totals.scenesRestored;
        return true;
    }
    m_scene.valid = false;
    // A frame is saved only at its second unchanged showing: key K changed draws without saving, K
    // again unchanged draws and saves, K a third time restores.
    m_scene.wantSave = again;
    m_scene.key = key;
    m_scene.withDepth = withDepth;
    // A new size or target drops the old framebuffer; SaveScene makes a fitting one.
    if (m_scene.width != width || m_scene.height != height || m_scene.target != target)
        ReleaseScene(true);
    m_scene.width = width;
    m_scene.height = height;
    m_scene.target = target;
    return false;
}

// Saves the frame just drawn when BeginScene asked for it; the request lasts one frame.
void CViewBatches::EndScene()
{
    if (m_scene.wantSave)
        SaveScene();
    m_scene.wantSave = false;
}

void CViewBatches::SaveScene()
{
    const int width = m_scene.width, height = m_scene.height;
    // valid stays false unless the copy finishes without error.
    m_scene.valid = false;
    GLint target = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    DrainErrors();
    // A frame drawn into another target is not saved.
    if (target != m_scene.target)
        return;
    if (!m_scene.fbo) {
        // A copy is exact only between buffers of the same formats: 8 bits
        // a colour channel, the window's own depth (and stencil) layout, no
        // multisampling.
        GLint r = 0, g = 0, b = 0, depth = 0, stencil = 0, samples = 0;
        glGetIntegerv(GL_RED_BITS, &r);
        glGetIntegerv(GL_GREEN_BITS, &g);
        glGetIntegerv(GL_BLUE_BITS, &b);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        glGetIntegerv(GL_SAMPLES, &samples);
        GLenum depthFormat = 0;
        // Only these three depth layouts have a matching renderbuffer format here; any other gives
        // up the cache.
        if (depth == 24 && stencil == 8)
            depthFormat = GL_DEPTH24_STENCIL8;
        else if (depth == 24 && stencil == 0)
            depthFormat = GL_DEPTH_COMPONENT24;
        else if (depth == 16 && stencil == 0)
            depthFormat = GL_DEPTH_COMPONENT16;
        // Errors from the queries themselves also give up, since DrainErrors cleared the older
        // ones.
        if (r != 8 || g != 8 || b != 8 || samples > 0 || !depthFormat || glGetError() != GL_NO_ERROR) {
            m_scene.unusable = true;
            return;
        }
        glGenFramebuffers(1, &m_scene.fbo);
        glGenRenderbuffers(1, &m_scene.colour);
        glGenRenderbuffers(1, &m_scene.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_scene.colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_scene.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scene.fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_scene.colour);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_scene.depth);
        // Depth and stencil share one renderbuffer when the window has a stencil.
        if (stencil)
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_scene.depth);
        // Remembered so every later copy also takes the stencil.
        m_scene.stencil = stencil ? GL_STENCIL_BUFFER_BIT : 0;
        const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The caller's draw binding is back before any early return.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
        // An incomplete or failed framebuffer is deleted and the cache given up until Forget.
        if (!complete || glGetError() != GL_NO_ERROR) {
            ReleaseScene(true);
            m_scene.unusable = true;
            return;
        }
    }
    // Copies the window's frame into the saved framebuffer at the same size.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scene.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                      GL_COLOR_BUFFER_BIT | (m_scene.withDepth ? GL_DEPTH_BUFFER_BIT | m_scene.stencil : 0),
                      GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    // A failed copy gives up the cache as well.
    if (glGetError() != GL_NO_ERROR) {
        ReleaseScene(true);
        m_scene.unusable = true;
        return;
    }
    m_scene.valid = true;
}

