// The decimal sum an exact edit adds coordinates by: the quick sum must be
// bit for bit what adding the two shortest texts and reading the result
// back gives, for whole numbers, decimals of every length, amounts typed
// and turned, sums that land exactly halfway between two doubles, and terms
// no text of a map could hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/EditMap.h"

namespace {
uint64_t Bits(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::string Text(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Every pair either way round and with either sign, each asked twice (the
// second answer may come from what the first left behind); the count of
// pairs that differ, the first few named.
int Differences(const std::vector<std::pair<double, double>>& pairs)
{
    int wrong = 0;
    for (const auto& [a0, b0] : pairs)
        for (int variant = 0; variant < 8; ++variant) {
            double a = variant & 1 ? -a0 : a0, b = variant & 2 ? -b0 : b0;
            if (variant & 4)
                std::swap(a, b);
            const double expected = DecimalSumByText(a, b);
            for (int ask = 0; ask < 2; ++ask) {
                const double got = DecimalSum(a, b);
                if (Bits(got) != Bits(expected)) {
                    if (++wrong <= 10)
                        ADD_FAILURE() << Text(a) << " + " << Text(b) << ": " << Text(got) << ", by the texts "
                                      << Text(expected);
                    break;
                }
            }
        }
    return wrong;
}

// A number of the given decimal places, as a map's text gives it.
double Decimal(std::mt19937_64& random, double range, int places)
{
    const double scale = std::pow(10.0, places);
    std::uniform_real_distribution<double> within(-range, range);
    return std::round(within(random) * scale) / scale;
}
}  // namespace

TEST(DecimalSum, GivesWhatTheTextsGiveForEveryKindOfTerm)
{
    std::vector<std::pair<double, double>> pairs = {
        {448, 0.1},
        {1020.4650878906, 16},
        {1020.4650878906, 0.3333333333333333},
        {0.1, 0.2},
        {0.3, -0.1},
        {1e12, 0.1},
        {1e12, 1e-12},
        {123456.789012345, 0.000001},
        {5e-324, 1},            // the smallest double: no text of 24 places
        {1e13, 0.5},            // beyond what a map holds
        {1e-25, 3},             // more places than a sum keeps
        {0.1, -0.1},            // to nothing
        {7.000000000000001, -7},
        {2.5, 0.5},
        {-64.125, 0.3333333432674408},
        {0.1, 0.30000000000000004},
        {std::nextafter(1.0, 2.0), 0.1},
    };
    // Sums exactly halfway between two doubles, and a hair either side:
    // a whole number and half its step (a decimal of a few places exactly),
    // which the text reads to the even one of the two.
    for (double a = 1; a <= 1e12; a = std::round(a * 3.7 + 1)) {
        const double step = std::nextafter(a, 2 * a) - a;
        for (double k : {0.5, 1.5, 2.5, 0.25, 0.75})
            pairs.push_back({a, step * k});
        pairs.push_back({a + step, step / 2});
        pairs.push_back({a, std::nextafter(step / 2, 1.0)});
        pairs.push_back({a, std::nextafter(step / 2, 0.0)});
        pairs.push_back({a, step / 2 + 0.1});
    }
    std::mt19937_64 random(73);
    std::uniform_int_distribution<int> places(0, 17);
    std::uniform_int_distribution<int> magnitude(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const double range = std::pow(10.0, magnitude(random));
        const double a = Decimal(random, range, places(random));
        double b;
        switch (i % 4) {
        case 0:  // a typed amount: a few places
            b = Decimal(random, 1000, i % 7);
            break;
        case 1:  // a third, a float amount as its double, a turn's offset
            b = (i % 3 == 0) ? 1.0 / 3 : (i % 3 == 1) ? double(float(a / 7)) : a * 0.7071067811865476;
            break;
        case 2:  // another coordinate of any length
            b = Decimal(random, std::pow(10.0, magnitude(random)), places(random));
            break;
        default:  // any double in range
            b = std::uniform_real_distribution<double>(-range, range)(random);
            break;
        }
        pairs.push_back({a, b});
    }
    EXPECT_EQ(Differences(pairs), 0);
}

// An exact edit takes every coordinate of a point across by the decimal sum;
// the quick sums give the same points as the texts at any amount.
TEST(DecimalSum, AnExactMoveAndQuarterTurnGiveWhatTheTextsGive)
{
    std::mt19937_64 random(7);
    const std::vector<EditMap> maps = {
        EditMap::Move(dvec3(1.0 / 3, 0.1, -16.25)),
        EditMap::Turn(dmat3x3::Turn(dvec3(0, 0, 1), 90), dvec3(15980.5, 3984.1, 64)),
        EditMap::Mirror(dvec3(0.3, -7.77, 1), dvec3(1, 0, 0)),
    };
    int wrong = 0;
    for (const EditMap& map : maps)
        for (int i = 0; i < 20000; ++i) {
            const double in[3] = {Decimal(random, 4096, i % 11), Decimal(random, 4096, (i / 11) % 5),
                                  Decimal(random, 4096, 0)};
            double out[3];
            map.Apply(in, out);
            for (int r = 0; r < 3; ++r) {
                const int a = map.axis[r];
                const double s = map.m[r][a];
                const double offset =
                    DecimalSumByText(DecimalSumByText(map.centre[r], -s * map.centre[a]), map.move[r]);
                const double expected = DecimalSumByText(s * in[a], offset);
                if (Bits(out[r]) != Bits(expected) && ++wrong <= 10)
                    ADD_FAILURE() << Text(in[a]) << " on row " << r << ": " << Text(out[r]) << ", by the texts "
                                  << Text(expected);
            }
        }
    EXPECT_EQ(wrong, 0);
}
