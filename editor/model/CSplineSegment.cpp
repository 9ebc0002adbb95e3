/*
 * Hands each new segment an identity from a counter, copies segments with fresh list links, and
 * turns a segment's cubic curve into a 50-vertex line strip that picks as the segment.
 */
#include "editor/model/CSplineSegment.h"

#include "editor/model/CRenderMesh.h"
#include "editor/model/Spline.h"

int CSplineSegment::NewIdentity()
{
    // Segments are made on the user-interface thread only.
    static int next = 0;
    return next++;
}

// A copy starts dirty so its owner builds a mesh for it. Its list links start empty, and its
// parent is the source's until the new owner sets its own.
CSplineSegment::CSplineSegment(const CSplineSegment& src)
    : CPickObject(src), CLLObject(), m_p0(src.m_p0), m_p1(src.m_p1), m_p2(src.m_p2), m_p3(src.m_p3),
      m_nIdentity(src.m_nIdentity), m_nStart(src.m_nStart), m_nEnd(src.m_nEnd), m_nDuration(src.m_nDuration),
      m_bDirty(true)
{
}

CSplineSegment::~CSplineSegment() = default;

void CSplineSegment::BuildMesh(CRenderMesh* mesh)
{
    mesh->FreeMesh();
    mesh->m_kind = CRenderMesh::kLineStrips;
    // This allocates 150 index entries. The strip uses only the first 50, which is what
    // m_primitiveCount records.
    mesh->AllocMesh(kMeshVertices, kMeshVertices);
    mesh->m_primitiveCount = kMeshVertices;
    // Positions only: the drawing takes the mesh's own colour.
    delete[] mesh->m_normals;
    delete[] mesh->m_tangentS;
    delete[] mesh->m_tangentT;
    delete[] mesh->m_texCoords;
    delete[] mesh->m_colors;
    mesh->m_normals = mesh->m_tangentS = mesh->m_tangentT = nullptr;
    mesh->m_texCoords = nullptr;
    mesh->m_colors = nullptr;
    float t = 0.0f;
    for (int i = 0; i < kMeshVertices; ++i) {
        mesh->m_positions[i] = Spline_Bezier3(m_p0, m_p1, m_p2, m_p3, t);
        mesh->m_indices[i] = uint16_t(i);
        // A step of 1/49 puts vertex 0 at t = 0 and vertex 49 at about t = 1, the segment's two
        // ends.
        t += 0.020408163f;
    }
    mesh->m_pickName = this;
    mesh->m_2DVariant = false;
}
