#pragma once
// An edit as one exact map p -> m (p - centre) + centre + move, in doubles:
// a move, a turn, a mirror or a scale as the user gave it. Every object the
// edit changes (brush points, entity positions and origin keys) is carried
// by the same map, so points on one plane before it are on one plane after.
#include "foundation/dmat3x3.h"
#include "foundation/dvec3.h"

// a + b as their shortest decimal texts add up, read back: "1020.4650878906"
// moved by 16 is "1036.4650878906", 448 moved by 0.1 is 448.1, where the sum
// in binary may land a step beside it. Whole and binary steps need no text.
double DecimalSum(double a, double b);
// The same by the texts themselves, written and read: what DecimalSum must
// give bit for bit, for checks.
double DecimalSumByText(double a, double b);

struct EditMap {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double centre[3] = {0, 0, 0};
    double move[3] = {0, 0, 0};
    // m is a signed permutation of the axes: out[i] = sign[i] * in[axis[i]].
    bool axial = true;
    int axis[3] = {0, 1, 2};
    double sign[3] = {1, 1, 1};

    static EditMap Move(const dvec3& delta);
    static EditMap Turn(const dmat3x3& turn, const dvec3& centre);
    // The mirror in the plane through origin across normal.
    static EditMap Mirror(const dvec3& origin, const dvec3& normal);
    static EditMap Scale(const dvec3& scale, const dvec3& centre);
    // The same from the editor's single floats: a matrix within their
    // rounding of quarter turns is taken as exactly that, and the amounts as
    // the decimals they were given as.
    static EditMap Move(const vec3& delta) { return Move(AsTyped(delta)); }
    static EditMap Turn(const mat3x3& turn, const vec3& centre) { return Turn(dmat3x3::FromFloat(turn), dvec3(centre)); }
    static EditMap Mirror(const vec3& origin, const vec3& normal) { return Mirror(dvec3(origin), dvec3(normal)); }
    static EditMap Scale(const vec3& scale, const vec3& centre) { return Scale(dvec3(scale), dvec3(centre)); }

    // Rows that take one coordinate across (a move, a quarter turn, a mirror
    // across an axis, an unscaled axis) add their decimals as texts do, so
    // the unmoved keep their numbers and whole numbers stay whole.
    void Apply(const double in[3], double out[3]) const;
    dvec3 Apply(const dvec3& p) const;
    // The same without the decimal texts, for checks; inline, as the checks
    // run for every corner an edit moves.
    void ApplyInBinary(const double in[3], double out[3]) const
    {
        double q[3];
        for (int i = 0; i < 3; ++i) {
            q[i] = centre[i] + move[i];
            for (int j = 0; j < 3; ++j)
                q[i] += m[i][j] * (in[j] - centre[j]);
        }
        for (int i = 0; i < 3; ++i)
            out[i] = q[i];
    }
    // Whether the map turns a face inside out.
    bool Mirrors() const;

private:
    void FindAxes();
    // Whether row i is one coordinate of the input, signed.
    int RowAxis(int i) const;
};
