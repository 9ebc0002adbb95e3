#pragma once
// What a map object hands the renderer: vertex arrays, an index list, colours,
// a texture and a pick name, plus optional polygons over the same vertices
// that carry their own texture and pick name (a brush's faces).
#include <cstddef>
#include <cstdint>

#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/Math.h"

class CShader;
class CPickObject;
struct RTex_s;

class CRenderMesh {
public:
    enum PrimitiveKind { kLineStrips = 1, kTriangles = 4 };
    // Index that ends a line strip.
    static constexpr uint16_t kStripEnd = 0xFFFF;

    // One convex polygon over the mesh's vertex arrays; owns its index array.
    struct poly_s : public CLLObject {
        poly_s() = default;
        poly_s(const poly_s&) = delete;
        poly_s& operator=(const poly_s&) = delete;
        ~poly_s() override;

        int m_indexCount = 0;
        uint16_t* m_indices = nullptr;  // released with delete[]
        CShader* m_shader = nullptr;
        RTex_s* m_texture = nullptr;
        bool m_ownColor = false;
        uint32_t m_color = 0xFFFFFFFFu;
        // Null: the mesh's pick name.
        CPickObject* m_pickName = nullptr;
    };

    CRenderMesh() = default;
    CRenderMesh(const CRenderMesh&) = delete;
    CRenderMesh& operator=(const CRenderMesh&) = delete;
    // Deletes the polygons only; owners release the arrays with FreeMesh.
    virtual ~CRenderMesh();

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // FreeMesh, then arrays for vertexCount vertices and, when primitiveCount
    // > 0, 3 x primitiveCount indices. Contents are not initialised.
    void AllocMesh(int vertexCount, int primitiveCount);
    // Releases the arrays and polygons; kind, colours, flags, shader, texture
    // and pick name stay.
    void FreeMesh();
    // Whoever changes the contents of the arrays or polygons in place (after
    // the mesh was handed out) calls this, so that the views' batches know
    // to look at them again. AllocMesh and FreeMesh count as a change.
    void Changed() { ++m_revision; }
    uint32_t Revision() const { return m_revision; }

    int m_kind = kTriangles;
    int m_vertexCount = 0;
    vec3* m_positions = nullptr;
    vec3* m_normals = nullptr;
    vec3* m_tangentS = nullptr;
    vec3* m_tangentT = nullptr;
    vec2* m_texCoords = nullptr;
    uint32_t* m_colors = nullptr;
    // Colour words hold red, green, blue, alpha bytes in memory order.
    uint32_t m_color2DWire = 0xFFFFFFFFu;
    uint32_t m_color3DShaded = 0xFFFFFFFFu;
    uint32_t m_color3DWire = 0xFFFFFFFFu;
    float m_material[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Triangles: their number; line strips: the number of index entries.
    int m_primitiveCount = 0;
    uint16_t* m_indices = nullptr;
    CShader* m_shader = nullptr;
    RTex_s* m_texture = nullptr;
    // The object picked through this mesh; null = not pickable. Selection
    // names are pointer-sized, so the pick name is the object itself.
    CPickObject* m_pickName = nullptr;
    bool m_2DVariant = false;
    bool m_acceptsTint = true;
    bool m_draw3DWire = true;
    int m_lineWidth = 1;
    CLinkedList<poly_s> m_polys{true};

private:
    void ReleaseArrays();
    uint32_t m_revision = 0;
};
