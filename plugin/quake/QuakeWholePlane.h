#pragma once
// The whole-number plane a face's stored plane was rounded from. A face read
// from a map keeps the plane of its face line's three whole-number points,
// stored as a unit normal and a distance in single floats; its whole-number
// points are not stored. Each single float lies within one rounding of the
// true value, and two whole-number normals with small components differ in
// direction by far more than that, so the ratios of the stored normal's
// components name one reduced whole-number normal, and the stored distance
// its whole-number distance. Recover answers only what the stored values
// prove: a normal no other of components up to kProvenBound could have been
// rounded to, a distance no other whole number fits, and a plane that holds
// every corner as the stored plane does.
#include <vector>

#include "foundation/Math.h"

struct QuakeWholePlane {
    // Every other reduced normal whose components are at most this large
    // rounds to other single floats: among them the normal of every face
    // line with an edge along an axis within the map's bounds of 4096.
    static constexpr long long kProvenBound = 8192;

    long long normal[3] = {};  // reduced: no common divisor
    long long distance = 0;    // normal . p = distance on the plane

    // stored: the face's plane; corners: its corners as doubles (x, y, z).
    // False when the stored plane proves no whole-number plane.
    bool Recover(const plane3& stored, const std::vector<const double*>& corners);
};
