#define GL_GLEXT_PROTOTYPES 1
#include "editor/render/CViewBatches.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/CShader.h"
#include "editor/render/RGL.h"
#include "editor/views/CMapView.h"

namespace {
constexpr size_t kChunkObjects = 256;

// A pointer no array is ever at: the cache's idea of the array pointers
// while (and after) buffer objects supplied them, so its next commit of a
// real array sets the pointer again.
const void* const kBufferPointer = reinterpret_cast<const void*>(uintptr_t(0) - 64);

struct FaceVertex {
    float p[3];
    float n[3];
    float t[2];
    uint32_t c;
};
static_assert(sizeof(FaceVertex) == 36);
struct EdgeVertex {
    float p[3];
    uint32_t c;
};
static_assert(sizeof(EdgeVertex) == 16);

bool IsFacePass(int pass) { return pass == CViewBatches::kShadedLit || pass == CViewBatches::kShadedUnlit; }

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }
CRenderMesh::poly_s* NextPoly(CRenderMesh::poly_s* p) { return static_cast<CRenderMesh::poly_s*>(p->next); }

RTex_s* ShaderTexture(CShader* s) { return s ? s->GetGLTexture() : nullptr; }

class Hash {
public:
    void Word(uint32_t w) { m_h = (m_h ^ w) * 0x100000001b3ull; }
    void Ptr(const void* p)
    {
        const uint64_t v = uint64_t(uintptr_t(p));
        Word(uint32_t(v));
        Word(uint32_t(v >> 32));
    }
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Vec3s(const vec3* v, int n)
    {
        if (!v)
            return Word(0);
        for (int i = 0; i < n; ++i) {
            Float(v[i].x);
            Float(v[i].y);
            Float(v[i].z);
        }
    }
    uint64_t Value() const { return m_h; }

private:
    uint64_t m_h = 0xcbf29ce484222325ull;
};

// Whether the batches draw this mesh exactly as its callback would.
bool Batchable(CRenderMesh* m, int pass)
{
    if (!m->m_positions)
        return true;  // draws nothing either way
    if (m->m_kind != CRenderMesh::kTriangles && m->m_primitiveCount > 0)
        return false;
    if (IsFacePass(pass)) {
        if (m->m_primitiveCount > 0) {
            RTex_s* tex = ShaderTexture(m->m_shader);
            if (!tex)
                tex = m->m_texture;
            if (tex && !m->m_texCoords)
                return false;
        }
        for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
            RTex_s* tex = ShaderTexture(p->m_shader);
            if ((tex && !m->m_texCoords) || (!tex && p->m_texture))
                return false;
        }
        return true;
    }
    if (pass == CViewBatches::kOutline)
        return !m->m_2DVariant && !m->m_texture;
    return true;
}

void HashMesh(Hash& h, CRenderMesh* m, int pass)
{
    h.Ptr(m);
    h.Word(uint32_t(m->m_kind));
    h.Word(uint32_t(m->m_vertexCount));
    h.Word(uint32_t(m->m_primitiveCount));
    h.Word(m->m_color2DWire);
    h.Word(m->m_color3DShaded);
    h.Word(m->m_color3DWire);
    h.Word(uint32_t(m->m_acceptsTint) | uint32_t(m->m_draw3DWire) << 1 | uint32_t(m->m_2DVariant) << 2);
    for (float f : m->m_material)
        h.Float(f);
    h.Ptr(m->m_positions);
    if (!m->m_positions)
        return;
    h.Vec3s(m->m_positions, m->m_vertexCount);
    const bool faces = IsFacePass(pass);
    if (faces) {
        h.Vec3s(m->m_normals, m->m_vertexCount);
        h.Ptr(ShaderTexture(m->m_shader));
        h.Ptr(m->m_texture);
        if (m->m_texCoords)
            for (int i = 0; i < m->m_vertexCount; ++i) {
                h.Float(m->m_texCoords[i].x);
                h.Float(m->m_texCoords[i].y);
            }
    }
    if (m->m_indices)
        for (int i = 0; i < m->m_primitiveCount * 3; ++i)
            h.Word(m->m_indices[i]);
    for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p)) {
        h.Word(uint32_t(p->m_indexCount));
        for (int i = 0; i < p->m_indexCount; ++i)
            h.Word(p->m_indices[i]);
        if (faces) {
            h.Ptr(ShaderTexture(p->m_shader));
            h.Word(p->m_ownColor ? p->m_color : 0x5a5a5a5au);
        }
    }
}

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

struct Group {
    GroupKey key;
    uint32_t first;
    uint32_t count;
};

