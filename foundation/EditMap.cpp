#include "foundation/EditMap.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {
// A matrix entry of a float turn this close to 0 or 1 is taken as exactly
// that: the quaternion of single floats a quarter turn is made from rounds
// its entries by about a step of a float.
constexpr double kQuarterTurnEntry = 1e-5;

// A decimal number as its shortest text gives it: digits and the number of
// them after the point.
struct Decimal {
    __int128 digits = 0;
    int places = 0;
};

// Points lie within a few million units, and their texts have some
// seventeen digits: this many places keep the sum well inside 128 bits.
constexpr int kMaxPlaces = 24;

bool DecimalOf(double v, Decimal* out)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (result.ec != std::errc() || !(std::fabs(v) <= 1e12))
        return false;
    bool negative = false, after = false;
    for (const char* p = buffer; p < result.ptr; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            after = true;
        } else {
            out->digits = out->digits * 10 + (*p - '0');
            if (after && ++out->places > kMaxPlaces)
                return false;
        }
    }
    if (negative)
        out->digits = -out->digits;
    return true;
}

// Whether x is exactly its decimal text: a few binary places at most.
bool ExactDecimal(double x) { return std::fabs(x) <= 1e9 && x * 1024 == std::floor(x * 1024); }

// Whether the binary sum is already the decimal one: one term exactly its
// decimal, the sum exact and no finer than the other term, whose own
// rounding then stays within half a step of the sum.
bool BinarySumIsDecimal(double a, double b, double sum)
{
    const bool exactA = ExactDecimal(a), exactB = ExactDecimal(b);
    if (!exactA && !exactB)
        return false;
    const double back = sum - a;
    if ((a - (sum - back)) + (b - back) != 0)
        return false;
    if (exactA && exactB)
        return true;
    const double other = exactB ? a : b;
    int e = 0, es = 0;
    std::frexp(other, &e);
    std::frexp(sum, &es);
    return other == 0 || (sum != 0 && es >= e);
}

void Normalise(double v[3])
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}
}  // namespace

