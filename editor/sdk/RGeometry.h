#pragma once
// Geometry helpers shared by the views, the entities and the plug-in's
// brushes. Nothing here touches OpenGL, so it may be called with no context.
#include "foundation/Math.h"

class CRenderMesh;

// Texture-space s and t directions of a triangle: the directions in the
// triangle's plane along which s and t change, negated and of unit length.
// A degenerate triangle (collinear points, or a normal in its plane) gives
// (1, 0, 0) and (0, 1, 0).
void R_GetTXSpaceVecs(const vec3* const points[3], const vec3* normal, const vec2* const st[3], vec3 out[2]);

// The eight corners of the box, top face (max z) first, each face in the
// order (min x, min y), (min x, max y), (max x, max y), (max x, min y).
void R_ExtractBBoxPoints(const vec3& mins, const vec3& maxs, vec3 out[8]);

// Rebuilds the mesh as the box: solid gives triangles (both windings with
// bothSides), otherwise the outline of every triangle as line strips, so that
// face diagonals show.
void R_MakeBoxMeshCmds(CRenderMesh* mesh, const vec3& mins, const vec3& maxs, bool solid, bool bothSides);