// Builds one chunk's vertices and indices for a pass.
class ChunkBuilder {
public:
    ChunkBuilder(int pass, uint32_t colour) : m_pass(pass), m_colour(colour) {}

    void AddMesh(CRenderMesh* m)
    {
        if (!m->m_positions || m->m_vertexCount < 1)
            return;
        if (IsFacePass(m_pass))
            AddFaces(m);
        else
            AddEdges(m);
    }

    std::vector<FaceVertex> faces;
    std::vector<EdgeVertex> edges;
    std::map<GroupKey, std::vector<uint32_t>> groups;
    vec3 lo = vec3::bogus_max, hi = vec3::bogus_min;

private:
    bool Valid(CRenderMesh* m, int index) const { return index >= 0 && index < m->m_vertexCount; }

    void Grow(const vec3& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }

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

    GroupKey Key(CRenderMesh* m, RTex_s* tex) const
    {
        GroupKey k{tex, {0, 0, 0, 0}};
        if (m_pass == CViewBatches::kShadedLit)
            std::memcpy(k.material, m->m_material, sizeof k.material);
        return k;
    }

    void AddFaces(CRenderMesh* m)
    {
        const uint32_t meshColour =
            m_colour != R_COLOR_MESH && m->m_acceptsTint ? m_colour : m->m_color3DShaded;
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
            if (p->m_indexCount < 3 || !p->m_indices)
                continue;
            bool ok = true;
            for (int i = 0; i < p->m_indexCount && ok; ++i)
                ok = Valid(m, p->m_indices[i]);
            if (!ok)
                continue;
            RTex_s* tex = ShaderTexture(p->m_shader);
            const uint32_t colour = p->m_ownColor ? p->m_color : meshColour;
            std::vector<uint32_t>& out = groups[Key(m, tex)];
            // A convex polygon drawn as the fan OpenGL makes of it.
            const uint32_t first = uint32_t(faces.size());
            for (int i = 0; i < p->m_indexCount; ++i)
                FaceVertexOf(m, p->m_indices[i], colour);
            for (int i = 1; i + 1 < p->m_indexCount; ++i) {
                out.push_back(first);
                out.push_back(first + uint32_t(i));
                out.push_back(first + uint32_t(i) + 1);
            }
        }
    }

    uint32_t EdgeVertexOf(CRenderMesh* m, int i, uint32_t colour)
    {
        const vec3& p = m->m_positions[i];
        Grow(p);
        edges.push_back({{p.x, p.y, p.z}, colour});
        return uint32_t(edges.size() - 1);
    }

    void Loop(CRenderMesh* m, const uint16_t* idx, int n, uint32_t colour, std::vector<uint32_t>& out)
    {
        for (int i = 0; i < n; ++i)
            if (!Valid(m, idx[i]))
                return;
        const uint32_t first = uint32_t(edges.size());
        for (int i = 0; i < n; ++i)
            EdgeVertexOf(m, idx[i], colour);
        if (n == 2) {
            out.push_back(first);
            out.push_back(first + 1);
            return;
        }
        for (int i = 0; i < n; ++i) {
            out.push_back(first + uint32_t(i));
            out.push_back(first + uint32_t((i + 1) % n));
        }
    }

    void AddEdges(CRenderMesh* m)
    {
        uint32_t colour;
        if (m_pass == CViewBatches::kWire) {
            if (!m->m_draw3DWire)
                return;
            colour = m_colour == R_COLOR_RED ? m_colour : m->m_color3DWire;
        } else {
            colour = m_colour != R_COLOR_MESH && m->m_acceptsTint ? m_colour : m->m_color2DWire;
        }
        std::vector<uint32_t>& out = groups[GroupKey{nullptr, {0, 0, 0, 0}}];
        if (m->m_primitiveCount > 0 && m->m_indices)
            for (int t = 0; t < m->m_primitiveCount; ++t)
                Loop(m, m->m_indices + t * 3, 3, colour, out);
        for (CRenderMesh::poly_s* p = m->m_polys.head; p; p = NextPoly(p))
            if (p->m_indexCount >= 2 && p->m_indices)
                Loop(m, p->m_indices, p->m_indexCount, colour, out);
    }

    int m_pass;
    uint32_t m_colour;
};