namespace {
// A decimal as its digits give it: the text read back, and the sum's own
// binary value when the text does not read or lies too far from it.
double ReadByText(__int128 digits, int places, double sum)
{
    const bool negative = digits < 0;
    if (negative)
        digits = -digits;
    // The digits lowest first, at least one before the point.
    char lowest[64];
    int count = 0;
    do {
        lowest[count++] = char('0' + int(digits % 10));
        digits /= 10;
    } while (digits > 0 || count <= places);
    std::string text = negative ? "-" : "";
    for (int i = count - 1; i >= 0; --i) {
        text += lowest[i];
        if (i == places && places > 0)
            text += '.';
    }
    const char* p = text.data();
    const char* end = p + text.size();
    double read = sum;
    if (std::from_chars(p, end, read).ec != std::errc() || !(std::fabs(read - sum) <= 1e-9 * (1 + std::fabs(sum))))
        return sum;
    return read;
}

// Whether a and b need the decimal sum at all; the answer when not.
bool TrivialSum(double a, double b, double* out)
{
    const double sum = a + b;
    if (b == 0) {
        *out = a;
        return true;
    }
    if (a == 0) {
        *out = b;
        return true;
    }
    // Most moves and turns are by whole or half units: no text is needed.
    if (BinarySumIsDecimal(a, b, sum)) {
        *out = sum;
        return true;
    }
    return false;
}

// Powers of ten up to 10^27, each exact in the 64-bit significand of the
// extended type (5^27 < 2^64).
static_assert(std::numeric_limits<long double>::digits >= 64, "the quick decimal read needs 64-bit significands");
constexpr long double kPowersOfTenL[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                         1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                         1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The double nearest digits / 10^places, as reading its text gives it,
// without the text: the quotient in the extended type is within two of its
// steps of the exact one, and where the whole of a margin of eight steps
// around it rounds to one double, that double is the nearest. Otherwise
// (a quotient at a hair from halfway between two doubles) the text decides.
double ReadDecimal(__int128 digits, int places, double sum)
{
    double read = sum;
    bool found = false;
    if (places >= 0 && places < int(sizeof kPowersOfTenL / sizeof kPowersOfTenL[0]) && digits != 0) {
        const bool negative = digits < 0;
        const unsigned __int128 magnitude = negative ? (unsigned __int128)(-digits) : (unsigned __int128)digits;
        const long double q = (long double)magnitude / kPowersOfTenL[places];
        constexpr long double kMargin = 0x1p-60L;
        const double low = double(q * (1 - kMargin));
        const double high = double(q * (1 + kMargin));
        if (low == high) {
            read = negative ? -low : low;
            found = true;
        }
    } else if (digits == 0) {
        read = 0.0;
        found = true;
    }
    if (!found)
        return ReadByText(digits, places, sum);
    if (!(std::fabs(read - sum) <= 1e-9 * (1 + std::fabs(sum))))
        return sum;
    return read;
}

// The decimal of a whole number is its digits; any other takes its text.
bool FastDecimalOf(double v, Decimal* out)
{
    if (std::fabs(v) <= 1e12 && v == std::trunc(v)) {
        out->digits = (long long)v;
        out->places = 0;
        return true;
    }
    return DecimalOf(v, out);
}

// The last decimals taken, by the bits of their value: an edit adds one
// amount to every coordinate, and the coordinates of a map repeat. A
// shortest text has at most 17 digits, which 64 bits hold.
struct DecimalCacheEntry {
    uint64_t bits = 0;
    int64_t digits = 0;
    int8_t places = 0;
    bool ok = false;
    bool used = false;
};
constexpr int kDecimalCacheBits = 12;
thread_local DecimalCacheEntry t_decimals[1 << kDecimalCacheBits];

uint64_t BitsOf(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool CachedDecimalOf(double v, Decimal* out)
{
    const uint64_t bits = BitsOf(v);
    DecimalCacheEntry& entry = t_decimals[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kDecimalCacheBits)];
    if (!entry.used || entry.bits != bits) {
        Decimal d;
        const bool ok = FastDecimalOf(v, &d);
        if (d.digits > INT64_MAX || d.digits < -INT64_MAX) {
            *out = d;
            return ok;
        }
        entry.used = true;
        entry.bits = bits;
        entry.ok = ok;
        entry.digits = int64_t(d.digits);
        entry.places = int8_t(d.places);
    }
    out->digits = entry.digits;
    out->places = entry.places;
    return entry.ok;
}

void Align(Decimal* x, Decimal* y)
{
    for (; x->places < y->places; ++x->places)
        x->digits *= 10;
    for (; y->places < x->places; ++y->places)
        y->digits *= 10;
}
}  // namespace

double DecimalSumByText(double a, double b)
{
    double trivial;
    if (TrivialSum(a, b, &trivial))
        return trivial;
    const double sum = a + b;
    Decimal x, y;
    if (!DecimalOf(a, &x) || !DecimalOf(b, &y))
        return sum;
    Align(&x, &y);
    return ReadByText(x.digits + y.digits, x.places, sum);
}

namespace {
// The decimal sum, called within the library without going through its
// exported name.
double Sum(double a, double b)
{
    if (b == 0)
        return a;
    if (a == 0)
        return b;
    // The last sums, by the bits of both terms: an edit adds one amount to
    // every coordinate, and the coordinates of a map repeat.
    struct Entry {
        uint64_t a = 0, b = 0;
        double sum = 0;
    };
    constexpr int kBits = 12;
    thread_local Entry sums[1 << kBits];
    const uint64_t bitsA = BitsOf(a), bitsB = BitsOf(b);
    Entry& entry = sums[((bitsA * 0x9E3779B97F4A7C15ull) ^ (bitsB * 0xC2B2AE3D27D4EB4Full)) >> (64 - kBits)];
    // A zero term never gets here, so an entry never written (two zeros)
    // never answers.
    if (entry.a == bitsA && entry.b == bitsB)
        return entry.sum;
    double result;
    if (!TrivialSum(a, b, &result)) {
        result = a + b;
        Decimal x, y;
        if (CachedDecimalOf(a, &x) && CachedDecimalOf(b, &y)) {
            Align(&x, &y);
            result = ReadDecimal(x.digits + y.digits, x.places, result);
        }
    }
    entry.a = bitsA;
    entry.b = bitsB;
    entry.sum = result;
    return result;
}
}  // namespace

double DecimalSum(double a, double b) { return Sum(a, b); }

// ---- dmat3x3

dmat3x3 dmat3x3::operator*(const dmat3x3& b) const
{
    dmat3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
}

dmat3x3 dmat3x3::Turn(const dvec3& axis, double degrees)
{
    double k[3] = {axis.x, axis.y, axis.z};
    Normalise(k);
    // Quarter turns have a sine and cosine of exactly 0 and 1, and an axis
    // of the world then gives entries of exactly 0 and 1.
    double turns = std::fmod(degrees, 360.0);
    if (turns < 0)
        turns += 360.0;
    double c, s;
    if (turns == 0) {
        c = 1, s = 0;
    } else if (turns == 90) {
        c = 0, s = 1;
    } else if (turns == 180) {
        c = -1, s = 0;
    } else if (turns == 270) {
        c = 0, s = -1;
    } else {
        const double radians = turns * (M_PI / 180.0);
        c = std::cos(radians);
        s = std::sin(radians);
    }
    dmat3x3 r;
    const double t = 1 - c;
    r.m[0][0] = c + t * k[0] * k[0];
    r.m[0][1] = t * k[0] * k[1] - s * k[2];
    r.m[0][2] = t * k[0] * k[2] + s * k[1];
    r.m[1][0] = t * k[0] * k[1] + s * k[2];
    r.m[1][1] = c + t * k[1] * k[1];
    r.m[1][2] = t * k[1] * k[2] - s * k[0];
    r.m[2][0] = t * k[0] * k[2] - s * k[1];
    r.m[2][1] = t * k[1] * k[2] + s * k[0];
    r.m[2][2] = c + t * k[2] * k[2];
    return r;
}

dmat3x3 dmat3x3::Mirror(const dvec3& normal)
{
    dmat3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (i == j ? 1.0 : 0.0) - 2 * normal[i] * normal[j];
    return r;
}

dmat3x3 dmat3x3::FromFloat(const mat3x3& f)
{
    dmat3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = f.m[i][j];
    // Quarter turns: each row one entry of 1 or -1, and each axis in one row.
    dmat3x3 snapped;
    int used = 0;
    for (int i = 0; i < 3; ++i) {
        int one = -1;
        for (int j = 0; j < 3; ++j) {
            const double x = r.m[i][j];
            if (std::fabs(std::fabs(x) - 1) <= kQuarterTurnEntry && one < 0)
                one = j;
            else if (!(std::fabs(x) <= kQuarterTurnEntry))
                one = -2;
        }
        if (one < 0 || (used >> one & 1))
            return r;
        used |= 1 << one;
        for (int j = 0; j < 3; ++j)
            snapped.m[i][j] = j == one ? (r.m[i][one] < 0 ? -1.0 : 1.0) : 0.0;
    }
    return snapped;
}

mat3x3 dmat3x3::ToFloat() const
{
    mat3x3 f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            f.m[i][j] = float(m[i][j]);
    return f;
}

// ---- EditMap

namespace {
// Whether row i of m is one coordinate of the input, signed: its axis, or -1.
int RowAxisOf(const double m[3][3], int i)
{
    int one = -1;
    for (int j = 0; j < 3; ++j) {
        const double x = m[i][j];
        if ((x == 1 || x == -1) && one == -1)
            one = j;
        else if (x != 0)
            return -1;
    }
    return one;
}
}  // namespace

int EditMap::RowAxis(int i) const { return RowAxisOf(m, i); }

void EditMap::FindAxes()
{
    int used = 0;
    axial = true;
    for (int i = 0; i < 3; ++i) {
        const int one = RowAxis(i);
        if (one < 0 || (used >> one & 1)) {
            axial = false;
            axis[i] = i;
            sign[i] = 1;
            continue;
        }
        used |= 1 << one;
        axis[i] = one;
        sign[i] = m[i][one];
    }
}

EditMap EditMap::Move(const dvec3& delta)
{
    EditMap map;
    for (int j = 0; j < 3; ++j)
        map.move[j] = delta[j];
    return map;
}

EditMap EditMap::Turn(const dmat3x3& turn, const dvec3& centre)
{
    EditMap map;
    for (int i = 0; i < 3; ++i) {
        map.centre[i] = centre[i];
        for (int j = 0; j < 3; ++j)
            map.m[i][j] = turn.m[i][j];
    }
    map.FindAxes();
    return map;
}

EditMap EditMap::Mirror(const dvec3& origin, const dvec3& normal)
{
    double n[3] = {normal.x, normal.y, normal.z};
    Normalise(n);
    return Turn(dmat3x3::Mirror(dvec3(n[0], n[1], n[2])), origin);
}

EditMap EditMap::Scale(const dvec3& scale, const dvec3& centre)
{
    EditMap map;
    for (int i = 0; i < 3; ++i) {
        map.centre[i] = centre[i];
        map.m[i][i] = scale[i];
    }
    map.FindAxes();
    return map;
}

void EditMap::Apply(const double in[3], double out[3]) const
{
    double q[3];
    for (int i = 0; i < 3; ++i) {
        const int a = RowAxisOf(m, i);
        if (a >= 0) {
            // The coordinate as its text moves: "1020.4650878906" moved by 16
            // becomes "1036.4650878906"; one that stays keeps its number.
            const double s = m[i][a];
            const double offset = Sum(Sum(centre[i], -s * centre[a]), move[i]);
            q[i] = Sum(s * in[a], offset);
        } else {
            q[i] = centre[i] + move[i];
            for (int j = 0; j < 3; ++j)
                q[i] += m[i][j] * (in[j] - centre[j]);
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i] = q[i];
}

dvec3 EditMap::Apply(const dvec3& p) const
{
    const double in[3] = {p.x, p.y, p.z};
    double out[3];
    Apply(in, out);
    return dvec3(out[0], out[1], out[2]);
}

bool EditMap::Mirrors() const
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0;
}
