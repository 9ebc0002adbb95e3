#include "plugin/quake/QuakeWholePlane.h"

#include <cmath>
#include <numeric>

namespace {
// One rounding of a single float, relative; the reader rounds a plane made
// in doubles, whose own error is far smaller.
constexpr long double kRounding = 1.0L / 16777216.0L;
// Slack over one rounding for the doubles the reader worked in.
constexpr long double kSlack = 1.01L;
// The largest whole-number normal component the recovery builds; the proof
// bounds it far lower.
constexpr long long kMaxDenominator = 1LL << 24;
// The largest component of a normal recovered. A larger one is proved
// against the normals up to kProvenBound just the same, but the chance that
// the plane of a face line of some far larger normal rounds to its floats
// grows with the fourth power of its size: at this size none of nine
// million face lines of random points within the map's bounds came back
// as another plane.
constexpr long long kLargestRecovered = 1024;

// The fraction p / q of smallest q in [lo, hi], 0 < lo <= hi, by continued
// fractions; false when q would pass kMaxDenominator.
bool SimplestBetween(long double lo, long double hi, int depth, long long* p, long long* q)
{
    // The whole part is at most the numerator, which becomes the
    // denominator a level up.
    const long double whole = std::floor(lo);
    if (!(whole <= (long double)kMaxDenominator))
        return false;
    if (whole == lo || whole + 1 <= hi) {
        *p = (long long)(whole == lo ? whole : whole + 1);
        *q = 1;
        return true;
    }
    if (depth == 0)
        return false;
    // lo and hi share the whole part: the rest is 1 / y, y in [1/(hi-w), 1/(lo-w)].
    long long yp = 0, yq = 0;
    if (!SimplestBetween(1 / (hi - whole), 1 / (lo - whole), depth - 1, &yp, &yq) || yp > kMaxDenominator)
        return false;
    *p = (long long)whole * yp + yq;
    *q = yp;
    return true;
}
}  // namespace

bool QuakeWholePlane::Recover(const plane3& stored, const std::vector<const double*>& corners)
{
    const long double u[3] = {stored.a, stored.b, stored.c};
    const long double d = stored.d;
    if (!std::isfinite(double(d)) || corners.empty())
        return false;
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(u[j]) > std::fabs(u[k]))
            k = j;
    const long double length2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    if (!(std::fabs(length2 - 1) < 1e-5L))
        return false;

    // Each other component over the largest, as a fraction; both carry one
    // rounding, so the ratio lies within two of the true one. Any other
    // fraction in that interval has a denominator of at least
    // 1 / (q * width), and a reduced normal's component ratio has a
    // denominator no larger than its largest component: the fraction found
    // is the only one of components up to kProvenBound.
    long long p[3] = {0, 0, 0}, q[3] = {1, 1, 1};
    for (int j = 0; j < 3; ++j) {
        if (j == k || u[j] == 0)
            continue;
        const long double r = std::fabs(u[j] / u[k]);
        const long double half = r * 2 * kRounding * kSlack;
        if (!SimplestBetween(r - half, r + half, 40, &p[j], &q[j]))
            return false;
        if (!(1 / (q[j] * 2 * half) > (long double)kProvenBound))
            return false;
    }
    long long n = 1;
    for (int j = 0; j < 3; ++j)
        if (j != k)
            n = std::lcm(n, q[j]);
    if (n > kLargestRecovered)
        return false;
    long long whole[3];
    for (int j = 0; j < 3; ++j) {
        if (j == k)
            whole[j] = u[j] < 0 ? -n : n;
        else
            whole[j] = (u[j] < 0 ? -1 : 1) * p[j] * (n / q[j]);
    }

    // The distance: the stored one times the normal's length, within one
    // rounding of a whole number, and only one whole number so near.
    const long double length =
        std::sqrt((long double)(whole[0] * whole[0] + whole[1] * whole[1] + whole[2] * whole[2]));
    const long double scaled = d * length;
    const long double spread = std::fabs(d) * length * kRounding * kSlack + 1e-9L;
    if (!(spread < 0.25L))
        return false;
    const long double nearest = std::round(scaled);
    if (!(std::fabs(scaled - nearest) <= spread))
        return false;

    // Every corner lies where the stored plane puts it, within what the
    // stored plane's roundings allow there.
    for (const double* c : corners) {
        long double byStored = -d, byWhole = -nearest, size = std::fabs(d);
        for (int j = 0; j < 3; ++j) {
            byStored += u[j] * c[j];
            byWhole += (long double)whole[j] * c[j];
            size += std::fabs((long double)c[j]);
        }
        if (!(std::fabs(byWhole / length - byStored) <= 2 * kRounding * size + 1e-9L))
            return false;
    }
    for (int j = 0; j < 3; ++j)
        normal[j] = whole[j];
    distance = (long long)nearest;
    return true;
}
