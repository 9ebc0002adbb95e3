#pragma once
// The three points a face line gives for a brush face. The game tools read a
// face as the plane through three points. A face that keeps points (those
// its face line gave, carried through the user's edits) writes them,
// decimals included, in every game. Otherwise the points are
// whole numbers where they can be: rounding a face's own corners tilts the
// plane wherever a corner lies off the grid (a ramp cut by an axial plane),
// which opens cracks between brushes. A plane that whole-number points define
// (any plane read from a map of whole numbers) holds a lattice of such
// points, and three of them near the face's corners give exactly its plane.
// Where none do, the face takes decimal points on its own plane, in every
// game: whole ones near it would tilt it.
#include "plugin/brush/CQBrush.h"

struct QuakeFacePoints {
    enum Result {
        kOnPlane,  // three points, whole or decimal, that give the face's plane
        kNone,     // no three points, rounded or not, give the face's side
        kNoArea,   // the corners enclose no area: the face adds nothing
    };
    // In the order of a face line: the reader's plane through them faces the
    // same way as the face. The whole-number points, or when decimals is set
    // the decimal ones (a face's kept points that are not all whole, or
    // points on a plane no whole-number points give).
    long long points[3][3] = {};
    bool decimals = false;
    double decimalPoints[3][3] = {};

    // Finds the points of face. Corners that are not finite give kNone.
    Result Find(const CQBrush& brush, const CQBrush::BrushFace_t& face);
};
