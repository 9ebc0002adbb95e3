#include "editor/sdk/RGeometry.h"

#include "editor/model/CRenderMesh.h"

#include <cmath>
#include <cstdint>

namespace {

// A 4 x 4 system factored in place as P·A = L·U (partial pivoting).
struct LU4 {
    double a[4][4];
    int perm[4];

    // False when the matrix is singular: a pivot vanishes against the size
    // of the matrix's entries, so that rounding cannot pass for a solution.
    bool Factor()
    {
        double scale = 0;
        for (auto& row : a)
            for (double v : row) scale = std::fmax(scale, std::fabs(v));
        if (scale == 0) return false;
        const double tiny = scale * 1e-9;
        for (int i = 0; i < 4; ++i) perm[i] = i;
        for (int k = 0; k < 4; ++k) {
            int p = k;
            for (int i = k + 1; i < 4; ++i)
                if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
            if (std::fabs(a[p][k]) <= tiny) return false;
            if (p != k) {
                for (int j = 0; j < 4; ++j) std::swap(a[p][j], a[k][j]);
                std::swap(perm[p], perm[k]);
            }
            for (int i = k + 1; i < 4; ++i) {
                a[i][k] /= a[k][k];
                for (int j = k + 1; j < 4; ++j) a[i][j] -= a[i][k] * a[k][j];
            }
        }
        return true;
    }

    void Solve(const double rhs[4], double x[4]) const
    {
        double y[4];
        for (int i = 0; i < 4; ++i) {
            y[i] = rhs[perm[i]];
            for (int j = 0; j < i; ++j) y[i] -= a[i][j] * y[j];
        }
        for (int i = 3; i >= 0; --i) {
            x[i] = y[i];
            for (int j = i + 1; j < 4; ++j) x[i] -= a[i][j] * x[j];
            x[i] /= a[i][i];
        }
    }
};

vec3 NegatedDirection(const LU4& lu, double c0, double c1, double c2)
{
    const double rhs[4] = {c0, c1, c2, 0.0};
    double x[4];
    lu.Solve(rhs, x);
    vec3 v(float(-x[0]), float(-x[1]), float(-x[2]));
    return v.normalize();
}

// Solid faces as triangles; the outline strips and the reversed winding are
// derived from this one list.
constexpr int kBoxTriangles[12][3] = {
    {0, 1, 2}, {2, 3, 0}, {6, 5, 4}, {4, 7, 6}, {5, 1, 0}, {0, 4, 5},
    {3, 2, 6}, {6, 7, 3}, {0, 3, 7}, {7, 4, 0}, {6, 2, 1}, {1, 5, 6},
};

} // namespace

void R_GetTXSpaceVecs(const vec3* const points[3], const vec3* normal, const vec2* const st[3], vec3 out[2])
{
    LU4 lu;
    for (int i = 0; i < 3; ++i) {
        const vec3& p = *points[i];
        lu.a[i][0] = p.x;
        lu.a[i][1] = p.y;
        lu.a[i][2] = p.z;
        lu.a[i][3] = -1.0;
    }
    lu.a[3][0] = normal->x;
    lu.a[3][1] = normal->y;
    lu.a[3][2] = normal->z;
    lu.a[3][3] = 0.0;

    if (!lu.Factor()) {
        out[0] = vec3(1, 0, 0);
        out[1] = vec3(0, 1, 0);
        return;
    }
    out[0] = NegatedDirection(lu, st[0]->x, st[1]->x, st[2]->x);
    out[1] = NegatedDirection(lu, st[0]->y, st[1]->y, st[2]->y);
}

void R_ExtractBBoxPoints(const vec3& mins, const vec3& maxs, vec3 out[8])
{
    out[0] = vec3(mins.x, mins.y, maxs.z);
    out[1] = vec3(mins.x, maxs.y, maxs.z);
    out[2] = vec3(maxs.x, maxs.y, maxs.z);
    out[3] = vec3(maxs.x, mins.y, maxs.z);
    out[4] = vec3(mins.x, mins.y, mins.z);
    out[5] = vec3(mins.x, maxs.y, mins.z);
    out[6] = vec3(maxs.x, maxs.y, mins.z);
    out[7] = vec3(maxs.x, mins.y, mins.z);
}

void R_MakeBoxMeshCmds(CRenderMesh* mesh, const vec3& mins, const vec3& maxs, bool solid, bool bothSides)
{
    mesh->FreeMesh();
    mesh->m_shader = nullptr;
    mesh->m_texture = nullptr;
    // Arrays are the mesh's own, released by FreeMesh with delete[].
    mesh->m_vertexCount = 8;
    mesh->m_positions = new vec3[8];
    mesh->m_normals = new vec3[8];
    R_ExtractBBoxPoints(mins, maxs, mesh->m_positions);
    const float r = 1.0f / std::sqrt(2.0f);
    for (int i = 0; i < 8; ++i) mesh->m_normals[i] = vec3(r, r, 0);

    if (solid) {
        const int triangles = bothSides ? 24 : 12;
        mesh->m_kind = CRenderMesh::kTriangles;
        mesh->m_primitiveCount = triangles;
        mesh->m_indices = new uint16_t[size_t(triangles) * 3];
        uint16_t* out = mesh->m_indices;
        for (const auto& t : kBoxTriangles)
            for (int k = 0; k < 3; ++k) *out++ = uint16_t(t[k]);
        if (bothSides)
            for (const auto& t : kBoxTriangles)
                for (int k = 2; k >= 0; --k) *out++ = uint16_t(t[k]);
        return;
    }

    // Each triangle's outline as a closed strip, so face diagonals show.
    mesh->m_kind = CRenderMesh::kLineStrips;
    mesh->m_primitiveCount = 60;
    mesh->m_indices = new uint16_t[60];
    uint16_t* out = mesh->m_indices;
    for (const auto& t : kBoxTriangles) {
        for (int k = 0; k < 3; ++k) *out++ = uint16_t(t[k]);
        *out++ = uint16_t(t[0]);
        *out++ = CRenderMesh::kStripEnd;
    }
}
