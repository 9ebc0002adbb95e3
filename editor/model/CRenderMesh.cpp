/*
 * Frees and allocates a render mesh's vertex and index arrays. AllocMesh goes through FreeMesh, so
 * every allocation also counts as a change of revision.
 */
#include "editor/model/CRenderMesh.h"

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CRenderMesh)

CRenderMesh::poly_s::~poly_s() { delete[] m_indices; }

CRenderMesh::~CRenderMesh()
{
    if (m_polys.owns)
        m_polys.ReleaseList();
}

void CRenderMesh::ReleaseArrays()
{
    delete[] m_positions;
    delete[] m_normals;
    delete[] m_tangentS;
    delete[] m_tangentT;
    delete[] m_texCoords;
    delete[] m_colors;
    delete[] m_indices;
    m_positions = m_normals = m_tangentS = m_tangentT = nullptr;
    m_texCoords = nullptr;
    m_colors = nullptr;
    m_indices = nullptr;
}

void CRenderMesh::FreeMesh()
{
    ReleaseArrays();
    m_vertexCount = 0;
    m_primitiveCount = 0;
    m_polys.ReleaseList();
    Changed();
}

// A count of zero or less leaves the matching arrays null. For example, 10 triangles get an index
// array of 30 entries.
void CRenderMesh::AllocMesh(int vertexCount, int primitiveCount)
{
    FreeMesh();
    m_vertexCount = vertexCount;
    m_primitiveCount = primitiveCount;
    if (vertexCount > 0) {
        const size_t n = size_t(vertexCount);
        m_positions = new vec3[n];
        m_normals = new vec3[n];
        m_tangentS = new vec3[n];
        m_tangentT = new vec3[n];
        m_texCoords = new vec2[n];
        m_colors = new uint32_t[n];
    }
    if (primitiveCount > 0)
        m_indices = new uint16_t[size_t(primitiveCount) * 3];
}