bool OutsideView(const float mvp[16], const vec3& lo, const vec3& hi)
{
    // Outside when all eight corners lie beyond one clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int c = 0; c < 8; ++c) {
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

struct CViewBatches::Set {
    struct Member {
        CMapObject* object;
        uint64_t fingerprint;
        uint32_t seen;
    };
    struct Chunk {
        std::vector<Member> members;
        GLuint vbo = 0, ibo = 0;
        std::vector<Group> groups;
        vec3 lo, hi;
        bool dirty = true;
        bool empty = true;
    };
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::unordered_map<CMapObject*, std::pair<Chunk*, size_t>> where;
    uint32_t frame = 0;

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
CViewBatches::~CViewBatches() { Forget(); }

bool CViewBatches::HoldsGLObjects() const
{
    for (const auto& [key, set] : m_sets)
        for (const auto& c : set->chunks)
            if (c->vbo || c->ibo)
                return true;
    return false;
}

void CViewBatches::Release()
{
    for (auto& [key, set] : m_sets)
        for (auto& c : set->chunks)
            set->ReleaseChunk(*c, true);
    m_sets.clear();
}

void CViewBatches::Forget() { m_sets.clear(); }

CViewBatches::Stats CViewBatches::TakeTotals()
{
    Stats t = m_totals;
    m_totals = Stats();
    return t;
}

namespace {
uint64_t Fingerprint(CMapObject* o, CMapView* view, int pass, bool* batchable)
{
    Hash h;
    *batchable = true;
    const int n = o->GetNumRenderMeshes(view);
    h.Word(uint32_t(n));
    for (int i = 0; i < n; ++i) {
        CRenderMesh* m = o->GetRenderMesh(i, view);
        if (!m) {
            h.Word(0);
            continue;
        }
        if (!Batchable(m, pass)) {
            *batchable = false;
            return 0;
        }
        HashMesh(h, m, pass);
    }
    return h.Value();
}

void DrawThroughCallback(CMapObject* o, CMapView* view, RMeshCallback callback, uint32_t state, uint32_t blend,
                         uint32_t colour)
{
    const int n = o->GetNumRenderMeshes(view);
    for (int i = 0; i < n; ++i)
        if (CRenderMesh* mesh = o->GetRenderMesh(i, view))
            callback(mesh, state, blend, colour);
}
}  // namespace

void CViewBatches::Draw(CMapView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback,
                        uint32_t state, uint32_t blend, uint32_t colour)
{
    m_stats = Stats();
    if (!list)
        return;
    std::unique_ptr<Set>& slot = m_sets[{list, pass, colour}];
    if (!slot)
        slot = std::make_unique<Set>();
    Set& set = *slot;
    const uint32_t frame = ++set.frame;

    // The walk of the unbatched drawing: the same objects, the same entity
    // reordering, the same rule for walks in progress.
    COrvexDoc* doc = view->GetDocument();
    const bool reorder = !list->IsWalking() && !(doc && doc->IsWalking());
    std::vector<CMapObject*> entities, others;
    std::vector<Set::Member> added;
    for (CMapObject* o = list->head; o;) {
        CMapObject* next = NextObject(o);
        if (o->IsVisible()) {
            if (o->GetClass() == CMapObject::kClassEntity) {
                entities.push_back(o);
                if (reorder)
                    list->RemoveItem(o);
            } else {
                bool batchable = true;
                const uint64_t fp = Fingerprint(o, view, pass, &batchable);
                auto it = set.where.find(o);
                if (!batchable) {
                    others.push_back(o);
                } else if (it != set.where.end()) {
                    Set::Member& m = it->second.first->members[it->second.second];
                    if (m.fingerprint != fp) {
                        m.fingerprint = fp;
                        it->second.first->dirty = true;
                        ++m_stats.objectsRebuilt;
                    }
                    m.seen = frame;
                } else {
                    added.push_back({o, fp, frame});
                    ++m_stats.objectsRebuilt;
                }
            }
        }
        o = next;
    }
    if (reorder)
        for (CMapObject* e : entities)
            list->AddItem(e);

    // Members that left go; new ones fill the last chunk, then new chunks.
    for (auto& c : set.chunks) {
        const size_t before = c->members.size();
        std::erase_if(c->members, [&](const Set::Member& m) {
            if (m.seen == frame)
                return false;
            set.where.erase(m.object);
            return true;
        });
        if (c->members.size() != before)
            c->dirty = true;
    }
    for (const Set::Member& m : added) {
        if (set.chunks.empty() || set.chunks.back()->members.size() >= kChunkObjects)
            set.chunks.push_back(std::make_unique<Set::Chunk>());
        set.chunks.back()->members.push_back(m);
        set.chunks.back()->dirty = true;
    }
    std::erase_if(set.chunks, [&](std::unique_ptr<Set::Chunk>& c) {
        if (!c->members.empty())
            return false;
        set.ReleaseChunk(*c, true);
        return true;
    });

    const bool faces = IsFacePass(pass);
    for (auto& cp : set.chunks) {
        Set::Chunk& c = *cp;
        if (!c.dirty)
            continue;
        // Only a rebuilt chunk can have changed its members.
        for (size_t i = 0; i < c.members.size(); ++i)
            set.where[c.members[i].object] = {&c, i};
        ++m_stats.chunksRebuilt;
        ChunkBuilder b(pass, colour);
        for (const Set::Member& m : c.members) {
            const int n = m.object->GetNumRenderMeshes(view);
            for (int i = 0; i < n; ++i)
                if (CRenderMesh* mesh = m.object->GetRenderMesh(i, view))
                    b.AddMesh(mesh);
        }
        std::vector<uint32_t> indices;
        c.groups.clear();
        for (auto& [key, list] : b.groups) {
            if (list.empty())
                continue;
            c.groups.push_back({key, uint32_t(indices.size()), uint32_t(list.size())});
            indices.insert(indices.end(), list.begin(), list.end());
        }
        c.lo = b.lo;
        c.hi = b.hi;
        c.empty = indices.empty();
        if (!c.vbo)
            glGenBuffers(1, &c.vbo);
        if (!c.ibo)
            glGenBuffers(1, &c.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        if (faces)
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.faces.size() * sizeof(FaceVertex)), b.faces.data(),
                         GL_STATIC_DRAW);
        else
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.edges.size() * sizeof(EdgeVertex)), b.edges.data(),
                         GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        c.dirty = false;
    }
    // Draw the chunks that lie in the view.
    float proj[16], model[16], mvp[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    Multiply(proj, model, mvp);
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
        R_glResetWantedUnits();
        r_glWanted.stateBits = (state & ~(GLS_VERTEX_ARRAY_MASK | GLS_NORMAL_ARRAY_MASK | GLS_COLOR_ARRAY_MASK |
                                          GLS_INDEX_ARRAY_MASK)) |
                               GLS_VERTEX_ARRAY_ON | GLS_COLOR_ARRAY_ON | GLS_INDEX_ARRAY_OFF |
                               (faces ? GLS_NORMAL_ARRAY_ON : GLS_NORMAL_ARRAY_OFF);
        r_glWanted.blendBits = blend;
        // The cache is told the pointers are the buffer's, so it neither
        // sets them now nor believes a client array is still in place.
        for (glState_s* s : {&r_glWanted, &r_glCurrent}) {
            s->vertexPointer = s->normalPointer = s->colorPointer = kBufferPointer;
            s->vertexSize = 3, s->vertexType = GL_FLOAT, s->vertexStride = 0;
            s->normalType = GL_FLOAT, s->normalStride = 0;
            s->colorSize = 4, s->colorType = GL_UNSIGNED_BYTE, s->colorStride = 0;
            s->units[0].texCoordPointer = kBufferPointer;
            s->units[0].texCoordSize = 2, s->units[0].texCoordType = GL_FLOAT, s->units[0].texCoordStride = 0;
        }
        R_glCommitState();
        const GLsizei stride = faces ? GLsizei(sizeof(FaceVertex)) : GLsizei(sizeof(EdgeVertex));
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       reinterpret_cast<const void*>(faces ? offsetof(FaceVertex, c) : offsetof(EdgeVertex, c)));
        if (faces) {
            glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(FaceVertex, n)));
            if (r_glCaps.glClientActiveTextureARB)
                r_glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB);
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(FaceVertex, t)));
        }
        for (const Group& g : c.groups) {
            if (faces) {
                glTexUnit_s& u = r_glWanted.units[0];
                u.texture = g.key.texture;
                u.unitBits = GLTU_ENV_MODULATE | (g.key.texture ? GLTU_TEXCOORD_ARRAY_ON : GLTU_TEXCOORD_ARRAY_OFF);
                R_glCommitState();
                if (pass == kShadedLit) {
                    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, g.key.material);
                    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, g.key.material);
                }
            }
            glDrawElements(faces ? GL_TRIANGLES : GL_LINES, GLsizei(g.count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(uintptr_t(g.first) * sizeof(uint32_t)));
        }
    }
    if (bound) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    for (CMapObject* o : others)
        DrawThroughCallback(o, view, callback, state, blend, colour);
    for (CMapObject* e : entities)
        DrawThroughCallback(e, view, callback, state, blend, colour);
    m_stats.objectsThroughCallbacks = int(others.size() + entities.size());

    m_totals.chunksDrawn += m_stats.chunksDrawn;
    m_totals.chunksCulled += m_stats.chunksCulled;
    m_totals.chunksRebuilt += m_stats.chunksRebuilt;
    m_totals.objectsRebuilt += m_stats.objectsRebuilt;
    m_totals.objectsBatched += m_stats.objectsBatched;
    m_totals.objectsThroughCallbacks += m_stats.objectsThroughCallbacks;
}
