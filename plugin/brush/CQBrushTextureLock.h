#pragma once
// Lock Texture through the edits that turn, mirror, scale or snap a brush
// (and move it, in Quake and Quake 2, whose face lines hold whole shifts;
// Quake 3 moves only its shifts, CQBrush::BrushFace_t::MoveShiftsWith,
// unless the move takes a face between two base planes onto the other).
// A locked brush keeps its picture on its faces, but a face line says that
// picture only through its five alignment numbers: after such an edit every
// face takes the numbers that give, on its new plane and the base axes the
// game takes for it, the picture it had at each corner, carried to where
// the edit put that corner, and its corners are projected from them. So
// the views show what the face line says and the export writes what the
// views show. Quake 3 holds the numbers as doubles; Quake and Quake 2 write
// whole shifts and rotations and scales of six digits, so there the numbers
// are what those texts say, the nearest picture the face line can give.
// Where the picture is none a face line can give (a sloped face turned on
// a tilted axis, corners snapped to the grid one by one) the numbers give
// the nearest one over all the face's corners. A face the edit leaves
// where it was keeps its numbers.
#include <array>
#include <functional>
#include <vector>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushLinePoints.h"

class CQBrushTextureLock {
public:
    // Taken before the edit moves the vertices; holds nothing unless the
    // brush's texture is locked.
    explicit CQBrushTextureLock(const CQBrush& brush);
    // After an edit that took every point p to map(p), with the face planes
    // already recomputed.
    void Apply(CQBrush& brush, const CQBrushEditMap& map) const;
    // After an edit that took each vertex v to at[v] (a scale whose snap
    // took the brush's extent onto the new bounds).
    void ApplyPositions(CQBrush& brush, const std::vector<dvec3>& at) const;
    // After vertices moved one by one (a snap to the grid): the texture
    // follows every corner to where it went.
    void ApplyCorners(CQBrush& brush) const;
    // Whether every face is still projected on the base axes it had: then
    // a move only shifts the texture.
    bool KeepsEveryBaseAxis(const CQBrush& brush) const;

private:
    // Of each face: the vertex of every corner and the texture there, as
    // the face's numbers give it. Each keeps its texture through the edit:
    // the picture goes where the brush's corners go, mirrored with them by a
    // mirror.
    struct Held {
        bool valid = false;
        std::vector<int> vertices;
        std::vector<std::array<double, 2>> st;
        plane3 plane;         // before the edit
        int row = 0;          // the base axes before the edit
        double xScale = 1;    // whose sign the new numbers keep
        double yScale = 1;
        double lineScales[2] = {1, 1};  // as the face line says them, kept while the edit leaves them
        double rotation = 0;  // kept when the edit does not turn the texture
    };
    using Corners = std::vector<std::array<double, 3>>;
    // The five numbers whose projection on the face's base axes comes
    // nearest, summed over its corners q, to the texture each held.
    // whole: a rotation and shifts of whole numbers and scales of six
    // digits, as Quake and Quake 2 write them.
    static bool Solve(const CQBrush& brush, const CQBrush::BrushFace_t& face, const Held& held, const Corners& q,
                      bool whole, double out[5]);
    // where (vertex, out): where the edit put the vertex.
    void Carry(CQBrush& brush, const std::function<void(int, double*)>& where) const;
    // moved: where each face's corners now are. Quake and Quake 2 faces
    // keep the exact numbers beside the whole ones they take
    // (CQBrush::BrushFace_t::LockedAlignment_t).
    void Finish(CQBrush& brush, const std::vector<Corners>& moved) const;
    std::vector<Held> m_faces;
    std::vector<std::array<double, 3>> m_before;  // every vertex, before the edit
};
